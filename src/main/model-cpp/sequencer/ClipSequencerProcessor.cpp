/*
 * Plays clips on two layers, from launch commands or from the arrangement timeline, and writes
 * their start, stop, loop and fade records to outport 0 in time order. Commands and timeline
 * events start and stop layers at once or set countdowns in beat time.
 * processBetweenInputEventsImpl then advances the layers through each span, wraps their loops,
 * runs the countdowns down and sorts what came up before sending it. Outport 1 reports when audio
 * clips begin and cease to play, and outport 2 the loop wraps of launched clips. mCurrentLayer is
 * the layer started last; stops take the other one first.
 */
#include "src/main/model-cpp/sequencer/ClipSequencerProcessor.h"

#include "base/core/Assert.h"
#include "src/main/model-cpp/timeline/ClipContentTimelineNode.h"
#include "src/main/model-cpp/timeline/ClipCueMarkerTimelineNode.h"
#include "src/main/model-cpp/timeline/AudioNoteClipEventNode.h"
#include "src/main/model-cpp/timeline/InstrumentNoteClipEventNode.h"
#include "src/main/model-cpp/timeline/ClipEventTimelineNode.h"

#include <algorithm>
#include <cmath>

namespace mvr::core {

namespace {

// Null gives false, because dynamic_cast of a null pointer is null.
bool isAudioClip(ClipEventNode const* clip) {
    return dynamic_cast<AudioNoteClipEventNode const*>(clip) != nullptr;
}

} // namespace

ClipSequencerProcessor::ClipSequencerProcessor(engine::ProcessorSpecification const& specification,
                                               engine::ProcessorEnvironment const& /*environment*/)
    : Base(specification) {
    // Gives outport 1 a first state of not playing, timed before any moment of a chunk. Later
    // records are written on changes alone, so there has to be a state to change from.
    static_cast<engine::EventBuffer<engine::BoolEvent>*>(mOut1.getEventBuffer())
        ->addEvent(engine::BoolEvent{INT32_MIN, false});
}

engine::Outport* ClipSequencerProcessor::getOutport(unsigned int index) {
    switch (index) {
    case 0:
        return &mOut0;
    case 1:
        return &mOut1;
    case 2:
        return &mTemp;
    default:
        return nullptr;
    }
}

engine::ProcessableAndProcessFunc ClipSequencerProcessor::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of<EventSequencerProcessorImpl>(this, &EventSequencerProcessorImpl::processf);
}

void ClipSequencerProcessor::clearAdditionalOutputsImpl() {
    mOut0.getEventBuffer()->clear();
    mOut1.clear();
    mTemp.getEventBuffer()->clear();
}

// Audio thread from here on.

void ClipSequencerProcessor::processInputEventImpl(engine::Context const* ctx, engine::ClipEvent const& event) {
    switch (event.type) {
    case engine::ClipEvent::START_CLIP: {
        auto* clip = static_cast<ClipEventNode*>(event.node);
        sendStartOuter(event.time, event.beatTime, clip, event.position, event.fadeDelay, event.fadeLength);
        // A fade shorter than one unit has ended already and is reported with the start. Otherwise
        // a countdown runs from the event's time: delay 10 and length 20 at position 50 give an
        // end after 30, at position 80.
        engine::BeatTime fade = event.fadeDelay + event.fadeLength;
        if (fade < 1) {
            sendOuterFadeInEnd(event.time, event.beatTime, clip, event.position, nullptr);
        } else {
            mFadeInEnd = fade;
            mFadeInPosition = fade + event.position;
            mFadeInClip = clip;
        }
        break;
    }
    case engine::ClipEvent::STOP_CLIP:
        // Cancels a fade-in that is still running, so that no FADE_IN_END follows for a clip that
        // is being stopped.
        mFadeInEnd = NONE;
        mFadeInClip = nullptr;
        if (event.fadeLength > 0)
            scheduleDelayedFadeAndStop(event.beatTime, event.fadeDelay, event.fadeLength);
        else
            sendStopOuter(event.time, event.beatTime, false, nullptr);
        break;
    case engine::ClipEvent::START_ARRANGEMENT:
        // Set before playing starts, since makeEvent marks records as arrangement from this flag
        // and sendStartOuter leaves out the clip's time signature because of it.
        mIsArranger = true;
        setTimeline(mArrangementClipTimeline, nullptr);
        startPlayingAt(event.time, event.beatTime, event.beatTime);
        // Moves the position by the gap between the context's beat time at the event's time and
        // the beat time in the command: 1003 against 1000 adds 3.
        mPosition += ctx->getBeatTimeAtTime(event.time) - event.beatTime;
        break;
    case engine::ClipEvent::STOP_ARRANGEMENT:
        stopArrangement(event);
        break;
    case engine::ClipEvent::JUMP_ARRANGEMENT_WHILE_STOPPED:
        break;
    default:
        QUENDA_ILLEGAL_STATE("should only have arrangement playback modes here");
    }
}

