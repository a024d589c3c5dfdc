// The base of the nodes of automation timelines; they keep their content in members, not child lists.
#pragma once

#include "src/main/model-cpp/timeline/TimelineNode.h"

namespace mvr::core {

class AutomationTimelineNode : public TimelineNode {
public:
    using TimelineNode::TimelineNode;
    unsigned int getNumChildTypes() const override { return 0; }
};

} // namespace mvr::core
