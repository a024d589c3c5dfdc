/*
 * Keeps the audio node's list of mappings equal to the model's by sending messages for each
 * change. The container tracks what the node will hold once all messages are applied: the count,
 * the room and the control node per mapping. Indexes in messages refer to that state, so the order
 * of sending matters. Without a node or an open change nothing is sent, and doCreateNode sets the
 * tracked state afresh from the current list.
 */
#include "src/main/model-cpp/hardware/DirectMidiInputMappings.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/hardware/DirectMidiInputMapping.h"
#include "src/main/model-cpp/midi/DirectMidiInputMappingsNode.h"

#include <algorithm>

namespace mvr::core {

EngineObjectNode* DirectMidiInputMappings::doCreateNode() {
    size_t const count = static_cast<size_t>(getMappingCount());
    // Twice the current count, but at least 32: 10 mappings get room for 32, and 20 get room for
    // 40.
    mNodeCapacity = std::max(INITIAL_NODE_CAPACITY, 2 * count);
    mNodeCount = count;
    // The node takes the same control nodes when it is built.
    mNodeControls.clear();
    for (uint64_t i = 0; i < count; ++i)
        if (DirectMidiInputMapping* mapping = getMappingAt(i))
            mNodeControls.push_back(mapping->findHardwareControlNode());
    return new DirectMidiInputMappingsNode(this, mNodeCapacity);
}

void DirectMidiInputMappings::doAddMapping(DirectMidiInputMapping* mapping, uint64_t index) {
    DirectMidiInputMappingsBase::doAddMapping(mapping, index);
    if (!canTellNode())
        return;
    // The count already includes the new mapping. Inserting at 1 into three mappings gives 4: old
    // indexes 2 and 1 are removed, then the mappings now at 1, 2 and 3 are appended.
    uint64_t const count = getMappingCount();
    // The node appends: the mappings behind the new one leave its list and come back after it.
    for (uint64_t later = count - 1; later > index; --later)
        tellRemoved(later - 1);
    for (uint64_t i = index; i < count; ++i)
        tellAdded(getMappingAt(i));
}

void DirectMidiInputMappings::doRemoveMapping(DirectMidiInputMapping* mapping, uint64_t index, bool deleted) {
    uint64_t const count = getMappingCount();
    // Found before the base class takes the mapping out; the given index is used only if the
    // mapping really stands there.
    uint64_t const at = index < count && getMappingAt(index) == mapping ? index : getMappingIndex(mapping);
    DirectMidiInputMappingsBase::doRemoveMapping(mapping, index, deleted);
    if (at < count && canTellNode())
        tellRemoved(at);
}

void DirectMidiInputMappings::doClearMappings() {
    // Read before the base class empties the list, as it tells how many removals the node needs.
    uint64_t const count = getMappingCount();
    DirectMidiInputMappingsBase::doClearMappings();
    if (!canTellNode())
        return;
    for (uint64_t i = count; i > 0; --i)
        tellRemoved(i - 1);
}

void DirectMidiInputMappings::tellAdded(DirectMidiInputMapping* mapping) {
    if (mapping == nullptr)
        return;
    // The node's own reference, which keeps the mapping alive while the audio thread may still
    // call it; the block sent by tellRemoved carries it back.
    mapping->incrementRefCount();
    engine::Arguments* arguments = engine::Arguments::createWithPointer(mapping);
    // With room for 32, the 33rd mapping brings along a list with room for 64.
    if (++mNodeCount > mNodeCapacity) {
        mNodeCapacity = std::max(2 * mNodeCapacity, mNodeCount);
        auto* list = new DirectMidiInputMappingsNode::MappingList;
        list->mappings.reserve(mNodeCapacity);
        list->controls.reserve(mNodeCapacity);
        arguments->addOwnedPointer(list);
    }
    sendMessage(DirectMidiInputMappingsNode::ADD_MAPPING, arguments);
    // The node appends the mapping without a control node.
    mNodeControls.push_back(nullptr);
    // Sent after the append, since the index must exist in the node by then. If the control node
    // is null, nothing is sent.
    tellControlNode(mNodeControls.size() - 1, mapping->findHardwareControlNode());
}

void DirectMidiInputMappings::tellRemoved(uint64_t index) {
    if (mNodeCount > 0)
        --mNodeCount;
    // Later entries move down by one, matching the indexes the node has after the removal.
    if (index < mNodeControls.size())
        mNodeControls.erase(mNodeControls.begin() + static_cast<std::ptrdiff_t>(index));
    engine::Arguments* arguments = engine::Arguments::createWithInt(static_cast<int>(index));
    arguments->addOwnedPointer(new DirectMidiInputMappingsNode::ReleasedMapping);
    sendMessage(DirectMidiInputMappingsNode::REMOVE_MAPPING, arguments);
}

void DirectMidiInputMappings::tellControlNode(size_t index, HardwareControlNode* control) {
    // An unchanged control node costs no message, so a repeated update is cheap.
    if (index >= mNodeControls.size() || mNodeControls[index] == control)
        return;
    mNodeControls[index] = control;
    engine::Arguments* arguments = engine::Arguments::createWithInt(static_cast<int>(index));
    arguments->addPointer(control);
    sendMessage(DirectMidiInputMappingsNode::SET_CONTROL_NODE, arguments);
}

void DirectMidiInputMappings::updateHardwareControlNodes(HardwareController const* leaving) {
    if (!canTellNode())
        return;
    uint64_t const count = std::min<uint64_t>(getMappingCount(), mNodeControls.size());
    for (uint64_t i = 0; i < count; ++i)
        if (DirectMidiInputMapping* mapping = getMappingAt(i))
            tellControlNode(static_cast<size_t>(i), mapping->findHardwareControlNode(leaving));
}

} // namespace mvr::core