void ClipSequencerProcessor::stopArrangement(engine::ClipEvent const& command) {
    // A stop still counting down is carried out at the start of the chunk and its countdowns are
    // cleared; otherwise it would fire later, after the arrangement has ended.
    if (mDelayedStop != NONE) {
        mDelayedStop = NONE;
        mFadeOutStart = NONE;
        sendStopOuter(0, mContext->getBeatTimeAt(0), false, nullptr);
    }
    if (mIsPlaying) {
        mIsPlaying = false;
        stopAll(command.time, command.beatTime);
    }
    // A clip whose stop was deferred to the next clip's start is still on its layer: it ends too.
    mStopDeferred = false;
    // Each call ends one layer, the older first, so two passes are enough for both. The pass limit
    // keeps the loop finite.
    for (int pass = 0; pass < 2 && (mLayers[0].clip != nullptr || mLayers[1].clip != nullptr); ++pass)
        sendStopOuter(command.time, command.beatTime, false, nullptr);
    detachFromTimeline();
    takeLoopFrom(nullptr);
    // Cleared last, so that the stop records sent above are still marked as arrangement.
    mIsArranger = false;
}

void ClipSequencerProcessor::doSendStartEventImpl(engine::time_fx1616 time, engine::BeatTime beatTime,
                                                  EventNode const* event, engine::BeatTime offset, unsigned, bool) {
    auto* clip = const_cast<ClipEventNode*>(static_cast<ClipEventNode const*>(event));
    // The offset counts from the clip's start on the timeline, so the play start marker is added
    // to get a position in its content. The start must be sent while mStopDeferred is still set:
    // getLayerToStart then picks the layer that the previous clip does not occupy.
    sendStartOuter(time, beatTime, clip, offset + loopRecordOf(clip).playStart, 0, 0);
    if (!mStopDeferred)
        return;
    if (auto const* audio = dynamic_cast<AudioNoteClipEventNode const*>(clip)) {
        // A negative fade-in is an overlap: -0.5 beats makes the previous clip stop half a beat
        // after this one starts. NONE as the delay means that no FADE_OUT_START is sent for it.
        engine::BeatTime fadeIn = EventNode::beatsToBeatTime(audio->getFadeIn());
        scheduleDelayedFadeAndStop(beatTime, NONE, -fadeIn);
    } else {
        // Nothing fades under a clip of notes: the previous clip ends where this one starts.
        mStopDeferred = false;
        sendStopOuter(time, beatTime, false, nullptr);
    }
}

void ClipSequencerProcessor::doSendStopEventImpl(engine::time_fx1616 time, engine::BeatTime beatTime, unsigned, bool,
                                                 bool deferred, engine::BeatTime) {
    // A deferred stop sends nothing yet. The next clip's start settles it, or stopArrangement if
    // no clip follows.
    if (deferred)
        mStopDeferred = true;
    else
        sendStopOuter(time, beatTime, false, nullptr);
}

