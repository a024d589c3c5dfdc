// The node of a drum device's pads: the pads' chains as its container's chain list, and the choke list
// the model computed. A replaced list goes back to the object-manager thread on the node manager's
// deletion ring, never freed on the audio thread. Each chunk the device's notes and those of its preview
// note player are merged (and shown to its note observer), then routed to the first pad of their key
// whose channel filter lets them through; a note-on chokes the pads of its targets. Only pads that were
// given notes and still have work run, and their outputs are summed; a pad that fell asleep is stopped.
// Pads beyond the 128th and keys above 127 are ignored before they reach the 128-bit sets, so nothing
// throws on the audio thread.
//
// Built on the object-manager thread (init makes the merge and takes the observer's and the preview
// player's nodes, built in place and then owned here unless their objects had nodes already); messages,
// connections and processing on the audio thread. Processing allocates nothing.
#pragma once

#include "src/main/cpp/processor/NoteMergeProcessor.h"
#include "src/main/model-cpp/device/MultiNestedDeviceChainContainerNode.h"

#include <bitset>
#include <cstddef>
#include <memory>

namespace engine {
class EventBufferBase;
} // namespace engine

namespace mvr::core {

class DrumPads;
class NoteObserverAtomNode;
class PreviewNotePlayerNode;
struct ChokeTargets;

class alignas(64) DrumPadsNode : public MultiNestedDeviceChainContainerNode {
public:
    static constexpr unsigned int CHOKE_TARGETS = 2;

    // Takes over the list (never null).
    DrumPadsNode(DrumPads const* pads, ChokeTargets* chokes);
    ~DrumPadsNode() override;

    void init() override;
    void afterInit() override;
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    // 0 the audio input, 1 the note input, which also feeds the merge.
    void connectInport(unsigned int port, engine::Outport const* outport) override;
    // 0 the audio input, 1 the merged notes.
    engine::Outport const* getPortToConnectChildTo(unsigned int port) const override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void childProcessableWasInvalidated(engine::Processable* child) override;
    // Starts the observer, the preview player, the merge and the active pads; stopping stops them and
    // every processing pad. The sets stay as they are.
    void startProcessing() override;
    void stopProcessing() override;

    ChokeTargets const* getChokeTargets() const { return mChokes; }

    static constexpr size_t MAX_PADS = 128;
    using PadSet = std::bitset<MAX_PADS>;

    void onAddChain(size_t index) override;
    void onRemoveChain(size_t index) override;
    void onRemoveAllChains() override;
    // The first pad (in list order) of the key, with its index; none, with the pad count, without one.
    NestedDeviceChainNode* getChainByKey(int key, size_t& index) const;
    // Audio thread: one chunk's notes to the pads' note inputs (emptied first) and the chokes they fire.
    void processNotes(engine::EventBufferBase const* notes);
    PadSet const& getWrittenSet() const { return mWritten; }
    PadSet const& getActiveSet() const { return mActive; }
    NoteObserverAtomNode* getNoteObserver() const { return mNoteObserver; }
    PreviewNotePlayerNode* getPreviewNotePlayer() const { return mPreviewNotePlayer; }
    engine::NoteMergeProcessor<engine::NoteEvent>* getNoteMerge() const { return mNoteMerge.get(); }

    // Audio thread, once per chunk.
    void processf(engine::Context const* context);

private:
    void deliver(size_t index, NestedDeviceChainNode* chain, void const* event);

    NoteObserverAtomNode* mNoteObserver = nullptr;
    PreviewNotePlayerNode* mPreviewNotePlayer = nullptr;
    bool mOwnsNoteObserver = false;
    bool mOwnsPreviewNotePlayer = false;
    std::unique_ptr<engine::NoteMergeProcessor<engine::NoteEvent>> mNoteMerge;
    ChokeTargets* mChokes;
    PadSet mWritten;
    PadSet mActive;
};

} // namespace mvr::core
