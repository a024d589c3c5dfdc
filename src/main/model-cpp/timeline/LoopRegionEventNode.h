// The node of a loop region: its time is the loop start, time plus duration the loop end. Built on the
// object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/timeline/EventNode.h"

namespace mvr::core {

class LoopRegion;

class LoopRegionEventNode : public EventNode {
public:
    explicit LoopRegionEventNode(LoopRegion const* region);
};

} // namespace mvr::core
