// Every note destination bus: its node merges the notes of the sources in its list. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/NoteDestinationBase.h"

namespace mvr::core {

class NoteDestination : public NoteDestinationBase {
public:
    NoteDestination() = default;
    ~NoteDestination() override = default;
};

} // namespace mvr::core
