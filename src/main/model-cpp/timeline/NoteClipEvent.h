// An audio or instrument clip. Its fade events reach its node as a list (message 8); tempo and keywords
// stay in the model. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/NoteClipEventBase.h"

#include <vector>

namespace mvr::core {

class NoteClipEvent : public NoteClipEventBase {
public:
    NoteClipEvent() = default;
    ~NoteClipEvent() override = default;

    void doSetEngineClipFadeEvents(std::vector<unsigned char> const& engineClipFadeEvents) override;
};

} // namespace mvr::core
