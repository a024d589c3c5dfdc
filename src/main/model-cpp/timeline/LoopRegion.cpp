/*
 * Creates the loop region's node and sends it each newly set duration.
 */
#include "src/main/model-cpp/timeline/LoopRegion.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/timeline/LoopRegionEventNode.h"

namespace mvr::core {

EngineObjectNode* LoopRegion::doCreateNode() {
    return new LoopRegionEventNode(this);
}

void LoopRegion::doSetDuration(double duration) {
    LoopRegionBase::doSetDuration(duration);
    // Reads the duration back from the model after the base class has stored it.
    sendMessage(EventNode::SET_DURATION, engine::Arguments::createWithDouble(getDuration()));
}

} // namespace mvr::core
