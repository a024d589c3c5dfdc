#include "src/main/model-cpp/sampler/MultiSampleResourceNode.h"

#include "src/main/model-cpp/sampler/MultisampleResource.h"
#include "src/main/model-cpp/sampler/MultisampleZoneNode.h"

namespace mvr::core {

MultiSampleResourceNode::MultiSampleResourceNode(MultisampleResource const* resource)
    : EngineObjectNode(resource), mModel(resource) {}

MultiSampleResourceNode::~MultiSampleResourceNode() = default;

void MultiSampleResourceNode::init() {
    initChildType(MultisampleResource::ZONES_CHILD_TYPE, mModel->getZonesRelationship());
}

MultisampleZoneNode* MultiSampleResourceNode::getZoneNodeAt(size_t index) const {
    return static_cast<MultisampleZoneNode*>(mZones.getChildAt(index));
}

// Audio thread (or the object-manager thread while the node is built).
void MultiSampleResourceNode::addChildNode(unsigned int childType, EngineObjectNode* child, size_t index) {
    if (childType != MultisampleResource::ZONES_CHILD_TYPE)
        unknownChildType();
    if (child == nullptr)
        return;
    mZones.addChild(child, index);
    child->afterAddedToParent(this);
}

void MultiSampleResourceNode::removeChildNode(unsigned int childType, EngineObjectNode* child, size_t index) {
    if (childType != MultisampleResource::ZONES_CHILD_TYPE)
        unknownChildType();
    // A removal whose index does not hold the child takes the child out where it is.
    index = mZones.findChild(child, index);
    if (index == mZones.getChildCount())
        return;
    child->beforeRemovedFromParent(this);
    mZones.removeChild(index);
}

void MultiSampleResourceNode::clearChildNodes(unsigned int childType) {
    if (childType != MultisampleResource::ZONES_CHILD_TYPE)
        unknownChildType();
    for (size_t index = mZones.getChildCount(); index-- > 0;)
        mZones.getChildAt(index)->beforeRemovedFromParent(this);
    mZones.clearChildren();
}

NodeChildContainerBase* MultiSampleResourceNode::getChildContainerForChanges(unsigned int childType) const {
    return childType == MultisampleResource::ZONES_CHILD_TYPE ? &mZones : nullptr;
}

} // namespace mvr::core
