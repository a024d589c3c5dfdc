// The block algorithm of the sequencers that play automation timelines: they send instantaneous values,
// never keep events playing. A start or a timeline change sends the value in force at the position
// (before the first point the first value, after the last the last); every point the playback reaches
// sends its value; a stop sends the value at the stop position. Inport 0 takes clip commands (start,
// stop, jump while stopped); outport 0 carries Event records. Derived supplies the value records
// (record (time, event, isAutomated)) and may hide the hooks below. Audio thread once built.
#pragma once

#include "base/core/Assert.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/include/engine/event/Events.h"
#include "src/main/model-cpp/sequencer/BeatTimeEventSequencerProcessor.h"
#include "src/main/model-cpp/sequencer/PlayingEvent.h"
#include "src/main/model-cpp/timeline/ArrangementAutomationTimelineNode.h"
#include "src/main/model-cpp/timeline/AutomationEventTimelineNode.h"
#include "src/main/model-cpp/timeline/ClipAutomationTimelineNode.h"

#include <cstdint>

namespace mvr::core {

// Plays an automation timeline as a series of single values. A clip command enters at
// processInputEventImpl, which picks the timeline and calls startPlayingAt; that wraps the
// position into the loop, seeks the iterator and has sendValueAt send the value in force.
// processTimeBetweenEvents then walks the iterator forward and sends the points it reaches,
// interleaved with the ramp ends a derived class reports. Hooks are called through derived(), so a
// derived class replaces one by hiding it. The methods share mIterator.index, the point last
// reached, which is negative ahead of the first.
template <typename Derived, typename InputEvent, typename Event>
class AutomationEventSequencerProcessor
    : public BeatTimeEventSequencerProcessor<Derived, InputEvent, Event, PlayingEvent, 0> {
    using Base = BeatTimeEventSequencerProcessor<Derived, InputEvent, Event, PlayingEvent, 0>;

public:
    static constexpr unsigned int OUTPORT_CAPACITY = 32;
    // No ramp end in this chunk.
    static constexpr int64_t NO_RAMP_END = INT64_MAX;

    AutomationEventSequencerProcessor(engine::ProcessorSpecification const& specification, engine::PortType type)
        : Base(specification), mOutport(type, OUTPORT_CAPACITY) {}

    engine::Outport* getOutport(unsigned int index) override { return index == 0 ? &mOutport : nullptr; }
    unsigned int numOutports() const override { return 1; }
    // Impl is instantiated with Derived, so the block loop finds the hiding hooks at compile time.
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        using Impl = EventSequencerProcessorImpl<Derived, InputEvent, Event, PlayingEvent, 0>;
        return engine::ProcessableAndProcessFunc::of<Impl>(this, &Impl::processf);
    }

    engine::EventBuffer<Event>* getOutputBuffer() const {
        return static_cast<engine::EventBuffer<Event>*>(mOutport.getEventBuffer());
    }
    bool playsClipAutomation() const { return mPlaysClipAutomation; }
    bool isJumpWhileStopped() const { return mJumpWhileStopped; }

    // Block algorithm, seen from the automation sequencers.
    void startPlayingAt(engine::time_fx1616 time, engine::BeatTime beatTime, engine::BeatTime position);
    void processTimeBetweenEvents(engine::Context const* ctx, engine::time_fx1616 from, engine::time_fx1616 to);
    void resynchronise();

    // Framework hooks.
    void clearAdditionalOutputsImpl() { mOutport.getEventBuffer()->clear(); }
    void processInputEventImpl(engine::Context const* ctx, engine::ClipEvent const& command);
    // Only the event itself goes into the record; how far the position lies inside it is ignored
    // by default.
    void doSendStartEventImpl(engine::time_fx1616 time, engine::BeatTime, EventNode const* event, engine::BeatTime,
                              unsigned, bool) {
        derived().send(time, event, true);
    }
    // Reached only if an event had been kept playing, which this class does not do; resynchronise
    // checks the same rule.
    void doSendStopEventImpl(engine::time_fx1616, engine::BeatTime, unsigned, bool, bool, engine::BeatTime) {
        QUENDA_ILLEGAL_STATE("Shouldn't come here as we only send instantanious events");
    }

