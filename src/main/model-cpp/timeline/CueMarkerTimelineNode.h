// The node of a cue marker timeline: its markers, the loop region's node (a member, no parent) and the
// loop switch. The transport and the sequencers loop by it. Built on the object-manager thread; audio
// thread afterwards.
#pragma once

#include "src/main/cpp/core/TimeTypes.h"
#include "src/main/model-cpp/timeline/EventTimelineNode.h"

namespace mvr::core {

class CueMarkerTimeline;
class TransportNode;

class CueMarkerTimelineNode : public EventTimelineNode {
public:
    static constexpr unsigned int SET_LOOP_ENABLED = 1;

    explicit CueMarkerTimelineNode(CueMarkerTimeline const* timeline);
    ~CueMarkerTimelineNode() override;

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;

    engine::BeatTime getLoopStart() const;
    engine::BeatTime getLoopEnd() const;
    bool isLoopEnabled() const { return mLoopEnabled; }
    EventNode* getLoopRegion() const { return mLoopRegion; }

    // The transport that loops by this node (TransportNode::setLoopNode keeps it); it is detached when
    // this node's deletion is applied, before the node goes back to be freed.
    void setTransport(TransportNode* transport) { mTransport = transport; }
    TransportNode* getTransport() const { return mTransport; }
    void beforeDeletion() override;

private:
    void detachTransport();

    TransportNode* mTransport = nullptr;
    EventNode* mLoopRegion = nullptr;
    bool mLoopEnabled = false;
};

} // namespace mvr::core
