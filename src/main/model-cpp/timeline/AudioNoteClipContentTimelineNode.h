// The node of an audio clip's content; its loop fade time comes from the model (message 3).
#pragma once

#include "src/main/model-cpp/timeline/NoteClipContentTimelineNode.h"

namespace mvr::core {

class AudioNoteClipContentTimeline;

class AudioNoteClipContentTimelineNode : public NoteClipContentTimelineNode {
public:
    static constexpr unsigned int SET_LOOP_FADE_TIME = 3;

    explicit AudioNoteClipContentTimelineNode(AudioNoteClipContentTimeline const* timeline);

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
};

} // namespace mvr::core
