// The engine side of a stepped whole-number parameter: an integer, or the position of the chosen item of a
// list. The value lies in min .. max as far as controllers and automation writing see it; outport 0
// carries the output value (calcOutputValue of the value) as discrete-parameter events, one whenever it
// changes, at its sample time when modulation moves it within the chunk. With no modulation, no chain and
// nothing new the node sleeps. Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/cpp/port/EventInport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/model-cpp/atoms/values/ValueAtomNode.h"

#include <climits>

namespace mvr::core {

class alignas(64) AbstractIntegerValueAtomNode : public ControlledValueAtomNode {
public:
    // Where a value comes from (setIntegerValue).
    enum Source : int { INITIAL_VALUE = 0, MODEL_VALUE = 1, PRESET_OR_INPORT_VALUE = 2 };
    static constexpr engine::PortType INT_EVENTS = 24;
    static constexpr engine::PortType INT_INPORT = 13;
    static constexpr unsigned int OUTPORT_CAPACITY = 1024;
    static constexpr uint32_t MAX_CHUNK_FRAMES = 1024;

    explicit AbstractIntegerValueAtomNode(ValueAtom const* atom);
    ~AbstractIntegerValueAtomNode() override;

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    // 0: the value as discrete-parameter events (what chain selectors read their selection from).
    engine::Outport* getOutport(unsigned int index) override { return index == 0 ? &mEvents : nullptr; }
    unsigned int getNumOutPorts() const override { return 1; }
    // 0: the value inport of int events (port type 13): an upstream atom's value takes over the parameter
    // and is reported to the model as message 1 (no controller). Null disconnects.
    void connectInport(unsigned int index, engine::Outport const* outport) override;
    unsigned int getNumInPorts() const override { return 1; }
    engine::PortType getInPortType(unsigned int index) const override { return index == 0 ? INT_INPORT : NO_PORT_TYPE; }
    engine::EventInport const* getValueInport() const { return mValueInport; }
    // The same step chain for integers and item positions.
    AutomationLaneSequencerChainBase* createCompatibleSequencerChain() const override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;

    void processf(engine::Context const* context);
    // A voice processor reads the node's events and modulation children, and hands the node's outport out
    // as its voice's while it has no polyphonic modulation.
    void onAddProcessor(engine::Processor* processor) override;
    void onSetIsPolyphonic(bool polyphonic) override;
    int32_t getValue() const { return mValue; }
    // The value the output shows when modulation does not move it.
    int32_t getFinalAbsoluteValue() const { return mFinalAbsoluteValue; }
    // The value the automation chain plays (values outside min .. max are kept as they come).
    void setIntegerValue(int32_t value);
    // A value from the model, a controller, a preset or the inport: shown unless automation is in
    // control, and a change the track's recorder hears of while automation is allowed.
    virtual void setIntegerValue(int32_t value, Source source);
    int32_t getMin() const { return mMin; }
    int32_t getMax() const { return mMax; }
    // The last value written to the outport (before calcOutputValue); INT32_MIN before the first.
    int32_t getLastOutputValue() const { return mLastOutput; }

    // (value - min) / (max - min) within 0 .. 1; 0 when min and max are equal.
    double getNormalizedValue(int32_t value) const;
    double getNormalizedValue() const override { return getNormalizedValue(mValue); }
    // A hardware control moves the value in steps, or to a normalized position of the range; a new value is
    // reported as message 1.
    void setNormalizedValueFromController(HardwareControlNode* control, double normalized) override;
    bool isSteppedForController() const override { return true; }
    void adjustByStepsFromController(int steps, double min, double max, HardwareControlNode* control) override;
    // floor(value + modulation + 0.5) within min .. max.
    int32_t getResultWithModulation(int32_t value, float modulation) const;
    // What the outport carries for a value (the value itself; an item position stays a position, as chain
    // selectors read it).
    virtual int32_t calcOutputValue(int32_t value) const { return value; }

protected:
    // Object-manager thread, while the node is built; audio thread for a list that changes.
    // A maximum below the minimum (a malformed value type) counts as the minimum.
    void setRange(int32_t min, int32_t max) {
        mMin = min;
        mMax = max < min ? min : max;
    }
    // The value the node starts with, as the outport's first event (at time INT32_MIN).
    void initInitialValue(int32_t value);
    // Appends (time, calcOutputValue(value)) unless the value is the last one written.
    void addEventToOutput(engine::time_fx1616 time, int32_t value);
    // The next chunk writes its value even when it is the last one (its output value changed).
    void invalidateLastOutput() { mLastOutput = INT32_MIN; }

private:
    void setFromController(int32_t value, HardwareControlNode* control);
    // min + floor(n * (max - min + 1)), clamped to min .. max.
    int32_t valueAt(double normalized) const;

    int32_t mValue = 0;
    int32_t mFinalAbsoluteValue = 0;
    bool mEnginePlaying = false;
    int32_t mLastOutput = INT32_MIN;
    int32_t mMin = 0;
    int32_t mMax = 0;
    engine::DiscreteParameterOutport mEvents{INT_EVENTS, OUTPORT_CAPACITY};
    // The modulation's sum of a chunk (mono).
    engine::AudioBuffer* mModulation;
    engine::EventInport* mValueInport;
};

} // namespace mvr::core
