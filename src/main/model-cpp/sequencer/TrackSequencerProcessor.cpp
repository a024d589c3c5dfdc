/*
 * Decides once per chunk what a track plays (its arrangement, a launcher clip, a slot recording or
 * nothing) and writes the matching events to the outport. A request refills one of four action
 * objects and is queued; processf asks the queued action at the beat ticks whether it is due, and
 * launch runs it. A launch stops what runs, sets mMode and mCurrentClip, sends the start event and
 * may arm mFollowAction, which counts down between ticks and launches the next choice by itself.
 * mStarted pairs starts with stops across these paths, and mTrack, which may be null, gets the
 * reports.
 */
#include "src/main/model-cpp/sequencer/TrackSequencerProcessor.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/model-cpp/document/MavroDocumentNode.h"
#include "src/main/model-cpp/sequencer/TrackSequencerHost.h"
#include "src/main/model-cpp/timeline/NoteClipEventNode.h"

#include <algorithm>

namespace mvr::core {

using engine::BeatTime;
using engine::BeatTimeTick;
using engine::Context;
using engine::time_fx1616;

namespace {

// Where an event at a tick, or at sample 0 without one, sits.
time_fx1616 eventTime(BeatTimeTick const* tick) {
    // Times hold the sample number with 8 fraction bits, so sample 100 is 25600.
    return tick ? tick->getTime() : 0;
}

BeatTime eventBeatTime(BeatTimeTick const* tick, Context const* ctx) {
    return tick ? tick->getBeatTime() : ctx->getBeatTimeAt(0);
}

BeatTime steadyBeatTime(BeatTimeTick const* tick, Context const* ctx) {
    return tick ? tick->getBeatTimeSteady(ctx) : ctx->getBeatTimeSteadyAt(0);
}

BeatTime beatsToBeatTime(double beats) {
    return EventNode::beatsToBeatTime(beats);
}

// The remainder with the sign of a; a divisor of 0 or less leaves a as it is.
BeatTime loopRemainder(BeatTime a, BeatTime loopLength) {
    // With a loop of 1000, 2300 gives 300 and -300 stays -300.
    return loopLength > 0 ? a % loopLength : a;
}

// The fade of a crossfaded launch begins one tick early: the next tick's position and the delay to the
// fade's start.
void advanceForFade(engine::DetailedBeatTime& n, BeatTime& delay, BeatTimeTick const* tick, Context const* ctx,
                    BeatTime fade) {
    // With ticks 100 apart and a fade of 30, n lies 100 past the tick and delay is 100 - 30 = 70,
    // so the fade runs from 70 to 100 and ends on the next tick. Without a fade n stays on the
    // tick itself.
    n = detailedBeatTimeOf(*tick);
    delay = 0;
    if (fade > 0) {
        n.incrementByTick(ctx->getTimeSignature());
        delay = n.getBeatTime() - tick->getBeatTime() - fade;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Launch actions.

class TrackSequencerProcessor::LaunchClipAction : public LaunchAction {
public:
    // Tests in two rounds. With preFade the first tests the position where a fade would end, and
    // reports its delay and length; the second tests the tick itself and leaves both outputs as
    // the caller set them, which is zero in processf.
    bool shouldTriggerAt(Context const* ctx, BeatTimeTick const* tick, TriggerPoint* point, bool preFade,
                         BeatTime* fadeDelay, BeatTime* fadeLength) override {
        if (tick == nullptr)
            return false;
        int32_t q = clip ? clip->getLaunchQuantization() : LAUNCH_QUANTIZATION_DEFAULT;
        bool loopReference = clip && clip->useLoopStartAsQuantizationReference();
        // With the loop start as reference, a hit on the plain grid launches at the loop start,
        // while a hit of the position shifted by getQuantizationOffset launches at the play start.
        TriggerPoint gridPoint = loopReference ? LOOP_START : PLAY_START;
        if (preFade) {
            BeatTime fade = getClipFadeTime(previousClip, clip);
            engine::DetailedBeatTime n;
            BeatTime delay = 0;
            advanceForFade(n, delay, tick, ctx, fade);
            if (shouldTrigger(n, q)) {
                *point = gridPoint;
                *fadeDelay = delay;
                *fadeLength = fade;
                return true;
            }
            if (loopReference) {
                engine::DetailedBeatTime m = detailedBeatTimeOf(*tick);
                m.offset(getQuantizationOffset(clip), ctx->getTimeSignature());
                if (shouldTrigger(m, q)) {
                    *point = PLAY_START;
                    *fadeDelay = delay;
                    *fadeLength = fade;
                    return true;
                }
            }
        }
        // A null clip means stopping the track: it keeps to the default quantization and has no
        // loop reference to test.
        if (clip == nullptr) {
            if (!shouldTrigger(*tick, LAUNCH_QUANTIZATION_DEFAULT))
                return false;
            *point = PLAY_START;
            return true;
        }
        if (shouldTrigger(*tick, q)) {
            *point = gridPoint;
            return true;
        }
        if (loopReference) {
            engine::DetailedBeatTime m = detailedBeatTimeOf(*tick);
            m.offset(getQuantizationOffset(clip), ctx->getTimeSignature());
            if (shouldTrigger(m, q)) {
                *point = PLAY_START;
                return true;
            }
        }
        return false;
    }

    bool shouldTriggerNow(NoteClipEventNode* current, bool continueValid, BeatTime* fadeLength) override {
        if (clip == nullptr)
            return false;
        // CONTINUE_IMMEDIATELY passes over the grid only when another clip is current and the
        // continue anchor is valid. Otherwise there is no phase to take over, and the clip waits
        // for its quantization.
        if (current != nullptr && continueValid && current != clip && clip->getLaunchMode() == CONTINUE_IMMEDIATELY) {
            *fadeLength = getClipFadeTime(previousClip, clip);
            return true;
        }
        // No tick is waited for here: processf launches without one, so the events fall on sample
        // 0 of the chunk, with no fade.
        if (clip->getLaunchQuantization() == LAUNCH_QUANTIZATION_OFF) {
            *fadeLength = 0;
            return true;
        }
        return false;
    }

    void execute(BeatTimeTick const* tick, TrackSequencerProcessor* processor, Context const* ctx, TriggerPoint point,
                 BeatTime fadeDelay, BeatTime fadeLength) override {
        processor->launchClipWithTriggerPoint(tick, clip, ctx, point, 0, fadeDelay, fadeLength, false);
    }

    // A stop can take effect while the transport is halted, whereas a clip stays queued until it
    // runs.
    bool executesWhileStopped() override { return clip == nullptr; }

    NoteClipEventNode* clip = nullptr;
    NoteClipEventNode* previousClip = nullptr;
};

// Launches a clip so that it stands at beatTime, a position inside the clip, when the fade has
// ended. With quantize the grid test uses the tick's position less beatTime, that is, where the
// clip's zero would lie: a launch at beat 5 with a beatTime of one beat passes on a 4-beat grid
// because 5 - 1 = 4.
class TrackSequencerProcessor::LaunchClipFromBeatTimeAction : public LaunchAction {
public:
    bool shouldTriggerAt(Context const* ctx, BeatTimeTick const* tick, TriggerPoint* point, bool preFade,
                         BeatTime* fadeDelay, BeatTime* fadeLength) override {
        int32_t q = clip ? clip->getLaunchQuantization() : LAUNCH_QUANTIZATION_DEFAULT;
        if (preFade) {
            BeatTime fade = getClipFadeTime(previousClip, clip);
            // Without quantization the first tick asked about is taken. The trigger point is left
            // unset because execute ignores it.
            if (!quantize) {
                *fadeDelay = 0;
                *fadeLength = fade;
                return true;
            }
            if (tick == nullptr)
                return false;
            engine::DetailedBeatTime n;
            BeatTime delay = 0;
            advanceForFade(n, delay, tick, ctx, fade);
            n.offset(-beatTime, ctx->getTimeSignature());
            if (shouldTrigger(n, q)) {
                *point = PLAY_START;
                *fadeDelay = delay;
                *fadeLength = fade;
                return true;
            }
        }
        if (!quantize)
            return true;
        if (tick == nullptr)
            return false;
        engine::DetailedBeatTime m = detailedBeatTimeOf(*tick);
        m.offset(-beatTime, ctx->getTimeSignature());
        if (!shouldTrigger(m, q))
            return false;
        *point = PLAY_START;
        *fadeDelay = 0;
        *fadeLength = 0;
        return true;
    }

    bool shouldTriggerNow(NoteClipEventNode*, bool, BeatTime*) override { return false; }

    void execute(BeatTimeTick const* tick, TrackSequencerProcessor* processor, Context const* ctx, TriggerPoint,
                 BeatTime fadeDelay, BeatTime fadeLength) override {
        // The start is moved back by delay and fade: beatTime 100, delay 20 and fade 10 give 70,
        // which reaches 100 after 30. launchClip is called directly, so the start is used as given
        // and the continue anchor is not set.
        processor->launchClip(tick, clip, ctx, beatTime - fadeLength - fadeDelay, true, fadeDelay, fadeLength, false);
    }

    bool executesWhileStopped() override { return false; }

    NoteClipEventNode* clip = nullptr;
    NoteClipEventNode* previousClip = nullptr;
    BeatTime beatTime = 0;
    bool quantize = false;
};

// Goes back to the arrangement at the first tick of a playing chunk, whatever the grid, or in the
// next chunk when the transport is stopped. launchArrangement takes neither trigger point nor
// fade, so those outputs stay untouched.
class TrackSequencerProcessor::LaunchArrangementAction : public LaunchAction {
public:
    bool shouldTriggerAt(Context const*, BeatTimeTick const*, TriggerPoint*, bool, BeatTime*, BeatTime*) override {
        return true;
    }
    bool shouldTriggerNow(NoteClipEventNode*, bool, BeatTime*) override { return false; }
    void execute(BeatTimeTick const* tick, TrackSequencerProcessor* processor, Context const* ctx, TriggerPoint,
                 BeatTime, BeatTime) override {
        processor->launchArrangement(tick, ctx, true);
    }
    bool executesWhileStopped() override { return true; }
};

// Starts recording into slot on the default quantization. Ticks in the pre-roll are refused, so
// the action stays queued until that is over, and it also waits while the transport is stopped.
class TrackSequencerProcessor::RecordIntoSlotAction : public LaunchAction {
public:
    bool shouldTriggerAt(Context const* ctx, BeatTimeTick const* tick, TriggerPoint*, bool, BeatTime*,
                         BeatTime*) override {
        if (tick == nullptr || ctx->isInPreRoll)
            return false;
        return shouldTrigger(*tick, LAUNCH_QUANTIZATION_DEFAULT);
    }
    bool shouldTriggerNow(NoteClipEventNode*, bool, BeatTime*) override { return false; }
    void execute(BeatTimeTick const* tick, TrackSequencerProcessor* processor, Context const* ctx, TriggerPoint,
                 BeatTime, BeatTime) override {
        processor->recordIntoSlot(ctx, tick, slot);
    }
    bool executesWhileStopped() override { return false; }

    MatrixSlotNode* slot = nullptr;
};

// ---------------------------------------------------------------------------------------------------------
// Follow actions.

TrackSequencerProcessor::FollowAction::FollowAction(time_fx1616 time, BeatTime beatTime, int actionType, BeatTime delay,
                                                    Context const* ctx, TrackSequencerProcessor* processor)
    : queued(true), type(actionType) {
    // The countdown is measured from the sample that holds the event: a delay of 500 with an event
    // at 998, in a sample whose beat time is 1000, gives 498. The part of a step by which a launch
    // came late is thus not added to the next wait.
    countdownTime = delay + beatTime - ctx->getBeatTimeAt(int(time >> 8));
    // Must come before computeFadeTime, which reads the nextClip chosen here. Callers set
    // mCurrentClip, and mRecordingSlot for a recording, before they build the action, because the
    // choice starts from them.
    selectNextClip(processor);
    fadeTime = computeFadeTime(processor);
}

BeatTime TrackSequencerProcessor::FollowAction::computeFadeTime(TrackSequencerProcessor* processor) const {
    // These types take no crossfade, so their countdown runs to zero; for the others countdown
    // launches as soon as only fadeTime is left.
    if (type == 1 || type == launch::FOLLOW_PLAY_RECORDED || type == launch::FOLLOW_RECORD_NEXT_FREE_SLOT)
        return 0;
    return getClipFadeTime(processor->mCurrentClip, nextClip);
}

// Also called by purgeClipFromSequencer when the chosen clip goes, so that the track hears of the
// new choice. For types 0 and 1 the clip is null, and the second message tells whether a stop or a
// return to the arrangement is due.
void TrackSequencerProcessor::FollowAction::selectNextClip(TrackSequencerProcessor* processor) {
    nextClip = computeNextClip(processor);
    TrackSequencerHost* track = processor->mTrack;
    if (track == nullptr)
        return;
    track->sendQueuedClip(nextClip);
    if (type == 0)
        track->sendQueuedStop(true);
    else if (type == 1)
        track->sendQueuedReturnToArrangement(true);
}

// Null is a regular result. Types 0 and 1 have no clip, and when another type finds none, launch
// hands the null on to launchClipWithTriggerPoint, which stops the track.
NoteClipEventNode* TrackSequencerProcessor::FollowAction::computeNextClip(TrackSequencerProcessor* processor) const {
    TrackSequencerHost* t = processor->mTrack;
    NoteClipEventNode* current = processor->mCurrentClip;
    if (t == nullptr)
        return nullptr;
    switch (type) {
    case 2:
        return processor->mPreviousClip;
    case 3:
        return t->getNextClipInBlock(current);
    case 4:
        return t->getPreviousClipInBlock(current);
    case 5:
        return t->getFirstClip();
    case 6:
        return t->getLastClip();
    case 7:
        return t->getRandomClip();
    case 8:
        return t->getOtherClip(current);
    case 9:
        return t->getRoundRobinClip(current);
    case 10:
        return t->getFirstClipInBlock(current);
    case 11:
        return t->getLastClipInBlock(current);
    case 12:
        return t->getRandomClipInBlock(current);
    case 13:
        return t->getOtherClipInBlock(current);
    case 14:
        return t->getRoundRobinClipInBlock(current);
    case 15:
        return t->getFirstClipInPreviousBlock(current);
    case 16:
        return t->getRandomClipInPreviousBlock(current);
    case 17:
        return t->getFirstClipInNextBlock(current);
    case 18: {
        // The first clip found stands for its block in the random draw; without one there is no
        // next clip.
        NoteClipEventNode* first = t->getFirstClipInNextBlock(current);
        return first ? t->getRandomClipInBlock(first) : nullptr;
    }
    case 19:
        return t->getFirstClipInOtherBlock(current);
    case 20: {
        NoteClipEventNode* first = t->getFirstClipInOtherBlock(current);
        return first ? t->getRandomClipInBlock(first) : nullptr;
    }
    case launch::FOLLOW_PLAY_RECORDED:
        return processor->mRecordingSlot ? t->getClipFromSlot(processor->mRecordingSlot) : nullptr;
    default:
        return nullptr;
    }
}

// Audio thread.
void TrackSequencerProcessor::FollowAction::countdown(TrackSequencerProcessor* processor, Context const* ctx,
                                                      int fromSample, int toSample) {
    // The launch below may re-arm the processor's follow action (this object): keep reading through it.
    FollowAction& self = processor->mFollowAction;
    // Per span where no launch falls inside it: while no step is negative the remaining time only falls,
    // so when it is still above zero at the span's last sample, nothing launches before the span's end.
    if (self.queued && toSample - fromSample > 1) {
        bool forward = true;
        BeatTime const beforeLast = ctx->sumOfBeatTimeDiffs(fromSample, toSample - 1, forward);
        // With a countdown of 500, a fade of 100 and 100 samples of 3 each, 99 * 3 = 297 leaves
        // 103 at the last sample, so nothing is due and the countdown drops by the full 300 to
        // 200.
        if (forward && self.countdownTime - self.fadeTime - beforeLast > 0) {
            self.countdownTime -= beforeLast + ctx->getBeatTimeDiffAt(toSample - 1);
            return;
        }
    }
    for (int s = fromSample; s < toSample && self.queued; ++s) {
        // The samples before the due one only count down: taken in one scan.
        BeatTime consumed = 0;
        // consumed covers the samples before the due one, or the whole span if none is due, so the
        // countdown is right for the next call in either case.
        int const due = ctx->findEndOfStepBudget(s, toSample, self.countdownTime - self.fadeTime, consumed);
        self.countdownTime -= consumed;
        if (due >= toSample)
            return;
        s = due;
        BeatTime remaining = self.countdownTime - self.fadeTime;
        if (remaining <= 0) {
            // remaining is zero or negative here, and adding it moves the launch back to the
            // moment the countdown ran out: with -2 left at a sample on 1000, the tick carries
            // 998.
            engine::DetailedBeatTime at(ctx->getBeatTimeAt(s) + remaining, 0, 0, 0);
            BeatTimeTick tick(engine::SampleTime(s) << 32, at, 0.0f);
            self.launch(&tick, processor, ctx, LOOP_START);
            if (!self.queued)
                break;
        }
        // If the launch armed a new action, that one counts from sample s, so this step belongs to
        // it. The loop then goes on and can launch again within the same span.
        self.countdownTime -= ctx->getBeatTimeDiffAt(s);
    }
}

void TrackSequencerProcessor::FollowAction::launch(BeatTimeTick const* tick, TrackSequencerProcessor* processor,
                                                   Context const* ctx, TriggerPoint point) {
    // Cleared before the launch, because the launch can arm the next action in this same object;
    // clearing it afterwards would cancel that one.
    queued = false;
    // The launch may overwrite this object with the next follow action: copy what it needs first.
    int32_t actionType = type;
    NoteClipEventNode* clip = nextClip;
    BeatTime fade = fadeTime;
    switch (actionType) {
    case 1:
        if (processor->mTrack)
            processor->mTrack->goBackToArrangement();
        processor->launchArrangement(tick, ctx, true);
        return;
    case 0:
        // The clip launches in this method pass keepAction as true, so an action waiting in the
        // queue outlives a follow action. launchArrangement and recordIntoSlot empty the queue in
        // any case.
        processor->launchClipWithTriggerPoint(tick, nullptr, ctx, point, 0, 0, fade, true);
        return;
    case launch::FOLLOW_PLAY_RECORDED: {
        // Looked up before the launch, whose stop event sets mRecordingSlot to null.
        NoteClipEventNode* recorded = processor->mRecordingSlot && processor->mTrack
                                          ? processor->mTrack->getClipFromSlot(processor->mRecordingSlot)
                                          : nullptr;
        processor->launchClipWithTriggerPoint(tick, recorded, ctx, point, 0, 0, fade, true);
        return;
    }
    case launch::FOLLOW_RECORD_NEXT_FREE_SLOT: {
        // The free slot must be found before recordIntoSlot ends the running recording and forgets
        // mRecordingSlot. If there is none, the recording ends and no other begins.
        MatrixSlotNode* next = processor->mTrack && processor->mRecordingSlot
                                   ? processor->mTrack->getNextFreeSlot(processor->mRecordingSlot)
                                   : nullptr;
        processor->recordIntoSlot(ctx, tick, next);
        return;
    }
    default:
        processor->launchClipWithTriggerPoint(tick, clip, ctx, point, 0, 0, fade, true);
        return;
    }
}

// ---------------------------------------------------------------------------------------------------------
// The processor.

TrackSequencerProcessor::TrackSequencerProcessor(engine::ProcessorSpecification const& specification,
                                                 engine::ProcessorEnvironment const&)
    : engine::Processor(specification), mLaunchClipAction(std::make_unique<LaunchClipAction>()),
      mLaunchClipFromBeatTimeAction(std::make_unique<LaunchClipFromBeatTimeAction>()),
      mLaunchArrangementAction(std::make_unique<LaunchArrangementAction>()),
      mRecordIntoSlotAction(std::make_unique<RecordIntoSlotAction>()) {}

TrackSequencerProcessor::~TrackSequencerProcessor() = default;

engine::Outport* TrackSequencerProcessor::getOutport(unsigned int index) {
    return index == 0 ? &mOutport : nullptr;
}

engine::ProcessableAndProcessFunc TrackSequencerProcessor::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &TrackSequencerProcessor::processf);
}

void TrackSequencerProcessor::setInitialState(TrackSequencerHost* track, bool playArrangement,
                                              NoteClipEventNode* clip) {
    // playArrangement wins over clip for the mode, yet clip is kept as mCurrentClip either way. No
    // event is sent here: the mode says what the next transport start or restart will play.
    mTrack = track;
    mCurrentClip = clip;
    mMode = playArrangement ? ARRANGEMENT : (clip ? CLIP : STOPPED);
    // Without the clip's values the first beat would read as a loop change and restart the clip.
    mContentSnapshot = clipLaunchValuesOf(clip);
}

// Queue operations: audio thread, while the chunk's changes are applied. Each action object belongs to the
// processor, so queuing only refills one and points at it.

void TrackSequencerProcessor::queueMatrixClipPlayback(NoteClipEventNode* clip) {
    mLaunchClipAction->clip = clip;
    // The clip current at queuing time is kept because the fade is later worked out from this
    // pair.
    mLaunchClipAction->previousClip = mCurrentClip;
    queue(mLaunchClipAction.get());
}

void TrackSequencerProcessor::queueLaunchClipFromBeatTime(NoteClipEventNode* clip, BeatTime beatTime, bool quantize) {
    mLaunchClipFromBeatTimeAction->clip = clip;
    mLaunchClipFromBeatTimeAction->previousClip = mCurrentClip;
    mLaunchClipFromBeatTimeAction->beatTime = beatTime;
    mLaunchClipFromBeatTimeAction->quantize = quantize;
    queue(mLaunchClipFromBeatTimeAction.get());
}

void TrackSequencerProcessor::queueMatrixSlotRecord(MatrixSlotNode* slot) {
    mRecordIntoSlotAction->slot = slot;
    queue(mRecordIntoSlotAction.get());
}

void TrackSequencerProcessor::returnToArrangement() {
    queue(mLaunchArrangementAction.get());
}

// Takes clip out of the queue, the current and previous clip and the follow action. If it is
// playing, the stop event is left to the next processf through mPurgedWhilePlaying, because
// processf empties the output buffer when it begins.
void TrackSequencerProcessor::purgeClipFromSequencer(NoteClipEventNode* clip) {
    if (clip == mCurrentClip && mStarted) {
        mPurgedWhilePlaying = true;
        deleteQueuedAction();
        if (mTrack)
            mTrack->sendQueuedClip(nullptr);
        clearFollowAction();
    }
    if ((mQueued == mLaunchClipAction.get() && mLaunchClipAction->clip == clip) ||
        (mQueued == mLaunchClipFromBeatTimeAction.get() && mLaunchClipFromBeatTimeAction->clip == clip))
        deleteQueuedAction();
    if (clip == mCurrentClip)
        mCurrentClip = nullptr;
    if (clip == mPreviousClip)
        mPreviousClip = nullptr;
    // Comes last because selectNextClip reads mCurrentClip and mPreviousClip, which must no longer
    // name the purged clip.
    if (mFollowAction.queued && clip == mFollowAction.nextClip)
        mFollowAction.selectNextClip(this);
}

// ---------------------------------------------------------------------------------------------------------
// Event senders.

engine::ClipEvent TrackSequencerProcessor::makeEvent(int32_t type, time_fx1616 time, BeatTime beatTime) const {
    engine::ClipEvent event;
    event.type = type;
    event.time = time;
    event.beatTime = beatTime;
    // None of the senders below supplies a time signature, so the field is marked as holding none.
    event.timeSignature = engine::TimeSignature::getInvalidTimeSignature();
    return event;
}

void TrackSequencerProcessor::sendEvent(engine::ClipEvent const& event) {
    static_cast<engine::EventBuffer<engine::ClipEvent>*>(mOutport.getEventBuffer())->addEvent(event);
}

void TrackSequencerProcessor::sendStartClipEvent(time_fx1616 time, BeatTime beatTime, NoteClipEventNode* clip,
                                                 BeatTime start, BeatTime fadeDelay, BeatTime fadeLength) {
    engine::ClipEvent event = makeEvent(engine::ClipEvent::START_CLIP, time, beatTime);
    event.position = start;
    event.fadeDelay = fadeDelay;
    event.fadeLength = fadeLength;
    event.node = clip;
    sendEvent(event);
    // mStarted follows the latest start or stop event. The launch methods send a stop only while
    // it is true, so a sender that failed to update it would cause a doubled or a missing stop.
    mStarted = true;
}

void TrackSequencerProcessor::sendStopClipEvent(time_fx1616 time, BeatTime beatTime, NoteClipEventNode* clip,
                                                BeatTime fadeDelay, BeatTime fadeLength) {
    engine::ClipEvent event = makeEvent(engine::ClipEvent::STOP_CLIP, time, beatTime);
    event.fadeDelay = fadeDelay;
    event.fadeLength = fadeLength;
    event.node = clip;
    sendEvent(event);
    mStarted = false;
}

void TrackSequencerProcessor::sendStartArrangementEvent(time_fx1616 time, BeatTime beatTime) {
    engine::ClipEvent event = makeEvent(engine::ClipEvent::START_ARRANGEMENT, time, beatTime);
    // The arrangement runs on the transport's own beat time, so its position is the event's beat
    // time.
    event.position = beatTime;
    event.isArrangement = 1;
    sendEvent(event);
    mStarted = true;
}

void TrackSequencerProcessor::sendStopArrangementEvent(time_fx1616 time, BeatTime beatTime) {
    engine::ClipEvent event = makeEvent(engine::ClipEvent::STOP_ARRANGEMENT, time, beatTime);
    event.isArrangement = 1;
    sendEvent(event);
    mStarted = false;
}

void TrackSequencerProcessor::sendAbortAutomationOverride(time_fx1616 time, BeatTime beatTime) {
    sendEvent(makeEvent(engine::ClipEvent::ABORT_AUTOMATION_OVERRIDE, time, beatTime));
}

// Passes on the new position without starting anything, so mStarted stays as it is.
void TrackSequencerProcessor::sendJumpArrangementWhileStoppedEvent(BeatTime beatTime) {
    engine::ClipEvent event = makeEvent(engine::ClipEvent::JUMP_ARRANGEMENT_WHILE_STOPPED, 0, beatTime);
    event.position = beatTime;
    event.isArrangement = 1;
    sendEvent(event);
}

void TrackSequencerProcessor::sendStartSlotRecordingEvent(time_fx1616 time, BeatTime beatTime, MatrixSlotNode* slot) {
    engine::ClipEvent event = makeEvent(engine::ClipEvent::START_SLOT_RECORDING, time, beatTime);
    event.node = slot;
    sendEvent(event);
    mStarted = true;
}

void TrackSequencerProcessor::sendStopSlotRecordingEvent(time_fx1616 time, BeatTime beatTime) {
    sendEvent(makeEvent(engine::ClipEvent::STOP_SLOT_RECORDING, time, beatTime));
    // A caller that still needs the slot must read it before the stop is sent.
    mRecordingSlot = nullptr;
    mStarted = false;
}

void TrackSequencerProcessor::sendClipContentChangedEvent(time_fx1616 time, BeatTime beatTime,
                                                          NoteClipEventNode* clip) {
    engine::ClipEvent event = makeEvent(engine::ClipEvent::CLIP_CONTENT_CHANGED, time, beatTime);
    event.node = clip;
    sendEvent(event);
}

// Must run while mMode and mCurrentClip still describe what is playing, so the launch methods call
// it before they change either. Only a clip stop uses the two fade values.
void TrackSequencerProcessor::sendStopEvent(time_fx1616 time, BeatTime beatTime, BeatTime fadeDelay,
                                            BeatTime fadeLength) {
    switch (mMode) {
    case ARRANGEMENT:
        sendStopArrangementEvent(time, beatTime);
        return;
    case CLIP:
        sendStopClipEvent(time, beatTime, mCurrentClip, fadeDelay, fadeLength);
        return;
    case SLOT_RECORDING:
        sendStopSlotRecordingEvent(time, beatTime);
        mMode = STOPPED;
        return;
    case STOPPED:
        return;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Audio thread from here on.

void TrackSequencerProcessor::stopAll(Context const* ctx) {
    // Only events are sent: mMode and mCurrentClip are kept, so the next transport start can take
    // up the same arrangement or clip.
    BeatTime b0 = ctx->getBeatTimeAt(0);
    switch (mMode) {
    case ARRANGEMENT:
        sendStopArrangementEvent(0, b0);
        return;
    case CLIP:
        sendStopClipEvent(0, b0, mCurrentClip, 0, 0);
        return;
    case SLOT_RECORDING:
        sendStopSlotRecordingEvent(0, b0);
        return;
    case STOPPED:
        return;
    }
}

void TrackSequencerProcessor::restart(Context const* ctx) {
    BeatTime b0 = ctx->getBeatTimeAt(0);
    if (mMode == ARRANGEMENT) {
        if (mStarted)
            sendStopArrangementEvent(0, b0);
        sendStartArrangementEvent(0, b0);
    } else if (mMode == CLIP) {
        if (mStarted)
            sendStopClipEvent(0, b0, mCurrentClip, 0, 0);
        if (mCurrentClip != nullptr) {
            // The clip resumes where it would be by now: launched at 1000, with b0 at 1600 and a
            // play start of 200, it starts at 200 + 1600 - 1000 = 800.
            BeatTime start = b0 + getPlayStartPosition(mCurrentClip, LOOP_START);
            if (start >= mLaunchReference)
                start -= mLaunchReference;
            sendStartClipEvent(0, b0, mCurrentClip, start, 0, 0);
            // The start event has just been sent for the clip's present values; with the old ones
            // kept, the next loop check could launch it once more.
            mContentSnapshot = clipLaunchValuesOf(mCurrentClip);
        }
    }
}

// Keeps the arrangement in step with recording, with at most one event per call. An edge of -1
// means none in this chunk, and a start edge is taken before a stop edge. Without either, a chunk
// under recording corrects the state at sample 0 when shouldPlayArrangementWhileRecording no
// longer agrees with mStarted.
void TrackSequencerProcessor::handleRecordingEdges(Context const* ctx) {
    if (mMode != ARRANGEMENT)
        return;
    int startedAt = ctx->getRecordingWasStartedAt();
    int stoppedAt = ctx->getRecordingWasStoppedAt();
    if (startedAt != -1) {
        if (mStarted && !mAllowPlaybackWhileRecording && mArmed)
            sendStopArrangementEvent(time_fx1616(startedAt << 8), ctx->getBeatTimeAt(startedAt));
    } else if (stoppedAt != -1) {
        if (!mStarted)
            sendStartArrangementEvent(time_fx1616(stoppedAt << 8), ctx->getBeatTimeAt(stoppedAt));
    } else if (ctx->isRecording()) {
        if (mStarted && !shouldPlayArrangementWhileRecording())
            sendStopArrangementEvent(0, ctx->getBeatTimeAt(0));
        else if (!mStarted && shouldPlayArrangementWhileRecording())
            sendStartArrangementEvent(0, ctx->getBeatTimeAt(0));
    }
}

// The order matters. Purge, restart, transport stop and recording edges first settle what runs,
// and a transport jump is applied to that. Starts, queued actions and the follow action then move
// forward through the ticks, and the feedback comes last, once the mode and the countdown are
// final.
void TrackSequencerProcessor::processf(Context const* ctx) {
    mOutport.getEventBuffer()->clear();
    BeatTime b0 = ctx->getBeatTimeAt(0);
    bool playing = ctx->isPlaying();
    bool transportStarted = ctx->isTransportStart();

    if (mPurgedWhilePlaying) {
        sendStopClipEvent(0, b0, mCurrentClip, 0, 0);
        mPurgedWhilePlaying = false;
        mContinueValid = false;
        // With STOPPED set, the steps below find nothing to restart or resume for the purged clip.
        mMode = STOPPED;
    }

    // When the transport starts with an action queued, neither this restart nor the resume further
    // down runs: the queued action decides what is heard first.
    if (mNeedsReinitialization && playing && !(transportStarted && mQueued != nullptr))
        restart(ctx);
    else if (ctx->isTransportStop() && mStarted)
        stopAll(ctx);
    else if (playing)
        handleRecordingEdges(ctx);

    if (ctx->hasTransportJumped() && mMode == ARRANGEMENT) {
        int s = ctx->getTransportJumpedAt();
        if (!transportStarted && mStarted) {
            // Both events fall on the sample of the jump; the stop carries the beat time left
            // behind and the start the one reached.
            sendStopArrangementEvent(time_fx1616(s << 8), ctx->getJumpFrom());
            sendStartArrangementEvent(time_fx1616(s << 8), ctx->getJumpTo());
        }
        if (!playing)
            sendJumpArrangementWhileStoppedEvent(b0);
    }

    if (!playing) {
        // Without a tick the launch falls on sample 0 and sends no start event, as nothing plays.
        // If there is no such action, the continue anchor lapses, so a later launch does not take
        // up a phase from before the halt.
        if (mQueued != nullptr && mQueued->executesWhileStopped())
            launch(nullptr, ctx, LOOP_START, 0, 0);
        else
            mContinueValid = false;
    } else {
        // Resumes by mode when the transport or a recording starts and nothing is queued. The clip
        // is launched with newLaunch false, so mLaunchReference still marks the original launch
        // from which its position is measured.
        if (!mStarted && mQueued == nullptr && !ctx->isInPreRoll &&
            (transportStarted || ctx->getRecordingWasStartedAt() != -1)) {
            if (mMode == ARRANGEMENT) {
                if (!(ctx->isRecording() && !mAllowPlaybackWhileRecording && mArmed))
                    sendStartArrangementEvent(0, b0);
            } else if (mMode == CLIP && mCurrentClip != nullptr) {
                launchClip(nullptr, mCurrentClip, ctx,
                           calculateStartPositionForClip(b0 + getPlayStartPosition(mCurrentClip, LOOP_START), ctx,
                                                         mCurrentClip),
                           false, 0, 0, false);
            }
        }

        BeatTime fadeLength = 0;
        if (mQueued != nullptr && mQueued->shouldTriggerNow(mCurrentClip, mContinueValid, &fadeLength))
            launch(nullptr, ctx, PLAY_START, 0, fadeLength);

        // The countdown covers the gaps between ticks, each without its end sample: ticks at 100
        // and 350 in a chunk of 512 give 0 to 100, 100 to 350 and 350 to 512. Running it ahead of
        // the tick's own launch keeps the two in time order, and an action armed on a tick counts
        // on from that sample.
        int previousSample = 0;
        uint32_t tickCount = ctx->getBeatTimeTickCount();
        for (uint32_t i = 0; i < tickCount; ++i) {
            BeatTimeTick const* tick = ctx->getBeatTimeTickAt(i);
            int sample = int(tick->getTime() >> 8);
            if (mFollowAction.queued)
                mFollowAction.countdown(this, ctx, previousSample, sample);
            if (mQueued != nullptr) {
                // There is no early fade out of the arrangement or a slot recording, nor at a
                // transport start.
                bool preFade = (mMode == CLIP || mMode == STOPPED) && !transportStarted;
                TriggerPoint point = PLAY_START;
                BeatTime fadeDelay = 0;
                BeatTime length = 0;
                if (mQueued->shouldTriggerAt(ctx, tick, &point, preFade, &fadeDelay, &length))
                    launch(tick, ctx, point, fadeDelay, length);
            }
            // An edit of the playing clip's loop waits for the next tick numbered 0.
            if (tick->getTick() == 0)
                checkPlayingClipForLoopModification(tick, ctx);
            previousSample = sample;
        }
        if (mFollowAction.queued)
            mFollowAction.countdown(this, ctx, previousSample, int(ctx->getLen()));
    }

    // Reset even if no restart took place, so a request holds for one chunk only.
    mNeedsReinitialization = false;
    updateTrackFeedback();
}

void TrackSequencerProcessor::launch(BeatTimeTick const* tick, Context const* ctx, TriggerPoint point,
                                     BeatTime fadeDelay, BeatTime fadeLength) {
    // Done before execute, which may arm the next follow action; clearing afterwards would lose
    // it.
    clearFollowAction();
    if (mQueued != nullptr)
        mQueued->execute(tick, this, ctx, point, fadeDelay, fadeLength);
    deleteQueuedAction();
    if (mTrack)
        mTrack->sendQueuedActionLaunched();
}

// A null clip stops the track. newLaunch moves mLaunchReference, from which resumes and loop
// changes measure the clip's position; false keeps it for a clip that only resumes. While the
// transport is stopped the clip becomes current but gets no start event.
void TrackSequencerProcessor::launchClip(BeatTimeTick const* tick, NoteClipEventNode* clip, Context const* ctx,
                                         BeatTime start, bool newLaunch, BeatTime fadeDelay, BeatTime fadeLength,
                                         bool keepAction) {
    if (mTrack)
        mTrack->matrixClipWasLaunchedOnEngine(clip);
    // Read before sendStopEvent, which turns SLOT_RECORDING into STOPPED. A clip launched out of a
    // recording gets no follow action below.
    LauncherMode modeBefore = mMode;
    time_fx1616 time = eventTime(tick);
    BeatTime beatTime = eventBeatTime(tick, ctx);
    if (mStarted)
        sendStopEvent(time, beatTime, fadeDelay, fadeLength);

    mPreviousClip = mCurrentClip;
    mCurrentClip = clip;
    if (clip != nullptr) {
        mMode = CLIP;
        if (mTrack)
            mTrack->setLauncherClipPlayStarted(steadyBeatTime(tick, ctx));
        if (newLaunch) {
            mLaunchReference = beatTime;
            if (tick != nullptr && mTrack)
                mTrack->onLaunchClip(ctx, time, tick, clip);
        }
    } else {
        mMode = STOPPED;
        if (mTrack)
            mTrack->setLauncherClipStopped();
        if (newLaunch)
            mLaunchReference = beatTime;
    }

    if (clip != nullptr && ctx->isPlaying()) {
        sendStartClipEvent(time, beatTime, clip, start, fadeDelay, fadeLength);
        ClipLaunchValues values = clipLaunchValuesOf(clip);
        BeatTime delay = beatsToBeatTime(clip->getFollowActionDelay());
        // rest is the time left to playStop, held at MINIMUM_FOLLOW_TIME or more. A delay of 400
        // with a fadeDelay of 70 and a fadeLength of 30 is due at 500, but an unlooped clip with
        // 300 left is due at 300. Without a delay, a looped clip has no due time and an unlooped
        // one is due at its end.
        BeatTime rest = std::max(values.playStop - start, MINIMUM_FOLLOW_TIME);
        bool hasDue = true;
        BeatTime due = 0;
        if (delay > 0) {
            due = delay + fadeDelay + fadeLength;
            if (!values.loopEnabled)
                due = std::min(due, rest);
        } else if (values.loopEnabled) {
            hasDue = false;
        } else {
            due = rest;
        }
        if (hasDue && due > 0 && modeBefore != SLOT_RECORDING)
            mFollowAction = FollowAction(time, beatTime, clip->getFollowAction(), due, ctx, this);
        else
            clearFollowAction();
        mContentSnapshot = values;
    } else {
        clearFollowAction();
        mContentSnapshot = ClipLaunchValues();
    }
    if (!keepAction)
        deleteQueuedAction();
}

void TrackSequencerProcessor::launchClipWithTriggerPoint(BeatTimeTick const* tick, NoteClipEventNode* clip,
                                                         Context const* ctx, TriggerPoint point, BeatTime offset,
                                                         BeatTime fadeDelay, BeatTime fadeLength, bool keepAction) {
    BeatTime trigger = getPlayStartPosition(clip, point);
    // Playback begins ahead of the trigger position: trigger 1000, delay 70 and fade 30 start at
    // 900 and reach 1000 as the fade ends.
    BeatTime start = trigger + offset - fadeLength - fadeDelay;
    BeatTime now = steadyBeatTime(tick, ctx);
    if (clip != nullptr) {
        ClipLaunchValues values = clipLaunchValuesOf(clip);
        // A loop of no length counts as none: the phase is then the plain elapsed time.
        BeatTime loopLength = values.loopEnd > values.loopStart ? values.loopEnd - values.loopStart : 0;
        BeatTime lead = values.loopStart - trigger;
        int32_t launchMode = clip->getLaunchMode();
        // Another clip takes over the running phase, which replaces the start worked out above.
        // With the anchor at 0, now at 2500, a trigger of 0 and a loop from 200 to 1200, lead is
        // 200, e becomes 2300 and start is 300. The anchor is not moved, so a chain of such
        // launches shares one phase.
        if (mCurrentClip != nullptr && mCurrentClip != clip && mContinueValid &&
            (launchMode == CONTINUE_WITH_QUANTIZATION || launchMode == CONTINUE_IMMEDIATELY)) {
            BeatTime e = now - mContinueAnchor;
            if (e > lead)
                e -= lead;
            start = trigger + loopRemainder(e, loopLength) + offset;
        } else {
            mContinueValid = true;
            // With no lead, a loop of 1000, now at 5000 and a start of 0, phase is 1000 and the
            // anchor 4000. A clip with the same loop that continues at 5500 finds e = 1500 and
            // starts at 500, level with the clip it replaces.
            BeatTime phase = loopLength > 0 ? loopLength - loopRemainder(lead, loopLength) : 0;
            mContinueAnchor = now - phase - start;
        }
    } else {
        // A stop ends the shared phase, so the next clip sets a new anchor even in a continue
        // mode.
        mContinueAnchor = 0;
        mContinueValid = false;
    }
    if (mTrack)
        mTrack->sendQueuedClip(nullptr);
    launchClip(tick, clip, ctx, start, true, fadeDelay, fadeLength, keepAction);
}

void TrackSequencerProcessor::launchArrangement(BeatTimeTick const* tick, Context const* ctx, bool abortOverride) {
    time_fx1616 time = eventTime(tick);
    BeatTime beatTime = eventBeatTime(tick, ctx);
    if (mStarted)
        sendStopEvent(time, beatTime, 0, 0);
    mPreviousClip = mCurrentClip;
    mCurrentClip = nullptr;
    mMode = ARRANGEMENT;
    // While the transport is stopped only the mode changes; processf sends the start event when
    // the transport starts.
    if (ctx->isPlaying()) {
        sendStartArrangementEvent(time, beatTime);
        if (abortOverride)
            sendAbortAutomationOverride(time, beatTime);
    }
    clearFollowAction();
    deleteQueuedAction();
}

void TrackSequencerProcessor::recordIntoSlot(Context const* ctx, BeatTimeTick const* tick, MatrixSlotNode* slot) {
    time_fx1616 time = eventTime(tick);
    BeatTime beatTime = eventBeatTime(tick, ctx);
    if (mStarted)
        sendStopEvent(time, beatTime, 0, 0);
    mPreviousClip = mCurrentClip;
    mCurrentClip = nullptr;
    if (mTrack) {
        mTrack->matrixSlotRecordedWasStartedOnEngine();
        mTrack->setLauncherClipRecordStarted(steadyBeatTime(tick, ctx));
    }
    // Without a slot the call only ends what was running, along with the queued and follow
    // actions.
    if (slot == nullptr) {
        clearFollowAction();
        deleteQueuedAction();
        return;
    }
    // Set after the stop above, which forgets the slot of a running recording, and before the
    // follow action is built, which may look up the clip in this slot.
    mRecordingSlot = slot;
    mMode = SLOT_RECORDING;
    int32_t action = MavroDocumentNode::getClipLauncherPostRecordingAction();
    double beats = MavroDocumentNode::getClipLauncherPostRecordingActionTime();
    int32_t type = followActionForPostRecordingAction(action);
    if (type != launch::NO_FOLLOW_ACTION && beats > 0)
        mFollowAction = FollowAction(time, beatTime, type, beatsToBeatTime(beats), ctx, this);
    else
        clearFollowAction();
    deleteQueuedAction();
    if (ctx->isPlaying())
        sendStartSlotRecordingEvent(time, beatTime, slot);
}

BeatTime TrackSequencerProcessor::calculateStartPositionForClip(BeatTime position, Context const*,
                                                                NoteClipEventNode* clip) const {
    // With a launch at 1000, a position of 1800 becomes 800. Another clip's position, or one that
    // lies before the reference, is returned unchanged.
    if (clip == mCurrentClip && position >= mLaunchReference)
        return position - mLaunchReference;
    return position;
}

void TrackSequencerProcessor::checkPlayingClipForLoopModification(BeatTimeTick const* tick, Context const* ctx) {
    if (mMode != CLIP || mCurrentClip == nullptr)
        return;
    ClipLaunchValues now = clipLaunchValuesOf(mCurrentClip);
    ClipLaunchValues& snap = mContentSnapshot;
    // A looped clip is compared by its loop bounds and an unlooped one by playStop, so moving the
    // bound that is not in use does not restart the clip.
    bool changed = now.loopEnabled != snap.loopEnabled || now.playStart != snap.playStart ||
                   (now.loopEnabled ? (now.loopStart != snap.loopStart || now.loopEnd != snap.loopEnd)
                                    : now.playStop != snap.playStop);
    if (changed) {
        BeatTime reference = mLaunchReference;
        BeatTime fade = getClipFadeTime(mCurrentClip, mCurrentClip);
        // The offset makes the clip go on from where it is. With reference 1000, a tick at 1600
        // and a fade of 10 it is 610, and with a play start of 200 the new start is 200 + 610 - 10
        // = 800, which is the play start plus the 600 elapsed.
        launchClipWithTriggerPoint(tick, mCurrentClip, ctx, LOOP_START, fade + tick->getBeatTime() - reference, 0, fade,
                                   false);
        // The launch has moved the reference to this tick; putting the old one back keeps later
        // positions counted from the original launch.
        mLaunchReference = reference;
        // The relaunch has already stored the clip's present contentIteration in the snapshot, so
        // the comparison below sends no content event on top of the restart.
        int32_t iteration = snap.contentIteration;
        snap = now;
        snap.contentIteration = iteration;
    }
    if (now.contentIteration != snap.contentIteration) {
        sendClipContentChangedEvent(tick->getTime(), tick->getBeatTime(), mCurrentClip);
        snap.contentIteration = now.contentIteration;
    }
}

void TrackSequencerProcessor::updateTrackFeedback() {
    if (mTrack == nullptr)
        return;
    // The launch comes fadeTime before the countdown ends, so with 500 left and a fade of 100 the
    // track is told 400.
    if (mFollowAction.queued)
        mTrack->setLauncherClipTimeUntilFollowAction(mFollowAction.countdownTime - mFollowAction.fadeTime);
    else
        mTrack->clearLauncherClipFollowAction();
    // In the other two modes the launch has already reported a start, which a stopped report would
    // undo.
    if (mMode == ARRANGEMENT || mMode == STOPPED)
        mTrack->setLauncherClipStopped();
}

} // namespace mvr::core