    // Hooks of the automation sequencers; the stepped values by default.
    void sendInterpolatedEventImpl(engine::time_fx1616 time, engine::BeatTime, EventNode const* from,
                                   EventNode const*, double, bool, bool) {
        // The next event and the fraction are ignored here, so the earlier point's value holds
        // until the next point is reached. A derived class that ramps hides this.
        derived().send(time, from, true);
    }
    // Used for a stop past the last point, and marked as not automated, unlike the other default
    // sends.
    void doSendEndValueImpl(engine::time_fx1616 time, EventNode* event) { derived().send(time, event, false); }
    void startedPlayingBeforeFirstEventImpl(engine::time_fx1616 time, engine::BeatTime, EventNode const* first) {
        derived().send(time, first, true);
    }
    void startedPlayingAfterLastEventImpl(engine::time_fx1616 time, engine::BeatTime, EventNode const* last) {
        derived().send(time, last, true);
    }
    // A start on a timeline without events.
    void sendNoEventsImpl(engine::time_fx1616) {}
    // Whether a stop or a jump while stopped sends the overriding value instead of the timeline's.
    bool sendOverrideImpl(engine::time_fx1616) { return false; }
    // When true, a jump while stopped is dropped before its timeline is even looked at.
    bool usesOverrideImpl() const { return false; }
    // The chunk time (time_fx1616, as int64) where the running ramp ends, NO_RAMP_END without one, and
    // what happens there.
    int64_t rampEndImpl() const { return NO_RAMP_END; }
    // Must clear the ramp or move its end later: processTimeBetweenEvents asks rampEndImpl again
    // straight afterwards and would loop forever on an unchanged end.
    void rampEndedImpl(engine::time_fx1616, engine::BeatTime) {}
    // Runs after mIsPlaying is cleared and before the timeline is detached, for a stop and for a
    // jump while stopped.
    void stoppedImpl() {}
    bool isInterpolatedImpl() const { return true; }

protected:
    using Base::derived;
    using Base::mContext;
    using Base::mIsPlaying;
    using Base::mIterator;
    using Base::mPosition;
    using Base::mTimeline;

    // The event timeline a command names: itself, or the events of an automation timeline.
    static EventTimelineNode* eventTimelineOf(void* node) {
        // The void pointer must have been made from an EngineObjectNode pointer, as the dynamic
        // casts below start from that type. Null passes through and gives null.
        auto* object = static_cast<EngineObjectNode*>(node);
        if (auto* arrangement = dynamic_cast<ArrangementAutomationTimelineNode*>(object))
            return arrangement->getAutomationEventTimeline();
        return dynamic_cast<EventTimelineNode*>(object);
    }
    // A missing timeline counts as empty, so comparing with this count also guards the eventAt
    // calls, which check nothing themselves.
    size_t eventCount() const { return mTimeline != nullptr ? mTimeline->getEventCount() : 0; }
    EventNode* eventAt(int32_t index) const { return mTimeline->getEvent(size_t(index)); }
    // (position - t0) / (t1 - t0) between event index and the next; 1 when t1 <= t0.
    double fractionAt(int32_t index, engine::BeatTime position) const;
    // Sends the value in force at position: steps 2-5 of a start.
    void sendValueAt(engine::time_fx1616 time, engine::BeatTime beatTime, engine::BeatTime position);
    void write(Event const& record) { getOutputBuffer()->addEvent(record); }

    engine::EventOutport mOutport;
    // Set by the latest start command; a stop or a jump leaves it as it was.
    bool mPlaysClipAutomation = false;
    // True only while a jump sends its value, so that hooks can tell it from a real start.
    bool mJumpWhileStopped = false;
};

template <typename D, typename I, typename E>
double AutomationEventSequencerProcessor<D, I, E>::fractionAt(int32_t index, engine::BeatTime position) const {
    // Needs an event after index; the caller checks that.
    engine::BeatTime t0 = eventAt(index)->getTime();
    engine::BeatTime t1 = eventAt(index + 1)->getTime();
    // Two points at the same time would divide by zero; the later one wins. Otherwise, with points
    // at 100 and 300, position 150 gives 0.25. The result is not clamped.
    if (t1 <= t0)
        return 1.0;
    return double(position - t0) / double(t1 - t0);
}

