#include "src/main/model-cpp/timeline/AudioNoteClipEventNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/timeline/AudioNoteClipEvent.h"

#include <algorithm>

namespace mvr::core {

AudioNoteClipEventNode::AudioNoteClipEventNode(AudioNoteClipEvent const* clip) : NoteClipEventNode(clip) {
    if (clip != nullptr)
        mFadeIn = clip->getFadeInTime();
    updateEffectiveStartTime();
}

void AudioNoteClipEventNode::updateEffectiveStartTime() {
    // Saturating, so that a start near the end of the range cannot wrap.
    engine::BeatTime const earlier = beatsToBeatTime(std::min(mFadeIn, 0.0));
    engine::BeatTime const start = getTime();
    mEffectiveStartTime = start < 0 && earlier < INT64_MIN - start ? INT64_MIN : start + earlier;
}

// Audio thread.
void AudioNoteClipEventNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message == SET_FADE_IN_TIME && arguments != nullptr && arguments->getCount() >= 1) {
        mFadeIn = arguments->getDouble(0);
        updateEffectiveStartTime();
        return;
    }
    NoteClipEventNode::onMessage(message, arguments);
}

} // namespace mvr::core
