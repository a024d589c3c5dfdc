/*
 * Routes notes to the selected chain and merges the note outputs of the chains that ran. Each
 * block takes program changes first, then routes, runs and collects.
 */
#include "src/main/model-cpp/device/NoteEffectSelectorNode.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"

namespace mvr::core {

void NoteEffectSelectorNode::init() {
    ChainSelectorNode::init();
    mNotesOut.make();
}

engine::Outport* NoteEffectSelectorNode::getOutport(unsigned int index) {
    if (index == 1)
        return mNotesOut.getOutport();
    return ChainSelectorNode::getOutport(index);
}

engine::ProcessableAndProcessFunc NoteEffectSelectorNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &NoteEffectSelectorNode::processf);
}

// Audio thread.
void NoteEffectSelectorNode::processf(engine::Context const* context) {
    // Before the check for chains, so that program changes are taken in an empty selector too.
    processProgramChanges(context);
    mMix->getBuffer()->clear();
    mNotesOut.begin();
    if (getChainCount() == 0) {
        mNotesOut.passThrough(mNoteInput ? mNoteInput->getEventBuffer() : nullptr);
        setPreventsSleeping(false);
        return;
    }
    unsigned const frames = context->getLen();
    bool const audio = isAudioInputRelevant(frames);
    // All chains are emptied before routeBlock hands out this block's notes; emptied later, they
    // would lose them.
    for (size_t n = 0; n < getChainCount(); ++n)
        emptyNotesOf(n);
    routeBlock(audio);
    for (size_t n = 0; n < getChainCount(); ++n) {
        NestedDeviceChainNode* chain = getChainAt(n);
        if (runChain(chain, audio, context))
            mNotesOut.collect(chain);
    }
    // finish stands left of the ||: swapped, an index that prevents sleeping would skip it and
    // leave the block's output unfinished.
    setPreventsSleeping(mNotesOut.finish(frames) || indexPreventsSleeping());
}

} // namespace mvr::core
