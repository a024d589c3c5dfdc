#include "src/main/model-cpp/atoms/voice/PolyphonicNoteVoiceNode.h"

#include "src/main/cpp/processor/PolyphonicExpanderProcessor.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelper.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelperNode.h"
#include "src/main/model-cpp/atoms/modulation/ModulationSourceAtom.h"
#include "src/main/model-cpp/atoms/values/DecimalValueAtom.h"
#include "src/main/model-cpp/atoms/voice/PolyphonicNoteVoiceAtom.h"
#include "src/main/model-cpp/atoms/voice/PolyphonicNoteVoiceProcessor.h"

namespace mvr::common_atoms {

PolyphonicNoteVoiceNode::PolyphonicNoteVoiceNode(PolyphonicNoteVoiceAtom* atom) : PolyphonicVoiceAtomNode(atom) {
    if (mvr::core::DecimalValueAtom* glide = atom->getGlideTime()) {
        mGlideTime.emplace(glide);
        mvr::core::EngineObject::assignNodeCreatedInPlace(glide, &*mGlideTime);
    } else {
        // No glide-time parameter: no glide.
        mGlideTime.emplace(nullptr, 0.0f);
        mGlideTime->init();
    }
    mGlideTime->configureProcessFunc();
    mvr::core::EngineSharedMemoryHelperNode::holdNodeOf(atom->getEngineSharedMemoryHelper(), mHelper);
    if (auto* spread = atom->getVoiceStackSpread()) {
        mStackSpread = spread->createEngineObjectNode();
        if (mStackSpread != nullptr)
            mStackSpread->configureProcessFunc();
    }
}

PolyphonicNoteVoiceNode::~PolyphonicNoteVoiceNode() {
    for (engine::Processor* processor : getProcessors()) {
        if (auto* voices = dynamic_cast<PolyphonicNoteVoiceProcessor*>(processor))
            voices->setNode(nullptr);
    }
}

void PolyphonicNoteVoiceNode::afterInit() {
    PolyphonicVoiceAtomNode::afterInit();
    if (mGlideTime)
        mGlideTime->afterInit();
    if (mStackSpread != nullptr)
        mStackSpread->afterInit();
}

void PolyphonicNoteVoiceNode::connectInport(unsigned int port, engine::Outport const* outport) {
    PolyphonicVoiceAtomNode::connectInport(port, outport);
    auto* spread = dynamic_cast<mvr::core::ComponentNode*>(mStackSpread);
    engine::PolyphonicExpanderProcessor* expander = getExpander();
    if (spread == nullptr || expander == nullptr || expander->numOutports() <= STACK_INDEX_OUTPORT)
        return;
    unsigned int const voices = std::min(unsigned(getNumVoices()), expander->numVoices());
    for (unsigned int voice = 0; voice < voices; ++voice)
        spread->connectVoiceInport(0, voice, expander->getVoiceOutport(STACK_INDEX_OUTPORT, voice));
}

void PolyphonicNoteVoiceNode::onAddProcessor(engine::Processor* processor) {
    if (auto* voices = dynamic_cast<PolyphonicNoteVoiceProcessor*>(processor))
        voices->setNode(this);
}

} // namespace mvr::common_atoms
