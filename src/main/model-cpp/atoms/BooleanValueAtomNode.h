// The engine side of a switch parameter. Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/atoms/ValueAtomNode.h"
#include "src/main/model-cpp/atoms/ValueChangeOutport.h"

namespace mvr::core {

class BooleanValueAtom;

class alignas(64) BooleanValueAtomNode : public ControlledValueAtomNode {
public:
    explicit BooleanValueAtomNode(BooleanValueAtom const* atom);

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    AutomationLaneSequencerChainBase* createCompatibleSequencerChain() const override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;

    // Outport 0: the value as bool events (port type 25).
    engine::Outport* getOutport(unsigned int index) override { return index == 0 ? &mEvents : nullptr; }
    unsigned int getNumOutPorts() const override { return 1; }

    void processf(engine::Context const* context);
    bool getValue() const { return mValue; }
    void setBooleanValue(bool value) { mValue = value; }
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

    bool mValue = false;
    ValueChangeOutport<engine::BoolEvent> mEvents;
    float mModulationThreshold;
};

} // namespace mvr::core
