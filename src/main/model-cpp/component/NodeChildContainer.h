// The typed child lists of a node with children: one container per child type, in child order. A
// container only keeps the order; parenting and the hooks around a change are the node's business
// (ComponentNodeWithChildren). Changed on the thread that applies node changes (the audio thread between
// chunks, or the object-manager thread while the node is being built); read by the audio thread.
//
// The list never grows on the audio thread: whenever the node manager queues a child change for a
// container it also updates the container's plan (object-manager thread only: the number of children
// once every queued change is applied, and the room the list will have by then). An add that would not
// fit gets a larger list, made there and carried by the add record; the applying thread moves the
// children over and swaps (adoptStorage), and the old list goes back to be freed.
#pragma once

#include "src/main/cpp/NodeManager.h"
#include "src/main/model-cpp/component/EngineObjectNode.h"

#include <cstddef>
#include <vector>

namespace mvr::core {

class NodeChildContainerBase {
public:
    // Room for the first children is made here, on the thread that builds the node, so that adding
    // them later on the audio thread does not allocate; only a list growing past that grows there.
    static constexpr size_t RESERVED_CHILDREN = 32;

    NodeChildContainerBase() { mChildren.reserve(RESERVED_CHILDREN); }
    NodeChildContainerBase(NodeChildContainerBase const&) = delete;
    NodeChildContainerBase& operator=(NodeChildContainerBase const&) = delete;
    // Frees the list only: the nodes belong elsewhere.
    virtual ~NodeChildContainerBase() = default;

    // Later children move up by one. An index past the end appends.
    void addChild(EngineObjectNode* node, size_t index) {
        mChildren.insert(
            mChildren.begin() + static_cast<std::ptrdiff_t>(index < mChildren.size() ? index : mChildren.size()), node);
    }
    // Later children move down by one; an index past the end changes nothing. The node is not destroyed.
    void removeChild(size_t index) {
        if (index < mChildren.size())
            mChildren.erase(mChildren.begin() + static_cast<std::ptrdiff_t>(index));
    }
    // The child at index, or wherever it is should the index (the model's) not hold it; a child that is
    // not in the list changes nothing. The node is not destroyed.
    void removeChild(EngineObjectNode const* child, size_t index) {
        if (getChildAt(index) != child) {
            for (index = 0; index < mChildren.size() && mChildren[index] != child; ++index) {
            }
        }
        removeChild(index);
    }
    // Nothing is destroyed.
    void clearChildren() { mChildren.clear(); }

    // Object-manager thread, for each queued add: a new list with room for every planned child when
    // the list in effect by then would be too small, else null.
    ChildList* planAdd() {
        startPlan();
        ++mPlannedCount;
        if (mPlannedCount <= mPlannedCapacity)
            return nullptr;
        mPlannedCapacity = mPlannedCapacity * 2 > mPlannedCount ? mPlannedCapacity * 2 : mPlannedCount;
        auto* storage = new ChildList;
        storage->children.reserve(mPlannedCapacity);
        return storage;
    }
    void planRemove() {
        startPlan();
        if (mPlannedCount > 0)
            --mPlannedCount;
    }
    void planClear() {
        startPlan();
        mPlannedCount = 0;
    }
    // Applying thread: the children move into storage (which has the room), and storage receives the
    // old list in exchange. No allocation.
    void adoptStorage(std::vector<EngineObjectNode*>& storage) {
        if (storage.capacity() < mChildren.size())
            return;
        storage.assign(mChildren.begin(), mChildren.end());
        mChildren.swap(storage);
    }

    size_t getChildCount() const { return mChildren.size(); }
    // Where the node is: the index when it holds the node, else the node's first position, else the count.
    size_t findChild(EngineObjectNode const* node, size_t index) const {
        if (index < mChildren.size() && mChildren[index] == node)
            return index;
        size_t position = 0;
        while (position < mChildren.size() && mChildren[position] != node)
            ++position;
        return position;
    }
    size_t getCapacity() const { return mChildren.capacity(); }
    EngineObjectNode* getChildAt(size_t index) const { return index < mChildren.size() ? mChildren[index] : nullptr; }
    std::vector<EngineObjectNode*> const& getChildren() const { return mChildren; }

private:
    // The first queued change takes the list as the node was built; from then on every change of the
    // list is queued through the node manager, so the plan alone follows it.
    void startPlan() {
        if (mPlanStarted)
            return;
        mPlanStarted = true;
        mPlannedCount = mChildren.size();
        mPlannedCapacity = mChildren.capacity();
    }

    std::vector<EngineObjectNode*> mChildren;
    // Object-manager thread only.
    bool mPlanStarted = false;
    size_t mPlannedCount = 0;
    size_t mPlannedCapacity = 0;
};

// Owns what it still holds when it goes: those nodes are destroyed with it. A node taken out before
// (removeChild, clearChildren) is not.
class OwnedNodeChildContainerBase : public NodeChildContainerBase {
public:
    ~OwnedNodeChildContainerBase() override {
        for (EngineObjectNode* node : getChildren())
            delete node;
    }
};

// The owning container for child nodes of class T.
template <typename T>
class NodeChildContainer : public OwnedNodeChildContainerBase {
public:
    T* getTypedChildAt(size_t index) const { return static_cast<T*>(getChildAt(index)); }
};

// A typed container of nodes owned elsewhere.
template <typename T>
class SharedNodeChildContainer : public NodeChildContainerBase {
public:
    T* getTypedChildAt(size_t index) const { return static_cast<T*>(getChildAt(index)); }
};

} // namespace mvr::core
