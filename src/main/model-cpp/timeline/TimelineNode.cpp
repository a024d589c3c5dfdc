/*
 * Keeps a timeline's child nodes in one container per child type, with their parent pointers in
 * step. init must create the containers before children are added. Adding puts the child in its
 * list first and notifies afterwards, while removing notifies first and takes the child out last,
 * so the hooks run with the child still in the list. A child type without a container goes to
 * unknownChildType when children are changed.
 */
#include "src/main/model-cpp/timeline/TimelineNode.h"

#include "src/main/model-cpp/timeline/EventNode.h"
#include "src/main/model-cpp/timeline/Timeline.h"

namespace mvr::core {

TimelineNode::TimelineNode(Timeline const* timeline) : EngineObjectNode(timeline) {}

TimelineNode::~TimelineNode() = default;

void TimelineNode::init() {
    // Done here and not in the constructor because getNumChildTypes is pure virtual and answered
    // by the derived class.
    createChildContainers(getNumChildTypes());
}

void TimelineNode::createChildContainers(unsigned int count) {
    while (mContainers.size() > count)
        mContainers.pop_back();
    while (mContainers.size() < count)
        mContainers.push_back(std::make_unique<NodeChildContainer<EngineObjectNode>>());
}

// A child that is neither an event node nor a timeline node, or is null, fails both casts and is
// left as it is.
void TimelineNode::setParentOf(EngineObjectNode* child, EngineObjectNode* parent) {
    if (auto* event = dynamic_cast<EventNode*>(child))
        event->setParentNode(parent);
    else if (auto* timeline = dynamic_cast<TimelineNode*>(child))
        timeline->mParent = parent;
}

// Audio thread (or the object-manager thread while the node is built).
void TimelineNode::addChildNode(unsigned int childType, EngineObjectNode* child, size_t index) {
    if (childType >= mContainers.size())
        unknownChildType();
    if (child == nullptr)
        return;
    mContainers[childType]->addChild(child, index);
    setParentOf(child, this);
    onAddChildNode(childType, child, index);
    child->afterAddedToParent(this);
}

void TimelineNode::removeChildNode(unsigned int childType, EngineObjectNode* child, size_t index) {
    if (childType >= mContainers.size())
        unknownChildType();
    NodeChildContainerBase& container = *mContainers[childType];
    // A removal whose index does not hold the child takes the child out where it is.
    index = container.findChild(child, index);
    // An index equal to the count means that the child was not found, so removing an absent child
    // does nothing.
    if (index == container.getChildCount())
        return;
    child->beforeRemovedFromParent(this);
    setParentOf(child, nullptr);
    onRemoveChildNode(childType, child, index);
    container.removeChild(index);
}

void TimelineNode::clearChildNodes(unsigned int childType) {
    if (childType >= mContainers.size())
        unknownChildType();
    NodeChildContainerBase& container = *mContainers[childType];
    // The decrement sits in the condition so that the unsigned index stops correctly: with 3
    // children the body sees 2, 1 and 0. The list is emptied only after the loop, so each reported
    // index still names its child.
    for (size_t index = container.getChildCount(); index-- > 0;) {
        EngineObjectNode* child = container.getChildAt(index);
        child->beforeRemovedFromParent(this);
        setParentOf(child, nullptr);
        onRemoveChildNode(childType, child, index);
    }
    container.clearChildren();
}

NodeChildContainerBase* TimelineNode::getChildContainerForChanges(unsigned int childType) const {
    return childType < mContainers.size() ? mContainers[childType].get() : nullptr;
}

} // namespace mvr::core
