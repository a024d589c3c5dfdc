// The direct MIDI input mappings of one MIDI input ("midi_input_id", the input's number 0 to 127): an
// ordered list of mappings that act on hardware controls inside the audio block in which the input's
// MIDI arrives. The container keeps its node's copy of the list like its own: message 0 hands the node a
// mapping to append, message 1 the index of one to drop. An insertion before the end is told as the
// removal of every later mapping, last first, and the appending of the new one and of the later ones in
// order; clearing is told as the removal of every mapping, last first. Message 2 tells the node which
// control node to keep for a mapping: the mappings act on the control nodes the node keeps, never on
// what the model objects point to, so a control's node is unlinked through a change queued before the
// node can be deleted (its controller leaving the document). Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/DirectMidiInputMappingsBase.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mvr::core {

class HardwareControlNode;
class HardwareController;

class DirectMidiInputMappings : public DirectMidiInputMappingsBase {
public:
    // Room the node's list is built with, so that the first mappings never grow it.
    static constexpr size_t INITIAL_NODE_CAPACITY = 32;

    // The node, 64-byte aligned, with the input id and the current list; std::bad_alloc without memory.
    EngineObjectNode* doCreateNode() override;
    void doAddMapping(DirectMidiInputMapping* mapping, uint64_t index) override;
    void doRemoveMapping(DirectMidiInputMapping* mapping, uint64_t index, bool deleted) override;
    void doClearMappings() override;

    // The controls' nodes may have changed (a controller came into the document, or `leaving` is being
    // removed from it): message 2 for every mapping whose control node the node is to keep differs.
    void updateHardwareControlNodes(HardwareController const* leaving);

private:
    // Whether messages reach a node now (the container has one and a change is open).
    bool canTellNode() const { return getNode() != nullptr && nodeManager() != nullptr; }
    // Message 0 with a reference to the mapping for the node; when the node's list would have no room
    // for it, a larger one goes with it, made here so that the audio thread never grows the list.
    void tellAdded(DirectMidiInputMapping* mapping);
    // Message 1 with the index, and the block in which the node hands back its reference.
    void tellRemoved(uint64_t index);
    // Message 2 when the node keeps another control node for the mapping at index.
    void tellControlNode(size_t index, HardwareControlNode* control);

    // The node's mappings once every message sent is applied, and the room its list has by then.
    size_t mNodeCount = 0;
    size_t mNodeCapacity = 0;
    // The control node the node keeps for each of its mappings, once every message sent is applied.
    std::vector<HardwareControlNode*> mNodeControls;
};

} // namespace mvr::core
