// A sequencer that plays an event timeline. It registers with the timeline's node while it plays it
// and is told, on the audio thread, of every change of the timeline's events and of its loop region.
#pragma once

#include "src/main/model-cpp/sequencer/SequencerProcessor.h"

#include <cstddef>

namespace mvr::core {

class CueMarkerTimelineNode;
class EventNode;

class EventSequencerProcessor : public SequencerProcessor {
public:
    using SequencerProcessor::SequencerProcessor;
    ~EventSequencerProcessor() override = default;

    // Audio thread. The timeline node is going; the sequencer stops using it.
    virtual void timelineDeleted() = 0;
    virtual void eventAdded(size_t index, EventNode* event) = 0;
    virtual void eventRemoved(size_t index, EventNode* event) = 0;
    virtual void eventsCleared() = 0;
    // valueChanged: only the event's value or curvature changed (not its time or duration).
    virtual void eventChanged(EventNode* event, bool valueChanged) = 0;
    virtual void loopRegionChanged(CueMarkerTimelineNode* cueMarkers) = 0;
};

} // namespace mvr::core
