/*
 * Keeps a track group's engine node in step with the model's lists of main and effect tracks.
 * Additions are stored in the model first and then queued with a freshly built node, while
 * removals and clears are queued first and then applied to the model. Nothing is queued while the
 * group has no node, since the node reads the whole lists when it builds its child tracks.
 */
#include "src/main/model-cpp/track/TrackGroup.h"

#include "model-gen/mavro_core/TrackOrTrackGroupBase.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/track/Track.h"
#include "src/main/model-cpp/track/TrackNodes.h"

namespace mvr::core {

EngineObjectNode* TrackGroup::doCreateNode() {
    // Over-aligned: the allocation is on a 64-byte boundary.
    return new TrackGroupNode(this);
}

void TrackGroup::doSetActive(bool active) {
    TrackGroupBase::doSetActive(active);
    sendMessage(TrackGroupNode::SET_ACTIVE, engine::Arguments::createWithBool(active));
}

void TrackGroup::queueAdd(unsigned int childType, EngineObject* track, uint64_t index) {
    // With no node or no node manager the change stays in the model alone.
    NodeManager* manager = hasNode() ? nodeManager() : nullptr;
    if (manager == nullptr || track == nullptr)
        return;
    EngineObjectNode* node = nullptr;
    if (dynamic_cast<TrackGroup*>(track) != nullptr && !track->hasNode()) {
        // A nested group builds its tracks (and runs its second phase) now, before its node is
        // reachable from the audio thread.
        node = track->createEngineObjectNode();
        if (auto* group = dynamic_cast<TrackGroupNode*>(node))
            group->initializeChildTracks(true);
    } else {
        node = track->createEngineObjectNodeHierarchy();
    }
    if (node == nullptr)
        return;
    // The document node reaches the new track here, before the node is reachable from the audio thread.
    if (auto* trackNode = dynamic_cast<TrackOrTrackGroupNode*>(node))
        if (auto* groupNode = dynamic_cast<TrackGroupNode*>(getNode()); groupNode && groupNode->getDocumentNode())
            trackNode->setDocumentNode(groupNode->getDocumentNode());
    manager->queueAddChildNode(getNode(), childType, node, index);
}

void TrackGroup::queueRemove(unsigned int childType, EngineObject* track, uint64_t index) {
    // A track without a node has nothing to take out on the engine side.
    NodeManager* manager = hasNode() ? nodeManager() : nullptr;
    if (manager != nullptr && track != nullptr && track->hasNode())
        manager->queueRemoveChildNode(getNode(), childType, track->getNode(), index);
}

void TrackGroup::queueClear(unsigned int childType) {
    if (NodeManager* manager = hasNode() ? nodeManager() : nullptr)
        manager->queueClearChildNodes(getNode(), childType);
}

void TrackGroup::doAddOwnedMainTrack(TrackOrTrackGroupBase* track, uint64_t index) {
    TrackGroupBase::doAddOwnedMainTrack(track, index);
    queueAdd(TrackGroupNode::MAIN_TRACKS, dynamic_cast<EngineObject*>(track), index);
}

void TrackGroup::doRemoveOwnedMainTrack(TrackOrTrackGroupBase* track, uint64_t index, bool deleted) {
    // The given index is trusted only if the track really stands there; otherwise the track is
    // looked up. The node list is addressed by position, so a wrong index would take out another
    // track's node.
    if (index >= getOwnedMainTrackCount() || getOwnedMainTrackAt(index) != track)
        index = getOwnedMainTrackIndex(track);
    // The lookup did not find the track either, so neither the node nor the model is touched.
    if (index >= getOwnedMainTrackCount())
        return;
    // Queued before the base call, while the track is still in the list and its node can be read
    // from it.
    queueRemove(TrackGroupNode::MAIN_TRACKS, dynamic_cast<EngineObject*>(track), index);
    TrackGroupBase::doRemoveOwnedMainTrack(track, index, deleted);
}

void TrackGroup::doClearOwnedMainTracks() {
    queueClear(TrackGroupNode::MAIN_TRACKS);
    TrackGroupBase::doClearOwnedMainTracks();
}

void TrackGroup::doAddOwnedEffectTrack(Track* track, uint64_t index) {
    TrackGroupBase::doAddOwnedEffectTrack(track, index);
    queueAdd(TrackGroupNode::EFFECT_TRACKS, track, index);
}

void TrackGroup::doRemoveOwnedEffectTrack(Track* track, uint64_t index, bool deleted) {
    if (index >= getOwnedEffectTrackCount() || getOwnedEffectTrackAt(index) != track)
        index = getOwnedEffectTrackIndex(track);
    if (index >= getOwnedEffectTrackCount())
        return;
    queueRemove(TrackGroupNode::EFFECT_TRACKS, track, index);
    TrackGroupBase::doRemoveOwnedEffectTrack(track, index, deleted);
}

void TrackGroup::doClearOwnedEffectTracks() {
    queueClear(TrackGroupNode::EFFECT_TRACKS);
    TrackGroupBase::doClearOwnedEffectTracks();
}

} // namespace mvr::core
