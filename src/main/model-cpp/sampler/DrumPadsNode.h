// The node of a drum device's pads: the pads' chains as its container's chain list, and the choke list
// the model computed. A replaced list goes back to the object-manager thread on the node manager's
// deletion ring, never freed on the audio thread. Notes are routed to the first pad of their key whose
// channel filter lets them through; a note-on chokes the pads of its targets. Pads beyond the 128th and
// keys above 127 are ignored before they reach the 128-bit sets, so nothing throws on the audio thread.
#pragma once

#include "src/main/model-cpp/device/MultiNestedDeviceChainContainerNode.h"

#include <bitset>
#include <cstddef>

namespace engine {
class EventBufferBase;
} // namespace engine

namespace mvr::core {

class DrumPads;
struct ChokeTargets;

class alignas(64) DrumPadsNode : public MultiNestedDeviceChainContainerNode {
public:
    static constexpr unsigned int CHOKE_TARGETS = 2;

    // Takes over the list (never null).
    DrumPadsNode(DrumPads const* pads, ChokeTargets* chokes);
    ~DrumPadsNode() override;

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;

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

private:
    void deliver(size_t index, NestedDeviceChainNode* chain, void const* event);

    ChokeTargets* mChokes;
    PadSet mWritten;
    PadSet mActive;
};

} // namespace mvr::core
