// An audio clip. Its fade-in time reaches its node (message 9); the other fade settings stay in the
// model. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/AudioNoteClipEventBase.h"

namespace mvr::core {

class AudioNoteClipEvent : public AudioNoteClipEventBase {
public:
    AudioNoteClipEvent() = default;
    ~AudioNoteClipEvent() override = default;

    void doSetFadeInTime(double fadeInTime) override;
    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
