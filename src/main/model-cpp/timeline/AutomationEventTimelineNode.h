// The node of an automation event timeline.
#pragma once

#include "src/main/model-cpp/timeline/ValueEventTimelineNode.h"

namespace mvr::core {

class AutomationEventTimelineNode : public ValueEventTimelineNode {
public:
    using ValueEventTimelineNode::ValueEventTimelineNode;
};

} // namespace mvr::core
