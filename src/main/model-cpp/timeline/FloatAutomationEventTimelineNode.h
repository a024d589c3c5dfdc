// The node of a decimal automation timeline.
#pragma once

#include "src/main/model-cpp/timeline/AutomationEventTimelineNode.h"

namespace mvr::core {

class FloatAutomationEventTimelineNode : public AutomationEventTimelineNode {
public:
    using AutomationEventTimelineNode::AutomationEventTimelineNode;
};

} // namespace mvr::core
