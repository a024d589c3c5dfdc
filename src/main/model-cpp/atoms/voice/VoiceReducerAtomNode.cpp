#include "src/main/model-cpp/atoms/voice/VoiceReducerAtomNode.h"

#include "src/main/model-cpp/atoms/voice/AudioVoiceMixProcessor.h"

namespace mvr::common_atoms {

AudioVoiceMixProcessor* VoiceReducerAtomNode::getMixProcessor() const {
    if (getProcessors().empty())
        return nullptr;
    return dynamic_cast<AudioVoiceMixProcessor*>(getProcessors().front());
}

void VoiceReducerAtomNode::onAddProcessor(engine::Processor* processor) {
    if (auto* mix = dynamic_cast<AudioVoiceMixProcessor*>(processor))
        mix->setNode(this);
}

void VoiceReducerAtomNode::connectOne(unsigned int port, unsigned int voice, engine::Outport const* outport) {
    AudioVoiceMixProcessor* mix = getMixProcessor();
    if (mix == nullptr || port >= mix->numInports() || voice >= mix->numVoices())
        return;
    engine::Inport* inport = mix->getVoiceInport(port, voice);
    if (outport != nullptr)
        inport->connect(outport);
    else
        inport->disconnect();
    mix->setNode(this);
}

void VoiceReducerAtomNode::connectVoiceInport(unsigned int port, unsigned int voice, engine::Outport const* outport) {
    connectOne(port, voice, outport);
    setReady(outport != nullptr);
    configureProcessFunc();
}

void VoiceReducerAtomNode::connectInport(unsigned int port, engine::Outport const* outport) {
    for (unsigned int voice = 0; voice < unsigned(getNumVoices()); ++voice)
        connectOne(port, voice, outport);
    setReady(outport != nullptr);
    configureProcessFunc();
}

} // namespace mvr::common_atoms
