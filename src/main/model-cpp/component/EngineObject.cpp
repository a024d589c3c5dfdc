#include "src/main/model-cpp/component/EngineObject.h"

#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/component/EngineObjectNode.h"

namespace mvr::core {

namespace {

// Object-manager thread only.
bool deleting = false;

} // namespace

EngineObject::~EngineObject() {
    // A member node of a parent node may outlive this object: it must not report back to it.
    forgetNodeCreatedInPlace();
}

void EngineObject::forgetNodeCreatedInPlace() {
    if (mNodeCreatedInPlace && mNode != nullptr && mNode->mInPlaceObject == this)
        mNode->mInPlaceObject = nullptr;
    if (mNodeCreatedInPlace) {
        mNode = nullptr;
        mNodeCreatedInPlace = false;
    }
}

void EngineObject::inPlaceNodeDestroyed(EngineObjectNode* node) {
    if (mNodeCreatedInPlace && mNode == node) {
        mNode = nullptr;
        mNodeCreatedInPlace = false;
    }
}

EngineObjectNode* EngineObject::doCreateNode() {
    return nullptr;
}

void EngineObject::onMessage(unsigned int /*message*/, engine::Arguments const* /*arguments*/) {
}

void EngineObject::afterCreateNode(EngineObjectNode* /*node*/) {
}

bool EngineObject::mustHaveNodeWhenInObjectManager() const {
    auto const* parent = dynamic_cast<EngineObject const*>(getParent());
    return parent == nullptr || parent->mustHaveNodeWhenInObjectManager();
}

bool EngineObject::beforeDestruction() {
    if (mNode == nullptr)
        return true;
    // The node is on its way back already; it must not find a destroyed object when it arrives.
    if (mNodeRetiring) {
        mDestructionDeferred = true;
        return false;
    }
    // A member node goes with the node that holds it; objects below one whose node came back go at once.
    if (mNodeCreatedInPlace || deleting)
        return true;
    if (NodeManager* manager = nodeManager()) {
        manager->queueDeleteNode(this, mNode);
        mNodeRetiring = true;
        mDestructionDeferred = true;
        return false;
    }
    mNode = nullptr;
    return true;
}

EngineObjectNode* EngineObject::buildNode() {
    EngineObjectNode* node = doCreateNode();
    if (node == nullptr)
        return nullptr;
    // Stored before init, so that the children built there find their parent object's node.
    mNode = node;
    node->init();
    afterCreateNode(node);
    return node;
}

EngineObjectNode* EngineObject::createEngineObjectNode() {
    if (mNodeRetiring)
        return nullptr;
    if (mNode != nullptr)
        return mNode;
    return buildNode();
}

EngineObjectNode* EngineObject::createEngineObjectNodeHierarchy() {
    if (mNodeRetiring)
        return nullptr;
    if (mNode != nullptr)
        return mNode;
    EngineObjectNode* node = buildNode();
    if (node != nullptr)
        node->afterInit();
    return node;
}

void EngineObject::assignNodeCreatedInPlace(EngineObject* object, EngineObjectNode* node) {
    node->init();
    // A member node of an earlier parent node that is still on its way back keeps no link to the object.
    if (object->mNode != node)
        object->forgetNodeCreatedInPlace();
    object->mNode = node;
    object->mNodeCreatedInPlace = true;
    node->mInPlaceObject = object;
    object->afterCreateNode(node);
}

void EngineObject::holdNodeInParent(EngineObjectNode* node) {
    EngineObject* object = node != nullptr ? node->mModelObject : nullptr;
    if (object == nullptr || object->mNode != node || object->mNodeRetiring)
        return;
    object->mNodeCreatedInPlace = true;
    node->mInPlaceObject = object;
}

bool EngineObject::takeNodeIntoParent(EngineObjectNode* node) {
    EngineObject* object = node != nullptr ? node->mModelObject : nullptr;
    if (object == nullptr || object->mNode != node || object->mNodeRetiring || object->mNodeCreatedInPlace)
        return false;
    holdNodeInParent(node);
    return true;
}

void EngineObject::letGoOfTakenNode(EngineObjectNode* node) {
    if (node != nullptr && !giveBackHeldNode(node))
        delete node;
}

void EngineObject::releaseNodeFromParent(EngineObject* object) {
    if (object == nullptr || !object->mNodeCreatedInPlace || object->mNode == nullptr)
        return;
    if (object->mNode->mInPlaceObject == object)
        object->mNode->mInPlaceObject = nullptr;
    object->mNodeCreatedInPlace = false;
}

bool EngineObject::giveBackHeldNode(EngineObjectNode* node) {
    EngineObject* object = node->mInPlaceObject;
    if (object == nullptr)
        return false;
    releaseNodeFromParent(object);
    return true;
}

EngineObjectNode* EngineObject::partNodeFor(EngineObject* part, bool& builtInPlace) {
    builtInPlace = false;
    if (part == nullptr)
        return nullptr;
    if (part->hasNode())
        return part->getNode();
    EngineObjectNode* node = part->doCreateNode();
    if (node == nullptr)
        return nullptr;
    assignNodeCreatedInPlace(part, node);
    builtInPlace = true;
    return node;
}

NodeManager* EngineObject::nodeManager() const {
    return NodeManager::getNodeManager();
}

void EngineObject::sendMessage(unsigned int message, engine::Arguments* arguments) const {
    NodeManager* manager = hasNode() ? nodeManager() : nullptr;
    if (manager == nullptr) {
        delete arguments;
        return;
    }
    manager->sendMessageToNode(mNode, message, arguments);
}

void EngineObject::deleteEngineObjectNode() {
    if (!hasNode())
        return;
    if (mNodeCreatedInPlace) {
        // The node stays its parent node's member; only the link goes.
        forgetNodeCreatedInPlace();
        return;
    }
    NodeManager* manager = nodeManager();
    if (manager == nullptr) {
        mNode = nullptr;
        return;
    }
    manager->queueDeleteNode(this, mNode);
    mNodeRetiring = true;
}

void EngineObject::nodeRetired(EngineObjectNode* node) {
    if (mNode == node) {
        mNode = nullptr;
        mNodeRetiring = false;
    }
}

void EngineObject::beginDeleting() {
    deleting = true;
}

void EngineObject::endDeleting() {
    deleting = false;
}

bool EngineObject::isDeleting() {
    return deleting;
}

} // namespace mvr::core
