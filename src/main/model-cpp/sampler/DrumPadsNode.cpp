/*
 * Renders a drum device chunk by chunk. In processf the preview player feeds the merge, the merged
 * notes go to the observer and to processNotes, and deliver puts each routed note into its pad's
 * input; the active pads then run and are added to the mix. Two bit sets carry state between
 * chunks: mWritten marks inputs to empty next time, mActive marks pads to run. Both are indexed by
 * place in the chain list, so the add and remove hooks must shift them together with that list.
 */
#include "src/main/model-cpp/sampler/DrumPadsNode.h"

#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/include/engine/event/EventBuffer.h"
#include "src/main/include/engine/event/Events.h"
#include "src/main/model-cpp/analysis/NoteObserverAtom.h"
#include "src/main/model-cpp/analysis/NoteObserverAtomNode.h"
#include "src/main/model-cpp/device/NestedDeviceChainNode.h"
#include "src/main/model-cpp/preview/PreviewNotePlayer.h"
#include "src/main/model-cpp/preview/PreviewNotePlayerNode.h"
#include "src/main/model-cpp/sampler/DrumPads.h"

#include <algorithm>

namespace mvr::core {

namespace {

constexpr engine::PortType NOTES = 12;

} // namespace

DrumPadsNode::DrumPadsNode(DrumPads const* pads, ChokeTargets* chokes)
    : MultiNestedDeviceChainContainerNode(pads), mChokes(chokes) {}

// Object-manager thread: the node came back on the deletion ring.
DrumPadsNode::~DrumPadsNode() {
    if (mOwnsNoteObserver)
        delete mNoteObserver;
    if (mOwnsPreviewNotePlayer)
        delete mPreviewNotePlayer;
    // Only the current list is left to free here; the ones it replaced were handed to
    // NodeManager::retire in onMessage.
    delete mChokes;
}

void DrumPadsNode::init() {
    auto* pads = const_cast<DrumPads*>(static_cast<DrumPads const*>(getModelObject()));
    if (pads != nullptr) {
        // The ownership flags filled in here decide later whether afterInit and the destructor
        // deal with the part nodes.
        mNoteObserver =
            dynamic_cast<NoteObserverAtomNode*>(EngineObject::partNodeFor(pads->getNoteObserver(), mOwnsNoteObserver));
        mPreviewNotePlayer = dynamic_cast<PreviewNotePlayerNode*>(
            EngineObject::partNodeFor(pads->getPreviewNotePlayer(), mOwnsPreviewNotePlayer));
    }
    // Inport 0 takes the device's notes and inport 1 the preview player's. The merge is made
    // before the base init because getPortToConnectChildTo answers null for port 1 until it
    // exists.
    mNoteMerge = engine::createProcessor<engine::NoteMergeProcessor<engine::NoteEvent>>(engine::portList(NOTES, NOTES),
                                                                                        engine::portList(NOTES));
    MultiNestedDeviceChainContainerNode::init();
    // An input connected before init did not reach the merge, since connectInport passes over a
    // merge that is still null; it is hooked up here.
    if (mNoteInput != nullptr)
        mNoteMerge->connectInport(0, mNoteInput);
    if (mPreviewNotePlayer != nullptr)
        mNoteMerge->connectInportAllowNull(1, mPreviewNotePlayer->getOutport(0));
    if (mNoteObserver != nullptr) {
        mNoteObserver->connectInport(0, mNoteMerge->getOutport(0));
        mNoteObserver->setParentProcessable(this);
    }
    if (mPreviewNotePlayer != nullptr) {
        mPreviewNotePlayer->setParentProcessable(this);
        // The player sleeps until its first note, whose wake-up reaches the device.
        if (mPreviewNotePlayer->isProcessing() && mPreviewNotePlayer->getNotes().getNumEvents() == 0)
            mPreviewNotePlayer->stopProcessing();
    }
    mNoteMerge->setParentProcessable(this);
}

void DrumPadsNode::afterInit() {
    MultiNestedDeviceChainContainerNode::afterInit();
    if (mOwnsNoteObserver)
        mNoteObserver->afterInit();
    if (mOwnsPreviewNotePlayer)
        mPreviewNotePlayer->afterInit();
}

void DrumPadsNode::connectInport(unsigned int port, engine::Outport const* outport) {
    MultiNestedDeviceChainContainerNode::connectInport(port, outport);
    // A null outport is accepted, so the device's notes can be disconnected while the preview
    // player stays on inport 1.
    if (port == 1 && mNoteMerge)
        mNoteMerge->connectInportAllowNull(0, outport);
}

engine::Outport const* DrumPadsNode::getPortToConnectChildTo(unsigned int port) const {
    if (port == 0)
        return mAudioInput;
    return port == 1 && mNoteMerge ? mNoteMerge->getOutport(0) : nullptr;
}

engine::ProcessableAndProcessFunc DrumPadsNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &DrumPadsNode::processf);
}

