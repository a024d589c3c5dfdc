#include "src/main/model-cpp/atoms/AudioVoiceSumAtom.h"

#include "src/main/model-cpp/atoms/AudioVoiceSumProcessor.h"
#include "src/main/model-cpp/atoms/VoiceReducerAtomNode.h"

namespace mvr::common_atoms {

engine::ProcessorCreator AudioVoiceSumAtom::getProcessorCreator() const {
    return engine::processorCreator<AudioVoiceSumProcessor>();
}

mvr::core::EngineObjectNode* AudioVoiceSumAtom::doCreateNode() {
    return new AudioVoiceSumAtomNode(this);
}

} // namespace mvr::common_atoms
