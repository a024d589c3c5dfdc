/*
 * Keeps a generic module node's three child lists in step with the module. During building, init
 * fills them from the model's relationships and afterInit passes that later stage on to the
 * children. Further changes come through the add, remove and clear hooks, each of which touches
 * only the list of the given child type.
 */
#include "src/main/model-cpp/component/GenericModuleNode.h"

#include "src/main/model-cpp/component/GenericModule.h"

namespace mvr::core {

GenericModuleNode::GenericModuleNode(GenericModule const* module) : ComponentNodeWithChildren(module) {}

GenericModuleNode::~GenericModuleNode() = default;

void GenericModuleNode::init() {
    ComponentNodeWithChildren::init();
    auto* module = const_cast<GenericModule*>(static_cast<GenericModule const*>(getModelObject()));
    initChildType(GenericModule::CHILD_COMPONENTS, module->getChildComponentsRelationship());
    initChildType(GenericModule::PROXY_IN_PORTS, module->getProxyInPortsRelationship());
    initChildType(GenericModule::PROXY_OUT_PORTS, module->getProxyOutPortsRelationship());
    // The lists destroy what they hold when this node goes; the components must then forget their nodes.
    for (auto const& container : mChildren)
        for (EngineObjectNode* child : container.getChildren())
            EngineObject::holdNodeInParent(child);
}

// The node finishes its own stage before its children, which follow by child type and then in list
// order.
void GenericModuleNode::afterInit() {
    ComponentNode::afterInit();
    for (auto const& container : mChildren) {
        for (EngineObjectNode* child : container.getChildren())
            child->afterInit();
    }
}

// The cast drops the const of this method, so a caller can change the list through the result.
// Types from 3 up give null.
NodeChildContainerBase* GenericModuleNode::getChildContainer(unsigned int childType) const {
    return childType < CHILD_TYPE_COUNT ? const_cast<NodeChildContainer<ComponentNode>*>(&mChildren[childType])
                                        : nullptr;
}

void GenericModuleNode::doAddChildNode(unsigned int childType, EngineObjectNode* child, size_t index) {
    if (childType < CHILD_TYPE_COUNT)
        mChildren[childType].addChild(child, index);
}

void GenericModuleNode::doRemoveChildNode(unsigned int childType, EngineObjectNode* child, size_t index) {
    // Without this check a type of 3 or more would index past the end of mChildren.
    if (childType >= CHILD_TYPE_COUNT)
        return;
    mChildren[childType].removeChild(child, index);
}

void GenericModuleNode::doClearChildNodes(unsigned int childType) {
    if (childType < CHILD_TYPE_COUNT)
        mChildren[childType].clearChildren();
}

} // namespace mvr::core
