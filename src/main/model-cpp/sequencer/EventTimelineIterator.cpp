/*
 * Finds a playback place by scanning from the first event, relying on events ordered by effective
 * start.
 */
#include "src/main/model-cpp/sequencer/EventTimelineIterator.h"

#include "src/main/model-cpp/timeline/EventNode.h"
#include "src/main/model-cpp/timeline/EventTimelineNode.h"

namespace mvr::core {

void EventTimelineIterator::seek(engine::BeatTime position) {
    index = -1;
    if (timeline == nullptr)
        return;
    size_t count = timeline->getEventCount();
    for (size_t i = 0; i < count; ++i) {
        // A start equal to position still counts; among equal starts the last wins.
        if (timeline->getEvent(i)->getEffectiveStartTime() > position)
            break;
        index = int32_t(i);
    }
}

} // namespace mvr::core
