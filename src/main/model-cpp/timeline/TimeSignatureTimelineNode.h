// The node of the time-signature timeline.
#pragma once

#include "src/main/model-cpp/timeline/AutomationEventTimelineNode.h"

namespace mvr::core {

class TimeSignatureTimelineNode : public AutomationEventTimelineNode {
public:
    using AutomationEventTimelineNode::AutomationEventTimelineNode;
};

} // namespace mvr::core