// Picks and occupies the layer for a new clip. With a deferred stop it is the one opposite the
// current layer, so both clips can sound together. Otherwise an audio clip moves to layer 1 if
// layer 0 is active, and anything else takes layer 0, even an active one.
int32_t ClipSequencerProcessor::getLayerToStart(ClipEventNode const* clip) {
    int32_t layer = 0;
    if (mStopDeferred)
        layer = 1 - mCurrentLayer;
    else if (isAudioClip(clip) && mLayers[0].active)
        layer = 1;
    mLayers[size_t(layer)].active = true;
    mCurrentLayer = layer;
    return layer;
}

// Prefers the layer that was not started last, so the older clip ends first. With both active and
// layer 1 current, the first call gives 0 and, if it cleared that layer, the next gives 1. If
// neither is active the current layer is returned.
int32_t ClipSequencerProcessor::getLayerToStop(bool clear) {
    int32_t other = 1 - mCurrentLayer;
    int32_t layer = mLayers[size_t(other)].active ? other : mCurrentLayer;
    if (clear)
        mLayers[size_t(layer)].active = false;
    return layer;
}

// Copies the markers so that beforeProcessImpl can compare the values a layer plays with against
// those of the clip now. A null clip gives a default record, and a clip without markers gives its
// time alone.
ClipSequencerProcessor::LoopRecord ClipSequencerProcessor::loopRecordOf(ClipEventNode const* clip) const {
    LoopRecord record;
    if (clip == nullptr)
        return record;
    record.clipTime = clip->getTime();
    ClipContentTimelineNode const* content = clip->getClipContentTimeline();
    ClipCueMarkerTimelineNode const* markers = content ? content->getCueMarkerTimeline() : nullptr;
    if (markers == nullptr)
        return record;
    record.loopStart = markers->getLoopStart();
    record.loopEnd = markers->getLoopEnd();
    // A loop of no length (or less) is no loop: nothing divides by its length.
    record.loopEnabled = markers->isLoopEnabled() && record.loopEnd > record.loopStart;
    record.playStart = markers->getPlayStartTime();
    return record;
}

// The overlap with which an audio loop's next pass begins before the old one ends. It is 0 for
// other clips and for a negative fade time.
engine::BeatTime ClipSequencerProcessor::loopOverlapOf(ClipEventNode const* clip) const {
    ClipContentTimelineNode const* content = clip ? clip->getClipContentTimeline() : nullptr;
    return content && isAudioClip(clip) ? std::max<engine::BeatTime>(0, content->getLoopFadeTime()) : 0;
}

// Folds a position into the loop. With a loop from 4 to 8, position 9 becomes 5. Position 3 stays
// 3 if play starts before 4, so the lead-in is heard, but becomes 7 if play starts inside the
// loop.
engine::BeatTime ClipSequencerProcessor::loopModulo(LoopRecord const& loop, engine::BeatTime position) {
    if (!loop.loopEnabled || (position < loop.loopStart && loop.playStart < loop.loopStart))
        return position;
    engine::BeatTime length = loop.loopEnd - loop.loopStart;
    engine::BeatTime v = (position - loop.loopStart) % length;
    // The remainder of a negative number is negative or zero in C++, so it is lifted into the
    // range from 0 up to the length.
    if (v < 0)
        v += length;
    // A position within the margin of the loop's end becomes one just before its start. The result
    // can thus be slightly below loopStart, and a clip started there has the whole loop ahead
    // instead of an immediate wrap.
    if (length - v < LOOP_START_MARGIN)
        v -= length;
    return loop.loopStart + v;
}

