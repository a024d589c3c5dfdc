// The model side of everything that has a counterpart in the processing graph.
//
// An engine object lives on the "Object Manager" thread; its node (an EngineObjectNode) lives in the tree
// the audio thread runs. The object creates its node before the audio thread can reach it and afterwards
// only talks to it through the node manager's change sets: numbered messages, child changes and, at the
// end, the node's retirement. The object refers to its node but never deletes it: a node goes back to the
// object-manager thread on the node manager's deletion ring, and the object's own destruction waits for
// that (beforeDestruction). Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/EngineObjectBase.h"

namespace engine {
class Arguments;
} // namespace engine

namespace mvr::core {

class EngineObjectNode;
class NodeManager;

class EngineObject : public EngineObjectBase {
public:
    EngineObject() = default;
    ~EngineObject() override;

    // Constructs a new node for this object (construction only, no initialisation). Classes whose objects
    // never have a node answer null; so does every class until its hand-written class gives it a node.
    virtual EngineObjectNode* doCreateNode();
    // A message from the object's node; the default ignores it. The arguments are valid during the call.
    virtual void onMessage(unsigned int message, engine::Arguments const* arguments);
    // Once, after the node was created and initialised.
    virtual void afterCreateNode(EngineObjectNode* node);
    // Whether the object must have a node while it belongs to an object manager: what the nearest engine
    // object above it answers, true at the top.
    virtual bool mustHaveNodeWhenInObjectManager() const;

    // The last reference went: destroy now, or keep the object alive until its node came back.
    bool beforeDestruction() override;

    // The object's node, created and initialised on first use; null for a class without nodes and while
    // a former node is being retired.
    EngineObjectNode* createEngineObjectNode();
    // The same, and a node created here also runs its second phase (afterInit).
    EngineObjectNode* createEngineObjectNodeHierarchy();
    // Binds a node that a parent node built as a member of itself: init, store, afterCreateNode. Such a
    // node is owned by its parent node and is never retired on its own; when the parent node destroys
    // it, the object forgets it (and answers no node), and an object destroyed first unlinks itself.
    static void assignNodeCreatedInPlace(EngineObject* object, EngineObjectNode* node);
    // The node, which its object made, is held from now on in a parent node's owning child list: the
    // object no longer retires it on its own, and should the parent node destroy it the object forgets it
    // (an object destroyed first unlinks itself), just as for a node built in place. A node that is not
    // its object's current node is left alone.
    static void holdNodeInParent(EngineObjectNode* node);
    // For a node that a parent node finds its object already has: when it is the object's own (not a
    // member of another parent node, not on its way back), the caller holds it from now on as
    // holdNodeInParent says, and true is answered; otherwise nothing changes and false is answered.
    static bool takeNodeIntoParent(EngineObjectNode* node);
    // The end of a node taken so, when the parent node goes: back to its object when that still lives,
    // else destroyed.
    static void letGoOfTakenNode(EngineObjectNode* node);
    // The parent node lets go of the object's node (a queued removal): the object owns it again.
    static void releaseNodeFromParent(EngineObject* object);
    // A parent node that goes offers back a node it held: true when its object still lives and owns it
    // again; false when the object went first, and the node is the caller's to destroy.
    static bool giveBackHeldNode(EngineObjectNode* node);
    // The node of a part of a parent node: built in place (builtInPlace true; the parent node then owns
    // and destroys it) when the part has none, else the node the part has, which stays the part's. Null
    // without a part or for a part without nodes.
    static EngineObjectNode* partNodeFor(EngineObject* part, bool& builtInPlace);

    // False also while the node's retirement is under way.
    bool hasNode() const { return mNode != nullptr && !mNodeRetiring; }
    EngineObjectNode* getNode() const { return hasNode() ? mNode : nullptr; }
    // The node manager of the change that is open now, or null.
    NodeManager* nodeManager() const;
    // A message to the node, applied on the audio thread in order with the other changes; arguments may
    // be null. Without a node (or outside a change) the message is dropped and its arguments released.
    void sendMessage(unsigned int message, engine::Arguments* arguments) const;
    // Retires the node while the object stays alive. Until the node came back the object has none and
    // creates none; then it may be given a new one.
    void deleteEngineObjectNode();

    // The node manager destroys the objects whose nodes came back inside these two calls.
    static void beginDeleting();
    static void endDeleting();
    static bool isDeleting();

private:
    friend class NodeManager;
    friend class EngineObjectNode;

    // Steps 2 to 4 of the creation: doCreateNode, store, init, afterCreateNode.
    EngineObjectNode* buildNode();
    // The node manager took back a node that was retired while this object stays.
    void nodeRetired(EngineObjectNode* node);
    bool isDestructionDeferred() const { return mDestructionDeferred; }
    // Drops the link to a node built in place, in both directions; the node stays its parent's.
    void forgetNodeCreatedInPlace();
    // The node built in place for this object is being destroyed with its parent node.
    void inPlaceNodeDestroyed(EngineObjectNode* node);

    EngineObjectNode* mNode = nullptr;
    // A delete record for mNode is queued; the node is on its way back.
    bool mNodeRetiring = false;
    // The last reference went while the node was being retired: the node manager destroys the object.
    bool mDestructionDeferred = false;
    // mNode is a member of its parent node and goes with it.
    bool mNodeCreatedInPlace = false;
};

} // namespace mvr::core
