// A sequencer that plays an event timeline. It registers with the timeline's node while it plays it and
// is told, on the audio thread, of every change of the timeline's events and of its loop region; the
// notifications only mark what changed, the next chunk acts on it. Audio thread once built.
#pragma once

#include "src/main/cpp/core/TimeTypes.h"
#include "src/main/model-cpp/sequencer/EventTimelineIterator.h"
#include "src/main/model-cpp/sequencer/PlayingEvent.h"
#include "src/main/model-cpp/sequencer/SequencerProcessor.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {
class Context;
} // namespace engine

namespace mvr::core {

class CueMarkerTimelineNode;
class EventNode;
class EventTimelineNode;

class EventSequencerProcessor : public SequencerProcessor {
public:
    static constexpr size_t PLAYING_EVENTS_RESERVED = 4;

    explicit EventSequencerProcessor(engine::ProcessorSpecification const& specification);
    ~EventSequencerProcessor() override = default;

    // The timeline node is going: the sequencer stops using it.
    virtual void timelineDeleted();
    virtual void eventAdded(size_t index, EventNode* event);
    virtual void eventRemoved(size_t index, EventNode* event);
    virtual void eventsCleared();
    // valueChanged: only the event's value or curvature changed (not its time or duration).
    virtual void eventChanged(EventNode* event, bool valueChanged);
    // Null: no loop. A loop of no length (or less) is off.
    virtual void loopRegionChanged(CueMarkerTimelineNode* cueMarkers);

    std::vector<PlayingEvent>& getPlayingEvents() { return mPlayingEvents; }
    bool isStopRequested() const { return mStopRequested; }
    bool haveEventsChanged() const { return mEventsChanged; }
    bool isLoopEnabled() const { return mLoopEnabled; }
    engine::BeatTime getLoopStart() const { return mLoopStart; }
    engine::BeatTime getLoopEnd() const { return mLoopEnd; }

    bool isPlaying() const { return mIsPlaying; }
    engine::BeatTime getPosition() const { return mPosition; }
    EventTimelineNode* getTimeline() const { return mTimeline; }
    int32_t getIteratorIndex() const { return mIterator.index; }

protected:
    // The loop of the cue markers (none for null); a loop of no length (or less) is off.
    void takeLoopFrom(CueMarkerTimelineNode* cueMarkers);
    // The first playing event with the strictly smallest end; -1 and INT64_MAX when none plays.
    void recomputeEarliestEnd();
    bool isPlayingEvent(EventNode const* event) const;

    bool mIsPlaying = false;
    engine::Context const* mContext = nullptr;
    engine::BeatTime mPosition = 0;
    int32_t mCurrentTime = 0;
    EventTimelineNode* mTimeline = nullptr;
    EventTimelineIterator mIterator;
    CueMarkerTimelineNode* mLoopRegion = nullptr;
    bool mLoopEnabled = false;
    engine::BeatTime mLoopStart = 0;
    engine::BeatTime mLoopEnd = 0;
    int32_t mEarliestEndIndex = -1;
    engine::BeatTime mEarliestEnd = INT64_MAX;
    std::vector<PlayingEvent> mPlayingEvents;
    bool mStopRequested = false;
    bool mEventsChanged = false;
    bool mStoppingAll = false;
};

} // namespace mvr::core