// Reduces the clip's place on the timeline to its phase in the loop, for comparing two records.
// With a loop from 0 to 4 and play start 0, clip times 10 and 14 both give 2, so a move by a whole
// loop does not count as a change.
engine::BeatTime ClipSequencerProcessor::loopAlignment(LoopRecord const& loop) {
    engine::BeatTime alignment = loop.clipTime - loop.playStart;
    if (loop.loopEnabled && alignment >= loop.loopEnd) {
        engine::BeatTime length = loop.loopEnd - loop.loopStart;
        alignment = loop.loopStart + (alignment - loop.loopStart) % length;
    }
    return alignment;
}

void ClipSequencerProcessor::beforeProcessImpl(engine::Context const* ctx) {
    if (!mIsArranger || ctx->getBeatTimeTickCount() == 0)
        return;
    engine::BeatTimeTick const* tick = ctx->getBeatTimeTickAt(0);
    // Times have 8 fractional bits; masking them off rounds down to a whole sample.
    engine::time_fx1616 const tickTime = tick->getTime() & ~0xFF;
    for (Layer& layer : mLayers) {
        // A layer with a change pending is left alone until the wrap in processLayerLoop has used
        // it up. A later edit is seen after that.
        if (layer.clip == nullptr || layer.loopChanged)
            continue;
        LoopRecord const current = loopRecordOf(layer.clip);
        bool const same = current.loopEnabled == layer.loop.loopEnabled && current.loopStart == layer.loop.loopStart &&
                          current.loopEnd == layer.loop.loopEnd && loopAlignment(current) == loopAlignment(layer.loop);
        if (same)
            continue;
        layer.loopChanged = true;
        engine::BeatTime const untilTick = tickTime > 0 ? ctx->getBeatTimeDurationForRange(0, tickTime) : 0;
        // An audio layer needs room for its overlap before the jump. If the tick comes sooner than
        // that, the jump is put off by this amount; restartPosition gets the same amount so both
        // stay in step.
        engine::BeatTime const quarterBeat = layer.playsAudio && untilTick < layer.loopOverlap ? engine::BeatTime(1) << 30 : 0;
        layer.wrapPoint = layer.contentPosition + untilTick + quarterBeat;
        // The new markers are stored now, but while loopChanged is set processLayerLoop wraps from
        // wrapPoint to restartPosition and does not use them.
        layer.loop = current;
        // Where the clip would be had it always played with the edited markers.
        layer.restartPosition = loopModulo(current, tick->getBeatTimeSteady(ctx) + current.playStart + quarterBeat +
                                                        layer.loopAtStart.clipTime - layer.steadyBeatOffset -
                                                        current.clipTime);
    }
}

engine::ClipEvent ClipSequencerProcessor::makeEvent(int32_t type, engine::time_fx1616 time, engine::BeatTime beatTime,
                                                    int32_t layer) const {
    engine::ClipEvent event;
    event.type = type;
    event.time = time;
    event.beatTime = beatTime;
    event.layer = layer;
    event.isArrangement = mIsArranger ? 1 : 0;
    return event;
}

void ClipSequencerProcessor::sendToOut0(engine::ClipEvent const& event) {
    static_cast<engine::EventBuffer<engine::ClipEvent>*>(mOut0.getEventBuffer())->addEvent(event);
}

void ClipSequencerProcessor::emit(engine::ClipEvent const& event, Collection* sink) {
    if (sink == nullptr) {
        sendToOut0(event);
        return;
    }
    // The array has a fixed size, as nothing may allocate here; once it is full, further records
    // are not stored.
    if (sink->count < sink->events.size())
        sink->events[sink->count++] = event;
}

void ClipSequencerProcessor::writeAudioPlaying(engine::time_fx1616 time, bool playing) {
    static_cast<engine::EventBuffer<engine::BoolEvent>*>(mOut1.getEventBuffer())
        ->addEvent(engine::BoolEvent{time, playing});
}

