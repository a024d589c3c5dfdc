// The node of a timeline of clips (a track's arrangement clips, or the notes of a note clip): its clip
// event nodes in child type 0. Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/timeline/EventTimelineNode.h"

namespace mvr::core {

class ClipEventTimelineNode : public EventTimelineNode {
public:
    using EventTimelineNode::EventTimelineNode;
};

} // namespace mvr::core
