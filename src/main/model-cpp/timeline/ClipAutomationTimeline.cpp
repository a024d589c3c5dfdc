#include "src/main/model-cpp/timeline/ClipAutomationTimeline.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/timeline/ClipAutomationTimelineNode.h"

namespace mvr::core {

void ClipAutomationTimeline::doSetFreeRun(bool freeRun) {
    ClipAutomationTimelineBase::doSetFreeRun(freeRun);
    sendMessage(ClipAutomationTimelineNode::SET_FREE_RUN, engine::Arguments::createWithBool(getFreeRun()));
}

EngineObjectNode* ClipAutomationTimeline::doCreateNode() {
    return new ClipAutomationTimelineNode(this);
}

} // namespace mvr::core
