// The engine side of a direct MIDI input mappings container: the input's number and a copy of the
// container's mapping list, one counted reference per mapping. Once per audio block the document's root
// node hands it every queued event of its input (processMidiEvent) and then ends the batch
// (finishedProcessingMidiEvents); each event goes to every mapping in list order, with the matchers that
// the MIDI provider published for the input. Beside each mapping it keeps the node of the mapping's
// control (message 2), which the container unlinks before that node can be deleted; a mapping reaches
// its control only through it.
//
// Threads: built and destroyed on the object-manager thread; messages and events on the audio thread.
// The list never grows there: a larger list made by the container comes with message 0 when needed, and
// the old list, like each reference the node drops (message 1), goes back to the object-manager thread
// in a retired block, so that no mapping is destroyed on the audio thread.
#pragma once

#include "src/main/cpp/NodeManager.h"
#include "src/main/include/engine/event/Events.h"
#include "src/main/model-cpp/component/EngineObjectNode.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mvr::core {

class DirectMidiInputMapping;
class DirectMidiInputMappings;
class HardwareControlNode;

class alignas(64) DirectMidiInputMappingsNode final : public EngineObjectNode {
public:
    // Model to node. 0: the mapping (a pointer holding a reference for the node), then optionally an
    // owned MappingList with room for the list. 1: the index (int32), then an owned ReleasedMapping.
    // 2: the index (int32), then the control node to keep for that mapping (a pointer, null for none).
    // An appended mapping starts without a control node.
    static constexpr unsigned int ADD_MAPPING = 0;
    static constexpr unsigned int REMOVE_MAPPING = 1;
    static constexpr unsigned int SET_CONTROL_NODE = 2;

    // Lists with room, empty; they leave with the node's old entries' storage (no references).
    struct MappingList final : RetiredBlock {
        std::vector<DirectMidiInputMapping*> mappings;
        std::vector<HardwareControlNode*> controls;
    };
    // Receives the reference the node drops, and drops it where the block is destroyed.
    struct ReleasedMapping final : RetiredBlock {
        ~ReleasedMapping() override;
        DirectMidiInputMapping* mapping = nullptr;
    };

    DirectMidiInputMappingsNode(DirectMidiInputMappings* container, size_t capacity);
    ~DirectMidiInputMappingsNode() override;

    int32_t getMidiInputId() const { return mMidiInputId; }
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;

    // Audio thread. Hands the event to every mapping in order; nothing acts while the input has no
    // published matchers. Always true.
    bool processMidiEvent(engine::MidiEvent const& event);
    // Audio thread. Every mapping applies what it gathered, in list order.
    void finishedProcessingMidiEvents();

    size_t getMappingCount() const { return mMappings.size(); }
    DirectMidiInputMapping* getMappingAt(size_t index) const {
        return index < mMappings.size() ? mMappings[index] : nullptr;
    }
    size_t getMappingCapacity() const { return mMappings.capacity(); }
    // The control node kept for the mapping at index, or null.
    HardwareControlNode* getControlNodeAt(size_t index) const {
        return index < mControls.size() ? mControls[index] : nullptr;
    }

private:
    int32_t const mMidiInputId;
    std::vector<DirectMidiInputMapping*> mMappings;
    // Parallel to mMappings, with the same room.
    std::vector<HardwareControlNode*> mControls;
};

} // namespace mvr::core
