// The block algorithm that every event sequencer shares: once per chunk it reads its input commands,
// splits the chunk at them into spans and, while it plays a timeline, walks the timeline's events that
// fall inside each span, starting and stopping each at the sample where the chunk's beat time reaches
// it, and wraps at the timeline's loop end. Derived supplies the hooks (names ending in Impl); they are
// called directly, without virtual dispatch. Audio thread; nothing allocates unless more events overlap
// than the playing-event list has room for.
#pragma once

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/port/EventInport.h"
#include "src/main/model-cpp/sequencer/EventSequencerProcessor.h"
#include "src/main/model-cpp/timeline/CueMarkerTimelineNode.h"
#include "src/main/model-cpp/timeline/EventNode.h"
#include "src/main/model-cpp/timeline/EventTimelineNode.h"

#include <algorithm>
#include <cstdint>

namespace mvr::core {

// Derived has to be the class that inherits from this template, since derived() casts to it
// unchecked. processf cuts the chunk at input commands, processSpan cuts each piece again at loop
// wraps, and processTimeBetweenEvents walks the events of what remains. mPosition is the timeline
// position at the start of the stretch being worked on, and time and beat conversions are relative
// to it, so it may move only once a stretch is finished.
template <typename Derived, typename InputEvent, typename OutputEvent, typename Playing, size_t Reserved>
class EventSequencerProcessorImpl : public EventSequencerProcessor {
public:
    explicit EventSequencerProcessorImpl(engine::ProcessorSpecification const& specification)
        : EventSequencerProcessor(specification) {
        mPlayingEvents.reserve(Reserved);
    }
    // Unregisters, so that the timeline keeps no pointer to a dead sequencer. Derived's part is
    // already destroyed here, which is why detachFromTimeline itself calls no hook.
    ~EventSequencerProcessorImpl() override { detachFromTimeline(); }

    engine::Inport* getInport(unsigned int index) override { return index == 0 ? &mInport : nullptr; }
    unsigned int numInports() const override { return 1; }

    void processf(engine::Context const* ctx);

    // Leaves the old timeline (its readout goes to -1 unless it is being deleted), takes the loop of
    // loopRegion and registers in the first free of the new timeline's slots; on a timeline whose slots
    // are all taken it attaches to none.
    void setTimeline(EventTimelineNode* timeline, CueMarkerTimelineNode* loopRegion);
    // Sets the position, stops what plays and marks the sequencer as playing. With partial play it
    // also starts the event that covers the position.
    void startPlayingAt(engine::time_fx1616 time, engine::BeatTime beatTime, engine::BeatTime position);
    // Stops every playing event, the earliest-ending first, at time.
    void stopAll(engine::time_fx1616 time, engine::BeatTime beatTime);
    void startPlayingEvent(engine::time_fx1616 time, engine::BeatTime beatTime, EventNode* event,
                           engine::BeatTime offset);
    // A deferred stop only marks the event as ended; Derived keeps it sounding.
    void stopPlayingEvent(engine::time_fx1616 time, engine::BeatTime beatTime, int32_t id, bool deferred);
    void processTimeBetweenEvents(engine::Context const* ctx, engine::time_fx1616 from, engine::time_fx1616 to);

