// The MIDI input of a device: one source per MIDI channel. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/EngineDeviceMidiNoteDestinationBase.h"

namespace mvr::core {

class EngineDeviceMidiNoteDestination : public EngineDeviceMidiNoteDestinationBase {
public:
    EngineDeviceMidiNoteDestination() = default;
    ~EngineDeviceMidiNoteDestination() override = default;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
