/*
 * Creates the node type that sets this automation timeline apart from other kinds.
 */
#include "src/main/model-cpp/timeline/EnumAutomationEventTimeline.h"

#include "src/main/model-cpp/timeline/EnumAutomationEventTimelineNode.h"

namespace mvr::core {

EngineObjectNode* EnumAutomationEventTimeline::doCreateNode() {
    return new EnumAutomationEventTimelineNode(this);
}

} // namespace mvr::core
