// The node of an integer automation timeline.
#pragma once

#include "src/main/model-cpp/timeline/AutomationEventTimelineNode.h"

namespace mvr::core {

class IntegerAutomationEventTimelineNode : public AutomationEventTimelineNode {
public:
    using AutomationEventTimelineNode::AutomationEventTimelineNode;
};

} // namespace mvr::core
