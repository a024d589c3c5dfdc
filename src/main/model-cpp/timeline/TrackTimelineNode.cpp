/*
 * Builds the node of a track's timeline around the clip timeline's node, which init creates from
 * the model and getClipTimeline finds again by its position.
 */
#include "src/main/model-cpp/timeline/TrackTimelineNode.h"

#include "model-gen/mavro_core/NoteClipEventTimelineBase.h"
#include "src/main/model-cpp/timeline/ClipEventTimelineNode.h"
#include "src/main/model-cpp/timeline/TrackTimeline.h"

namespace mvr::core {

TrackTimelineNode::TrackTimelineNode(TrackTimeline const* timeline) : TimelineNode(timeline), mTimeline(timeline) {}

void TrackTimelineNode::init() {
    // Must run first, as it creates the container that addChildNode needs.
    TimelineNode::init();
    if (mTimeline == nullptr || mTimeline->getClipTimeline() == nullptr)
        return;
    if (EngineObjectNode* clips = mTimeline->getClipTimeline()->createEngineObjectNode())
        addChildNode(0, clips, 0);
}

ClipEventTimelineNode* TrackTimelineNode::getClipTimeline() const {
    // The count is tested first because getChildNode throws for an index past the end.
    return getChildNodeCount(0) > 0 ? dynamic_cast<ClipEventTimelineNode*>(getChildNode(0, 0)) : nullptr;
}

} // namespace mvr::core
