/*
 * Supplies the node for an on/off automation timeline; storage and child handling come from the
 * base classes.
 */
#include "src/main/model-cpp/timeline/BoolAutomationEventTimeline.h"

#include "src/main/model-cpp/timeline/BoolAutomationEventTimelineNode.h"

namespace mvr::core {

EngineObjectNode* BoolAutomationEventTimeline::doCreateNode() {
    return new BoolAutomationEventTimelineNode(this);
}

} // namespace mvr::core
