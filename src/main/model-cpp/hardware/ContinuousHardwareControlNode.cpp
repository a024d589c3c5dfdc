/*
 * Passes touch on to the mapping nodes of a control and keeps the list of those nodes in step with
 * the model. Children of type 0 go to the control's own container, and other types go to the base
 * class. A mapping that joins or leaves during a touch gets its begin or end right here, so no
 * parameter stays touched by a control it no longer belongs to.
 */
#include "src/main/model-cpp/hardware/ContinuousHardwareControlNode.h"

#include "src/main/model-cpp/hardware/ContinuousHardwareControl.h"

namespace mvr::core {

// The cast yields null for a model object of another class, and the node then starts without
// mappings.
void ContinuousHardwareControlNode::init() {
    HardwareControlNode::init();
    if (auto const* control = dynamic_cast<ContinuousHardwareControl const*>(getModelObject()))
        initChildType(MAPPINGS, const_cast<ContinuousHardwareControl*>(control)->getParameterMappingsRelationship());
}

// Audio thread.
void ContinuousHardwareControlNode::onBeginTouch() {
    for (size_t i = 0; i < getMappingCount(); ++i)
        getMappingAt(i)->parameterTouchBegins(this);
}

void ContinuousHardwareControlNode::onEndTouch() {
    for (size_t i = 0; i < getMappingCount(); ++i)
        getMappingAt(i)->parameterTouchEnds(this);
}

void ContinuousHardwareControlNode::addChildNode(unsigned int childType, EngineObjectNode* child, size_t index) {
    if (childType != MAPPINGS) {
        EngineObjectNode::addChildNode(childType, child, index);
        return;
    }
    mMappings.addChild(child, index);
    if (isTouched())
        static_cast<HardwareControlParameterMappingNode*>(child)->parameterTouchBegins(this);
}

void ContinuousHardwareControlNode::removeChildNode(unsigned int childType, EngineObjectNode* child, size_t index) {
    if (childType != MAPPINGS) {
        EngineObjectNode::removeChildNode(childType, child, index);
        return;
    }
    // The touch ends while the mapping is still a child; once it has left the container,
    // onEndTouch can no longer reach it.
    if (isTouched())
        static_cast<HardwareControlParameterMappingNode*>(child)->parameterTouchEnds(this);
    mMappings.removeChild(child, index);
}

// Clearing is mirrored as one step: every mapping leaves the control before the nodes are retired.
void ContinuousHardwareControlNode::clearChildNodes(unsigned int childType) {
    if (childType != MAPPINGS) {
        EngineObjectNode::clearChildNodes(childType);
        return;
    }
    // Must run before the container is emptied, because onEndTouch finds the mappings by walking
    // it.
    if (isTouched())
        onEndTouch();
    mMappings.clearChildren();
}

NodeChildContainerBase* ContinuousHardwareControlNode::getChildContainerForChanges(unsigned int childType) const {
    return childType == MAPPINGS ? const_cast<NodeChildContainer<HardwareControlParameterMappingNode>*>(&mMappings)
                                 : nullptr;
}

} // namespace mvr::core
