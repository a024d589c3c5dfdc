// The node of an onset timeline, found by its engine lookup id (audio notes name their onsets by it).
// Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/timeline/EventTimelineNode.h"

#include <cstdint>

namespace mvr::core {

class OnsetEventTimeline;

class OnsetEventTimelineNode : public EventTimelineNode {
public:
    explicit OnsetEventTimelineNode(OnsetEventTimeline const* timeline);

    int32_t getEngineLookupID() const { return mEngineLookupId; }

private:
    int32_t mEngineLookupId = 0;
};

} // namespace mvr::core