// Expects mIterator to be placed for position already: it reads the index and does not seek.
template <typename D, typename I, typename E>
void AutomationEventSequencerProcessor<D, I, E>::sendValueAt(engine::time_fx1616 time, engine::BeatTime beatTime,
                                                            engine::BeatTime position) {
    size_t const count = eventCount();
    if (count == 0) {
        derived().sendNoEventsImpl(time);
        return;
    }
    int32_t const index = mIterator.index;
    if (index < 0) {
        derived().startedPlayingBeforeFirstEventImpl(time, beatTime, eventAt(0));
        return;
    }
    EventNode* event = eventAt(index);
    bool const hasNext = size_t(index) + 1 < count;
    // Up to its end time the event itself is in force. Past that, the value lies on the way to the
    // next event, or stays with the last one if none follows.
    if (event->getEndTime() >= position)
        derived().doSendStartEventImpl(time, beatTime, event, position - event->getTime(), 0, false);
    else if (hasNext)
        derived().sendInterpolatedEventImpl(time, beatTime, event, eventAt(index + 1), fractionAt(index, position),
                                            false, false);
    else
        derived().startedPlayingAfterLastEventImpl(time, beatTime, event);
}

template <typename D, typename I, typename E>
void AutomationEventSequencerProcessor<D, I, E>::startPlayingAt(engine::time_fx1616 time, engine::BeatTime beatTime,
                                                               engine::BeatTime p) {
    // A start past the loop end is moved back by whole loop lengths, rounded up. With a loop from
    // 4 to 8, position 13 is 5 too far, which takes two lengths and gives 5. Position 12 gives 8,
    // the loop end itself, which the condition also lets through unchanged.
    if (this->mLoopEnabled && this->mLoopEnd > this->mLoopStart && this->mLoopEnd < p) {
        engine::BeatTime length = this->mLoopEnd - this->mLoopStart;
        p -= ((p - this->mLoopEnd) + length - 1) / length * length;
    }
    mPosition = p;
    // The seek must precede sendValueAt, which picks the value from the index found here.
    mIterator.seek(p);
    mIsPlaying = true;
    sendValueAt(time, beatTime, p);
}

template <typename D, typename I, typename E>
void AutomationEventSequencerProcessor<D, I, E>::resynchronise() {
    // With nothing kept playing there is nothing to end; what remains is to find the index again
    // and resend the value.
    if (!this->mPlayingEvents.empty() || this->mEarliestEndIndex >= 0)
        QUENDA_ILLEGAL_STATE("Shouldn't come here as we only send instantanious events");
    if (mTimeline == nullptr)
        return;
    mIterator.seek(mPosition);
    // While playing, the value goes out at chunk time 0; when stopped only the index is renewed.
    if (mIsPlaying)
        sendValueAt(0, mContext->getBeatTimeAt(0), mPosition);
}

template <typename D, typename I, typename E>
void AutomationEventSequencerProcessor<D, I, E>::processTimeBetweenEvents(engine::Context const* ctx,
                                                                         engine::time_fx1616 from,
                                                                         engine::time_fx1616 to) {
    this->mCurrentTime = from;
    engine::BeatTime const end = mPosition + ctx->getBeatTimeDurationForRange(from, to);
    // One sample is 256 in chunk time, so this is the position one sample before the end of the
    // range. Points at or after it wait for the next range: from 0 to 16384, the limit is the
    // position at 16128.
    engine::BeatTime const last = mPosition + ctx->getBeatTimeDurationForRange(from, to - 256);
    int64_t current = from;
    for (;;) {
        EventNode* next = nullptr;
        engine::BeatTime at = 0;
        int64_t eventTime = NO_RAMP_END;
        // A negative index of -1 makes event 0 the next one, so a start ahead of the first point
        // needs no special case.
        if (size_t(mIterator.index + 1) < eventCount()) {
            next = eventAt(mIterator.index + 1);
            if (next->getEffectiveStartTime() < last) {
                // A point left over from the previous range can lie before mPosition; it is moved
                // up to the start of this one.
                at = std::max(next->getEffectiveStartTime(), mPosition);
                eventTime = this->timeOf(at, from, to);
            } else {
                next = nullptr;
            }
        }
        int64_t const rampEnd = derived().rampEndImpl();
        // A ramp end goes first only when it is strictly earlier than the next point. If both fall
        // on 512, the point is sent first, and the ramp end is asked for again on the next pass,
        // as the point may have changed it.
        if (rampEnd >= current && rampEnd < int64_t(to) && rampEnd < eventTime) {
            auto t = engine::time_fx1616(rampEnd);
            derived().rampEndedImpl(t, mPosition + ctx->getBeatTimeDurationForRange(from, t));
            current = rampEnd;
            continue;
        }
        if (next == nullptr)
            break;
        // Advanced before the send, so a hook already finds the index on the event being sent.
        ++mIterator.index;
        current = eventTime;
        derived().doSendStartEventImpl(engine::time_fx1616(eventTime), this->beatOf(at, from), next,
                                       at - next->getTime(), 0, false);
    }
    // Moved only now, because the loop measures ramp ends and late points from the position at the
    // start of the range.
    mPosition = end;
}

