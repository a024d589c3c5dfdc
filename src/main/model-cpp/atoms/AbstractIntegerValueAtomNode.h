// The engine side of a stepped whole-number parameter: an integer, or the position of the chosen item of a
// list. The value lies in min .. max as far as controllers and automation writing see it; outport 0
// carries it as discrete-parameter events. Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/atoms/ValueAtomNode.h"
#include "src/main/model-cpp/atoms/ValueChangeOutport.h"

namespace mvr::core {

class alignas(64) AbstractIntegerValueAtomNode : public ControlledValueAtomNode {
public:
    explicit AbstractIntegerValueAtomNode(ValueAtom const* atom) : ControlledValueAtomNode(atom) {}

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    // 0: the value as discrete-parameter events (what chain selectors read their selection from).
    engine::Outport* getOutport(unsigned int index) override { return index == 0 ? &mEvents : nullptr; }
    // The same step chain for integers and item positions.
    AutomationLaneSequencerChainBase* createCompatibleSequencerChain() const override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;

    void processf(engine::Context const* context);
    int32_t getValue() const { return mValue; }
    // Values outside min .. max are kept as they come (an item position is -1 for an id the list lacks);
    // readers treat what they do not know as their default.
    void setIntegerValue(int32_t value) { mValue = value; }
    int32_t getMin() const { return mMin; }
    int32_t getMax() const { return mMax; }

    // (value - min) / (max - min) within 0 .. 1; 0 when min and max are equal.
    double getNormalizedValue(int32_t value) const;
    double getNormalizedValue() const override { return getNormalizedValue(mValue); }
    // A hardware control moves the value in steps, or to a normalized position of the range; a new value is
    // reported as message 1.
    void setNormalizedValueFromController(HardwareControlNode* control, double normalized) override;
    bool isSteppedForController() const override { return true; }
    void adjustByStepsFromController(int steps, double min, double max, HardwareControlNode* control) override;

protected:
    // Object-manager thread, while the node is built; audio thread for a list that changes.
    // A maximum below the minimum (a malformed value type) counts as the minimum.
    void setRange(int32_t min, int32_t max) {
        mMin = min;
        mMax = max < min ? min : max;
    }
    // The value the node starts with, as the outport's first event.
    void initInitialValue(int32_t value) {
        mValue = value;
        mEvents.publish(value);
    }

private:
    void setFromController(int32_t value, HardwareControlNode* control);
    // min + floor(n * (max - min + 1)), clamped to min .. max.
    int32_t valueAt(double normalized) const;

    int32_t mValue = 0;
    int32_t mMin = 0;
    int32_t mMax = 0;
    ValueChangeOutport<engine::IntEvent> mEvents{INT_EVENTS, 0};

    static constexpr engine::PortType INT_EVENTS = 24;
};

} // namespace mvr::core
