/*
 * Supplies the engine node that publishes a track's launcher state.
 */
#include "src/main/model-cpp/track/TrackFeedback.h"

#include "src/main/model-cpp/track/TrackFeedbackNode.h"

namespace mvr::core {

EngineObjectNode* TrackFeedback::doCreateNode() {
    return new TrackFeedbackNode(this);
}

} // namespace mvr::core
