#include "src/main/model-cpp/timeline/ClipEventNode.h"

#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/timeline/PlaybackEventList.h"

#include <algorithm>
#include <cmath>

namespace mvr::core {

NoteClipEventNode::~NoteClipEventNode() {
    delete mFadeEvents;
}

// Audio thread.
void NoteClipEventNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message != SET_FADE_EVENTS) {
        ClipEventNode::onMessage(message, arguments);
        return;
    }
    auto const* carried = dynamic_cast<PlaybackEventsArguments const*>(arguments);
    if (carried == nullptr)
        return;
    PlaybackEventList* replacement = carried->take();
    if (replacement == mFadeEvents)
        return;
    if (mFadeEvents != nullptr)
        NodeManager::retire(mFadeEvents);
    mFadeEvents = replacement;
}

// Audio thread.
void AudioNoteClipEventNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message != SET_FADE_IN_TIME) {
        NoteClipEventNode::onMessage(message, arguments);
        return;
    }
    if (arguments == nullptr || arguments->getCount() < 1)
        return;
    setFadeIn(arguments->getDouble(0));
    notifyParentTimeline(false);
}

void AudioNoteClipEventNode::setFadeIn(double beats) {
    // A fade-in that is no number is none.
    mFadeIn = std::isfinite(beats) ? beats : 0.0;
    updateEffectiveStartTime();
}

void AudioNoteClipEventNode::updateEffectiveStartTime() {
    mEffectiveStartTime = getTime() + beatsToBeatTime(std::min(mFadeIn, 0.0));
}

} // namespace mvr::core
