/*
 * Gives the time-signature timeline a node of its own class, built from this model.
 */
#include "src/main/model-cpp/timeline/TimeSignatureTimeline.h"

#include "src/main/model-cpp/timeline/TimeSignatureTimelineNode.h"

namespace mvr::core {

EngineObjectNode* TimeSignatureTimeline::doCreateNode() {
    return new TimeSignatureTimelineNode(this);
}

} // namespace mvr::core
