// A sequencer's place in a timeline: the index of the last event whose effective start is at or before
// the playback position (-1 after a seek before the first event).
#pragma once

#include "src/main/cpp/core/TimeTypes.h"

#include <cstdint>

namespace mvr::core {

class EventTimelineNode;

struct EventTimelineIterator {
    EventTimelineIterator() = default;
    explicit EventTimelineIterator(EventTimelineNode* on) : timeline(on) {}

    // index becomes the last event whose effective start is at or before position, -1 when none (or
    // without a timeline).
    void seek(engine::BeatTime position);

    EventTimelineNode* timeline = nullptr;
    int32_t index = 0;
};

} // namespace mvr::core