void DrumPadsNode::childProcessableWasInvalidated(engine::Processable* child) {
    MultiNestedDeviceChainContainerNode::childProcessableWasInvalidated(child);
    // A preview that sounds must be heard while the device sleeps.
    if (mPreviewNotePlayer != nullptr && mPreviewNotePlayer->getProcessFunc().hasFunction() &&
        mPreviewNotePlayer->isProcessing())
        wakeUpParentDevice();
}

void DrumPadsNode::startProcessing() {
    MultiNestedDeviceChainContainerNode::startProcessing();
    if (mNoteObserver != nullptr)
        mNoteObserver->startProcessing();
    if (mPreviewNotePlayer != nullptr)
        mPreviewNotePlayer->startProcessing();
    mNoteMerge->startProcessing();
    // The bound keeps test(i) in range, as bitset::test throws from index 128 on. Pads without
    // their bit are left alone until deliver starts them with a note.
    size_t const pads = std::min(getChainCount(), MAX_PADS);
    for (size_t i = 0; i < pads; ++i)
        if (mActive.test(i))
            getChainAt(i)->startProcessing();
}

void DrumPadsNode::stopProcessing() {
    if (mNoteObserver != nullptr)
        mNoteObserver->stopProcessing();
    if (mPreviewNotePlayer != nullptr)
        mPreviewNotePlayer->stopProcessing();
    mNoteMerge->stopProcessing();
    // Goes through the whole chain list and not just mActive, so that a chain processing without
    // its bit, or beyond MAX_PADS, is stopped too. The bits are kept, which lets startProcessing
    // resume the same pads.
    for (EngineObjectNode* chain : mChains.getChildren())
        if (chain->isProcessing())
            chain->stopProcessing();
    MultiNestedDeviceChainContainerNode::stopProcessing();
}

// Audio thread.
void DrumPadsNode::processf(engine::Context const* context) {
    engine::AudioBuffer* mix = mMix->getBuffer();
    mix->clear();
    // The order follows the data: the player must fill its outport before the merge reads it, and
    // the observer and processNotes both read the merge's result.
    if (mPreviewNotePlayer != nullptr && mPreviewNotePlayer->getProcessFunc().hasFunction())
        mPreviewNotePlayer->process(context);
    mNoteMerge->process(context);
    if (mNoteObserver != nullptr && mNoteObserver->getProcessFunc().hasFunction())
        mNoteObserver->process(context);
    processNotes(static_cast<engine::EventOutport const*>(mNoteMerge->getOutport(0))->getEventBuffer());

    unsigned const frames = context->getLen();
    bool ran = false;
    size_t const pads = std::min(getChainCount(), MAX_PADS);
    for (size_t i = 0; i < pads; ++i) {
        if (!mActive.test(i))
            continue;
        NestedDeviceChainNode* chain = getChainAt(i);
        if (!chain->getProcessFunc().hasFunction()) {
            // Gone to sleep: it runs again with its next note.
            mActive.reset(i);
            chain->stopProcessing();
            continue;
        }
        chain->process(context);
        ran = true;
        engine::AudioBuffer const* out = static_cast<engine::AudioOutport*>(chain->getOutport(0))->getBuffer();
        // Only a buffer that is both compressed and silent is skipped, as it would add nothing to
        // the sum.
        if (out != nullptr && !(out->isCompressed() && out->isSilent()))
            mix->add(*out, frames);
    }
    // True as long as one pad ran in this chunk, so a pad still sounding without new notes keeps
    // the device awake; the first chunk in which none ran clears it.
    setPreventsSleeping(ran);
}

