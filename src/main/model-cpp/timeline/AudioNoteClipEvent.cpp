/*
 * Stores an audio clip's fade-in time and forwards it to the node.
 */
#include "src/main/model-cpp/timeline/AudioNoteClipEvent.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/timeline/AudioNoteClipEventNode.h"

namespace mvr::core {

void AudioNoteClipEvent::doSetFadeInTime(double fadeInTime) {
    AudioNoteClipEventBase::doSetFadeInTime(fadeInTime);
    // Sent as plain beats, not beat time: the node does the conversion when it works out the
    // effective start, so -2.0 arrives as -2.0.
    sendMessage(AudioNoteClipEventNode::SET_FADE_IN_TIME, engine::Arguments::createWithDouble(getFadeInTime()));
}

EngineObjectNode* AudioNoteClipEvent::doCreateNode() {
    return new AudioNoteClipEventNode(this);
}

} // namespace mvr::core
