// A note clip's content: the playback events the application computes (message 2 carries a new list). Object-
// manager thread only.
#pragma once

#include "model-gen/mavro_core/NoteClipContentTimelineBase.h"

#include <vector>

namespace mvr::core {

class NoteClipContentTimeline : public NoteClipContentTimelineBase {
public:
    NoteClipContentTimeline() = default;
    ~NoteClipContentTimeline() override = default;

    void doSetEnginePlaybackEvents(std::vector<unsigned char> const& events) override;
};

} // namespace mvr::core
