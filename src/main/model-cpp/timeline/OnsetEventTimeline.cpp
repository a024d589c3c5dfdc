/*
 * Creates the engine-side node of an onset timeline, passing the timeline to its constructor.
 */
#include "src/main/model-cpp/timeline/OnsetEventTimeline.h"

#include "src/main/model-cpp/timeline/OnsetEventTimelineNode.h"

namespace mvr::core {

EngineObjectNode* OnsetEventTimeline::doCreateNode() {
    return new OnsetEventTimelineNode(this);
}

} // namespace mvr::core
