/*
 * Sums the audio of nested chains that run side by side. Each block first hands the notes to the
 * chains through processNotes, then runs the chains and adds their outputs to the mix. mFed
 * carries over from one block to the next which chains hold notes that must be cleared.
 */
#include "src/main/model-cpp/device/ParallelNestedDeviceChainContainerNode.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/model-cpp/device/NestedChainRouting.h"

#include <algorithm>

namespace mvr::core {

engine::ProcessableAndProcessFunc
ParallelNestedDeviceChainContainerNode::chooseProcessFunc(engine::ProcessableOptions*) {
    if (getChainCount() == 0) {
        setPreventsSleeping(false);
        return {};
    }
    return engine::ProcessableAndProcessFunc::of(this, &ParallelNestedDeviceChainContainerNode::processf);
}

// Audio thread.
void ParallelNestedDeviceChainContainerNode::processNotes(engine::Context const* context) {
    size_t const chains = std::min(getChainCount(), MAX_CHAINS);
    // Just the chains fed in the last block hold old notes, so the others need no clearing.
    for (size_t n = 0; n < chains; ++n)
        if (mFed.test(n))
            if (auto* notes = getChainAt(n)->filteredNotes())
                notes->clear();
    mFed.reset();
    std::bitset<MAX_CHAINS> relevant;
    engine::EventBufferBase const* input = mNoteInput ? mNoteInput->getEventBuffer() : nullptr;
    unsigned const count = input ? input->getCount() : 0;
    for (unsigned i = 0; i < count; ++i) {
        auto const* event = static_cast<engine::NoteEvent const*>(input->getRecord(i));
        for (size_t n = 0; n < chains; ++n) {
            // Set before the filter is asked: a note makes the input relevant for chains that
            // refuse it too. With three chains and one note that chain 1 takes, relevant has all
            // three bits and mFed just bit 1, so the next block clears chain 1 alone.
            relevant.set(n);
            NestedDeviceChainNode* chain = getChainAt(n);
            engine::NoteEvent routed;
            if (!nestedchains::routeToChain(*event, chain->getFilterNoteChannel(), chain->getOverrideNoteChannel(),
                                            &routed))
                continue;
            if (auto* notes = chain->filteredNotes()) {
                notes->addEvent(routed);
                mFed.set(n);
            }
        }
    }
    bool const audio = isAudioInputRelevant(context->getLen());
    for (size_t n = 0; n < chains; ++n)
        getChainAt(n)->setDeviceInputHasRelevantData(audio, relevant.test(n));
}

// Audio thread.
void ParallelNestedDeviceChainContainerNode::processf(engine::Context const* context) {
    engine::AudioBuffer* mix = mMix->getBuffer();
    mix->clear();
    processNotes(context);
    bool ran = false;
    for (EngineObjectNode* child : mChains.getChildren()) {
        auto* chain = static_cast<NestedDeviceChainNode*>(child);
        if (!chain->getProcessFunc().hasFunction())
            continue;
        chain->process(context);
        // Counted before the output is looked at: a chain that ran silently still keeps the
        // container awake.
        ran = true;
        engine::AudioBuffer const* out = static_cast<engine::AudioOutport*>(chain->getOutport(0))->getBuffer();
        if (out == nullptr || (out->isCompressed() && out->isSilent()))
            continue;
        mix->add(*out, context->getLen());
    }
    setPreventsSleeping(ran);
}

} // namespace mvr::core
