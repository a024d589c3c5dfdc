// The cue markers of a clip's content: the loop region, and the start and stop markers (members of this
// node) where playback of the clip starts and stops. Built on the object-manager thread; audio thread
// afterwards.
#pragma once

#include "src/main/model-cpp/timeline/CueMarkerTimelineNode.h"

namespace mvr::core {

class ClipCueMarkerTimeline;

class ClipCueMarkerTimelineNode : public CueMarkerTimelineNode {
public:
    explicit ClipCueMarkerTimelineNode(ClipCueMarkerTimeline const* timeline);
    ~ClipCueMarkerTimelineNode() override;

    engine::BeatTime getPlayStartTime() const;
    engine::BeatTime getPlayStopTime() const;

private:
    EventNode* mStartMarker = nullptr;
    EventNode* mStopMarker = nullptr;
};

} // namespace mvr::core