void ClipSequencerProcessor::sendStartOuter(engine::time_fx1616 time, engine::BeatTime beatTime, ClipEventNode* clip,
                                            engine::BeatTime position, engine::BeatTime fadeDelay,
                                            engine::BeatTime fadeLength) {
    int32_t index = getLayerToStart(clip);
    Layer& layer = mLayers[size_t(index)];
    layer.fadeDelay = fadeDelay;
    layer.fadeLength = fadeLength;
    layer.clip = clip;
    mLoopCount = 0;

    // layer.loop follows later edits, while loopAtStart keeps the markers of this moment, which
    // beforeProcessImpl needs to work out how far the clip has been moved.
    layer.loop = loopRecordOf(clip);
    layer.loopAtStart = layer.loop;
    layer.loopChanged = false;
    layer.loopOverlap = loopOverlapOf(clip);
    engine::BeatTime folded = loopModulo(layer.loop, position);
    int sample = int(time >> 8);
    // Takes the position back to the beginning of the sample. If the sample begins at beat 99 and
    // the event lies at 100, a clip starting at position 0 has content position -1 there and
    // reaches 0 at the event.
    layer.contentPosition = mContext->getBeatTimeAt(sample) + folded - beatTime;
    // Uses the position before folding, so that loop passes already behind it still count when a
    // restart position is computed.
    layer.steadyBeatOffset = mContext->getBeatTimeSteadyAt(sample) + layer.loop.playStart - position;

    if (isAudioClip(clip)) {
        // Read before this layer is marked; afterwards the answer would be true in any case and
        // the change from silence would go unnoticed.
        bool wasPlayingAudio = isPlayingAudio();
        layer.playsAudio = true;
        if (!wasPlayingAudio)
            writeAudioPlaying(time, true);
    }
    // Counts the instances sounding on the layer: an overlapping loop pass makes it 2 until the
    // old pass ends.
    ++layer.instanceCount;
    ++layer.startedCount;
    engine::ClipEvent event = makeEvent(engine::ClipEvent::START_CLIP, time, beatTime, index);
    event.position = folded;
    event.fadeDelay = layer.fadeDelay;
    event.fadeLength = layer.fadeLength;
    event.node = clip;
    ClipContentTimelineNode const* content = clip ? clip->getClipContentTimeline() : nullptr;
    // The time signature goes with launched clips alone.
    if (content != nullptr && !mIsArranger)
        event.timeSignature = content->getTimeSignature();
    sendToOut0(event);
}

void ClipSequencerProcessor::sendStopOuter(engine::time_fx1616 time, engine::BeatTime beatTime, bool isLoopRestart,
                                           Collection* sink) {
    int32_t index = getLayerToStop(true);
    Layer& layer = mLayers[size_t(index)];
    // More than one instance means that the stop falls inside a loop overlap. The old pass gets
    // its own STOP_CLIP_LOOP and the STOP_CLIP below ends the other, so a count of 2 goes to 1 and
    // then to 0.
    if (layer.instanceCount > 1) {
        engine::ClipEvent loopStop = makeEvent(engine::ClipEvent::STOP_CLIP_LOOP, time, beatTime, index);
        loopStop.fadeDelay = layer.fadeDelay;
        loopStop.fadeLength = layer.fadeLength;
        loopStop.isLoopRestart = layer.loopRestartSent ? 1 : 0;
        --layer.instanceCount;
        emit(loopStop, sink);
    }
    layer.clip = nullptr;
    layer.loopChanged = false;
    mLoopCount = 0;
    layer.instanceCount = std::max(0, layer.instanceCount - 1);
    layer.startedCount = std::max(0, layer.startedCount - 1);
    engine::ClipEvent stop = makeEvent(engine::ClipEvent::STOP_CLIP, time, beatTime, index);
    stop.isLoopRestart = isLoopRestart ? 1 : 0;
    emit(stop, sink);
    layer.fadeLength = 0;
    // Unmarked before asking, so that false is reported only if the other layer plays no audio
    // either.
    if (layer.playsAudio) {
        layer.playsAudio = false;
        if (!isPlayingAudio())
            writeAudioPlaying(time, false);
    }
    layer.loopRestartSent = false;
}

