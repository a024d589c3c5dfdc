/*
 * Keeps children linked to their parent node and runs them each chunk. Containers are walked by
 * child type from 0 until getChildContainer answers null, so a gap in the numbering would hide the
 * types after it. processf passes control to processChildren, which either calls the children
 * straight from their containers or first flattens them, nested parallel modules included, into
 * mProcessableList and runs that list on the pool or in series. The list is refilled at the start
 * of each such pass, so its entries hold only until the next one.
 */
#include "src/main/model-cpp/component/ComponentNodeWithChildren.h"

#include "app/engine/ComponentExecutors.h"
#include "base/core/Assert.h"
#include "src/main/cpp/core/Engine.h"

namespace mvr::core {

ComponentNodeWithChildren::ComponentNodeWithChildren(EngineObject const* object) : ComponentNode(object) {}

ComponentNodeWithChildren::~ComponentNodeWithChildren() = default;

void ComponentNodeWithChildren::init() {
    initPolyphony();
    // Collecting on the audio thread must not grow the list.
    if (shouldProcessChildrenInParallel() && mProcessableList.capacity() < PROCESSABLE_LIST_RESERVE)
        mProcessableList.reserve(PROCESSABLE_LIST_RESERVE);
}

engine::ProcessableAndProcessFunc ComponentNodeWithChildren::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &ComponentNodeWithChildren::processf);
}

void ComponentNodeWithChildren::debugTree(int depth) {
    debugPrintEntry(depth);
    for (unsigned int type = 0;; ++type) {
        NodeChildContainerBase* container = getChildContainer(type);
        if (container == nullptr)
            break;
        for (EngineObjectNode* child : container->getChildren())
            child->debugTree(depth + 1);
    }
}

void ComponentNodeWithChildren::addChildNode(unsigned int childType, EngineObjectNode* child, size_t index) {
    if (!isOwnerOfChildType(childType)) {
        doAddChildNode(childType, child, index);
        return;
    }
    // The parent link is set before the child enters the container, and the child is told last, so
    // afterAddedToParent runs with both in place.
    child->setParentProcessable(this);
    doAddChildNode(childType, child, index);
    child->afterAddedToParent(this);
}

void ComponentNodeWithChildren::removeChildNode(unsigned int childType, EngineObjectNode* child, size_t index) {
    if (isOwnerOfChildType(childType)) {
        // Reverse of adding: the child is told while it still has its parent and its place in the
        // container, then the link goes, then the place.
        child->beforeRemovedFromParent(this);
        child->setParentProcessable(nullptr);
    }
    doRemoveChildNode(childType, child, index);
}

void ComponentNodeWithChildren::clearChildNodes(unsigned int childType) {
    if (NodeChildContainerBase* container = getChildContainer(childType)) {
        for (EngineObjectNode* child : container->getChildren()) {
            child->beforeRemovedFromParent(this);
            child->setParentProcessable(nullptr);
        }
    }
    // Comes after the loop, which needs the children still in the container to unlink them.
    doClearChildNodes(childType);
}

// --- Audio thread ---

void ComponentNodeWithChildren::collectProcessableComponents(engine::Context const* context,
                                                             std::vector<ProcessableComponent>& list) {
    for (unsigned int type = 0;; ++type) {
        NodeChildContainerBase* container = getChildContainer(type);
        if (container == nullptr)
            break;
        for (EngineObjectNode* child : container->getChildren()) {
            // A child without a process function has nothing to run. It is skipped before the
            // component check, so it may be of another kind.
            if (!child->getProcessFunc().hasFunction())
                continue;
            ComponentNode* component = child->asComponentNode();
            // Only components take part in a pass; a node with children of other kinds processes them
            // itself and does not ask for parallel processing.
            QUENDA_ASSERT(component != nullptr, "A node that is not a component cannot be collected");
            if (component == nullptr)
                continue;
            if (component->isModule()) {
                ComponentNodeWithChildren* module = component->asNodeWithChildren();
                // A parallel module is replaced by its descendants, or by nothing when
                // shouldProcessChildren says no. For children A, M, B, with M parallel and holding
                // X and Y, the list becomes A, X, Y, B. A module that is not parallel falls
                // through and takes one entry, running its children itself.
                if (module != nullptr && module->shouldProcessChildrenInParallel()) {
                    if (module->shouldProcessChildren())
                        module->collectProcessableComponents(context, list);
                    continue;
                }
            }
            // The context is kept by pointer, so it must stay valid until the pass has run.
            list.push_back({component, context});
        }
    }
}

void ComponentNodeWithChildren::processf(engine::Context const* context) {
    processChildren(context);
}

void ComponentNodeWithChildren::processChildren(engine::Context const* context) {
    if (!shouldProcessChildrenInParallel()) {
        processChildrenDirectly(context);
        return;
    }
    engine::Engine* engine = engine::Engine::getInstance();
    // Without an engine, or with multi-core processing off, the same flattened list is used; only
    // the way it is run differs.
    if (engine != nullptr && engine->useMulticoreProcessing())
        processChildrenInParallel(context);
    else
        processChildrenInSeries(context);
}

void ComponentNodeWithChildren::processChildrenDirectly(engine::Context const* context) {
    for (unsigned int type = 0;; ++type) {
        NodeChildContainerBase* container = getChildContainer(type);
        if (container == nullptr)
            break;
        for (EngineObjectNode* child : container->getChildren())
            child->process(context);
    }
}

void ComponentNodeWithChildren::collectInto(engine::Context const* context) {
    // Clearing keeps the vector's capacity, so refilling it up to that size allocates nothing.
    mProcessableList.clear();
    collectProcessableComponents(context, mProcessableList);
}

void ComponentNodeWithChildren::processChildrenInSeries(engine::Context const* context) {
    collectInto(context);
    // Prerequisites are not consulted here: list order alone decides what runs before what.
    for (ProcessableComponent const& entry : mProcessableList)
        entry.component->process(entry.context);
}

void ComponentNodeWithChildren::processChildrenInParallel(engine::Context const* context) {
    collectInto(context);
    ParallelComponentExecutor executor;
    size_t const count = mProcessableList.size();
    size_t added = 0;
    // Stops at the first refusal, so entries below added are tasks and the others keep their
    // order. With 1030 entries and room for 1024, added ends at 1024 and entries 1024 to 1029 run
    // after the wait.
    while (added < count &&
           executor.addTaskToProcess(mProcessableList[added].component, *mProcessableList[added].context))
        ++added;
    // The rest still belongs to the pass: tasks that read them wait for them.
    for (size_t i = added; i < count; ++i)
        executor.addLaterMember(mProcessableList[i].component);
    executor.waitForTasksToComplete();
    // A pass larger than the executor's tables: the rest runs here, in list order, and releases the
    // tasks of the pass that waited for it.
    for (size_t i = added; i < count; ++i)
        executor.processAfterPass(mProcessableList[i].component, *mProcessableList[i].context);
}

} // namespace mvr::core
