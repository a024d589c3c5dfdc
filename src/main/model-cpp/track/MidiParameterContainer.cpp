/*
 * Changes the model's parameter list and queues the matching change for the container's node, so
 * that both keep the same order. Adding updates the list first, while removing and clearing queue
 * first. Without a node or a manager only the list changes.
 */
#include "src/main/model-cpp/track/MidiParameterContainer.h"

#include "src/main/cpp/NodeManager.h"
#include "src/main/model-cpp/atoms/values/MidiParameterAtom.h"
#include "src/main/model-cpp/track/MidiParameterContainerNode.h"

namespace mvr::core {

EngineObjectNode* MidiParameterContainer::doCreateNode() {
    return new MidiParameterContainerNode(this);
}

void MidiParameterContainer::doAddParameter(MidiParameterAtom* parameter, uint64_t index) {
    MidiParameterContainerBase::doAddParameter(parameter, index);
    NodeManager* manager = hasNode() ? nodeManager() : nullptr;
    auto* object = dynamic_cast<EngineObject*>(parameter);
    if (manager == nullptr || object == nullptr)
        return;
    if (EngineObjectNode* node = object->createEngineObjectNodeHierarchy())
        manager->queueAddChildNode(getNode(), MidiParameterContainerNode::PARAMETERS, node, index);
}

void MidiParameterContainer::doRemoveParameter(MidiParameterAtom* parameter, uint64_t index, bool deleted) {
    // An index that is out of range or names another parameter is looked up again, since both the
    // queued removal and the list need the actual position.
    if (index >= getParameterCount() || getParameterAt(index) != parameter)
        index = getParameterIndex(parameter);
    // Still outside the list means the parameter is not in it, so neither the node nor the list is
    // touched.
    if (index >= getParameterCount())
        return;
    auto* object = dynamic_cast<EngineObject*>(parameter);
    NodeManager* manager = hasNode() ? nodeManager() : nullptr;
    if (manager != nullptr && object != nullptr && object->hasNode())
        manager->queueRemoveChildNode(getNode(), MidiParameterContainerNode::PARAMETERS, object->getNode(), index);
    MidiParameterContainerBase::doRemoveParameter(parameter, index, deleted);
}

void MidiParameterContainer::doClearParameters() {
    if (NodeManager* manager = hasNode() ? nodeManager() : nullptr)
        manager->queueClearChildNodes(getNode(), MidiParameterContainerNode::PARAMETERS);
    MidiParameterContainerBase::doClearParameters();
}

} // namespace mvr::core
