/*
 * Answers where playback of a clip starts and stops, from two marker nodes that it creates from
 * the model and deletes itself.
 */
#include "src/main/model-cpp/timeline/ClipCueMarkerTimelineNode.h"

#include "src/main/model-cpp/timeline/ClipCueMarkerTimeline.h"
#include "src/main/model-cpp/timeline/EventNode.h"
#include "src/main/model-cpp/timeline/StartMarker.h"
#include "src/main/model-cpp/timeline/StopMarker.h"

namespace mvr::core {

ClipCueMarkerTimelineNode::ClipCueMarkerTimelineNode(ClipCueMarkerTimeline const* timeline)
    : CueMarkerTimelineNode(timeline) {
    if (timeline == nullptr)
        return;
    // The marker nodes are kept as members, so the destructor has to delete them; a missing marker
    // leaves its pointer null.
    if (StartMarker* marker = timeline->getStartMarker())
        mStartMarker = dynamic_cast<EventNode*>(marker->createEngineObjectNode());
    if (StopMarker* marker = timeline->getStopMarker())
        mStopMarker = dynamic_cast<EventNode*>(marker->createEngineObjectNode());
}

ClipCueMarkerTimelineNode::~ClipCueMarkerTimelineNode() {
    delete mStartMarker;
    delete mStopMarker;
}

engine::BeatTime ClipCueMarkerTimelineNode::getPlayStartTime() const {
    // Without a marker the time is 0, the same answer as for a marker placed at 0.
    return mStartMarker ? mStartMarker->getTime() : 0;
}

engine::BeatTime ClipCueMarkerTimelineNode::getPlayStopTime() const {
    return mStopMarker ? mStopMarker->getTime() : 0;
}

} // namespace mvr::core
