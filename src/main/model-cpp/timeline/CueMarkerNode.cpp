/*
 * Leaves all set-up to the EventNode constructor, which copies the marker's time.
 */
#include "src/main/model-cpp/timeline/CueMarkerNode.h"

#include "src/main/model-cpp/timeline/CueMarker.h"

namespace mvr::core {

CueMarkerNode::CueMarkerNode(CueMarker const* marker) : EventNode(marker) {}

} // namespace mvr::core
