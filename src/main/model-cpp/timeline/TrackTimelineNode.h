// The node of a track's timeline: the node of its clip timeline, alone, in child type 0.
// Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/timeline/TimelineNode.h"

namespace mvr::core {

class ClipEventTimelineNode;
class TrackTimeline;

class TrackTimelineNode : public TimelineNode {
public:
    explicit TrackTimelineNode(TrackTimeline const* timeline);

    void init() override;
    unsigned int getNumChildTypes() const override { return 1; }

    ClipEventTimelineNode* getClipTimeline() const;

private:
    TrackTimeline const* mTimeline;
};

} // namespace mvr::core
