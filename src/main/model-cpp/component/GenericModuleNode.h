// The node of a generic module: its child components, proxy in-ports and proxy out-ports as child types
// 0, 1 and 2, run directly in that order every chunk. No ports of its own; starting and stopping only set
// and clear the processing flag. The root module node builds on it. Built on the object-manager thread,
// then audio thread only.
#pragma once

#include "src/main/model-cpp/component/ComponentNodeWithChildren.h"

namespace mvr::core {

class GenericModule;

class GenericModuleNode : public ComponentNodeWithChildren {
public:
    static constexpr unsigned int CHILD_TYPE_COUNT = 3;

    explicit GenericModuleNode(GenericModule const* module);
    ~GenericModuleNode() override;

    void init() override;
    void afterInit() override;
    NodeChildContainerBase* getChildContainer(unsigned int childType) const override;
    void doAddChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void doRemoveChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void doClearChildNodes(unsigned int childType) override;

    NodeChildContainer<ComponentNode> const& getChildren(unsigned int childType) const { return mChildren[childType]; }

private:
    NodeChildContainer<ComponentNode> mChildren[CHILD_TYPE_COUNT];
};

// The node of a group module: a generic module node.
class GroupModuleNode final : public GenericModuleNode {
public:
    using GenericModuleNode::GenericModuleNode;
};

} // namespace mvr::core
