// The node of an object that another node holds as a part (a routing component's selector or pulled
// source, a live note source's LED, a script source's latch and arpeggiator). Built in place, so that the
// object never retires a node its owner deletes. Object-manager thread, while the owning node is built.
#pragma once

#include "src/main/model-cpp/component/EngineObject.h"
#include "src/main/model-cpp/component/EngineObjectNode.h"

namespace mvr::core {

// The object's node: a new one, owned by the caller (owned true), or the node it already has, which
// stays its owner's (owned false). Null without an object or a node class.
inline EngineObjectNode* buildPartNode(EngineObject* object, bool& owned) {
    owned = false;
    if (object == nullptr)
        return nullptr;
    if (EngineObjectNode* existing = object->getNode())
        return existing;
    EngineObjectNode* node = object->doCreateNode();
    if (node == nullptr)
        return nullptr;
    EngineObject::assignNodeCreatedInPlace(object, node);
    node->afterInit();
    owned = true;
    return node;
}

// A part's node as the owning node holds it: of the class the owner needs, and deleted with the owner
// when it was built for it.
template <typename T>
class HeldPartNode {
public:
    HeldPartNode() = default;
    ~HeldPartNode() { reset(); }
    HeldPartNode(HeldPartNode const&) = delete;
    HeldPartNode& operator=(HeldPartNode const&) = delete;

    // Takes what buildPartNode gave; a node of another class is not held (and deleted when owned).
    void reset(EngineObjectNode* node = nullptr, bool owned = false) {
        if (mOwned)
            delete mNode;
        mNode = dynamic_cast<T*>(node);
        mOwned = mNode != nullptr && owned;
        if (mNode == nullptr && owned)
            delete node;
    }
    T* get() const { return mNode; }
    T* operator->() const { return mNode; }
    explicit operator bool() const { return mNode != nullptr; }

private:
    T* mNode = nullptr;
    bool mOwned = false;
};

} // namespace mvr::core
