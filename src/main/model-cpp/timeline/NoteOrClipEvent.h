// An enduring event that owns a content timeline. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/NoteOrClipEventBase.h"

namespace mvr::core {

class NoteOrClipEvent : public NoteOrClipEventBase {
public:
    NoteOrClipEvent() = default;
    ~NoteOrClipEvent() override = default;
};

} // namespace mvr::core
