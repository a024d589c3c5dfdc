#include "src/main/model-cpp/device/NoteEffectSelectorNode.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/model-cpp/device/NestedChainRouting.h"

namespace mvr::core {

void NoteEffectSelectorNode::init() {
    ChainSelectorNode::init();
    mNotesOut = std::make_unique<engine::EventOutport>(12, 64);
}

engine::Outport* NoteEffectSelectorNode::getOutport(unsigned int index) {
    if (index == 1)
        return mNotesOut.get();
    return ChainSelectorNode::getOutport(index);
}

engine::ProcessableAndProcessFunc NoteEffectSelectorNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &NoteEffectSelectorNode::processf);
}

// Audio thread.
void NoteEffectSelectorNode::processf(engine::Context const* context) {
    processProgramChanges(context);
    mMix->getBuffer()->clear();
    auto& out = *static_cast<engine::EventBuffer<engine::NoteEvent>*>(mNotesOut->getEventBuffer());
    out.clear();
    if (getChainCount() == 0) {
        if (engine::EventBufferBase const* input = mNoteInput ? mNoteInput->getEventBuffer() : nullptr)
            out.copyEvents(input);
        setPreventsSleeping(false);
        return;
    }
    unsigned const frames = context->getLen();
    bool const audio = isAudioInputRelevant(frames);
    for (size_t n = 0; n < getChainCount(); ++n)
        emptyNotesOf(n);
    routeBlock(audio);

    unsigned collected = 0;
    for (size_t n = 0; n < getChainCount(); ++n) {
        NestedDeviceChainNode* chain = getChainAt(n);
        auto const* notes = chain->filteredNotes();
        chain->setDeviceInputHasRelevantData(audio, notes != nullptr && notes->getCount() > 0);
        if (!chain->getProcessFunc().hasFunction())
            continue;
        chain->process(context);
        auto const* chainOut = static_cast<engine::EventOutport const*>(chain->getOutport(1));
        if (chainOut != nullptr && collected < MAX_CHAINS)
            mCollected[collected++] = chainOut->getEventBuffer();
    }
    nestedchains::mergeByFrame(mCollected.data(), collected, frames, out);
    setPreventsSleeping(collected > 0 || indexPreventsSleeping());
}

} // namespace mvr::core
