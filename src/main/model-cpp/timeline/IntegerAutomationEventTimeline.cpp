/*
 * Creates the engine-side node of an integer automation timeline, passing the timeline itself to
 * the node's constructor.
 */
#include "src/main/model-cpp/timeline/IntegerAutomationEventTimeline.h"

#include "src/main/model-cpp/timeline/IntegerAutomationEventTimelineNode.h"

namespace mvr::core {

EngineObjectNode* IntegerAutomationEventTimeline::doCreateNode() {
    return new IntegerAutomationEventTimelineNode(this);
}

} // namespace mvr::core
