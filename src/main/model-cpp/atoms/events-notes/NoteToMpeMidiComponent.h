// Turns notes with their expressions into MPE MIDI; the component's own node does the work (no
// processors, no messages). Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/NoteToMpeMidiComponentBase.h"

namespace mvr::common_atoms {

class NoteToMpeMidiComponent : public NoteToMpeMidiComponentBase {
public:
    NoteToMpeMidiComponent() = default;
    ~NoteToMpeMidiComponent() override;

protected:
    mvr::core::EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::common_atoms
