/*
 * Creates the engine-side node of a decimal automation timeline, passing the timeline itself to
 * the node's constructor.
 */
#include "src/main/model-cpp/timeline/FloatAutomationEventTimeline.h"

#include "src/main/model-cpp/timeline/FloatAutomationEventTimelineNode.h"

namespace mvr::core {

EngineObjectNode* FloatAutomationEventTimeline::doCreateNode() {
    return new FloatAutomationEventTimelineNode(this);
}

} // namespace mvr::core
