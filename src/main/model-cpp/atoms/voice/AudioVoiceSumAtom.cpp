/*
 * Ties the atom to its runtime side: a creator for the summing processor, and a node that each
 * doCreateNode call allocates and returns as a raw pointer.
 */
#include "src/main/model-cpp/atoms/voice/AudioVoiceSumAtom.h"

#include "src/main/model-cpp/atoms/voice/AudioVoiceSumProcessor.h"
#include "src/main/model-cpp/atoms/voice/VoiceReducerAtomNode.h"

namespace mvr::common_atoms {

engine::ProcessorCreator AudioVoiceSumAtom::getProcessorCreator() const {
    return engine::processorCreator<AudioVoiceSumProcessor>();
}

mvr::core::EngineObjectNode* AudioVoiceSumAtom::doCreateNode() {
    return new AudioVoiceSumAtomNode(this);
}

} // namespace mvr::common_atoms
