// A MIDI output port as a destination bus; its node holds one use of the port. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/DirectMidiNoteDestinationBase.h"

namespace mvr::core {

class DirectMidiNoteDestination : public DirectMidiNoteDestinationBase {
public:
    DirectMidiNoteDestination() = default;
    ~DirectMidiNoteDestination() override = default;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
