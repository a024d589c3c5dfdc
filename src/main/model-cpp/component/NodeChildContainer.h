// The typed child lists of a node with children: one container per child type, in child order. A
// container only keeps the order; parenting and the hooks around a change are the node's business
// (ComponentNodeWithChildren). Changed on the thread that applies node changes (the audio thread between
// chunks, or the object-manager thread while the node is being built); read by the audio thread.
#pragma once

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
    // Nothing is destroyed.
    void clearChildren() { mChildren.clear(); }

    size_t getChildCount() const { return mChildren.size(); }
    EngineObjectNode* getChildAt(size_t index) const { return index < mChildren.size() ? mChildren[index] : nullptr; }
    std::vector<EngineObjectNode*> const& getChildren() const { return mChildren; }

private:
    std::vector<EngineObjectNode*> mChildren;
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
