/*
 * Routes note events to chains, runs the chains and sums their audio into one mix. In a block,
 * program changes are first turned into index values and the index node is processed; its events
 * then drive mSelection in routeBlock, and the chains run only after their note buffers are
 * filled. mSelection and mRunning both know chains by position, so both are renumbered when a
 * chain is inserted or removed.
 */
#include "src/main/model-cpp/device/ChainSelectorNode.h"

#include "model-gen/mavro_core/ChainSelectorBase.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/model-cpp/atoms/values/IndexedValueAtomNode.h"
#include "src/main/model-cpp/device/ChainSelectorIndexedValueAtom.h"

#include <algorithm>

namespace mvr::core {

void ChainSelectorNode::init() {
    MultiNestedDeviceChainContainerNode::init();
    mRunning.reserve(ChainSelection::ROOM_FOR_CHAINS);
    // Without an index atom, or with a node of another type, mIndexNode stays null and program
    // changes select nothing.
    auto const* selector = dynamic_cast<ChainSelectorBase const*>(getModelObject());
    if (auto* atom = selector ? selector->getIndexedValueAtom() : nullptr) {
        mIndexNode = dynamic_cast<IndexedValueAtomNode*>(atom->createEngineObjectNode());
        if (mIndexNode) {
            mIndexNode->setParentProcessable(this);
            mIndexSource = static_cast<engine::EventOutport const*>(mIndexNode->getOutport(0));
        }
    }
}

void ChainSelectorNode::afterInit() {
    MultiNestedDeviceChainContainerNode::afterInit();
    if (mIndexNode != nullptr)
        mIndexNode->afterInit();
}

void ChainSelectorNode::onAddChain(size_t index) {
    // The chain needs a note buffer of its own, since it must see only the events routed to it.
    getChainAt(index)->setHasDedicatedNoteInput(true);
    mSelection.chainInserted(int(index));
    for (int& running : mRunning)
        if (running >= int(index))
            ++running;
}

void ChainSelectorNode::onRemoveChain(size_t index) {
    int const removed = int(index);
    // The removed chain must go before the others move down: 1, 2 without chain 1 leaves 2, which
    // becomes 1. Moved down first, 2 would be erased as well.
    mRunning.erase(std::remove(mRunning.begin(), mRunning.end(), removed), mRunning.end());
    for (int& running : mRunning)
        if (running > removed)
            --running;
    mSelection.chainRemoved(removed);
    reconfigureAndNotifyParent();
}

void ChainSelectorNode::onRemoveAllChains() {
    mRunning.clear();
    mSelection.chainsCleared();
    reconfigureAndNotifyParent();
}

engine::ProcessableAndProcessFunc ChainSelectorNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &ChainSelectorNode::processf);
}

// Audio thread.
void ChainSelectorNode::processf(engine::Context const* context) {
    processProgramChanges(context);
    // Cleared before the early return, so without chains the mix does not keep the last block's
    // audio.
    mMix->getBuffer()->clear();
    if (getChainCount() == 0)
        return;
    unsigned const frames = context->getLen();
    bool const audio = isAudioInputRelevant(frames);
    // The buffers of all chains are emptied, not just the selected one's, or a chain still running
    // would get the last block's notes again.
    for (size_t n = 0; n < getChainCount(); ++n)
        emptyNotesOf(n);
    routeBlock(audio);
    bool ran = false;
    // Chains that are not selected run too if they have a process function, so a chain left behind
    // still receives its late note-offs.
    for (size_t n = 0; n < getChainCount(); ++n) {
        NestedDeviceChainNode* chain = getChainAt(n);
        if (runChain(chain, audio, context)) {
            ran = true;
            addToMix(chain, frames);
        }
    }
    setPreventsSleeping(ran || indexPreventsSleeping());
}

bool ChainSelectorNode::runChain(NestedDeviceChainNode* chain, bool audioRelevant, engine::Context const* context) {
    auto const* notes = chain->filteredNotes();
    chain->setDeviceInputHasRelevantData(audioRelevant, notes != nullptr && notes->getCount() > 0);
    // The function is looked up after the input flags are set. A chain without one is left out of
    // the mix and does not keep the selector awake.
    if (!chain->getProcessFunc().hasFunction())
        return false;
    chain->process(context);
    return true;
}

void ChainSelectorNode::emptyNotesOf(size_t chain) {
    if (auto* notes = getChainAt(chain)->filteredNotes())
        notes->clear();
}

void ChainSelectorNode::addNoteTo(engine::EventBuffer<engine::NoteEvent>* notes, engine::NoteEvent const& event) {
    // A full buffer is not grown: the event is dropped and counted.
    if (notes->getCount() >= notes->getCapacity()) {
        ++mDroppedNoteEvents;
        return;
    }
    notes->addEvent(event);
}

