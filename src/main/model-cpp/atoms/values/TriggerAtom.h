// A control atom without a value: the application's every change of "trigger_toggle" fires one trigger
// at the atom's node (message 0, which the generic atom node hands to its processors). Object-manager
// thread only.
#pragma once

#include "model-gen/mavro_core/TriggerAtomBase.h"

namespace mvr::core {

class TriggerAtom : public TriggerAtomBase {
public:
    enum Message : unsigned int {
        FIRE = 0, // no arguments
    };

    TriggerAtom() = default;
    ~TriggerAtom() override = default;

    // Stored when it differs; the toggle only carries the request, so every change fires, also an
    // unchanged value.
    void doSetTriggerToggle(bool triggerToggle) override;
    // One trigger processor per voice, which the generic atom node hands message 0.
    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::core
