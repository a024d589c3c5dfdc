// The node of an indexed automation timeline.
#pragma once

#include "src/main/model-cpp/timeline/AutomationEventTimelineNode.h"

namespace mvr::core {

class EnumAutomationEventTimelineNode : public AutomationEventTimelineNode {
public:
    using AutomationEventTimelineNode::AutomationEventTimelineNode;
};

} // namespace mvr::core