// Audio thread.
void DrumPadsNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message != CHOKE_TARGETS) {
        MultiNestedDeviceChainContainerNode::onMessage(message, arguments);
        return;
    }
    auto* chokes = arguments ? static_cast<ChokeTargets*>(arguments->getPointer(0)) : nullptr;
    // Null leaves the current list in place. The list already in use must not go further either,
    // or it would be retired while mChokes still points to it.
    if (chokes == nullptr || chokes == mChokes)
        return;
    NodeManager::retire(mChokes);
    mChokes = chokes;
}

namespace {

// Bit index opens a place holding value; the bits above move up by one (the last one drops).
void insertBit(DrumPadsNode::PadSet& set, size_t index, bool value) {
    // Shifting up and back down drops the bits from index upwards: for index 3, two shifts by 125
    // leave bits 0 to 2.
    DrumPadsNode::PadSet const low =
        index == 0 ? DrumPadsNode::PadSet()
                   : (set << (DrumPadsNode::MAX_PADS - index)) >> (DrumPadsNode::MAX_PADS - index);
    // With bits 1011, index 1 and value false, the upper part 101 moves to 10100, the low bit 1
    // joins it, and the result is 10101.
    set = ((set >> index) << (index + 1)) | low;
    set.set(index, value);
}

void eraseBit(DrumPadsNode::PadSet& set, size_t index) {
    DrumPadsNode::PadSet const low =
        index == 0 ? DrumPadsNode::PadSet()
                   : (set << (DrumPadsNode::MAX_PADS - index)) >> (DrumPadsNode::MAX_PADS - index);
    // The reverse of insertBit: 10101 with index 1 gives 1010 from the upper part and 1 from the
    // lower, so 1011. The top place is filled with 0.
    set = ((set >> (index + 1)) << index) | low;
}

} // namespace

void DrumPadsNode::onAddChain(size_t index) {
    if (index >= MAX_PADS)
        return;
    NestedDeviceChainNode* chain = getChainAt(index);
    // The chain is read at its new place, so the list must hold it before this hook runs. One that
    // is already processing enters as active and runs without waiting for a note; its input counts
    // as unwritten.
    insertBit(mActive, index, chain != nullptr && chain->isProcessing());
    insertBit(mWritten, index, false);
}

void DrumPadsNode::onRemoveChain(size_t index) {
    if (index >= MAX_PADS)
        return;
    // Without this shift the bits of the pads behind the removed one would each belong to their
    // neighbour.
    eraseBit(mActive, index);
    eraseBit(mWritten, index);
}

void DrumPadsNode::onRemoveAllChains() {
    mActive.reset();
    mWritten.reset();
}

NestedDeviceChainNode* DrumPadsNode::getChainByKey(int key, size_t& index) const {
    size_t const count = getChainCount();
    for (index = 0; index < count; ++index)
        if (getChainAt(index)->getPlayNote() == key)
            return getChainAt(index);
    return nullptr;
}

// Requires an index below MAX_PADS, since bitset::set throws beyond it. Because processf visits
// the active pads after processNotes, a pad started here can run in the same chunk.
void DrumPadsNode::deliver(size_t index, NestedDeviceChainNode* chain, void const* event) {
    if (engine::EventBuffer<engine::NoteEvent>* input = chain->filteredNotes())
        input->appendRecord(event);
    mWritten.set(index);
    mActive.set(index);
    if (!chain->isProcessing())
        chain->startProcessing();
}

