/*
 * Copies the timeline's engine lookup id into the node at construction; without a timeline the id
 * is 0.
 */
#include "src/main/model-cpp/timeline/OnsetEventTimelineNode.h"

#include "src/main/model-cpp/timeline/OnsetEventTimeline.h"

namespace mvr::core {

OnsetEventTimelineNode::OnsetEventTimelineNode(OnsetEventTimeline const* timeline)
    : EventTimelineNode(timeline), mEngineLookupId(timeline ? timeline->getEngineLookupId() : 0) {}

} // namespace mvr::core
