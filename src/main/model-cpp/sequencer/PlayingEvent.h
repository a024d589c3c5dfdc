// One event of a timeline that a sequencer is sounding: which event node, whether it was removed from
// the timeline meanwhile, when it ends and whether it must restart because its content changed.
#pragma once

#include "src/main/cpp/core/TimeTypes.h"

#include <cstdint>

namespace mvr::core {

class EventNode;

struct PlayingEvent {
    // 0 for every event the framework starts; stops find their entry by it.
    int32_t id = 0;
    EventNode* event = nullptr;
    bool removed = false;
    engine::BeatTime end = 0;
    bool restart = false;
};

} // namespace mvr::core
