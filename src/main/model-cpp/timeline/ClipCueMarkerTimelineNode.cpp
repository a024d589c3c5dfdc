#include "src/main/model-cpp/timeline/ClipCueMarkerTimelineNode.h"

#include "model-gen/mavro_core/StartMarkerBase.h"
#include "model-gen/mavro_core/StopMarkerBase.h"
#include "src/main/model-cpp/timeline/ClipCueMarkerTimeline.h"
#include "src/main/model-cpp/timeline/EventNode.h"

namespace mvr::core {

ClipCueMarkerTimelineNode::ClipCueMarkerTimelineNode(ClipCueMarkerTimeline const* timeline)
    : CueMarkerTimelineNode(timeline) {
    if (timeline == nullptr)
        return;
    if (StartMarkerBase* marker = timeline->getStartMarker())
        mStartMarker = dynamic_cast<EventNode*>(marker->createEngineObjectNode());
    if (StopMarkerBase* marker = timeline->getStopMarker())
        mStopMarker = dynamic_cast<EventNode*>(marker->createEngineObjectNode());
}

ClipCueMarkerTimelineNode::~ClipCueMarkerTimelineNode() {
    delete mStartMarker;
    delete mStopMarker;
}

engine::BeatTime ClipCueMarkerTimelineNode::getPlayStartTime() const {
    return mStartMarker ? mStartMarker->getTime() : 0;
}

engine::BeatTime ClipCueMarkerTimelineNode::getPlayStopTime() const {
    return mStopMarker ? mStopMarker->getTime() : 0;
}

} // namespace mvr::core
