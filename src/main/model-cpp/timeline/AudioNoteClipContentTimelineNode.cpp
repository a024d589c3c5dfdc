/*
 * Holds the loop fade time on the node side. The constructor copies it from the model, and message
 * 3 replaces it later; both go through setLoopFadeTime() in engine beat time.
 */
#include "src/main/model-cpp/timeline/AudioNoteClipContentTimelineNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/timeline/AudioNoteClipContentTimeline.h"
#include "src/main/model-cpp/timeline/EventNode.h"

namespace mvr::core {

AudioNoteClipContentTimelineNode::AudioNoteClipContentTimelineNode(AudioNoteClipContentTimeline const* timeline)
    : NoteClipContentTimelineNode(timeline) {
    // The model stores beats, so the initial value needs the same conversion that the setter
    // applies before sending.
    if (timeline != nullptr)
        setLoopFadeTime(EventNode::beatsToBeatTime(timeline->getLoopFadeTime()));
}

// Audio thread.
void AudioNoteClipContentTimelineNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message == SET_LOOP_FADE_TIME) {
        // A message 3 without an argument leaves the fade time as it is and is still not passed to
        // the base.
        if (arguments != nullptr && arguments->getCount() >= 1)
            setLoopFadeTime(arguments->getBeatTime(0));
        return;
    }
    NoteClipContentTimelineNode::onMessage(message, arguments);
}

} // namespace mvr::core
