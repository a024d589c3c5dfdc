// The node of a timeline of value events; the automation sequencers tell the kinds apart by class.
#pragma once

#include "src/main/model-cpp/timeline/EventTimelineNode.h"

namespace mvr::core {

class ValueEventTimelineNode : public EventTimelineNode {
public:
    using EventTimelineNode::EventTimelineNode;
};

} // namespace mvr::core
