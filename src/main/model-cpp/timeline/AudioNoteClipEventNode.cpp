#include "src/main/model-cpp/timeline/AudioNoteClipEventNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/timeline/AudioNoteClipEvent.h"

#include <algorithm>
#include <cmath>

namespace mvr::core {

AudioNoteClipEventNode::AudioNoteClipEventNode(AudioNoteClipEvent const* clip) : NoteClipEventNode(clip) {
    setFadeIn(clip != nullptr ? clip->getFadeInTime() : 0.0);
}

void AudioNoteClipEventNode::setFadeIn(double beats) {
    mFadeIn = std::isfinite(beats) ? beats : 0.0;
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
        setFadeIn(arguments->getDouble(0));
        // The effective start moved: the timeline keeps its clips in that order.
        notifyParentTimeline(false);
        return;
    }
    NoteClipEventNode::onMessage(message, arguments);
}

} // namespace mvr::core
