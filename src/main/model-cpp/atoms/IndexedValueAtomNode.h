// The engine side of a value chosen from a list: the index of the chosen item, within 0 .. items - 1.
// Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/atoms/ValueAtomNode.h"
#include "src/main/model-cpp/atoms/ValueChangeOutport.h"

namespace mvr::core {

class IndexedValueAtom;

class alignas(64) IndexedValueAtomNode : public ControlledValueAtomNode {
public:
    explicit IndexedValueAtomNode(IndexedValueAtom const* atom);

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    // 0: the index as discrete-parameter events (what chain selectors read their selection from).
    engine::Outport* getOutport(unsigned int index) override { return index == 0 ? &mEvents : nullptr; }
    AutomationLaneSequencerChainBase* createCompatibleSequencerChain() const override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;

    void processf(engine::Context const* context);
    // The index in force (-1 when the model's id names no item).
    int32_t getValue() const { return mValue; }
    // Values outside the item list are kept as they come; readers treat unknown indices as their default.
    void setIntegerValue(int32_t value) { mValue = value; }
    int32_t getMax() const { return mMax; }

    // A hardware control moves the index in steps, or to a normalized position of the list; a new index
    // is reported as message 1.
    double getNormalizedValue() const override;
    void setNormalizedValueFromController(HardwareControlNode* control, double normalized) override;
    bool isSteppedForController() const override { return true; }
    void adjustByStepsFromController(int steps, double min, double max, HardwareControlNode* control) override;

private:
    void setFromController(int32_t value, HardwareControlNode* control);

    int32_t mValue = 0;
    int32_t mMax = 0;
    ValueChangeOutport<engine::IntEvent> mEvents{INT_EVENTS, 0};

    static constexpr engine::PortType INT_EVENTS = 24;
};

} // namespace mvr::core