void DrumPadsNode::processNotes(engine::EventBufferBase const* notes) {
    size_t const pads = std::min(getChainCount(), MAX_PADS);
    // Inputs written in the previous chunk are emptied before any routing, or their notes would be
    // played again. The bits spare a visit to all the other inputs.
    for (size_t i = 0; i < pads; ++i)
        if (mWritten.test(i))
            if (engine::EventBuffer<engine::NoteEvent>* input = getChainAt(i)->filteredNotes())
                input->clear();
    mWritten.reset();
    std::bitset<128> seen;
    // Records are cast to NoteEvent below, so a buffer with another record size is treated as
    // empty.
    unsigned const count =
        notes != nullptr && notes->getRecordSize() == sizeof(engine::NoteEvent) ? notes->getCount() : 0;
    for (unsigned n = 0; n < count; ++n) {
        auto const* event = static_cast<engine::NoteEvent const*>(notes->getRecord(n));
        if (event->type == engine::NoteEvent::WRAPPED_MIDI || event->key < 0 || event->key > 127)
            continue;
        // Recorded even if no pad takes the note; the closing loop compares by key alone.
        seen.set(size_t(event->key));
        // Keeps the channel within 0 to 15, so 17 becomes 1.
        int32_t const channel = event->channel & 0xF;
        size_t index = 0;
        NestedDeviceChainNode* chain = nullptr;
        for (; index < pads; ++index) {
            NestedDeviceChainNode* candidate = getChainAt(index);
            // A pad that refuses the channel does not end the search: with two pads on key 36, a
            // note the first one filters out can still go to the second.
            if (candidate->getPlayNote() == event->key && candidate->shouldPlayForChannel(channel)) {
                chain = candidate;
                break;
            }
        }
        if (chain == nullptr)
            continue;
        // The merged record is const, so the channel override goes into a copy; -1 keeps the
        // note's own channel.
        engine::NoteEvent copy = *event;
        if (chain->getOverrideNoteChannel() != -1)
            copy.channel = chain->getOverrideNoteChannel() & 0xF;
        deliver(index, chain, &copy);
        // Reached only when a pad took the note, so a note-on without a pad chokes nothing.
        if (event->type != engine::NoteEvent::NOTE_ON || mChokes == nullptr)
            continue;
        // Relies on the ascending source keys: for a note on 38, pairs of 36 are passed over, all
        // pairs of 38 fire, and the first pair of 40 ends the loop.
        for (auto const& pair : mChokes->pairs) {
            if (pair.first < event->key)
                continue;
            if (pair.first > event->key)
                break;
            size_t target = 0;
            // Looked up by key alone, without asking the channel filter. The lookup covers the
            // full chain list, so a pad found beyond MAX_PADS has to be dropped before deliver
            // sets its bit.
            NestedDeviceChainNode* choked = getChainByKey(pair.second, target);
            if (choked == nullptr || target >= pads)
                continue;
            engine::NoteEvent choke;
            choke.time = event->time;
            choke.type = engine::NoteEvent::NOTE_CHOKE;
            choke.channel = channel;
            choke.key = pair.second;
            choke.flagA = 1;
            choke.flagB = 0;
            deliver(target, choked, &choke);
            seen.set(pair.second);
        }
    }
    // Tells each active pad whether its key occurred in this chunk, as a note or as a choke. The
    // range check comes first because a play note outside 0 to 127 would make test throw.
    for (size_t i = 0; i < pads; ++i)
        if (mActive.test(i)) {
            int32_t const key = getChainAt(i)->getPlayNote();
            getChainAt(i)->setDeviceInputHasRelevantData(false, key >= 0 && key <= 127 && seen.test(size_t(key)));
        }
}

} // namespace mvr::core
