/*
 * Builds the node through the general event node, passing the region as an enduring event.
 */
#include "src/main/model-cpp/timeline/LoopRegionEventNode.h"

#include "src/main/model-cpp/timeline/LoopRegion.h"

namespace mvr::core {

LoopRegionEventNode::LoopRegionEventNode(LoopRegion const* region)
    : EventNode(static_cast<EnduringEvent const*>(region)) {}

} // namespace mvr::core
