/*
 * Holds the state an event sequencer shares with its timeline and notes the timeline's changes.
 * The notifications set flags and patch entries of the playing list but stop and erase nothing;
 * that waits for the next chunk. The loop region differs, as takeLoopFrom copies its bounds at
 * once. The earliest end is cached as index and time, so recomputeEarliestEnd has to run after the
 * list or an end in it changes.
 */
#include "src/main/model-cpp/sequencer/EventSequencerProcessor.h"

#include "src/main/model-cpp/timeline/CueMarkerTimelineNode.h"
#include "src/main/model-cpp/timeline/EventNode.h"

namespace mvr::core {

EventSequencerProcessor::EventSequencerProcessor(engine::ProcessorSpecification const& specification)
    : SequencerProcessor(specification) {
    mPlayingEvents.reserve(PLAYING_EVENTS_RESERVED);
}

void EventSequencerProcessor::timelineDeleted() {
    mStopRequested = true;
}

// An event taken out and put back before the next chunk loses its removed mark, so it is not
// stopped for that.
void EventSequencerProcessor::eventAdded(size_t /*index*/, EventNode* event) {
    mEventsChanged = true;
    for (PlayingEvent& playing : mPlayingEvents)
        if (playing.event == event)
            playing.removed = false;
}

void EventSequencerProcessor::eventRemoved(size_t /*index*/, EventNode* event) {
    mEventsChanged = true;
    for (PlayingEvent& playing : mPlayingEvents)
        if (playing.event == event)
            playing.removed = true;
}

void EventSequencerProcessor::eventsCleared() {
    mEventsChanged = true;
    for (PlayingEvent& playing : mPlayingEvents)
        playing.removed = true;
}

void EventSequencerProcessor::eventChanged(EventNode* event, bool valueChanged) {
    mEventsChanged = true;
    for (PlayingEvent& playing : mPlayingEvents) {
        if (playing.event != event)
            continue;
        // The new end is stored here, but mEarliestEnd stays stale until resynchronise recomputes
        // it.
        playing.end = event->getEndTime();
        if (valueChanged)
            playing.restart = true;
    }
}

void EventSequencerProcessor::loopRegionChanged(CueMarkerTimelineNode* cueMarkers) {
    takeLoopFrom(cueMarkers);
}

void EventSequencerProcessor::takeLoopFrom(CueMarkerTimelineNode* cueMarkers) {
    mLoopRegion = cueMarkers;
    mLoopStart = cueMarkers ? cueMarkers->getLoopStart() : 0;
    mLoopEnd = cueMarkers ? cueMarkers->getLoopEnd() : 0;
    // Nothing divides by the loop's length later: a loop of no length is no loop.
    mLoopEnabled = cueMarkers != nullptr && cueMarkers->isLoopEnabled() && mLoopEnd > mLoopStart;
}

void EventSequencerProcessor::recomputeEarliestEnd() {
    mEarliestEndIndex = -1;
    mEarliestEnd = INT64_MAX;
    for (size_t i = 0; i < mPlayingEvents.size(); ++i) {
        // The strict comparison keeps the lower index when two events end together.
        if (mEarliestEndIndex < 0 || mPlayingEvents[i].end < mEarliestEnd) {
            mEarliestEndIndex = int32_t(i);
            mEarliestEnd = mPlayingEvents[i].end;
        }
    }
}

bool EventSequencerProcessor::isPlayingEvent(EventNode const* event) const {
    for (PlayingEvent const& playing : mPlayingEvents)
        if (playing.event == event)
            return true;
    return false;
}

} // namespace mvr::core
