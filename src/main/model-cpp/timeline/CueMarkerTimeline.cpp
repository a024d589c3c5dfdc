/*
 * Creates the node of a cue marker timeline and keeps the node's loop switch in step with the
 * model.
 */
#include "src/main/model-cpp/timeline/CueMarkerTimeline.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/timeline/CueMarkerTimelineNode.h"

namespace mvr::core {

EngineObjectNode* CueMarkerTimeline::doCreateNode() {
    return new CueMarkerTimelineNode(this);
}

void CueMarkerTimeline::doSetIsLoopEnabled(bool enabled) {
    CueMarkerTimelineBase::doSetIsLoopEnabled(enabled);
    // Must follow the base call, since the getter would otherwise return the old switch.
    sendMessage(CueMarkerTimelineNode::SET_LOOP_ENABLED, engine::Arguments::createWithBool(getIsLoopEnabled()));
}

} // namespace mvr::core
