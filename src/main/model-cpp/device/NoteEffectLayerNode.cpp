/*
 * Feeds the same notes to each chain and gathers what the chains put out into one note port. A
 * block runs from begin through collect for each chain that ran to finish, whose result also
 * decides whether the layer may sleep.
 */
#include "src/main/model-cpp/device/NoteEffectLayerNode.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"

namespace mvr::core {

void NoteEffectLayerNode::init() {
    MultiNestedDeviceChainContainerNode::init();
    mNotesOut.make();
}

engine::Outport* NoteEffectLayerNode::getOutport(unsigned int index) {
    if (index == 1)
        return mNotesOut.getOutport();
    return MultiNestedDeviceChainContainerNode::getOutport(index);
}

engine::ProcessableAndProcessFunc NoteEffectLayerNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &NoteEffectLayerNode::processf);
}

// Audio thread.
void NoteEffectLayerNode::processf(engine::Context const* context) {
    mMix->getBuffer()->clear();
    mNotesOut.begin();
    engine::EventBufferBase const* input = mNoteInput ? mNoteInput->getEventBuffer() : nullptr;
    bool const audio = isAudioInputRelevant(context->getLen());
    bool const notes = input != nullptr && input->getCount() > 0;
    // Nothing to run: the input goes straight to the note output, and collect and finish are
    // skipped.
    if (getChainCount() == 0) {
        mNotesOut.passThrough(input);
        setPreventsSleeping(false);
        return;
    }
    for (EngineObjectNode* child : mChains.getChildren()) {
        auto* chain = static_cast<NestedDeviceChainNode*>(child);
        chain->setDeviceInputHasRelevantData(audio, notes);
        if (auto* chainNotes = chain->filteredNotes()) {
            // Emptied even when no notes came, or the chain would get the previous block's notes
            // again.
            chainNotes->clear();
            if (notes)
                chainNotes->copyEvents(input);
        }
        // An idle chain is not collected either, since it produced nothing in this block.
        if (!chain->getProcessFunc().hasFunction())
            continue;
        chain->process(context);
        mNotesOut.collect(chain);
    }
    setPreventsSleeping(mNotesOut.finish(context->getLen()));
}

} // namespace mvr::core
