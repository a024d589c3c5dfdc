/*
 * Mirrors edits of an event list into the timeline's node by queueing child changes on the node
 * manager. While the timeline has no node or no manager, only the model changes. Additions are
 * queued after the base class has changed the list, removals and clears before it.
 */
#include "src/main/model-cpp/timeline/EventTimeline.h"

#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelper.h"
#include "src/main/model-cpp/timeline/EventTimelineNode.h"
#include "src/main/model-cpp/timeline/TemporalEvent.h"

namespace mvr::core {

namespace {

constexpr unsigned int EVENTS = 0;

} // namespace

// Counts the events before index that have a node. In a list A, B, C where only B has none, index
// 2 (C) gives node index 1. An index past the end counts the whole list.
uint64_t EventTimeline::nodeIndexOf(uint64_t index) const {
    uint64_t nodeIndex = 0;
    for (uint64_t i = 0; i < index && i < getEventCount(); ++i)
        if (getEventAt(i) != nullptr && getEventAt(i)->hasNode())
            ++nodeIndex;
    return nodeIndex;
}

void EventTimeline::doAddEvent(TemporalEvent* event, uint64_t index) {
    EventTimelineBase::doAddEvent(event, index);
    NodeManager* manager = hasNode() ? nodeManager() : nullptr;
    if (manager == nullptr || event == nullptr)
        return;
    // An event that yields no node is not queued. The node just created does not shift the
    // position, since only events before index are counted.
    if (EngineObjectNode* node = event->createEngineObjectNodeHierarchy())
        manager->queueAddChildNode(getNode(), EVENTS, node, nodeIndexOf(index));
}

void EventTimeline::doRemoveEvent(TemporalEvent* event, uint64_t index, bool deleted) {
    NodeManager* manager = hasNode() ? nodeManager() : nullptr;
    // The event's node is read here, before the base call takes the event out of the list. An
    // event without a node was never mirrored, so there is nothing to remove for it.
    if (manager != nullptr && event != nullptr && event->hasNode())
        manager->queueRemoveChildNode(getNode(), EVENTS, event->getNode(), nodeIndexOf(index));
    EventTimelineBase::doRemoveEvent(event, index, deleted);
}

void EventTimeline::doClearEvents() {
    if (NodeManager* manager = hasNode() ? nodeManager() : nullptr)
        manager->queueClearChildNodes(getNode(), EVENTS);
    EventTimelineBase::doClearEvents();
}

void EventTimeline::doSetEngineSharedMemoryHelper(EngineSharedMemoryHelper* sharedMemoryHelper) {
    EventTimelineBase::doSetEngineSharedMemoryHelper(sharedMemoryHelper);
    EngineObjectNode* helperNode = nullptr;
    // Without a helper the pointer stays null and is still sent, which makes the node drop the
    // helper it was using.
    if (hasNode() && getEngineSharedMemoryHelper() != nullptr)
        helperNode = getEngineSharedMemoryHelper()->createEngineObjectNode();
    sendMessage(EventTimelineNode::SET_SHARED_MEMORY_HELPER, engine::Arguments::createWithNodePointer(helperNode));
}

} // namespace mvr::core
