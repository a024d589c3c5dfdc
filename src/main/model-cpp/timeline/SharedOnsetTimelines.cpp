#include "src/main/model-cpp/timeline/SharedOnsetTimelines.h"

#include "src/main/cpp/NodeManager.h"
#include "src/main/model-cpp/timeline/SharedOnsetTimelinesNode.h"
#include "src/main/model-cpp/timeline/Timeline.h"

namespace mvr::core {

EngineObjectNode* SharedOnsetTimelines::doCreateNode() {
    return new SharedOnsetTimelinesNode(this);
}

void SharedOnsetTimelines::doAddTimeline(Timeline* timeline, uint64_t index) {
    SharedOnsetTimelinesBase::doAddTimeline(timeline, index);
    NodeManager* manager = hasNode() ? nodeManager() : nullptr;
    if (manager == nullptr || timeline == nullptr)
        return;
    if (EngineObjectNode* node = timeline->createEngineObjectNodeHierarchy())
        manager->queueAddChildNode(getNode(), TIMELINES, node, index);
}

// The removal of the node is queued before the model lets the timeline go: the release may destroy the
// timeline, which then queues its node's deletion, and the node must have left the list by then.
void SharedOnsetTimelines::doRemoveTimeline(Timeline* timeline, uint64_t index, bool deleted) {
    NodeManager* manager = hasNode() ? nodeManager() : nullptr;
    if (manager != nullptr && timeline != nullptr && timeline->hasNode())
        manager->queueRemoveChildNode(getNode(), TIMELINES, timeline->getNode(), index);
    SharedOnsetTimelinesBase::doRemoveTimeline(timeline, index, deleted);
}

void SharedOnsetTimelines::doClearTimelines() {
    if (NodeManager* manager = hasNode() ? nodeManager() : nullptr)
        manager->queueClearChildNodes(getNode(), TIMELINES);
    SharedOnsetTimelinesBase::doClearTimelines();
}

} // namespace mvr::core
