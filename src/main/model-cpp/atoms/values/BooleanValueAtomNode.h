// The engine side of a switch parameter: outport 0 carries the value as bool events, one whenever it
// changes, at its sample time when modulation switches it within the chunk. With no modulation, no chain
// and nothing new the node sleeps. Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/cpp/port/EventInport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/model-cpp/atoms/values/ValueAtomNode.h"

namespace mvr::core {

class BooleanValueAtom;

class alignas(64) BooleanValueAtomNode : public ControlledValueAtomNode {
public:
    enum Source : int { INITIAL_VALUE = 0, MODEL_VALUE = 1, PRESET_OR_INPORT_VALUE = 2 };
    static constexpr engine::PortType BOOL_EVENTS = 25;
    static constexpr engine::PortType BOOL_INPORT = 8;
    static constexpr unsigned int OUTPORT_CAPACITY = 1024;
    static constexpr uint32_t MAX_CHUNK_FRAMES = 1024;

    explicit BooleanValueAtomNode(BooleanValueAtom const* atom);
    ~BooleanValueAtomNode() override;

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    AutomationLaneSequencerChainBase* createCompatibleSequencerChain() const override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;

    // Outport 0: the value as bool events (port type 25).
    engine::Outport* getOutport(unsigned int index) override { return index == 0 ? &mEvents : nullptr; }
    unsigned int getNumOutPorts() const override { return 1; }
    // 0: the value inport of bool events (port type 8): an upstream atom's value takes over the switch and
    // is reported to the model as message 1 (no controller). Null disconnects.
    void connectInport(unsigned int index, engine::Outport const* outport) override;
    unsigned int getNumInPorts() const override { return 1; }
    engine::PortType getInPortType(unsigned int index) const override {
        return index == 0 ? BOOL_INPORT : NO_PORT_TYPE;
    }
    engine::EventInport const* getValueInport() const { return mValueInport; }

    void processf(engine::Context const* context);
    // A voice processor reads the node's events and modulation children, and hands the node's outport out
    // as its voice's while it has no polyphonic modulation.
    void onAddProcessor(engine::Processor* processor) override;
    void onSetIsPolyphonic(bool polyphonic) override;
    // The last value written to the outport.
    bool getLastOutputValue() const { return mLastOutput; }
    bool getValue() const { return mValue; }
    // The value the output shows when modulation does not move it.
    bool getDocumentValue() const { return mDocumentValue; }
    // The value the automation chain plays.
    void setBooleanValue(bool value);
    // A value from the model, a controller, a preset or the inport: shown unless automation is in
    // control, and a change the track's recorder hears of while automation is allowed.
    void setBooleanValue(bool value, Source source);
    // A hardware control switches at the middle of its range, or by a step up (on) or down (off); a new
    // value is reported as message 1.
    double getNormalizedValue() const override { return mValue ? 1.0 : 0.0; }
    void setNormalizedValueFromController(HardwareControlNode* control, double normalized) override;
    bool isSteppedForController() const override { return true; }
    void adjustByStepsFromController(int steps, double min, double max, HardwareControlNode* control) override;
    // The value under modulation: one that is on stays on while the modulation stays above -0.5, one that
    // is off turns on once it reaches 0.5 (-0.0001 and 0.0001 for an atom that follows small modulation).
    bool getResultWithModulation(bool value, float modulation) const;

private:
    void setFromController(bool value, HardwareControlNode* control);
    // Appends (time, value) when it differs from the last value written or the next output is forced.
    void addEventToOutput(engine::time_fx1616 time, bool value);

    bool mValue = false;
    bool mDocumentValue = false;
    bool mLastOutput = false;
    bool mForceNextOutput = true;
    bool mEnginePlaying = false;
    engine::DiscreteParameterOutport mEvents{BOOL_EVENTS, OUTPORT_CAPACITY};
    float mModulationThreshold;
    // The modulation's sum of a chunk (mono).
    engine::AudioBuffer* mModulation;
    engine::EventInport* mValueInport;
};

} // namespace mvr::core
