/*
 * Makes the node of a clip timeline, which copies from the timeline passed to it.
 */
#include "src/main/model-cpp/timeline/ClipEventTimeline.h"

#include "src/main/model-cpp/timeline/ClipEventTimelineNode.h"

namespace mvr::core {

EngineObjectNode* ClipEventTimeline::doCreateNode() {
    return new ClipEventTimelineNode(this);
}

} // namespace mvr::core