template <typename D, typename I, typename E>
void AutomationEventSequencerProcessor<D, I, E>::processInputEventImpl(engine::Context const*,
                                                                      engine::ClipEvent const& command) {
    switch (command.type) {
    case engine::ClipEvent::START_CLIP: {
        auto* node = static_cast<EngineObjectNode*>(command.node);
        EventTimelineNode* timeline = nullptr;
        CueMarkerTimelineNode* loop = nullptr;
        // A clip brings its own cue markers as the loop; any other timeline plays without one.
        if (auto* clip = dynamic_cast<ClipAutomationTimelineNode*>(node)) {
            timeline = clip->getAutomationEventTimeline();
            loop = clip->getEffectiveCueMarkerTimeline();
            mPlaysClipAutomation = true;
        } else {
            timeline = eventTimelineOf(node);
            mPlaysClipAutomation = false;
        }
        // The timeline must be in place before the start, which seeks in it and sends from it.
        this->setTimeline(timeline, loop);
        mIterator.index = 0;
        derived().startPlayingAt(command.time, command.beatTime, command.position);
        break;
    }
    case engine::ClipEvent::STOP_CLIP: {
        if (!mIsPlaying)
            break;
        // The stop command carries its own position, so the index is looked up afresh instead of
        // taken from the last range.
        mIterator.seek(command.position);
        // Nothing is sent before the first point, or when the position is not past the time of the
        // point found. Between points at 100 and 300, a stop at 250 gives the fraction 0.75.
        if (!derived().sendOverrideImpl(command.time) && mIterator.index >= 0 &&
            command.position > eventAt(mIterator.index)->getTime()) {
            if (size_t(mIterator.index) + 1 < eventCount())
                derived().sendInterpolatedEventImpl(command.time, command.beatTime, eventAt(mIterator.index),
                                                    eventAt(mIterator.index + 1),
                                                    fractionAt(mIterator.index, command.position), false, false);
            else
                derived().doSendEndValueImpl(command.time, eventAt(mIterator.index));
        }
        // The timeline is detached last, since the sends above read its events and the hook still
        // may.
        mIsPlaying = false;
        derived().stoppedImpl();
        this->detachFromTimeline();
        break;
    }
    case engine::ClipEvent::JUMP_ARRANGEMENT_WHILE_STOPPED: {
        if (derived().usesOverrideImpl())
            break;
        EventTimelineNode* timeline = eventTimelineOf(command.node);
        if (timeline == nullptr || timeline->getEventCount() == 0)
            break;
        mJumpWhileStopped = true;
        this->setTimeline(timeline, nullptr);
        // The beat time doubles as the position in the arrangement. This borrows the normal start
        // to send one value, and playing is switched off again at once so that no further points
        // follow.
        derived().startPlayingAt(command.time, command.beatTime, command.beatTime);
        mIsPlaying = false;
        derived().stoppedImpl();
        this->detachFromTimeline();
        mJumpWhileStopped = false;
        break;
    }
    default:
        QUENDA_ILLEGAL_STATE("should only have clip playback modes here");
    }
}

} // namespace mvr::core
