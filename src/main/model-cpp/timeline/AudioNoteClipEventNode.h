// The node of an audio clip: a negative fade-in time moves its effective start earlier by that many
// beats (message 9). Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/timeline/NoteClipEventNode.h"

namespace mvr::core {

class AudioNoteClipEvent;

class AudioNoteClipEventNode : public NoteClipEventNode {
public:
    static constexpr unsigned int SET_FADE_IN_TIME = 9;

    explicit AudioNoteClipEventNode(AudioNoteClipEvent const* clip);

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    void updateEffectiveStartTime() override;

    bool isInstrumentNoteClip() const override { return false; }
    double getFadeIn() const override { return mFadeIn; }
    // In beats; a value that is no number is no fade-in.
    void setFadeIn(double beats);

private:
    double mFadeIn = 0;
};

} // namespace mvr::core