    // Hooks that Derived may leave out.
    void beforeProcessImpl(engine::Context const*) {}
    void processInputEventImpl(engine::Context const*, InputEvent const&) {}
    // Called for consecutive, non-empty stretches cut at input commands, event starts and loop
    // wraps. A stop that falls inside a stretch is sent before the hook gets that stretch.
    void processBetweenInputEventsImpl(engine::Context const*, engine::time_fx1616, engine::time_fx1616, bool) {}
    // The arguments are chunk time, beat time, event, offset from the event's own time, and
    // playing id.
    void doSendStartEventImpl(engine::time_fx1616, engine::BeatTime, EventNode const*, engine::BeatTime, unsigned,
                              bool) {}
    // The arguments are chunk time, beat time, playing id, a flag passed as false here, whether
    // the stop is deferred, and the event's end in the timeline.
    void doSendStopEventImpl(engine::time_fx1616, engine::BeatTime, unsigned, bool, bool, engine::BeatTime) {}
    // When true, a new event first stops the one in front of the list, and playback may join an
    // event in its middle. When false, events may overlap.
    bool shouldPlayPartialEventsImpl() const { return false; }
    bool polyModeImpl() const { return false; }
    void clearAdditionalOutputsImpl() {}

protected:
    Derived& derived() { return static_cast<Derived&>(*this); }
    // The chunk time and the beat time of timeline position p in the span that starts at from with the
    // sequencer at position.
    engine::time_fx1616 timeOf(engine::BeatTime p, engine::time_fx1616 from, engine::time_fx1616 to) const {
        // A sample is 256 time units, so the mask rounds down to a whole sample: 0x1A3 becomes
        // 0x100, sample 1.
        return mContext->getTimeFromBeatTime(p - mPosition, from, to) & ~0xFF;
    }
    // Timeline positions and the context's beat time have different origins; only their distances
    // from the span start are equal.
    engine::BeatTime beatOf(engine::BeatTime p, engine::time_fx1616 from) const {
        return mContext->getBeatTimeAtTime(from) + (p - mPosition);
    }
    void detachFromTimeline();
    // Stops the playing event at index i (not deferred) and takes it out of the list.
    void stopPlayingEventAt(size_t i, engine::time_fx1616 time, engine::BeatTime beatTime);
    // Stops, earliest end first, every playing event that ends at or before limit, each at its own time.
    void stopEventsEndingBy(engine::BeatTime limit, engine::time_fx1616 from, engine::time_fx1616 to);
    // Brings the playing list and the iterator back in line with the timeline after its events
    // changed. Runs at the chunk start, before any span.
    void resynchronise();
    void processSpan(engine::Context const* ctx, engine::time_fx1616 from, engine::time_fx1616 to);

