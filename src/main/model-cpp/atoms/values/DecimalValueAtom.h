// The continuous parameter's model half: a double in the model, a one-channel float signal in its node.
// Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/DecimalValueAtomBase.h"

namespace mvr::core {

class DecimalValueAtom : public DecimalValueAtomBase {
public:
    DecimalValueAtom() = default;
    ~DecimalValueAtom() override = default;

    // Stored when the two compare as ordered and unequal; message 2 either way.
    void doSetValue(double value) override;
    // 0: automation playback moved the value: "set_value_from_automation_playback", nothing stored.
    // 1: a controller or the engine set it: "set_document_value_from_engine" with the controller (or
    // null), then stored without a report. Then, as every other number, the value atom's handling.
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    EngineObjectNode* doCreateNode() override;
    // One DecimalValueProcessor per voice, which its node runs while a mapping is polyphonic.
    bool shouldCreateProcessors() const override { return true; }
    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::core
