/*
 * Passes setting changes on to the combiner's node as messages, after the base class has taken
 * them, and names the processor and node types to create. A processor built later reads the
 * settings from the atom instead.
 */
#include "src/main/model-cpp/atoms/voice/AudioVoiceCombinerAtom.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/voice/AudioVoiceCombinerProcessor.h"
#include "src/main/model-cpp/atoms/voice/VoiceReducerAtomNode.h"

namespace mvr::common_atoms {

void AudioVoiceCombinerAtom::doSetFadeOutTime(int32_t fadeOutTime) {
    AudioVoiceCombinerAtomBase::doSetFadeOutTime(fadeOutTime);
    sendMessage(SET_FADE_OUT_TIME, engine::Arguments::createWithInt(fadeOutTime));
}

void AudioVoiceCombinerAtom::doSetGateIsAudio(bool gateIsAudio) {
    // Compared before the base call, because once the value is stored the two would be equal and
    // no message would go out.
    if (gateIsAudio == getGateIsAudio())
        return;
    AudioVoiceCombinerAtomBase::doSetGateIsAudio(gateIsAudio);
    sendMessage(SET_GATE_IS_AUDIO, engine::Arguments::createWithBool(gateIsAudio));
}

engine::ProcessorCreator AudioVoiceCombinerAtom::getProcessorCreator() const {
    return engine::processorCreator<AudioVoiceCombinerProcessor>();
}

mvr::core::EngineObjectNode* AudioVoiceCombinerAtom::doCreateNode() {
    return new AudioVoiceCombinerAtomNode(this);
}

} // namespace mvr::common_atoms
