// The common node of chain selectors: nested chains of which the selector's index events pick the one
// that gets new notes (by default the events of its index atom's node; program changes on the note input
// set the index). Note-offs follow the chain that got the note-on and sustain releases the chain that got
// the press (ChainSelection). Chains get their notes in their dedicated note input. Built on the
// object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/include/engine/event/EventBuffer.h"
#include "src/main/model-cpp/device/ChainSelection.h"
#include "src/main/model-cpp/device/MultiNestedDeviceChainContainerNode.h"

#include <vector>

namespace mvr::core {

class IndexedValueAtomNode;

class alignas(64) ChainSelectorNode : public MultiNestedDeviceChainContainerNode {
public:
    using MultiNestedDeviceChainContainerNode::MultiNestedDeviceChainContainerNode;

    void init() override;
    // The chains' second phase, then the index atom node's.
    void afterInit() override;
    bool shouldAutoConnectChainsInputs(unsigned int) const override { return false; }
    void onAddChain(size_t index) override;
    void onRemoveChain(size_t index) override;
    void onRemoveAllChains() override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    // The node and the chains of the running list.
    void startProcessing() override;
    void stopProcessing() override;

    // The index events (int records; the first may be the carried-over value at INT_MIN).
    void connectIndexSource(engine::EventOutport const* source) { mIndexSource = source; }
    ChainSelection const& getSelection() const { return mSelection; }
    // Events that did not fit a chain's note input (sized when the chain node was made) and were dropped.
    uint32_t getDroppedNoteEvents() const { return mDroppedNoteEvents; }
    std::vector<int> const& getRunningChains() const { return mRunning; }

    // Audio thread: routes the block's notes and runs every chain, summing their audio.
    void processf(engine::Context const* context);

protected:
    // Audio thread: a program below the index's item count becomes the index and is reported to the model;
    // then the index node runs.
    void processProgramChanges(engine::Context const* context);
    // Audio thread: walks the index events and the note input together; every note goes, by its kind, to
    // the chain ChainSelection names.
    void routeBlock(bool audioRelevant);
    // The index selected a chain while the block has input.
    virtual void onSelectedWithInput(int /*chain*/) {}
    // Appends the event to the chain's note input.
    virtual void deliverTo(int chain, engine::NoteEvent const& event);
    // Empties the note input of a chain.
    void emptyNotesOf(size_t chain);
    // Appends to a chain's note input while it has room; a full input drops the event and counts it, so
    // the audio thread never grows the buffer.
    void addNoteTo(engine::EventBuffer<engine::NoteEvent>* notes, engine::NoteEvent const& event);
    // Tells the chain its input relevance (audio, its note input holding events) and runs it when it has a
    // process function; true when it ran.
    bool runChain(NestedDeviceChainNode* chain, bool audioRelevant, engine::Context const* context);
    // Adds a chain's audio output (unless compressed silence) into the mix.
    void addToMix(NestedDeviceChainNode* chain, unsigned frames);
    bool indexPreventsSleeping() const;
    engine::EventOutport const* getIndexSource() const { return mIndexSource; }

    // Appends a valid index not yet running to the running list, empties its note input and starts the
    // chain.
    void ensureChainIsProcessing(int index);
    // Audio thread: every running chain, once feed(index, chain) gave it its input and relevance, runs and
    // is added into the mix; one left without a process function stops and leaves the list. True when a
    // chain ran.
    template <typename Feed>
    bool runRunningChains(engine::Context const* context, unsigned frames, Feed&& feed) {
        bool ran = false;
        for (size_t k = 0; k < mRunning.size();) {
            int const index = mRunning[k];
            if (index < 0 || size_t(index) >= getChainCount()) {
                ++k;
                continue;
            }
            NestedDeviceChainNode* chain = getChainAt(size_t(index));
            feed(index, chain);
            if (!chain->getProcessFunc().hasFunction()) {
                chain->stopProcessing();
                mRunning.erase(mRunning.begin() + std::ptrdiff_t(k));
                continue;
            }
            chain->process(context);
            addToMix(chain, frames);
            ran = true;
            ++k;
        }
        return ran;
    }
    // The running list (selectors that start chains when needed): the indices of the started chains, in
    // the order they were started. Room for ROOM_FOR_CHAINS is made in init; chain changes renumber it.
    std::vector<int> mRunning;

private:
    void deliver(engine::NoteEvent const& event);

    ChainSelection mSelection;
    IndexedValueAtomNode* mIndexNode = nullptr;
    engine::EventOutport const* mIndexSource = nullptr;
    uint32_t mDroppedNoteEvents = 0;
};

} // namespace mvr::core
