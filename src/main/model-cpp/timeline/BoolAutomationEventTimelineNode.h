// The node of an on/off automation timeline.
#pragma once

#include "src/main/model-cpp/timeline/AutomationEventTimelineNode.h"

namespace mvr::core {

class BoolAutomationEventTimelineNode : public AutomationEventTimelineNode {
public:
    using AutomationEventTimelineNode::AutomationEventTimelineNode;
};

} // namespace mvr::core
