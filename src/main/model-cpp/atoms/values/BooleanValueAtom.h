// A switch parameter. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/BooleanValueAtomBase.h"

namespace mvr::core {

class BooleanValueAtom : public BooleanValueAtomBase {
public:
    BooleanValueAtom() = default;
    ~BooleanValueAtom() override = default;

    // Stored when different; message 2 either way.
    void doSetValue(bool value) override;
    // 0: automation playback moved the value: "set_value_from_automation_playback", nothing stored.
    // 1: a controller or the engine set it: "set_document_value_from_engine" with the controller (or
    // null), then stored without a report. Then, as every other number, the value atom's handling.
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    EngineObjectNode* doCreateNode() override;
    // One BooleanValueAtomProcessor per voice, which its node runs while a mapping is polyphonic; none for
    // the special switches (device enabled, mute, groove enabled, retrigger on submeasure).
    bool shouldCreateProcessors() const override;
    engine::ProcessorCreator getProcessorCreator() const override;
    // Whether the value switches as soon as the modulation leaves zero (a threshold of 0.0001 in place of
    // 0.5): asked once, when the node is built. False here.
    virtual bool shouldSwitchDirectlyOnModulation() const { return false; }
};

} // namespace mvr::core