    engine::EventInport mInport;
};

template <typename D, typename I, typename O, typename P, size_t R>
void EventSequencerProcessorImpl<D, I, O, P, R>::processf(engine::Context const* ctx) {
    // The context is valid only during this call and is cleared at the end; timeOf, beatOf and
    // resynchronise depend on it. It is set before the first hook because hooks may read it.
    mContext = ctx;
    mCurrentTime = 0;
    derived().clearAdditionalOutputsImpl();
    if (ctx->shouldClearAllBuffers())
        stopAll(0, ctx->getBeatTimeAt(0));
    // Handled before mEventsChanged, so that resynchronise finds no timeline and does not seek in
    // a deleted one.
    if (mStopRequested) {
        if (mIsPlaying) {
            mIsPlaying = false;
            stopAll(0, ctx->getBeatTimeAt(0));
        }
        // The timeline clears its slots itself.
        mTimeline = nullptr;
        mIterator = EventTimelineIterator();
        // A default iterator has index 0, which would mean that the first event is already passed.
        mIterator.index = -1;
        takeLoopFrom(nullptr);
        mStopRequested = false;
    }
    if (mEventsChanged) {
        mEventsChanged = false;
        resynchronise();
    }
    // Runs after the pending changes are applied, so the hook sees the current list and iterator.
    derived().beforeProcessImpl(ctx);

    // Samples become time units: 128 samples give 32768. The length is widened first so that the
    // shift cannot overflow an int.
    engine::time_fx1616 const chunkEnd = engine::time_fx1616(int64_t(ctx->getLen()) << 8);
    auto clampTime = [chunkEnd](engine::time_fx1616 t) { return std::clamp(t, engine::time_fx1616(0), chunkEnd); };
    engine::EventBufferBase const* input = mInport.isConnected() ? mInport.getEventBuffer() : nullptr;
    unsigned const count = input ? input->getCount() : 0;
    engine::time_fx1616 spanStart = 0;
    for (unsigned i = 0; i < count; ++i) {
        // A command out of time order is taken at the time already reached: time never runs back.
        engine::time_fx1616 t = std::max(spanStart, clampTime(input->getTimeAt(i)));
        // The stretch before the command is finished first, so the command affects only what
        // follows it. Commands at the same time give an empty span, which processSpan ignores.
        processSpan(ctx, spanStart, t);
        derived().processInputEventImpl(ctx, *static_cast<I const*>(input->getRecord(i)));
        spanStart = t;
    }
    // The rest after the last command, or the whole chunk when there was none.
    processSpan(ctx, spanStart, chunkEnd);

    if (mIsPlaying && mTimeline != nullptr && ctx->shouldPoll())
        mTimeline->setSequencerPlaybackPosition(mPosition);
    mContext = nullptr;
}

template <typename D, typename I, typename O, typename P, size_t R>
void EventSequencerProcessorImpl<D, I, O, P, R>::processSpan(engine::Context const* ctx, engine::time_fx1616 from,
                                                            engine::time_fx1616 to) {
    if (from >= to)
        return;
    if (!mIsPlaying) {
        derived().processBetweenInputEventsImpl(ctx, from, to, false);
        return;
    }
    bool wrapped = false;
    while (from < to) {
        // The position at the span's last sample, not at its end: to - 256 is one sample earlier.
        // For a span from 0 to 16384 that is sample 63.
        engine::BeatTime last = mPosition + ctx->getBeatTimeDurationForRange(from, to - 256);
        // A loop end at or after the last sample needs no wrap in this span. If it lies between
        // that sample and the span's end, the next span wraps.
        if (!mLoopEnabled || mLoopEnd >= last) {
            processTimeBetweenEvents(ctx, from, to);
            return;
        }
        engine::time_fx1616 w = timeOf(mLoopEnd, from, to);
        if (wrapped && w <= from) {
            // Without a per-sample beat table every wrap falls on the span start: one is enough.
            processTimeBetweenEvents(ctx, from, to);
            return;
        }
        wrapped = true;
        if (w > from)
            processTimeBetweenEvents(ctx, from, w);
        // A hook called during the walk may have ended playback; the rest of the span is then
        // handed over as idle time.
        if (!mIsPlaying) {
            if (w < to)
                derived().processBetweenInputEventsImpl(ctx, w, to, false);
            return;
        }
        // How far the position at w is from the loop end. It is carried into the next round so
        // that repeated wraps do not drift, and reduced when it spans whole loops: 5 beats over in
        // a loop of 4 leaves 1.
        engine::BeatTime overshoot = mPosition - mLoopEnd;
        engine::BeatTime length = mLoopEnd - mLoopStart;
        if (overshoot >= length)
            overshoot %= length;
        // Read before the restart, because the stops and the starts at the wrap share this beat
        // time.
        engine::BeatTime beatAtWrap = ctx->getBeatTimeAtTime(w);
        stopAll(w, beatAtWrap);
        startPlayingAt(w, beatAtWrap, mLoopStart);
        // Has to follow startPlayingAt, which sets mPosition to the bare loop start.
        mPosition = mLoopStart + overshoot;
        from = w;
    }
}

template <typename D, typename I, typename O, typename P, size_t R>
void EventSequencerProcessorImpl<D, I, O, P, R>::processTimeBetweenEvents(engine::Context const* ctx,
                                                                         engine::time_fx1616 from,
                                                                         engine::time_fx1616 to) {
    mCurrentTime = from;
    // Both are taken from the position at the span start, before anything moves it. end is where
    // the next stretch begins; last limits the walk to events that start before the final sample.
    engine::BeatTime const end = mPosition + ctx->getBeatTimeDurationForRange(from, to);
    engine::BeatTime const last = mPosition + ctx->getBeatTimeDurationForRange(from, to - 256);
    // The effective start of the event at index, capped at last. An index past the end, or no
    // timeline, gives the fallback last, which ends the walk.
    auto startOf = [this, last](int32_t index, engine::BeatTime otherwise) {
        if (mTimeline == nullptr || index < 0 || size_t(index) >= mTimeline->getEventCount())
            return otherwise;
        return std::min(last, mTimeline->getEvent(size_t(index))->getEffectiveStartTime());
    };
    engine::BeatTime next = startOf(mIterator.index + 1, last);
    // An event that ends exactly where the next one starts is stopped first, so the two do not
    // overlap.
    if (mPosition < next)
        stopEventsEndingBy(next, from, to);
    engine::time_fx1616 gapStart = from;
    // An event starting at or after last is left for the following stretch, where the max below
    // takes it at the position already reached.
    while (next < last) {
        ++mIterator.index;
        EventNode* event = mTimeline->getEvent(size_t(mIterator.index));
        engine::BeatTime after = startOf(mIterator.index + 1, last);
        engine::BeatTime at = std::max(next, mPosition);
        engine::time_fx1616 t = timeOf(at, from, to);
        // The stretch before the start goes out first, so that Derived gets everything in time
        // order. Events on the same sample give no empty stretch.
        if (t > gapStart) {
            derived().processBetweenInputEventsImpl(ctx, gapStart, t, false);
            gapStart = t;
        }
        // An event already in the list, for instance one joined in its middle, is not started
        // twice.
        if (!isPlayingEvent(event)) {
            if (derived().shouldPlayPartialEventsImpl() && !mPlayingEvents.empty()) {
                // Deferred when the old event overlaps the new one: an end at beat 5 with a new
                // start at beat 4 is deferred, an end at beat 4 is not.
                bool deferred = mEarliestEndIndex == 0 && mPlayingEvents[0].end > event->getEffectiveStartTime();
                stopPlayingEvent(t, beatOf(at, from), mPlayingEvents[0].id, deferred);
            }
            // The offset is not zero when the effective start differs from the event's own time.
            startPlayingEvent(t, beatOf(at, from), event, event->getEffectiveStartTime() - event->getTime());
        }
        // Also catches the event just started if it ends before the following one begins.
        stopEventsEndingBy(after, from, to);
        next = after;
    }
    if (gapStart < to)
        derived().processBetweenInputEventsImpl(ctx, gapStart, to, false);
    // Taken from the span's duration rather than from the last event, so rounding to samples does
    // not add up.
    mPosition = end;
}

template <typename D, typename I, typename O, typename P, size_t R>
void EventSequencerProcessorImpl<D, I, O, P, R>::stopEventsEndingBy(engine::BeatTime limit, engine::time_fx1616 from,
                                                                   engine::time_fx1616 to) {
    // Each stop erases one entry and recomputes the earliest end, so the loop moves on and ends at
    // the latest with an empty list.
    while (mEarliestEndIndex >= 0 && mEarliestEnd <= limit) {
        engine::BeatTime at = mEarliestEnd;
        stopPlayingEventAt(size_t(mEarliestEndIndex), timeOf(at, from, to), beatOf(at, from));
    }
}

template <typename D, typename I, typename O, typename P, size_t R>
void EventSequencerProcessorImpl<D, I, O, P, R>::resynchronise() {
    engine::BeatTime const beatAtStart = mContext->getBeatTimeAt(0);
    // Entries to stop are marked removed, then stopped in list order.
    for (PlayingEvent& playing : mPlayingEvents) {
        // An event also stops when an edit moved its start past the position or its end to the
        // position or before it.
        if (playing.removed || playing.event->getEffectiveStartTime() > mPosition || mPosition >= playing.end) {
            playing.removed = true;
        } else if (playing.restart && derived().shouldPlayPartialEventsImpl()) {
            playing.restart = false;
            // The changed value is sent as a stop and a start under the same id, with the offset
            // that matches the current position. The list entry stays.
            derived().doSendStopEventImpl(0, beatAtStart, unsigned(playing.id), false, false, playing.end);
            derived().doSendStartEventImpl(0, beatAtStart, playing.event, mPosition - playing.event->getTime(),
                                           unsigned(playing.id), false);
        }
    }
    // Erasing moves the next entry into slot i, so i advances only past an entry that is kept.
    for (size_t i = 0; i < mPlayingEvents.size();) {
        if (mPlayingEvents[i].removed)
            stopPlayingEventAt(i, 0, beatAtStart);
        else
            ++i;
    }
    if (mTimeline != nullptr) {
        // Added or removed events shift the indices, so the place is searched anew.
        mIterator.seek(mPosition);
        if (mIterator.index >= 0) {
            EventNode* event = mTimeline->getEvent(size_t(mIterator.index));
            // Joins an event that now lies under the position, such as one just added there or
            // stretched over it.
            if (mPosition < event->getEndTime() && !isPlayingEvent(event) && derived().shouldPlayPartialEventsImpl()) {
                if (!mPlayingEvents.empty()) {
                    bool deferred = mEarliestEndIndex == 0 && beatAtStart < mPlayingEvents[0].end;
                    stopPlayingEvent(0, beatAtStart, mPlayingEvents[0].id, deferred);
                }
                startPlayingEvent(0, beatAtStart, event, mPosition - event->getTime());
            }
        }
    }
    // Needed even when nothing was stopped, because eventChanged may have moved an end.
    recomputeEarliestEnd();
}

template <typename D, typename I, typename O, typename P, size_t R>
void EventSequencerProcessorImpl<D, I, O, P, R>::setTimeline(EventTimelineNode* timeline,
                                                            CueMarkerTimelineNode* loopRegion) {
    // Comes first, since it clears the timeline and iterator that are set below.
    detachFromTimeline();
    takeLoopFrom(loopRegion);
    // A timeline whose slots are all taken would tell this sequencer of no change: it plays nothing.
    if (timeline == nullptr || !timeline->startPlayingInSequencer(this))
        return;
    mTimeline = timeline;
    mIterator = EventTimelineIterator(timeline);
}

template <typename D, typename I, typename O, typename P, size_t R>
void EventSequencerProcessorImpl<D, I, O, P, R>::detachFromTimeline() {
    // With a stop pending the timeline is being deleted and must not be called again.
    if (mTimeline != nullptr && !mStopRequested) {
        mTimeline->stopPlayingInSequencer(this);
        mTimeline->setSequencerPlaybackPosition(-engine::BEAT_TIME_ONE_QUARTER);
    }
    mTimeline = nullptr;
    mIterator = EventTimelineIterator();
}

template <typename D, typename I, typename O, typename P, size_t R>
void EventSequencerProcessorImpl<D, I, O, P, R>::startPlayingAt(engine::time_fx1616 time, engine::BeatTime beatTime,
                                                               engine::BeatTime p) {
    if (mLoopEnabled && mLoopEnd > mLoopStart && mLoopEnd < p) {
        engine::BeatTime length = mLoopEnd - mLoopStart;
        // Moves a position past the loop end back by whole loops, rounding up. With a loop from 4
        // to 8, 17 gives (9 + 3) / 4 * 4 = 12 and so 5, while 12 lands on the loop end, 8. A
        // position equal to the loop end is not moved.
        p -= ((p - mLoopEnd) + length - 1) / length * length;
    }
    mPosition = p;
    mIterator.seek(p);
    stopAll(time, beatTime);
    mIsPlaying = true;
    // Without partial play, or before the first event, only the position is set and nothing is
    // started.
    if (!derived().shouldPlayPartialEventsImpl() || mTimeline == nullptr || mIterator.index < 0)
        return;
    if (mIterator.index > 0) {
        EventNode* before = mTimeline->getEvent(size_t(mIterator.index - 1));
        // The previous event still reaches over p. It is started and at once stopped as deferred,
        // so Derived learns of it before the current event takes over. Its id is 0 and stopAll has
        // emptied the list, so the stop finds it.
        if (p < before->getEndTime()) {
            startPlayingEvent(time, beatTime, before, p - before->getTime());
            stopPlayingEvent(time, beatTime, 0, true);
        }
    }
    EventNode* at = mTimeline->getEvent(size_t(mIterator.index));
    // An end equal to p counts, so an event of no length at p is still started.
    if (at->getEndTime() >= p)
        startPlayingEvent(time, beatTime, at, p - at->getTime());
}

template <typename D, typename I, typename O, typename P, size_t R>
void EventSequencerProcessorImpl<D, I, O, P, R>::stopAll(engine::time_fx1616 time, engine::BeatTime beatTime) {
    // Lets a stop hook tell this mass stop from a single one.
    mStoppingAll = true;
    // The cached end may be out of date if events changed since it was computed.
    recomputeEarliestEnd();
    while (mEarliestEndIndex >= 0)
        stopPlayingEventAt(size_t(mEarliestEndIndex), time, beatTime);
    mStoppingAll = false;
}

template <typename D, typename I, typename O, typename P, size_t R>
void EventSequencerProcessorImpl<D, I, O, P, R>::startPlayingEvent(engine::time_fx1616 time, engine::BeatTime beatTime,
                                                                  EventNode* event, engine::BeatTime offset) {
    // The entry is in the list before the start hook runs, so the hook finds it there. Events
    // started here get id 0.
    mPlayingEvents.push_back(PlayingEvent{0, event, false, event->getEndTime(), false});
    recomputeEarliestEnd();
    derived().doSendStartEventImpl(time, beatTime, event, offset, 0, false);
}

template <typename D, typename I, typename O, typename P, size_t R>
void EventSequencerProcessorImpl<D, I, O, P, R>::stopPlayingEvent(engine::time_fx1616 time, engine::BeatTime beatTime,
                                                                 int32_t id, bool deferred) {
    for (size_t i = 0; i < mPlayingEvents.size(); ++i) {
        if (mPlayingEvents[i].id != id)
            continue;
        // The hook runs before the erase, so the entry still exists while it is called. Only the
        // first entry with this id is stopped; an unknown id stops nothing.
        derived().doSendStopEventImpl(time, beatTime, unsigned(id), false, deferred, mPlayingEvents[i].end);
        mPlayingEvents.erase(mPlayingEvents.begin() + std::ptrdiff_t(i));
        break;
    }
    recomputeEarliestEnd();
}

template <typename D, typename I, typename O, typename P, size_t R>
void EventSequencerProcessorImpl<D, I, O, P, R>::stopPlayingEventAt(size_t i, engine::time_fx1616 time,
                                                                   engine::BeatTime beatTime) {
    derived().doSendStopEventImpl(time, beatTime, unsigned(mPlayingEvents[i].id), false, false, mPlayingEvents[i].end);
    mPlayingEvents.erase(mPlayingEvents.begin() + std::ptrdiff_t(i));
    // The erase shifts the later entries, so the cached index is no longer valid.
    recomputeEarliestEnd();
}

} // namespace mvr::core
