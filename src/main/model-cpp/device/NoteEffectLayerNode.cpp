#include "src/main/model-cpp/device/NoteEffectLayerNode.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/model-cpp/device/NestedChainRouting.h"

namespace mvr::core {

void NoteEffectLayerNode::init() {
    MultiNestedDeviceChainContainerNode::init();
    mNotesOut = std::make_unique<engine::EventOutport>(12, 64);
}

engine::Outport* NoteEffectLayerNode::getOutport(unsigned int index) {
    if (index == 1)
        return mNotesOut.get();
    return MultiNestedDeviceChainContainerNode::getOutport(index);
}

engine::ProcessableAndProcessFunc NoteEffectLayerNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &NoteEffectLayerNode::processf);
}

// Audio thread.
void NoteEffectLayerNode::processf(engine::Context const* context) {
    mMix->getBuffer()->clear();
    auto& out = *static_cast<engine::EventBuffer<engine::NoteEvent>*>(mNotesOut->getEventBuffer());
    out.clear();
    engine::EventBufferBase const* input = mNoteInput ? mNoteInput->getEventBuffer() : nullptr;
    bool const audio = isAudioInputRelevant(context->getLen());
    bool const notes = input != nullptr && input->getCount() > 0;
    if (getChainCount() == 0) {
        if (input != nullptr)
            out.copyEvents(input);
        setPreventsSleeping(false);
        return;
    }
    unsigned collected = 0;
    for (EngineObjectNode* child : mChains.getChildren()) {
        auto* chain = static_cast<NestedDeviceChainNode*>(child);
        chain->setDeviceInputHasRelevantData(audio, notes);
        if (auto* chainNotes = chain->filteredNotes()) {
            chainNotes->clear();
            if (notes)
                chainNotes->copyEvents(input);
        }
        if (!chain->getProcessFunc().hasFunction())
            continue;
        chain->process(context);
        auto const* chainOut = static_cast<engine::EventOutport const*>(chain->getOutport(1));
        if (chainOut != nullptr && collected < MAX_CHAINS)
            mCollected[collected++] = chainOut->getEventBuffer();
    }
    nestedchains::mergeByFrame(mCollected.data(), collected, context->getLen(), out);
    setPreventsSleeping(collected > 0);
}

} // namespace mvr::core
