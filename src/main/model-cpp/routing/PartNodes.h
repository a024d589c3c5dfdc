// The node of an object that another node holds as a part (a routing component's selector or pulled
// source, a script source's arpeggiator). Built in place, so that the object never retires a node its
// owner deletes. Object-manager thread, while the owning node is built.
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

} // namespace mvr::core
