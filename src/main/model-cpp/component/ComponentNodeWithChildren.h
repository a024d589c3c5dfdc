// A component node that holds child nodes in typed containers and processes them every chunk.
//
// The derived class declares one container per child type (numbered from 0 without gaps), hands them
// out through getChildContainer and puts children in and out in the three do* hooks. Each chunk the
// children run directly in container order, or, for a node that asks for parallel processing, they are
// first collected into one flat list (nested parallel modules contribute their own descendants) which
// then runs on the engine's "audio" pool in the order the prerequisites allow, or in series when the
// engine's multi-core switch is off.
//
// Threads: built on the object-manager thread; child changes and processing on the audio thread (or a
// pool worker when the node itself runs inside an enclosing pass). Nothing here locks; the collected
// list keeps its storage (1024 entries reserved for parallel nodes at init) so a chunk does not allocate.
#pragma once

#include "src/main/cpp/core/Processable.h"
#include "src/main/model-cpp/component/ComponentNode.h"
#include "src/main/model-cpp/component/NodeChildContainer.h"

#include <cstddef>
#include <vector>

namespace mvr::core {

class ComponentNodeWithChildren : public ComponentNode {
public:
    struct ProcessableComponent {
        ComponentNode* component;
        engine::Context const* context;
    };

    // Room kept in the collected list of a parallel node, and the size of one parallel pass's tables.
    static constexpr size_t PROCESSABLE_LIST_RESERVE = 1024;

    explicit ComponentNodeWithChildren(EngineObject const* object);
    ~ComponentNodeWithChildren() override;

    // Appends this node's processable children, depth first in container order; a child module that
    // processes its children in parallel adds its own descendants instead of itself.
    virtual void collectProcessableComponents(engine::Context const* context, std::vector<ProcessableComponent>& list);
    virtual bool shouldProcessChildren() { return true; }
    virtual bool shouldProcessChildrenInParallel() { return false; }
    // The container of a child type; null for the first number past the node's types.
    virtual NodeChildContainerBase* getChildContainer(unsigned int /*childType*/) const { return nullptr; }
    // A child type the node does not own is held but not parented.
    virtual bool isOwnerOfChildType(unsigned int /*childType*/) { return true; }
    virtual void doAddChildNode(unsigned int childType, EngineObjectNode* child, size_t index) = 0;
    virtual void doRemoveChildNode(unsigned int childType, EngineObjectNode* child, size_t index) = 0;
    virtual void doClearChildNodes(unsigned int childType) = 0;

    void init() override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void debugTree(int depth) override;
    void addChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void removeChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void clearChildNodes(unsigned int childType) override;
    bool isModule() override { return true; }
    ComponentNodeWithChildren* asNodeWithChildren() override { return this; }
    NodeChildContainerBase* getChildContainerForChanges(unsigned int childType) const override {
        return getChildContainer(childType);
    }

    // Audio thread: the node's process function.
    void processf(engine::Context const* context);
    // The same dispatch, for derived classes whose own process function does more around it.
    void processChildren(engine::Context const* context);
    void processChildrenInSeries(engine::Context const* context);
    void processChildrenInParallel(engine::Context const* context);

    std::vector<ProcessableComponent> const& getProcessableList() const { return mProcessableList; }

private:
    void processChildrenDirectly(engine::Context const* context);
    void collectInto(engine::Context const* context);

    std::vector<ProcessableComponent> mProcessableList;
};

} // namespace mvr::core
