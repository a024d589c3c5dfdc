/*
 * Gives the track timeline its node, which fetches the clip timeline itself in init.
 */
#include "src/main/model-cpp/timeline/TrackTimeline.h"

#include "src/main/model-cpp/timeline/TrackTimelineNode.h"

namespace mvr::core {

EngineObjectNode* TrackTimeline::doCreateNode() {
    return new TrackTimelineNode(this);
}

} // namespace mvr::core