void ClipSequencerProcessor::sendOuterFadeInEnd(engine::time_fx1616 time, engine::BeatTime beatTime,
                                                ClipEventNode* clip, engine::BeatTime position, Collection* sink) {
    // The fade-in belongs to the clip started last, hence the current layer.
    engine::ClipEvent event = makeEvent(engine::ClipEvent::FADE_IN_END, time, beatTime, mCurrentLayer);
    event.position = position;
    event.node = clip;
    emit(event, sink);
}

void ClipSequencerProcessor::scheduleDelayedFadeAndStop(engine::BeatTime beatTime, engine::BeatTime delay,
                                                        engine::BeatTime fadeLength) {
    // There is room for one pending stop. An earlier one is carried out now, since overwriting its
    // countdown would leave its clip on the layer.
    if (mDelayedStop != NONE)
        sendStopOuter(0, beatTime, false, nullptr);
    // Both countdowns run from the same moment: delay 10 and length 20 start the fade after 10 and
    // stop the clip after 30. With NONE as the delay there is no fade record and the length is the
    // whole wait.
    mFadeOutStart = delay;
    mDelayedStop = delay == NONE ? fadeLength : delay + fadeLength;
    mStopDeferred = false;
}

void ClipSequencerProcessor::processLayerLoop(int32_t index, engine::time_fx1616 from, engine::time_fx1616 to,
                                              Collection& collection, int wraps) {
    Layer& layer = mLayers[size_t(index)];
    engine::Context const* ctx = mContext;
    engine::BeatTime const span = ctx->getBeatTimeDurationForRange(from, to);
    // Without a loop the layer just moves on. A pending change goes further even if looping is now
    // off, because the jump to the edited position is still due.
    if (layer.clip == nullptr || (!layer.loop.loopEnabled && !layer.loopChanged)) {
        layer.contentPosition += span;
        return;
    }
    engine::BeatTime const spanBeat = ctx->getBeatTimeAtTime(from);
    // The content position at the last sample of the span: 256 is one sample in the fixed-point
    // time. A loop end beyond it is left to the next span.
    engine::BeatTime const last = layer.contentPosition + ctx->getBeatTimeDurationForRange(from, to - 256);
    // A pending marker change uses the same code as an ordinary wrap, with other points to leave
    // from and arrive at.
    engine::BeatTime const loopStart = layer.loopChanged ? layer.restartPosition : layer.loop.loopStart;
    engine::BeatTime const loopEnd = layer.loopChanged ? layer.wrapPoint : layer.loop.loopEnd;
    bool const audio = layer.playsAudio;
    // During arrangement playback the clip's own end comes first when it lies inside the span.
    bool arrangementEndsFirst = false;
    if (mIsArranger && !mPlayingEvents.empty())
        arrangementEndsFirst = mPlayingEvents[0].end < mPosition + ctx->getBeatTimeDurationForRange(mCurrentTime, to);
    auto transportLoopCorrected = [ctx](engine::BeatTime r) {
        if (ctx->hasTransportJumpedFromLoop() && ctx->isLoopEnabled() && r >= ctx->getLoopEnd())
            return r - (ctx->getLoopEnd() - ctx->getLoopStart());
        return r;
    };

    // Limited to what is left before the end, so that the restart point never lies behind the
    // current position.
    engine::BeatTime overlap = audio ? std::min(layer.loopOverlap, loopEnd - layer.contentPosition) : 0;
    overlap = std::max<engine::BeatTime>(0, overlap);
    engine::BeatTime const restartPoint = loopEnd - overlap;
    // The next pass begins early so that the two can crossfade. With a loop from 4 to 8 and an
    // overlap of 0.5, it starts at 7.5 from position 3.5 and reaches 4 just as the old pass
    // reaches 8. loopRestartSent keeps later spans from starting it again before the wrap.
    if (audio && last >= restartPoint && !layer.loopRestartSent && overlap > 0 && !arrangementEndsFirst) {
        engine::time_fx1616 t = ctx->getTimeFromBeatTime(restartPoint - layer.contentPosition, from, to);
        engine::ClipEvent start = makeEvent(engine::ClipEvent::START_CLIP_LOOP, t,
                                            transportLoopCorrected(spanBeat + (restartPoint - layer.contentPosition)),
                                            index);
        start.position = loopStart - overlap;
        start.auxPosition = overlap;
        start.fadeDelay = layer.fadeDelay;
        start.fadeLength = layer.fadeLength;
        start.node = layer.clip;
        start.isLoopRestart = 1;
        emit(start, &collection);
        ++layer.instanceCount;
        layer.loopRestartSent = true;
    }
    // Either the end lies beyond this span or the arrangement ends the clip first; in both cases
    // there is no wrap.
    if (last < loopEnd || arrangementEndsFirst) {
        layer.contentPosition += span;
        return;
    }
    engine::time_fx1616 w = ctx->getTimeFromBeatTime(loopEnd - layer.contentPosition, from, to) & ~0xFF;
    engine::BeatTime r = spanBeat + (loopEnd - layer.contentPosition);
    // Puts the beat time on the far side of a transport jump. With a transport loop from 0 to 16,
    // beat 17 becomes 1; after a jump from 12 to 4 at or before this sample, 12.5 becomes 4.5.
    if (ctx->hasTransportJumpedFromLoop() && ctx->isLoopEnabled() && r >= ctx->getLoopEnd())
        r -= ctx->getLoopEnd() - ctx->getLoopStart();
    else if (ctx->hasTransportJumped() && (w >> 8) >= ctx->getTransportJumpedAt())
        r += ctx->getJumpTo() - ctx->getJumpFrom();

    engine::ClipEvent stop = makeEvent(engine::ClipEvent::STOP_CLIP_LOOP, w, r, index);
    stop.fadeDelay = layer.fadeDelay;
    stop.fadeLength = layer.fadeLength;
    stop.isLoopRestart = layer.loopRestartSent ? 1 : 0;
    emit(stop, &collection);
    layer.instanceCount = std::max(0, layer.instanceCount - 1);
    // Read again at each wrap, so an edited loop fade applies from the next pass on.
    layer.loopOverlap = loopOverlapOf(layer.clip);
    layer.contentPosition = loopStart;
    // The jump is done; beforeProcessImpl may compare the markers again.
    layer.loopChanged = false;
    // If no pass was started early, for notes or for audio without an overlap, it starts here at
    // the same time as the stop. The stop was emitted first and stays first in the sort.
    if (!layer.loopRestartSent) {
        engine::ClipEvent start = makeEvent(engine::ClipEvent::START_CLIP_LOOP, w, r, index);
        start.position = loopStart;
        start.auxPosition = audio ? layer.loopOverlap : 0;
        start.fadeDelay = layer.fadeDelay;
        start.fadeLength = layer.fadeLength;
        start.node = layer.clip;
        emit(start, &collection);
        ++layer.instanceCount;
    }
    // Layer 0 of a launched clip also reports its wrap on outport 2. This record bypasses the
    // collection and so is not sorted with the others.
    if (!mIsArranger && index == 0) {
        engine::ClipEvent looped = makeEvent(engine::ClipEvent::CLIP_LOOPED, w, r, index);
        looped.node = layer.clip;
        if (ClipContentTimelineNode const* content = layer.clip->getClipContentTimeline())
            looped.timeSignature = content->getTimeSignature();
        static_cast<engine::EventBuffer<engine::ClipEvent>*>(mTemp.getEventBuffer())->addEvent(looped);
    }
    // The early start has been used up by this wrap; the next pass needs one of its own.
    layer.loopRestartSent = false;
    ++mLoopCount;
    // A loop shorter than the rest of the span wraps again in it (a bounded number of times).
    if (wraps + 1 < MAX_WRAPS_PER_SPAN && w < to)
        processLayerLoop(index, w, to, collection, wraps + 1);
    else
        layer.contentPosition += ctx->getBeatTimeDurationForRange(w, to);
}

