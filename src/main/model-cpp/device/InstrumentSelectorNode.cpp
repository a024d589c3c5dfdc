#include "src/main/model-cpp/device/InstrumentSelectorNode.h"

#include "model-gen/mavro_core/ChainSelectorBase.h"
#include "model-gen/mavro_core/ChainSelectorIndexedValueAtomBase.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/model-cpp/atoms/IndexedValueAtomNode.h"

#include <algorithm>
#include <climits>

namespace mvr::core {

void InstrumentSelectorNode::init() {
    MultiNestedDeviceChainContainerNode::init();
    mActive.reserve(ChainSelection::ROOM_FOR_CHAINS);
    auto const* selector = dynamic_cast<ChainSelectorBase const*>(getModelObject());
    if (auto* atom = selector ? selector->getIndexedValueAtom() : nullptr) {
        mIndexNode = dynamic_cast<IndexedValueAtomNode*>(atom->createEngineObjectNode());
        if (mIndexNode) {
            mIndexNode->setParentProcessable(this);
            mIndexSource = static_cast<engine::EventOutport const*>(mIndexNode->getOutport(0));
        }
    }
}

void InstrumentSelectorNode::onAddChain(size_t index) {
    NestedDeviceChainNode* chain = getChainAt(index);
    chain->connectInport(0, &engine::NULLPORT_STEREO);
    chain->setHasDedicatedNoteInput(true);
    mSelection.chainInserted(int(index));
    for (int& active : mActive)
        if (active >= int(index))
            ++active;
    if (chain->isProcessing())
        chain->stopProcessing();
}

void InstrumentSelectorNode::onRemoveChain(size_t index) {
    int const removed = int(index);
    mSelection.chainRemoved(removed);
    mActive.erase(std::remove(mActive.begin(), mActive.end(), removed), mActive.end());
    for (int& active : mActive)
        if (active > removed)
            --active;
    reconfigureAndNotifyParent();
}

void InstrumentSelectorNode::onRemoveAllChains() {
    mSelection.chainsCleared();
    mActive.clear();
    reconfigureAndNotifyParent();
}

engine::ProcessableAndProcessFunc InstrumentSelectorNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &InstrumentSelectorNode::processf);
}

void InstrumentSelectorNode::startProcessing() {
    ComponentNode::startProcessing();
    for (int index : mActive)
        getChainAt(size_t(index))->startProcessing();
}

void InstrumentSelectorNode::stopProcessing() {
    for (int index : mActive)
        getChainAt(size_t(index))->stopProcessing();
    ComponentNode::stopProcessing();
}

void InstrumentSelectorNode::ensureChainIsProcessing(int index) {
    if (index < 0 || size_t(index) >= getChainCount())
        return;
    if (std::find(mActive.begin(), mActive.end(), index) != mActive.end())
        return;
    mActive.push_back(index);
    NestedDeviceChainNode* chain = getChainAt(size_t(index));
    if (auto* notes = chain->filteredNotes())
        notes->clear();
    chain->startProcessing();
}

void InstrumentSelectorNode::appendTo(int chain, engine::NoteEvent const& event) {
    if (chain == ChainSelection::NONE)
        return;
    ensureChainIsProcessing(chain);
    if (auto* notes = getChainAt(size_t(chain))->filteredNotes())
        notes->addEvent(event);
}

void InstrumentSelectorNode::deliver(engine::NoteEvent const& event) {
    if (event.type == engine::NoteEvent::NOTE_OFF)
        appendTo(mSelection.routeNoteOff(event), event);
    else if (event.type == engine::NoteEvent::WRAPPED_MIDI)
        appendTo(mSelection.routeMidiEvent(event), event);
    else
        appendTo(mSelection.routeNoteEvent(event), event);
}

// Audio thread.
void InstrumentSelectorNode::processProgramChanges(engine::Context const* context) {
    engine::EventBufferBase const* notes = mNoteInput ? mNoteInput->getEventBuffer() : nullptr;
    unsigned const count = notes ? notes->getCount() : 0;
    for (unsigned i = 0; i < count && mIndexNode != nullptr; ++i) {
        int const program =
            ChainSelection::programChangeOf(*static_cast<engine::NoteEvent const*>(notes->getRecord(i)));
        if (program == ChainSelection::NONE || program > mIndexNode->getMax())
            continue;
        mIndexNode->setIntegerValue(program);
        mIndexNode->sendMessage(0, engine::Arguments::createWithInt(program));
    }
    if (mIndexNode)
        mIndexNode->process(context);
}

// Audio thread.
void InstrumentSelectorNode::processf(engine::Context const* context) {
    processProgramChanges(context);
    engine::AudioBuffer* mix = mMix->getBuffer();
    mix->clear();
    if (getChainCount() == 0)
        return;
    unsigned const frames = context->getLen();
    bool const audio = isAudioInputRelevant(frames);
    for (int index : mActive)
        if (auto* notes = getChainAt(size_t(index))->filteredNotes())
            notes->clear();

    engine::EventBufferBase const* notes = mNoteInput ? mNoteInput->getEventBuffer() : nullptr;
    unsigned const noteCount = notes ? notes->getCount() : 0;
    engine::EventBufferBase const* index = mIndexSource ? mIndexSource->getEventBuffer() : nullptr;
    unsigned const indexCount = index ? index->getCount() : 0;
    unsigned delivered = 0;
    for (unsigned j = 0; j < indexCount; ++j) {
        auto const* change = static_cast<engine::IntEvent const*>(index->getRecord(j));
        int const current = mSelection.select(change->value);
        if (noteCount > 0 || audio)
            ensureChainIsProcessing(current);
        bool const last = j + 1 == indexCount;
        while (delivered < noteCount) {
            auto const* event = static_cast<engine::NoteEvent const*>(notes->getRecord(delivered));
            if (!last && event->time > change->time)
                break;
            deliver(*event);
            ++delivered;
        }
    }

    bool ran = false;
    for (size_t k = 0; k < mActive.size();) {
        int const chainIndex = mActive[k];
        if (chainIndex < 0 || size_t(chainIndex) >= getChainCount()) {
            ++k;
            continue;
        }
        NestedDeviceChainNode* chain = getChainAt(size_t(chainIndex));
        auto* chainNotes = chain->filteredNotes();
        chain->setDeviceInputHasRelevantData(audio, chainNotes != nullptr && chainNotes->getCount() > 0);
        if (chain->getProcessFunc().hasFunction()) {
            chain->process(context);
            ran = true;
            engine::AudioBuffer const* out = static_cast<engine::AudioOutport*>(chain->getOutport(0))->getBuffer();
            if (out != nullptr && !(out->isCompressed() && out->isSilent()))
                mix->add(*out, frames);
            ++k;
        } else {
            chain->stopProcessing();
            mActive.erase(mActive.begin() + std::ptrdiff_t(k));
        }
    }
    setPreventsSleeping(ran || (mIndexNode != nullptr && mIndexNode->preventsSleeping()));
}

} // namespace mvr::core
