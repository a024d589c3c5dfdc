#include "src/main/model-cpp/atoms/voice/PolyphonicVoiceAtomNode.h"

#include "src/main/cpp/processor/PolyphonicExpanderProcessor.h"

namespace mvr::common_atoms {

engine::PolyphonicExpanderProcessor* PolyphonicVoiceAtomNode::getExpander() const {
    if (getProcessors().empty() || !getProcessors().front()->isPolyphonyExpander())
        return nullptr;
    return static_cast<engine::PolyphonicExpanderProcessor*>(getProcessors().front());
}

engine::Outport* PolyphonicVoiceAtomNode::getVoiceOutport(unsigned int port, unsigned int voice) {
    engine::PolyphonicExpanderProcessor* expander = getExpander();
    if (expander == nullptr)
        return AbstractAtomNode::getVoiceOutport(port, voice);
    if (voice >= expander->numVoices())
        throw std::out_of_range("voice outport beyond the expander's voices");
    return expander->getVoiceOutport(port, voice);
}

} // namespace mvr::common_atoms