void ClipSequencerProcessor::processBetweenInputEventsImpl(engine::Context const* ctx, engine::time_fx1616 from,
                                                           engine::time_fx1616 to, bool) {
    // The collection is a member that each span reuses. The loops must be processed before the
    // stops below, since sendStopOuter removes the clip from its layer and the loop records before
    // the stop would be lost. At equal times the sort keeps this order of production.
    Collection& collection = mSpanEvents;
    collection.count = 0;
    processLayerLoop(0, from, to, collection, 0);
    processLayerLoop(1, from, to, collection, 0);

    engine::BeatTime const d = ctx->getBeatTimeDurationForRange(from, to);
    engine::BeatTime const spanBeat = ctx->getBeatTimeAtTime(from);
    if (mFadeOutStart != NONE) {
        if (mFadeOutStart < d) {
            engine::time_fx1616 t = ctx->getTimeFromBeatTime(mFadeOutStart, from, to);
            // The same choice as in getLayerToStop, but without clearing the layer: the clip keeps
            // sounding until its delayed stop.
            int32_t other = 1 - mCurrentLayer;
            int32_t layer = mLayers[size_t(other)].active ? other : mCurrentLayer;
            engine::ClipEvent fade = makeEvent(engine::ClipEvent::FADE_OUT_START, t, spanBeat + mFadeOutStart, layer);
            // Both countdowns shrink by the same amount in each span, so their difference is still
            // the fade length.
            fade.fadeLength = mDelayedStop - mFadeOutStart;
            emit(fade, &collection);
            mFadeOutStart = NONE;
        } else {
            mFadeOutStart -= d;
        }
    }
    if (mDelayedStop != NONE) {
        engine::time_fx1616 t = ctx->getTimeFromBeatTime(mDelayedStop, from, to);
        // Fires in the span that contains the end, else the span's length is taken off. A wait of
        // 250 with spans of 100 goes to 150, then 50, and fires in the third span at 50. A time
        // rounded up to the span's end is left to the next span.
        if (mDelayedStop < d && t < to) {
            engine::BeatTime beat = spanBeat + mDelayedStop;
            mDelayedStop = NONE;
            sendStopOuter(t, beat, false, &collection);
        } else {
            mDelayedStop -= d;
        }
    }
    if (mFadeInEnd != NONE) {
        engine::time_fx1616 t = ctx->getTimeFromBeatTime(mFadeInEnd, from, to);
        if (mFadeInEnd < d && t < to) {
            // Sent with the clip and position stored at the start, so it has to come before they
            // are cleared.
            sendOuterFadeInEnd(t, spanBeat + mFadeInEnd, mFadeInClip, mFadeInPosition, &collection);
            mFadeInEnd = NONE;
            mFadeInClip = nullptr;
        } else {
            mFadeInEnd -= d;
        }
    }

    // Insertion sort: stable, and nothing allocates.
    for (size_t i = 1; i < collection.count; ++i) {
        engine::ClipEvent moving = collection.events[i];
        size_t j = i;
        for (; j > 0 && collection.events[j - 1].time > moving.time; --j)
            collection.events[j] = collection.events[j - 1];
        collection.events[j] = moving;
    }
    // Readers such as AutomationLanesProcessor merge this stream with another by time and take it
    // as sorted.
    for (size_t i = 0; i < collection.count; ++i)
        sendToOut0(collection.events[i]);
}

} // namespace mvr::core
