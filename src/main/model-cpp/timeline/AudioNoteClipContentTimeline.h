// An audio clip's content; its loop fade time reaches the node in message 3. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/AudioNoteClipContentTimelineBase.h"

namespace mvr::core {

class AudioNoteClipContentTimeline : public AudioNoteClipContentTimelineBase {
public:
    AudioNoteClipContentTimeline() = default;
    ~AudioNoteClipContentTimeline() override = default;

    void doSetLoopFadeTime(double loopFadeTime) override;
    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
