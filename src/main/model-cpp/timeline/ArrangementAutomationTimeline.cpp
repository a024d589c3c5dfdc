#include "src/main/model-cpp/timeline/ArrangementAutomationTimeline.h"

#include "src/main/model-cpp/timeline/ArrangementAutomationTimelineNode.h"

namespace mvr::core {

EngineObjectNode* ArrangementAutomationTimeline::doCreateNode() {
    return new ArrangementAutomationTimelineNode(this);
}

} // namespace mvr::core
