// The node side of an engine object: the part of the processing graph that mirrors one model object.
//
// A node is created and initialised on the object-manager thread (constructor, init, afterInit) before
// the audio thread can reach it. From the moment an add record (or the engine, for the document root)
// attaches it, only the audio thread (and the engine's workers, under the parent's control) touches it;
// the object-manager thread destroys it after it came back on the node manager's deletion ring. A node
// reads its model object only while it is being created. Nodes never lock and never wait.
#pragma once

#include "src/main/cpp/core/EngineNode.h"

#include <cstddef>
#include <functional>

namespace pindra::core {
class OneToManyRelationship;
class OneToOneRelationship;
} // namespace pindra::core

namespace mvr::core {

class AudioSourceNode;
class ComponentNode;
class EngineObject;
class NodeChildContainerBase;
class NodeManager;

class EngineObjectNode : public engine::EngineNode {
public:
    explicit EngineObjectNode(EngineObject const* object);
    ~EngineObjectNode() override;

    // Nodes without ports: a failed check "Not implemented: This object is not connectable!".
    engine::Outport* getOutport(unsigned int index) override;
    void connectInport(unsigned int index, engine::Outport const* outport) override;
    void init() override {}
    void onMessage(unsigned int /*message*/, engine::Arguments const* /*arguments*/) override {}
    // The document's root node drains the node manager here.
    void processQueue() override {}
    engine::ProcessorEnvironment getEnvironment() const override { return engine::ProcessorEnvironment(); }

    // Second phase of the creation, after init, once the node's own children exist.
    virtual void afterInit() {}
    // 3 spaces per level, the class name and a line break on standard output.
    virtual void debugTree(int depth);
    // Told right after a parent attached this node, and right before a parent detaches it.
    virtual void afterAddedToParent(EngineObjectNode* /*parent*/) {}
    virtual void beforeRemovedFromParent(EngineObjectNode* /*parent*/) {}
    // Audio thread: the node's delete record is being applied; stop what was started there.
    virtual void beforeDeletion() {}
    // Once for every node of the document, right after the document's root node was created.
    virtual void afterDocumentNodeCreated(EngineObject const* /*object*/) {}
    // Child changes on the audio thread. A class with child relationships implements the three; the base
    // reports "Not implemented". index is the child's position within its child type.
    virtual void addChildNode(unsigned int childType, EngineObjectNode* child, size_t index);
    virtual void removeChildNode(unsigned int childType, EngineObjectNode* child, size_t index);
    virtual void clearChildNodes(unsigned int childType);
    virtual EngineObjectNode* doGetParent() const;
    // Object-manager thread, while queueing a child change: the list of that child type, so that the
    // node manager makes room in it there; null (the default) for nodes that keep no such list.
    virtual NodeChildContainerBase* getChildContainerForChanges(unsigned int /*childType*/) const { return nullptr; }
    // Asks the parent chain to wake up, up to the first ancestor that does something about it.
    virtual void wakeUp();
    // The node as a component node, null for other nodes: what the per-chunk walks ask instead of a
    // dynamic_cast.
    virtual ComponentNode* asComponentNode() { return nullptr; }
    // The node as an audio source, null for other nodes: what a destination asks of each source per chunk.
    virtual AudioSourceNode const* asAudioSourceNode() const { return nullptr; }

    EngineObject const* getModelObject() const { return mModelObject; }
    EngineObjectNode* getParent() const { return doGetParent(); }
    // The running engine's node manager; null without one.
    NodeManager* nodeManager() const;
    // A message to the model object, delivered on the object-manager thread at its next idle tick; the
    // arguments may be null. Any engine thread.
    void sendMessage(unsigned int message, engine::Arguments* arguments);

    // Builds the children this node starts with, from init() (afterInit for the weak kind): each item's
    // node, created where it has none, is attached with addChildNode at the item's position. Items
    // without a node (classes without nodes) are left out; nothing is queued, as the subtree cannot be
    // reached by the audio thread yet.
    void initChildType(unsigned int childType, pindra::core::OneToManyRelationship* relationship);
    // Items the filter refuses get no node and are left out; the others keep their positions as index.
    void initChildType(unsigned int childType, pindra::core::OneToManyRelationship* relationship,
                       std::function<bool(EngineObject*)> const& filter);
    // The relationship's object at index 0; an empty relationship adds nothing.
    void initChildType(unsigned int childType, pindra::core::OneToOneRelationship* relationship);
    // Passes the nodes the items already have and creates none.
    void initWeakChildType(unsigned int childType, pindra::core::OneToManyRelationship* relationship);

    // The run-time type name, a leading "*" skipped.
    char const* className() const;
    void debugPrintEntry(int depth) const;
    void checkIfInitializedProperly() const {}

protected:
    // For addChildNode and its kin: a child type the class does not know stops the process.
    [[noreturn]] static void unknownChildType();

private:
    friend class NodeManager;
    friend class EngineObject;

    EngineObject* getModelObjectForNodeManager() const { return mModelObject; }

    EngineObject* const mModelObject;
    // The object this node was built in place for (EngineObject::assignNodeCreatedInPlace) while both
    // live: the node's destruction clears the object's link to it. Object-manager thread.
    EngineObject* mInPlaceObject = nullptr;
};

} // namespace mvr::core
