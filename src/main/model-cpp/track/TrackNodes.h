// The engine side of tracks and track groups. A track or group node carries two flags, its own "active"
// state and whether every enclosing group is active; a node processes only while both hold. A group node
// owns the nodes of its master track, main tracks (tracks and nested groups) and effect tracks, passes
// its effective state down, and gives the document's root node its recorders, buffer clearing and master
// track. Track nodes here hold only what groups and the root node call; their signal path and recorder
// join with the track runtime.
//
// Threads: built on the "Object Manager" thread (initializeChildTracks included, before the node is
// reachable); messages, child changes, processRecorders and clearBuffers on the audio thread.
#pragma once

#include "src/main/model-cpp/component/ComponentNodeWithChildren.h"
#include "src/main/model-cpp/component/NodeChildContainer.h"

namespace engine {
class Context;
class Outport;
} // namespace engine

namespace mvr::core {

class MavroDocumentNode;

class alignas(64) TrackOrTrackGroupNode : public ComponentNodeWithChildren {
public:
    TrackOrTrackGroupNode(EngineObject const* object, bool active, bool parentActive)
        : ComponentNodeWithChildren(object), mActive(active), mParentActive(parentActive) {}

    virtual void setDocumentNode(MavroDocumentNode* /*root*/) {}
    // Builds the node's children from the model; nothing for a track.
    virtual void initializeChildTracks(bool /*runAfterInit*/) {}
    virtual void processRecorders(engine::Context const* /*context*/) {}
    // The enclosing groups' effective state.
    virtual void onActiveChanged(bool parentActive) { mParentActive = parentActive; }

    bool isActive() const { return mActive; }
    bool isParentActive() const { return mParentActive; }
    bool canProcess() const { return mActive && mParentActive; }

    void doAddChildNode(unsigned int, EngineObjectNode*, size_t) override { unknownChildType(); }
    void doRemoveChildNode(unsigned int, EngineObjectNode*, size_t) override { unknownChildType(); }
    void doClearChildNodes(unsigned int) override { unknownChildType(); }

protected:
    void setActive(bool active) { mActive = active; }

private:
    bool mActive;
    bool mParentActive;
};

class alignas(64) TrackNode : public TrackOrTrackGroupNode {
public:
    using TrackOrTrackGroupNode::TrackOrTrackGroupNode;

    // A track that can no longer process forgets what its buffers hold.
    void onActiveChanged(bool parentActive) override;
    engine::Outport* getOutport(unsigned int index) override;
    // The master track runs the transport-related part of its chain here; nothing until it has one.
    virtual void processForTransport(engine::Context const* /*context*/) {}
    void clearBuffers() override { ++mBufferClears; }
    int getBufferClearCount() const { return mBufferClears; }

private:
    int mBufferClears = 0;
};

class alignas(64) TrackGroupNode : public TrackOrTrackGroupNode {
public:
    // Model to node: the group's "active" (bool).
    static constexpr unsigned int SET_ACTIVE = 0;
    enum ChildType : unsigned int { MAIN_TRACKS = 0, EFFECT_TRACKS = 1, MASTER_TRACK = 2 };

    TrackGroupNode(EngineObject const* object, bool active, bool parentActive)
        : TrackOrTrackGroupNode(object, active, parentActive) {}
    ~TrackGroupNode() override;

    // Outport 0 of the master track whatever the index; null without a master track.
    engine::Outport* getOutport(unsigned int index) override;
    void init() override;
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    void afterInit() override;
    void clearBuffers() override;
    bool shouldProcessChildren() override { return canProcess(); }
    bool shouldProcessChildrenInParallel() override { return true; }
    NodeChildContainerBase* getChildContainer(unsigned int childType) const override;
    void doAddChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void doRemoveChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void doClearChildNodes(unsigned int childType) override;
    void setDocumentNode(MavroDocumentNode* root) override;
    // The master track's node comes with the model's master track, the lists' nodes with the group's
    // owned lists; until the model has them the group starts empty.
    void initializeChildTracks(bool runAfterInit) override;
    void processRecorders(engine::Context const* context) override;
    void onActiveChanged(bool parentActive) override;

    // The master track; a failed check when there is none.
    TrackNode* getMasterTrack() const;
    bool hasMainTracks() const { return mMainTracks.getChildCount() != 0; }
    bool hasMasterTrack() const { return mMasterTrack.getChildCount() != 0; }
    MavroDocumentNode* getDocumentNode() const { return mDocumentNode; }

private:
    MavroDocumentNode* mDocumentNode = nullptr;
    NodeChildContainer<TrackOrTrackGroupNode> mMainTracks;
    NodeChildContainer<TrackNode> mEffectTracks;
    NodeChildContainer<TrackNode> mMasterTrack;
    bool mInitialised = false;
};

} // namespace mvr::core
