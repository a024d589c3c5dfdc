/*
 * Carries an audio clip's loop fade time from the model to its node. The setter stores the value,
 * reads it back and posts it as beat time; a node made later takes the stored value in its
 * constructor.
 */
#include "src/main/model-cpp/timeline/AudioNoteClipContentTimeline.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/timeline/AudioNoteClipContentTimelineNode.h"
#include "src/main/model-cpp/timeline/EventNode.h"

namespace mvr::core {

void AudioNoteClipContentTimeline::doSetLoopFadeTime(double loopFadeTime) {
    AudioNoteClipContentTimelineBase::doSetLoopFadeTime(loopFadeTime);
    // Sent from the getter, so the node receives what the model holds after the base setter ran,
    // not the raw argument.
    sendMessage(AudioNoteClipContentTimelineNode::SET_LOOP_FADE_TIME,
                (new engine::Arguments())->addBeatTime(EventNode::beatsToBeatTime(getLoopFadeTime())));
}

EngineObjectNode* AudioNoteClipContentTimeline::doCreateNode() {
    return new AudioNoteClipContentTimelineNode(this);
}

} // namespace mvr::core
