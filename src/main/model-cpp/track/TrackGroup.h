// A group of tracks: the document's top level is one, and a group can be a main track of another. The
// storage is generated; the group's engine node (TrackGroupNode) owns the nodes of its master track,
// main tracks and effect tracks. The group's "active" attribute and its owned track lists mirror into
// the node through the node manager; the master track's node is built by the node itself. Object-manager
// thread only.
#pragma once

#include "model-gen/mavro_core/TrackGroupBase.h"

namespace mvr::core {

class TrackGroup : public TrackGroupBase {
public:
    TrackGroup() = default;
    ~TrackGroup() override = default;

    EngineObjectNode* doCreateNode() override;
    // Stores the value and sends it to the node (message 0), also when it did not change.
    void doSetActive(bool active) override;
    void doAddOwnedMainTrack(TrackOrTrackGroupBase* track, uint64_t index) override;
    void doRemoveOwnedMainTrack(TrackOrTrackGroupBase* track, uint64_t index, bool deleted) override;
    void doClearOwnedMainTracks() override;
    void doAddOwnedEffectTrack(Track* track, uint64_t index) override;
    void doRemoveOwnedEffectTrack(Track* track, uint64_t index, bool deleted) override;
    void doClearOwnedEffectTracks() override;

private:
    void queueAdd(unsigned int childType, EngineObject* track, uint64_t index);
    void queueRemove(unsigned int childType, EngineObject* track, uint64_t index);
    void queueClear(unsigned int childType);
};

} // namespace mvr::core
