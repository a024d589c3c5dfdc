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
// when it was built for it. A node the owner did not build that is its object's own is taken from the
// object while held here (so that the object cannot retire it under the owner) and given back when let
// go; one that is a member of another parent node is only referred to.
template <typename T>
class HeldPartNode {
public:
    HeldPartNode() = default;
    ~HeldPartNode() { release(); }
    HeldPartNode(HeldPartNode const&) = delete;
    HeldPartNode& operator=(HeldPartNode const&) = delete;

    // Takes what buildPartNode gave; a node of another class is not held (and deleted when owned).
    void reset(EngineObjectNode* node = nullptr, bool owned = false) {
        release();
        mNode = dynamic_cast<T*>(node);
        if (mNode == nullptr) {
            if (owned)
                delete node;
            return;
        }
        mHold = owned ? Hold::BUILT : EngineObject::takeNodeIntoParent(node) ? Hold::TAKEN : Hold::REFERRED;
    }
    // Whether the node goes with this holder (built for it, or taken from its object).
    bool isHeld() const { return mHold != Hold::REFERRED; }
    T* get() const { return mNode; }
    T* operator->() const { return mNode; }
    explicit operator bool() const { return mNode != nullptr; }

private:
    enum class Hold { REFERRED, BUILT, TAKEN };

    void release() {
        if (mHold == Hold::BUILT)
            delete mNode;
        else if (mHold == Hold::TAKEN)
            EngineObject::letGoOfTakenNode(mNode);
        mNode = nullptr;
        mHold = Hold::REFERRED;
    }

    T* mNode = nullptr;
    Hold mHold = Hold::REFERRED;
};

} // namespace mvr::core