// The chain must be a valid position, as NONE would turn into a huge index; deliver checks for it.
void ChainSelectorNode::deliverTo(int chain, engine::NoteEvent const& event) {
    if (auto* notes = getChainAt(size_t(chain))->filteredNotes())
        addNoteTo(notes, event);
}

void ChainSelectorNode::addToMix(NestedDeviceChainNode* chain, unsigned frames) {
    engine::AudioBuffer const* out = static_cast<engine::AudioOutport*>(chain->getOutport(0))->getBuffer();
    if (out != nullptr && !(out->isCompressed() && out->isSilent()))
        mMix->getBuffer()->add(*out, frames);
}

void ChainSelectorNode::ensureChainIsProcessing(int index) {
    if (index < 0 || size_t(index) >= getChainCount())
        return;
    if (std::find(mRunning.begin(), mRunning.end(), index) != mRunning.end())
        return;
    mRunning.push_back(index);
    // Also discards events already delivered to this chain in the block, so a chain must be
    // started before its events are routed.
    emptyNotesOf(size_t(index));
    getChainAt(size_t(index))->startProcessing();
}

void ChainSelectorNode::startProcessing() {
    ComponentNode::startProcessing();
    for (int index : mRunning)
        if (size_t(index) < getChainCount())
            getChainAt(size_t(index))->startProcessing();
}

// Chains stop before the selector and start after it. mRunning is kept, so the same chains start
// again next time.
void ChainSelectorNode::stopProcessing() {
    for (int index : mRunning)
        if (size_t(index) < getChainCount())
            getChainAt(size_t(index))->stopProcessing();
    ComponentNode::stopProcessing();
}

bool ChainSelectorNode::indexPreventsSleeping() const {
    return mIndexNode != nullptr && mIndexNode->preventsSleeping();
}

// Audio thread.
void ChainSelectorNode::processProgramChanges(engine::Context const* context) {
    if (mIndexNode == nullptr)
        return;
    engine::EventBufferBase const* notes = mNoteInput ? mNoteInput->getEventBuffer() : nullptr;
    unsigned const count = notes ? notes->getCount() : 0;
    for (unsigned i = 0; i < count; ++i) {
        int const program =
            ChainSelection::programChangeOf(*static_cast<engine::NoteEvent const*>(notes->getRecord(i)));
        // With a maximum of 3, program 3 is taken and program 5 is skipped. Either way the event
        // stays in the note input, so routeBlock handles it as well.
        if (program == ChainSelection::NONE || program > mIndexNode->getMax())
            continue;
        mIndexNode->setIntegerValue(program);
        mIndexNode->sendMessage(0, engine::Arguments::createWithInt(program));
    }
    mIndexNode->process(context);
}

// Note-offs follow their note-on and wrapped MIDI its sustain bookkeeping; every other kind of event
// (note-ons, expressions, and kinds added later) goes to the selected chain.
void ChainSelectorNode::deliver(engine::NoteEvent const& event) {
    int chain = ChainSelection::NONE;
    if (event.type == engine::NoteEvent::NOTE_OFF)
        chain = mSelection.routeNoteOff(event);
    else if (event.type == engine::NoteEvent::WRAPPED_MIDI)
        chain = mSelection.routeMidiEvent(event);
    else
        chain = mSelection.routeNoteEvent(event);
    if (chain != ChainSelection::NONE)
        deliverTo(chain, event);
}

// Audio thread.
void ChainSelectorNode::routeBlock(bool audioRelevant) {
    // Needs at least one index event in the block, because notes are delivered only inside the
    // loop over them.
    engine::EventBufferBase const* notes = mNoteInput ? mNoteInput->getEventBuffer() : nullptr;
    unsigned const noteCount = notes ? notes->getCount() : 0;
    engine::EventBufferBase const* index = mIndexSource ? mIndexSource->getEventBuffer() : nullptr;
    unsigned const indexCount = index ? index->getCount() : 0;
    // Runs on across the index events, so no note is delivered twice.
    unsigned delivered = 0;
    for (unsigned j = 0; j < indexCount; ++j) {
        auto const* change = static_cast<engine::IntEvent const*>(index->getRecord(j));
        // Selecting comes before delivering, as new notes go to the current chain. processf
        // returns early without chains, so current is a valid position here.
        int const current = mSelection.select(change->value);
        if (noteCount > 0 || audioRelevant)
            onSelectedWithInput(current);
        bool const last = j + 1 == indexCount;
        while (delivered < noteCount) {
            auto const* event = static_cast<engine::NoteEvent const*>(notes->getRecord(delivered));
            if (!last && event->time > change->time)
                break;
            deliver(*event);
            ++delivered;
        }
    }
}

} // namespace mvr::core
