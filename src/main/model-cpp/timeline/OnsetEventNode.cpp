/*
 * Passes the onset to the general event node and adds no state.
 */
#include "src/main/model-cpp/timeline/OnsetEventNode.h"

#include "src/main/model-cpp/timeline/OnsetEvent.h"

namespace mvr::core {

OnsetEventNode::OnsetEventNode(OnsetEvent const* event) : EventNode(event) {}

} // namespace mvr::core
