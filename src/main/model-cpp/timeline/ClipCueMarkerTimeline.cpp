/*
 * Creates the node that holds a clip's loop region and start and stop markers.
 */
#include "src/main/model-cpp/timeline/ClipCueMarkerTimeline.h"

#include "src/main/model-cpp/timeline/ClipCueMarkerTimelineNode.h"

namespace mvr::core {

EngineObjectNode* ClipCueMarkerTimeline::doCreateNode() {
    return new ClipCueMarkerTimelineNode(this);
}

} // namespace mvr::core
