#include "src/main/model-cpp/timeline/SharedOnsetTimelinesNode.h"

#include "src/main/model-cpp/timeline/SharedOnsetTimelines.h"
#include "src/main/model-cpp/timeline/TimelineNode.h"

namespace mvr::core {

SharedOnsetTimelinesNode::SharedOnsetTimelinesNode(SharedOnsetTimelines const* timelines)
    : EngineObjectNode(timelines), mModel(timelines) {}

SharedOnsetTimelinesNode::~SharedOnsetTimelinesNode() = default;

void SharedOnsetTimelinesNode::init() {
    if (mModel != nullptr)
        initChildType(SharedOnsetTimelines::TIMELINES, mModel->getTimelinesRelationship());
}

// Audio thread (or the object-manager thread while the node is built).
void SharedOnsetTimelinesNode::addChildNode(unsigned int childType, EngineObjectNode* child, size_t index) {
    // The timelines are the only children; any other type is not the node's and changes nothing.
    if (childType != SharedOnsetTimelines::TIMELINES || child == nullptr)
        return;
    mTimelines.addChild(child, index);
    TimelineNode::setParentOf(child, this);
    child->afterAddedToParent(this);
}

void SharedOnsetTimelinesNode::removeChildNode(unsigned int childType, EngineObjectNode* child, size_t index) {
    if (childType != SharedOnsetTimelines::TIMELINES)
        return;
    // A removal whose index does not hold the child takes the child out where it is.
    index = mTimelines.findChild(child, index);
    if (index == mTimelines.getChildCount())
        return;
    child->beforeRemovedFromParent(this);
    TimelineNode::setParentOf(child, nullptr);
    mTimelines.removeChild(index);
}

void SharedOnsetTimelinesNode::clearChildNodes(unsigned int childType) {
    if (childType != SharedOnsetTimelines::TIMELINES)
        return;
    for (size_t index = mTimelines.getChildCount(); index-- > 0;) {
        EngineObjectNode* child = mTimelines.getChildAt(index);
        child->beforeRemovedFromParent(this);
        TimelineNode::setParentOf(child, nullptr);
    }
    mTimelines.clearChildren();
}

NodeChildContainerBase* SharedOnsetTimelinesNode::getChildContainerForChanges(unsigned int childType) const {
    return childType == SharedOnsetTimelines::TIMELINES ? &mTimelines : nullptr;
}

} // namespace mvr::core
