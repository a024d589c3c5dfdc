/*
 * Makes a plain EventNode as the engine-side counterpart of the marker.
 */
#include "src/main/model-cpp/timeline/SimpleMarkerEvent.h"

#include "src/main/model-cpp/timeline/EventNode.h"

namespace mvr::core {

EngineObjectNode* SimpleMarkerEvent::doCreateNode() {
    return new EventNode(this);
}

} // namespace mvr::core
