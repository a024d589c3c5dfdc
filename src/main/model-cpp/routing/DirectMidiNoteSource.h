// One MIDI input port the engine reads itself; its node holds one use of the port. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/DirectMidiNoteSourceBase.h"

namespace mvr::core {

class DirectMidiNoteSource : public DirectMidiNoteSourceBase {
public:
    DirectMidiNoteSource() = default;
    ~DirectMidiNoteSource() override = default;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
