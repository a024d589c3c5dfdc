/*
 * Gives graph nodes their default behaviour and builds a node's first children from the model's
 * relationships. The child-building methods walk a relationship, obtain each item's node and hand
 * it to the virtual addChildNode, so a class that uses them must override that method; the base
 * version ends in a failed check. Obtaining a node may create and initialise it, which can build
 * its own children in turn, so a subtree grows depth first. Messages for the model object leave
 * through the node manager, while wake-up requests climb the parent chain.
 */
#include "src/main/model-cpp/component/EngineObjectNode.h"

#include "base/core/Assert.h"
#include "pindra/core/OneToManyRelationship.h"
#include "pindra/core/OneToOneRelationship.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/component/EngineObject.h"

#include <iostream>
#include <string>
#include <typeinfo>

namespace mvr::core {

namespace {

// The item's node, created (and initialised) where it has none yet.
EngineObjectNode* nodeOf(pindra::core::ModelObject* item) {
    auto* object = dynamic_cast<EngineObject*>(item);
    return object ? object->createEngineObjectNode() : nullptr;
}

} // namespace

EngineObjectNode::EngineObjectNode(EngineObject const* object) : mModelObject(const_cast<EngineObject*>(object)) {
}

EngineObjectNode::~EngineObjectNode() {
    // Still set only if the object is alive, since an object destroyed first clears this pointer.
    // The object in turn drops its link only if it still points to this node.
    if (mInPlaceObject != nullptr)
        mInPlaceObject->inPlaceNodeDestroyed(this);
}

engine::Outport* EngineObjectNode::getOutport(unsigned int /*index*/) {
    QUENDA_RELEASE_CHECK(false, "Not implemented: This object is not connectable!");
    return nullptr;
}

void EngineObjectNode::connectInport(unsigned int /*index*/, engine::Outport const* /*outport*/) {
    QUENDA_RELEASE_CHECK(false, "Not implemented: This object is not connectable!");
}

void EngineObjectNode::debugTree(int depth) {
    debugPrintEntry(depth);
}

void EngineObjectNode::addChildNode(unsigned int /*childType*/, EngineObjectNode* /*child*/, size_t /*index*/) {
    QUENDA_RELEASE_CHECK(false, "Not implemented");
}

void EngineObjectNode::removeChildNode(unsigned int /*childType*/, EngineObjectNode* /*child*/, size_t /*index*/) {
    QUENDA_RELEASE_CHECK(false, "Not implemented");
}

void EngineObjectNode::clearChildNodes(unsigned int /*childType*/) {
    QUENDA_RELEASE_CHECK(false, "Not implemented");
}

EngineObjectNode* EngineObjectNode::doGetParent() const {
    // The cast is unchecked: every parent set on such a node must itself be an EngineObjectNode.
    return static_cast<EngineObjectNode*>(getParentProcessable());
}

void EngineObjectNode::wakeUp() {
    if (EngineObjectNode* parent = doGetParent())
        parent->wakeUp();
}

NodeManager* EngineObjectNode::nodeManager() const {
    return NodeManager::getInstance();
}

void EngineObjectNode::sendMessage(unsigned int message, engine::Arguments* arguments) {
    // The caller gives up the arguments either way, so they must come from new and not be used
    // afterwards.
    if (NodeManager* manager = nodeManager())
        manager->sendMessageToComponent(mModelObject, message, arguments);
    else
        delete arguments;
}

void EngineObjectNode::initChildType(unsigned int childType, pindra::core::OneToManyRelationship* relationship) {
    uint64_t const count = relationship->getCount();
    for (uint64_t i = 0; i < count; ++i) {
        // The index is the relationship position, not a count of attached children: if the second
        // of three items has no node, the others arrive with 0 and 2.
        if (EngineObjectNode* child = nodeOf(relationship->getItemAt(i)))
            addChildNode(childType, child, i);
    }
}

void EngineObjectNode::initChildType(unsigned int childType, pindra::core::OneToManyRelationship* relationship,
                                     std::function<bool(EngineObject*)> const& filter) {
    uint64_t const count = relationship->getCount();
    for (uint64_t i = 0; i < count; ++i) {
        auto* object = dynamic_cast<EngineObject*>(relationship->getItemAt(i));
        if (object == nullptr || !filter(object))
            continue;
        if (EngineObjectNode* child = object->createEngineObjectNode())
            addChildNode(childType, child, i);
    }
}

void EngineObjectNode::initChildType(unsigned int childType, pindra::core::OneToOneRelationship* relationship) {
    if (EngineObjectNode* child = nodeOf(relationship->getValue()))
        addChildNode(childType, child, 0);
}

void EngineObjectNode::initWeakChildType(unsigned int childType, pindra::core::OneToManyRelationship* relationship) {
    uint64_t const count = relationship->getCount();
    for (uint64_t i = 0; i < count; ++i) {
        auto* object = dynamic_cast<EngineObject*>(relationship->getItemAt(i));
        // An item that gets its node later is not picked up, hence the call from afterInit.
        if (EngineObjectNode* child = object ? object->getNode() : nullptr)
            addChildNode(childType, child, i);
    }
}

char const* EngineObjectNode::className() const {
    char const* name = typeid(*this).name();
    return *name == '*' ? name + 1 : name;
}

void EngineObjectNode::debugPrintEntry(int depth) const {
    // Depth 2 indents by 6 spaces; a negative depth counts as 0, as the cast would otherwise yield
    // a huge length.
    std::cout << std::string(depth > 0 ? static_cast<size_t>(depth) * 3 : 0, ' ') << className() << '\n';
}

void EngineObjectNode::unknownChildType() {
    QUENDA_ILLEGAL_STATE("Unknown child type");
}

} // namespace mvr::core
