/*
 * Routes notes to instrument chains and mixes those that are running. Each block clears the mix,
 * empties the running chains' note buffers, routes the new notes and only then runs the chains, so
 * a chain started during routing can play in the same block.
 */
#include "src/main/model-cpp/device/InstrumentSelectorNode.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"

namespace mvr::core {

void InstrumentSelectorNode::onAddChain(size_t index) {
    ChainSelectorNode::onAddChain(index);
    NestedDeviceChainNode* chain = getChainAt(index);
    // This runs after the container has wired the new chain, so it replaces whatever was connected
    // to port 0.
    chain->connectInport(0, &engine::NULLPORT_STEREO);
    if (chain->isProcessing())
        chain->stopProcessing();
}

engine::ProcessableAndProcessFunc InstrumentSelectorNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &InstrumentSelectorNode::processf);
}

void InstrumentSelectorNode::deliverTo(int chain, engine::NoteEvent const& event) {
    // The chain is started first, so that the note does not go to one that is stopped.
    ensureChainIsProcessing(chain);
    ChainSelectorNode::deliverTo(chain, event);
}

// Audio thread.
void InstrumentSelectorNode::processf(engine::Context const* context) {
    processProgramChanges(context);
    mMix->getBuffer()->clear();
    if (getChainCount() == 0)
        return;
    unsigned const frames = context->getLen();
    bool const audio = isAudioInputRelevant(frames);
    for (int index : mRunning)
        emptyNotesOf(size_t(index));
    routeBlock(audio);

    bool const ran = runRunningChains(context, frames, [audio](int, NestedDeviceChainNode* chain) {
        auto const* notes = chain->filteredNotes();
        chain->setDeviceInputHasRelevantData(audio, notes != nullptr && notes->getCount() > 0);
    });
    setPreventsSleeping(ran || indexPreventsSleeping());
}

} // namespace mvr::core
