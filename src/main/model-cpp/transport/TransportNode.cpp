/*
 * Keeps the musical clock of a transport on the audio thread. Messages and the device change the
 * play state between chunks; processf then fills the per-sample arrays of tempo, beat time,
 * signature, accent and ticks, applyContext publishes them with the chunk's one-time events and
 * clears those events, and afterProcess runs the tempo and crossfade nodes and advances the time
 * in seconds. The clock follows the document's tempo, an incoming MIDI clock or a Link session,
 * depending on the sync source. Event offsets are frames within the chunk, with -1 for no event,
 * and the delay rings keep past values for readers that lag behind.
 */
#include "src/main/model-cpp/transport/TransportNode.h"

#include "model-gen/mavro_core/CrossfadeValueAtomBase.h"
#include "model-gen/mavro_core/TempoValueAtomBase.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Engine.h"
#include "src/main/cpp/core/PortList.h"
#include "src/main/cpp/core/ProcessorCreator.h"
#include "src/main/cpp/core/ProcessorEnvironment.h"
#include "src/main/cpp/core/ProcessorSpecification.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelper.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelperNode.h"
#include "src/main/model-cpp/atoms/values/DecimalValueAtomNode.h"
#include "src/main/model-cpp/atoms/values/TimeSignatureValueAtom.h"
#include "src/main/model-cpp/atoms/values/TimeSignatureValueAtomNode.h"
#include "src/main/model-cpp/preferences/AudioHostApiIoDevice.h"
#include "src/main/model-cpp/sequencer/AutomationLaneSequencerChainBase.h"
#include "src/main/model-cpp/sequencer/TrackAutomationLanesProcessor.h"
#include "src/main/model-cpp/timeline/CueMarkerTimelineNode.h"
#include "src/main/model-cpp/track/AutomationLaneNode.h"
#include "src/main/model-cpp/transport/AbletonLinkComponent.h"
#include "src/main/model-cpp/transport/AbletonLinkComponentNode.h"
#include "src/main/model-cpp/transport/Groove.h"
#include "src/main/model-cpp/transport/GrooveNode.h"
#include "src/main/model-cpp/transport/LaunchQuantization.h"
#include "src/main/model-cpp/transport/MidiClockSlaveComponent.h"
#include "src/main/model-cpp/transport/MidiClockSlaveComponentNode.h"
#include "src/main/model-cpp/transport/Transport.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>

namespace mvr::core {

namespace {

constexpr engine::BeatTime ONE_QUARTER = engine::BEAT_TIME_ONE_QUARTER;
constexpr double ONE_QUARTER_AS_DOUBLE = 4294967296.0;
// The engine's rate when no engine is there to ask.
constexpr int32_t FALLBACK_SAMPLE_RATE = 48000;

// Sets a rounding mode for a scope and puts the previous one back.
class RoundingModeScope {
public:
    // The rounding mode belongs to the thread, so it also holds in whatever the scope calls.
    // Scopes may nest, as when calculateBeatTimeArray calls calculateBeattimeTicks, because each
    // one puts back the mode it found.
    explicit RoundingModeScope(int mode) : mPrevious(std::fegetround()) { std::fesetround(mode); }
    ~RoundingModeScope() { std::fesetround(mPrevious); }
    RoundingModeScope(RoundingModeScope const&) = delete;
    RoundingModeScope& operator=(RoundingModeScope const&) = delete;

private:
    int mPrevious;
};

unsigned int chunkLength(engine::Context const* context) {
    // The cap keeps the loops below within MAX_CHUNK_FRAMES whatever length the context reports.
    // Code that fills or reads a chunk array has to take its length from here.
    return std::min<unsigned int>(context->getLen(), TransportNode::MAX_CHUNK_FRAMES);
}

// As many writes of the value as the ring is long, in one pass: a start refills the whole history.
template <typename T>
void fill(engine::TypedDelay<T>& ring, T const& value) {
    ring.writeRepeated(value, size_t(ring.getLength()));
}

// Floor division and its remainder, so that positions before a signature's start count backwards
// (tick 0 of the bar before, not a negative tick).
int64_t floorDiv(int64_t a, int64_t b) {
    // C++ division truncates towards zero, so -1 / 4 gives 0; with a remainder and differing signs
    // the quotient goes one lower, to -1, and floorMod(-1, 4) gives 3. The divisor must not be
    // zero.
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

int64_t floorMod(int64_t a, int64_t b) {
    return a - floorDiv(a, b) * b;
}

// bars * bar length, saturated: a pre-roll is an application value and may be far out of range.
engine::BeatTime multiplySaturated(int64_t bars, engine::BeatTime barLength) {
    engine::BeatTime result = 0;
    // On overflow the signs decide the end of the range: differing signs mean the true product
    // lies below the minimum, equal signs that it lies above the maximum.
    if (__builtin_mul_overflow(bars, barLength, &result))
        return (bars < 0) != (barLength < 0) ? std::numeric_limits<engine::BeatTime>::min()
                                             : std::numeric_limits<engine::BeatTime>::max();
    return result;
}

// Makes the node of a child object and gets it ready to process. The result is null when the
// transport has no such child or its node is of another class, which is why child pointers are
// tested before use. The transport node owns what it gets and deletes it in its destructor.
template <typename Node = DecimalValueAtomNode>
Node* childNodeOf(EngineObject* target) {
    if (target == nullptr)
        return nullptr;
    EngineObjectNode* made = target->createEngineObjectNode();
    Node* node = dynamic_cast<Node*>(made);
    if (node == nullptr)
        return nullptr;
    node->configureProcessFunc();
    node->afterInit();
    return node;
}

// A loop of no length (or a negative one) is never switched on.
bool loopIsOn(CueMarkerTimelineNode const* loop) {
    return loop->isLoopEnabled() && loop->getLoopEnd() > loop->getLoopStart();
}

} // namespace

int32_t calculateMaxPdcBufferLength() {
    engine::Engine* engine = engine::Engine::getInstance();
    double const rate = engine && engine->getContext() && engine->getContext()->getSampleRate() > 0
                            ? engine->getContext()->getSampleRate()
                            : double(FALLBACK_SAMPLE_RATE);
    // Two seconds of frames, for instance 96000 at 48000 frames per second. The constructor uses
    // this as the length of the delay rings.
    return int32_t(rate * 2.0);
}

int32_t convertAutomationWriteMode(int32_t mode) {
    // Only 1 and 2 pass unchanged; anything else, such as 3 or -1, becomes 0, so the cast to the
    // engine's enum in applyContext sees no unexpected number.
    return mode == 1 || mode == 2 ? mode : 0;
}

// Copies the model's state once; later changes arrive through onMessage. The rings take their
// length from mDelayCapacity, which therefore has to be declared before them in the class, as
// members are initialised in declaration order. A null transport is allowed and leaves the child
// pointers and the play state at their defaults.
TransportNode::TransportNode(Transport* transport)
    : ComponentNode(transport), mDelayCapacity(calculateMaxPdcBufferLength()), mDelayedBeatTimes(mDelayCapacity),
      mDelayedBeatIncrements(mDelayCapacity), mDelayedSteadyBeatTimes(mDelayCapacity),
      mDelayedStateFlags(mDelayCapacity), mDelayedTempos(mDelayCapacity) {
    if (transport != nullptr) {
        mTempoNode = childNodeOf(transport->getTempo());
        mCrossfadeNode = childNodeOf(transport->getCrossfade());
        mTimeSignatureNode = childNodeOf<TimeSignatureValueAtomNode>(transport->getTimeSignature());
        mGrooveNode = childNodeOf<GrooveNode>(transport->getGroove());
        mLinkNode = childNodeOf<AbletonLinkComponentNode>(transport->getAbletonLinkComponent());
        mClockSlaveNode = childNodeOf<MidiClockSlaveComponentNode>(transport->getMidiClockSlaveComponent());
        mHelperNode = childNodeOf<EngineSharedMemoryHelperNode>(transport->getEngineSharedMemoryHelper());

        mPlaybackStartPosition = beatsToBeatTime(transport->getPlaybackStartTime());
        mCurrentBeatTime = mPlaybackStartPosition;
        mPreviousBeatTime = mPlaybackStartPosition;
        mPlaybackStartTime = transport->getPlaybackStartTimeInSeconds();
        mStopAfterDuration = beatsToBeatTime(transport->getPlaybackStopAfterDuration());
        mLoopStartTime = transport->getLoopStartTimeInSeconds();
        mPlaying = transport->getIsPlaying();
        mPunchIn = transport->getPunchIn();
        mPunchOut = transport->getPunchOut();
        mOverdubWhenRecording = transport->getOverdubWhenRecording();
        mOverdubPlayingLauncherClips = transport->getOverdubPlayingLauncherClips();
        mPreRoll = transport->getPreRollOnTransportStart();
        mWriteArrangerAutomation = transport->getWriteArrangerAutomation();
        mWriteClipLauncherAutomation = transport->getWriteClipLauncherAutomation();
        mAutomationWriteMode = transport->getAutomationWriteMode() ? transport->getAutomationWriteMode()->get() : 0;
        // A transport already playing when its node is made enters the playing state without
        // startPlaying, hence without a pre-roll, and mStarted makes the first published chunk
        // show the start. For a stopped one the record attribute only arms recording.
        if (mPlaying) {
            mRecording = transport->getRecord();
            mStarted = true;
            mStartState = PLAYING;
        } else {
            mRecordArmed = transport->getRecord();
        }
    }
    // The rings are filled so that a delayed read during the first chunks finds the start position
    // and tempo instead of values nobody wrote.
    fill(mDelayedBeatTimes, mCurrentBeatTime);
    fill(mDelayedBeatIncrements, engine::BeatTime(0));
    fill(mDelayedSteadyBeatTimes, engine::BeatTime(0));
    fill(mDelayedStateFlags, char(mPlaying ? FLAG_PLAYING : 0));
    fill(mDelayedTempos, mTempoNode ? double(mTempoNode->getCurrentValue()) : DEFAULT_TEMPO);

    // Static, so the specification is built at the first construction and shared by later
    // transport nodes.
    static engine::ProcessorSpecification const lanesSpecification(
        engine::processorCreator<TransportAutomationLanesProcessor>(),
        engine::portList(AutomationLaneSequencerChainBase::CLIP_EVENT_PORT_TYPE,
                         AutomationLaneSequencerChainBase::CLIP_EVENT_PORT_TYPE),
        engine::portList(), 0);
    mAutomationLanes =
        std::make_unique<TransportAutomationLanesProcessor>(lanesSpecification, engine::ProcessorEnvironment());
    if (mTimeSignatureNode != nullptr) {
        // The lane drives the signature node from a timeline, set later by
        // setTimeSignatureTimeline. Without a signature node there is no lane, and the signature
        // arrays hold the default.
        mTimeSignatureLane = std::make_unique<AutomationLaneNode>(nullptr);
        mTimeSignatureLane->setValueAtomNode(mTimeSignatureNode, mTimeSignatureNode->createCompatibleSequencerChain());
        mAutomationLanes->setAutomationLane(mTimeSignatureLane.get());
    }
}

TransportNode::~TransportNode() {
    // Comes first so that the loop node drops its pointer to this object before anything here is
    // torn down.
    setLoopNode(nullptr);
    // The lane lets go of the time-signature node before that node goes.
    mAutomationLanes.reset();
    mTimeSignatureLane.reset();
    delete mTempoNode;
    delete mCrossfadeNode;
    delete mTimeSignatureNode;
    delete mGrooveNode;
    delete mLinkNode;
    delete mClockSlaveNode;
    delete mHelperNode;
}

engine::TimeSignature TransportNode::firstSignature() const {
    // Entry 0 holds what the array was last filled with. Before calculateTimeSignatureArray has
    // run in a chunk, as in processf and startPlaying, that is still the earlier chunk's
    // signature.
    return TimeSignatureValueAtomNode::checked(mTimeSignatures[0]);
}

engine::BeatTime TransportNode::linkQuantumOf(engine::TimeSignature const& signature) {
    double const quantum =
        AbletonLinkComponentNode::calculateQuantum(signature.getNumerator(), signature.getDenominator());
    // At least one unit, because callers use the quantum as the divisor of a remainder.
    return std::max<engine::BeatTime>(engine::BeatTime(quantum * ONE_QUARTER_AS_DOUBLE), 1);
}

bool TransportNode::linkOnline() const {
    return mLinkNode != nullptr && mLinkNode->isOnline();
}

bool TransportNode::followsMidiClock() const {
    // Rendering ignores the MIDI clock, and without a slave buffer there is nothing to follow.
    // calculateTempoArray asks the same question, so the clock's tempos are used only in chunks
    // where followMidiClock ran.
    return !mRendering && mSyncSource == SYNC_MIDI_CLOCK && mClockSlaveNode != nullptr &&
           mClockSlaveNode->getClockSlaveBuffer() != nullptr;
}

void TransportNode::followMidiClock(engine::Context const* context) {
    // Comes first: the position and running state are read from the node below, and its tempos are
    // copied later in the same chunk by calculateTempoArray.
    mClockSlaveNode->processf(context);
    if (mClockSlaveNode->isPositionPending()) {
        engine::BeatTime const position = engine::BeatTime(mClockSlaveNode->getSongPosition() * ONE_QUARTER_AS_DOUBLE);
        mPlaybackStartPosition = position;
        // A new song position moves the clock only while stopped. While playing, it becomes the
        // place of the next start and the running clock goes on undisturbed.
        if (!mPlaying) {
            mCurrentBeatTime = position;
            mPreviousBeatTime = position;
            mJumped = true;
            mJumpedAt = 0;
        }
        sendMessage(REPORT_PLAYBACK_START_TIME, engine::Arguments::createWithBeatTime(position));
        // Cleared so that one position message is applied and reported once, not again in each
        // following chunk.
        mClockSlaveNode->clearPositionPending();
    }
    // Only a difference between the clock's state and this transport's leads to action. The test
    // for STOPPED keeps a start that is still waiting for Link from being started a second time.
    bool const running = mClockSlaveNode->getTransportState() == MidiClockSlaveComponentNode::RUNNING;
    if (running && !mPlaying && mStartState == STOPPED) {
        if (preferences::AudioHostApiIoDevice* device = hostDevice())
            device->transportReadyToStart(this);
        else
            transportStarted();
    } else if (!running && mPlaying) {
        requestTransportStop();
    }
}

preferences::AudioHostApiIoDevice* TransportNode::hostDevice() const {
    engine::Engine* engine = engine::Engine::getInstance();
    // Null means there is no device to decide the moment of a start or stop, and callers then act
    // at once.
    return engine ? dynamic_cast<preferences::AudioHostApiIoDevice*>(engine->getDevice()) : nullptr;
}

void TransportNode::reportToModel(unsigned int report) {
    sendMessage(report, nullptr);
}

void TransportNode::reportBool(unsigned int report, bool value) {
    sendMessage(report, engine::Arguments::createWithBool(value));
}

// ---- messages (audio thread) ----

void TransportNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    switch (message) {
    case SET_PLAYBACK_START_TIME:
        mPlaybackStartPosition = arguments->getBeatTime(0);
        // While playing, the new start position waits for the next startPlaying. While stopped,
        // the clock moves there now, and mJumped makes calculateBeatTimeArray refill its arrays,
        // which it otherwise leaves alone when nothing plays.
        if (!mPlaying) {
            mCurrentBeatTime = mPlaybackStartPosition;
            mPreviousBeatTime = mPlaybackStartPosition;
            mJumped = true;
            mJumpedAt = 0;
        }
        break;
    case SET_PLAYBACK_START_TIME_IN_SECONDS:
        mPlaybackStartTime = arguments->getDouble(0);
        if (!mPlaying)
            mTimeInSeconds = mPlaybackStartTime;
        break;
    case SET_PLAYBACK_STOP_AFTER_DURATION:
        mStopAfterDuration = beatsToBeatTime(arguments->getDouble(0));
        break;
    case SET_LOOP_START_TIME_IN_SECONDS:
        mLoopStartTime = arguments->getDouble(0);
        break;
    case REQUEST_TRANSPORT_STOP:
        if (mStartState == WAITING_FOR_LINK) {
            // Still waiting for the Link start: the wait is cancelled, and nothing starts later.
            mStartState = STOPPED;
            if (mLinkNode)
                mLinkNode->setSyncState(AbletonLinkComponentNode::IDLE);
            if (!mIsPreviewTransport)
                reportToModel(REPORT_TRANSPORT_STOPPED);
            break;
        }
        requestTransportStop();
        break;
    case TRANSPORT_READY_TO_START:
        // The device chooses the moment of the start. Without one, the node starts here.
        if (preferences::AudioHostApiIoDevice* device = hostDevice())
            device->transportReadyToStart(this);
        else
            transportStarted();
        break;
    case SET_IS_PLAYING:
        if (arguments->getBool(0))
            transportStarted();
        else
            transportStopped();
        break;
    case SET_RECORD: {
        // While playing, a change takes effect at frame 0 of the next chunk, and any pre-roll
        // still running ends here, so record pressed during the count-in does not wait for the
        // target. While stopped, the flag is kept for startPlaying.
        bool const record = arguments->getBool(0);
        if (mPlaying) {
            if (record != mRecording) {
                mRecording = record;
                if (record)
                    mRecordingStartedAt = 0;
                else
                    mRecordingStoppedAt = 0;
            }
            mPreRollTarget = NO_BEAT_TIME;
        } else {
            mRecordArmed = record;
        }
        break;
    }
    case SET_OVERDUB_WHEN_RECORDING:
        mOverdubWhenRecording = arguments->getBool(0);
        break;
    case SET_OVERDUB_PLAYING_LAUNCHER_CLIPS:
        mOverdubPlayingLauncherClips = arguments->getBool(0);
        break;
    case SET_PUNCH_IN:
        mPunchIn = arguments->getBool(0);
        break;
    case SET_PUNCH_OUT:
        mPunchOut = arguments->getBool(0);
        break;
    case SET_RENDERING:
        mRendering = arguments->getBool(0);
        // Set on entering and on leaving a render, so that sound left in buffers by one does not
        // carry over into the other.
        mClearBuffers = true;
        break;
    case SET_AUTOMATION_WRITE_MODE:
        mAutomationWriteMode = arguments->getInt(0);
        break;
    case SET_PRE_ROLL:
        mPreRoll = arguments->getInt(0);
        break;
    case SET_WRITE_ARRANGER_AUTOMATION:
        mWriteArrangerAutomation = arguments->getBool(0);
        break;
    case SET_WRITE_CLIP_LAUNCHER_AUTOMATION:
        mWriteClipLauncherAutomation = arguments->getBool(0);
        break;
    case SET_QUEUED_ARRANGER_LAUNCH_POSITION:
        // Tested per sample in stepWithEvents, where a negative position counts as none. The flag
        // at index 1 says whether to wait for a quantization boundary or to jump at the next
        // processed sample.
        mQueuedLaunchPosition = beatsToBeatTime(arguments->getDouble(0));
        mQueuedLaunchQuantized = arguments->getBool(1);
        break;
    case SYNCHRONIZE_TO_HOST:
        mSyncSource = SYNC_HOST;
        break;
    case SYNCHRONIZE_TO_MIDI_CLOCK_BEAT:
        mSyncSource = SYNC_MIDI_CLOCK;
        break;
    case SYNCHRONIZE_TO_ABLETON_LINK:
        mSyncSource = SYNC_ABLETON_LINK;
        // A transport that is already running has to be lined up with the session. The flag stays
        // set until calculateBeatTimeArray meets a chunk that Link drives.
        if (mPlaying) {
            mLinkResync = true;
            if (mLinkNode)
                mLinkNode->setSyncState(AbletonLinkComponentNode::START_REQUESTED);
        }
        break;
    default:
        break;
    }
}

// ---- play state (audio thread) ----

void TransportNode::setBeatTime(engine::BeatTime beatTime) {
    mPlaybackStartPosition = beatTime;
    mCurrentBeatTime = beatTime;
    mPreviousBeatTime = beatTime;
}

engine::BeatTime TransportNode::getBeatTimeOffsetForPreRoll() const {
    if (mPreRoll == 0)
        return 0;
    // The pre-roll counts bars of the current first signature: 2 bars of 4/4 give 8 quarters, or
    // 34359738368 units. Saturation keeps an extreme setting from wrapping round to the other
    // sign.
    return multiplySaturated(mPreRoll, firstSignature().getBarLength());
}

void TransportNode::startPlaying() {
    mCurrentBeatTime = mPlaybackStartPosition;
    mPreviousBeatTime = mPlaybackStartPosition;
    mElapsedBeatTime = 0;
    // The fraction of a unit carried from sample to sample belongs to the earlier run, so a start
    // begins without it.
    mBeatRemainder = 0;
    mTimeInSeconds = mPlaybackStartTime;
    // Forgets the ticks reported last; otherwise a start at the same place could find its first
    // tick already reported and leave it out.
    mLastTickNumber[0] = -1;
    mLastTickNumber[1] = -1;

    if (mPreRoll == 0 || mSyncSource == SYNC_ABLETON_LINK) {
        // Link keeps the bars of the session: no count-in.
        if (mRecordArmed) {
            mRecording = true;
            mRecordingStartedAt = 0;
            mRecordArmed = false;
        }
        mPreRollTarget = NO_BEAT_TIME;
    } else {
        // The clock starts earlier by the pre-roll while the target keeps the real start. With a
        // start at beat 8 and one bar of 4/4, it runs from 4, and recording stays armed until
        // stepWithEvents sees beat 8.
        mPreRollTarget = mPlaybackStartPosition;
        engine::BeatTime const offset = getBeatTimeOffsetForPreRoll();
        engine::BeatTime moved = 0;
        // When the subtraction overflows, the position stops at the end of the range it was
        // heading for: the minimum for a positive pre-roll, the maximum for a negative one.
        if (__builtin_sub_overflow(mCurrentBeatTime, offset, &moved))
            moved = offset > 0 ? std::numeric_limits<engine::BeatTime>::min()
                               : std::numeric_limits<engine::BeatTime>::max();
        mCurrentBeatTime = moved;
        mPreviousBeatTime = moved;
    }

    mStartState = PLAYING;
    mPlaying = true;
    mStarted = true;

    engine::TimeSignature const signature = firstSignature();
    engine::BeatTime const q = linkQuantumOf(signature);
    // The start of the quantum that holds the position, counted from the signature's start. At
    // beat 9 with a signature from 0 and a quantum of 4, the offset is 8, and adding it to the
    // session's beats keeps bars and session in phase.
    mLinkOffset = mCurrentBeatTime - (mCurrentBeatTime - signature.getStartTime()) % q;

    // Delayed readers would otherwise still see positions from before the start. The steady clock
    // itself is not reset; it runs on across starts.
    fill(mDelayedBeatTimes, mCurrentBeatTime);
    fill(mDelayedSteadyBeatTimes, mSteadyBeatClock);
}

// Leaves the position where it is and touches neither the device nor the model, so endRendering
// can use it silently. Recording in progress ends at frame 0, and the arming is dropped, so the
// next start records only if it is armed again.
void TransportNode::stopPlaying() {
    mPlaying = false;
    mStartState = STOPPED;
    mStopped = true;
    mRecordArmed = false;
    if (mRecording) {
        mRecordingStoppedAt = 0;
        mRecording = false;
    }
    mPreRollTarget = NO_BEAT_TIME;
}

// Runs twice for a start under Link. The first call finds the sync state IDLE, asks the session
// for a start and returns without a report; when Link is running, processf calls again and the
// state now lets the start through. The model thus hears of the start only when the clock really
// runs.
void TransportNode::transportStarted() {
    if (mSyncSource == SYNC_ABLETON_LINK && mLinkNode != nullptr &&
        mLinkNode->getSyncState() == AbletonLinkComponentNode::IDLE) {
        mLinkNode->setSyncState(AbletonLinkComponentNode::START_REQUESTED);
        mStartState = WAITING_FOR_LINK;
        return;
    }
    startPlaying();
    if (!mIsPreviewTransport)
        reportToModel(REPORT_TRANSPORT_STARTED);
}

void TransportNode::transportStopped() {
    stopPlaying();
    if (!mIsPreviewTransport)
        reportToModel(REPORT_TRANSPORT_STOPPED);
}

void TransportNode::transportStarting() {
    reportToModel(REPORT_TRANSPORT_STARTING);
}

void TransportNode::requestTransportStop() {
    if (!mPlaying)
        return;
    // Link goes idle before the device is asked, so the next transportStarted under Link requests
    // a new session start instead of passing straight through.
    if (mLinkNode)
        mLinkNode->setSyncState(AbletonLinkComponentNode::IDLE);
    if (preferences::AudioHostApiIoDevice* device = hostDevice())
        device->requestTransportStop(this);
    else
        transportStopped();
}

void TransportNode::prepareRendering(engine::BeatTime start) {
    // Not through the device: a device that follows an outside transport would report the stop later,
    // in the middle of the render.
    if (mStartState != STOPPED)
        transportStopped();
    setBeatTime(start);
}

void TransportNode::beginRendering(engine::BeatTime start) {
    // Set before anything else, since it turns off live sources in the chunk code: MIDI clock,
    // Link beats, loop wraps and queued launches are not followed while it holds.
    mRendering = true;
    mClearBuffers = true;
    sendMessage(REPORT_PLAYBACK_START_TIME, engine::Arguments::createWithBeatTime(start));
    mPlaybackStartPosition = start;
    mCurrentBeatTime = start;
    mPreviousBeatTime = start;
    mElapsedBeatTime = 0;
    mBeatRemainder = 0;
    mJumped = true;
    mJumpedAt = 0;
    if (mLinkNode)
        mLinkNode->setSyncState(AbletonLinkComponentNode::IDLE);
    // Called directly and not through transportStarted, so a render neither waits for a Link start
    // nor sends a started report.
    startPlaying();
}

void TransportNode::endRendering(engine::BeatTime end) {
    mClearBuffers = true;
    // Has to come before the position is set, so that the clock rests at the end of the render.
    // The jump flag then makes the next stopped chunk show that position, and live sources may
    // return once mRendering is cleared below.
    stopPlaying();
    mCurrentBeatTime = end;
    mPreviousBeatTime = end;
    mPlaybackStartPosition = end;
    mJumped = true;
    mJumpedAt = 0;
    mRendering = false;
}

// ---- the chunk (audio thread) ----

void TransportNode::processf(engine::Context const* context, int totalProcessingDelay) {
    // The order matters. Groove settings are needed for the accents; the sync sources may start or
    // stop the transport, so they run before the arrays are made; and the beat steps are derived
    // from the tempos, so these come first.
    if (mGrooveNode)
        mGrooveNode->processf(context);
    if (followsMidiClock())
        followMidiClock(context);
    if (!mRendering && mSyncSource == SYNC_ABLETON_LINK && mLinkNode != nullptr) {
        mLinkNode->processf(context, totalProcessingDelay, firstSignature());
        // The session has begun, so this second call to transportStarted gets past the Link wait,
        // and the clock already advances in this chunk.
        if (mLinkNode->getSyncState() == AbletonLinkComponentNode::RUNNING && mStartState == WAITING_FOR_LINK)
            transportStarted();
    }
    calculateTempoArray(context);
    calculateBeatTimeArray(context);
    // Tested once per chunk after the clock has moved, so the stop is only as fine as a chunk.
    // Recording is ended to the sample in stepWithEvents when there is a loop node.
    if (mPlaying && mStopAfterDuration > 0 && mElapsedBeatTime >= mStopAfterDuration) {
        if (preferences::AudioHostApiIoDevice* device = hostDevice())
            device->requestTransportStop(this);
        else
            transportStopped();
        if (mLinkNode)
            mLinkNode->setSyncState(AbletonLinkComponentNode::IDLE);
    }
}

double TransportNode::tempoNodeValueAt(unsigned int i) const {
    if (mTempoNode == nullptr)
        return DEFAULT_TEMPO;
    engine::AudioBuffer const* output = mTempoNode->getOutput();
    // A compressed output holds one value for the whole chunk, so only its first element may be
    // read.
    double const tempo = double(output->isCompressed() ? output->data()[0] : output->data()[i]);
    // A tempo atom that holds no usable tempo (a document without one reads 0) would stop the clock.
    return tempo > 0.0 ? tempo : DEFAULT_TEMPO;
}

// Fills the chunk's tempos from exactly one source and writes them to the delay ring once on every
// path, which keeps that ring in step with those written in updateDelayedBeattimeArrays. The tempo
// atom's output comes from afterProcess of the chunk before.
void TransportNode::calculateTempoArray(engine::Context const* context) {
    unsigned int const len = chunkLength(context);
    // While rendering, the Link node is not processed, so its per-sample tempos would be old; its
    // last tempo is held for the whole render instead.
    bool const renderingWithLink = mRendering && mSyncSource == SYNC_ABLETON_LINK && linkOnline();
    bool const fromLink = !mRendering && mSyncSource == SYNC_ABLETON_LINK && linkOnline();
    // True only on the path that fills one value for the chunk. stepPlainly relies on it to work
    // out the step from the first tempo alone.
    mTempoHeld = false;
    if (followsMidiClock()) {
        std::copy(mClockSlaveNode->getTempos(), mClockSlaveNode->getTempos() + len, mTempos);
        mDelayedTempos.writeBlock(mTempos, len);
        return;
    }
    // A tempo that holds for the chunk (no tempo atom, its output compressed, or the first chunk's) is
    // filled in at once: the values of the loop below.
    if (!renderingWithLink && !fromLink &&
        (mFirstChunk || mTempoNode == nullptr || mTempoNode->getOutput()->isCompressed())) {
        // In the first chunk the tempo node has not been processed yet, so its output cannot be
        // used and a fixed tempo stands in.
        double const tempo =
            mFirstChunk ? (mIsPreviewTransport ? FIRST_CHUNK_PREVIEW_TEMPO : FIRST_CHUNK_TEMPO) : tempoNodeValueAt(0);
        std::fill(mTempos, mTempos + len, tempo);
        mDelayedTempos.writeBlock(mTempos, len);
        mTempoHeld = true;
        return;
    }
    for (unsigned int i = 0; i < len; ++i) {
        if (renderingWithLink) {
            mTempos[i] = mLinkNode->getLastTempo();
            continue;
        }
        double tempo = fromLink ? mLinkNode->getTempos()[i] : tempoNodeValueAt(i);
        if (mFirstChunk)
            tempo = mIsPreviewTransport ? FIRST_CHUNK_PREVIEW_TEMPO : FIRST_CHUNK_TEMPO;
        mTempos[i] = tempo;
    }
    mDelayedTempos.writeBlock(mTempos, len);
}

bool TransportNode::acceptsQueuedLaunchAt(engine::DetailedBeatTime const& position) const {
    return shouldTrigger(position, LAUNCH_QUANTIZATION_DEFAULT);
}

// Advances the clock by one chunk and leaves position, step and continuous position for each
// sample, or refreshes them while stopped if something changed. Both stepping methods leave the
// position after the last sample in mCurrentBeatTime, where the next chunk continues.
void TransportNode::calculateBeatTimeArray(engine::Context const* context) {
    RoundingModeScope const downward(FE_DOWNWARD);
    unsigned int const len = chunkLength(context);
    mJumpedFrom = 0;
    mJumpedTo = 0;
    // The continuous time starts each chunk at the real position and then ignores jumps: when a
    // loop from 4 to 8 wraps, the beat times fall back to 4 while the continuous ones run on past
    // 8.
    mContinuousBeatTime = mCurrentBeatTime;
    mTickCount = 0;

    bool const linkDrive = !mRendering && mSyncSource == SYNC_ABLETON_LINK && linkOnline();
    engine::BeatTime const* linkBeats = linkDrive ? mLinkNode->getBeatTimes() : nullptr;

    if (mPlaying) {
        // One sample advances 2^32 * tempo / (60 * rate) units. At 120 and 48000 that is
        // 515396075520 / 2880000, which gives 178956 with remainder 2795520. The remainder is
        // carried, so the next sample steps 178957 and no drift builds up. The lower bound of 1
        // avoids a division by zero.
        int64_t const divisor = std::max<int64_t>(int64_t(60.0 * context->getSampleRate()), 1);
        mBlockStep = 0;
        if (linkDrive && mLinkResync) {
            // The bars follow the session's quantum phase, at the alignment nearest the old position.
            engine::TimeSignature const signature = firstSignature();
            engine::BeatTime const q = linkQuantumOf(signature);
            engine::BeatTime const pos = mCurrentBeatTime;
            engine::BeatTime const base = pos - (pos - signature.getStartTime()) % q;
            // With the position at 9, a quantum of 4 and a signature from 0, the offset starts at
            // 12. If the session is at 3, then 15 is more than one quantum ahead, so the offset
            // drops to 8 and the clock jumps from 9 to 11, keeping the session's phase.
            mLinkOffset = base + q;
            while (linkBeats[0] + mLinkOffset > pos + q)
                mLinkOffset -= q;
            while (linkBeats[0] + mLinkOffset < pos - q)
                mLinkOffset += q;
            mLinkResync = false;
            mJumped = true;
            mJumpedAt = 0;
            mJumpedFrom = pos;
            mJumpedTo = linkBeats[0] + mLinkOffset;
        }
        // Compared after stepping, so the model hears only of changes the clock itself made, such
        // as a punch or a queued launch, and at most once per chunk.
        bool const wasRecording = mRecording;
        bool const wasWritingArrangerAutomation = mWriteArrangerAutomation;
        // The step is (k + remainder) / divisor with k from the tempo; while k stays, its quotient and
        // remainder are kept, so a sample costs a comparison instead of a 64-bit division (same results).
        int64_t heldK = -1;
        int64_t heldQuotient = 0;
        int64_t heldRemainder = 0;
        auto stepAt = [&](unsigned int i) {
            int64_t const k = int64_t(ONE_QUARTER_AS_DOUBLE * mTempos[i]);
            engine::BeatTime step;
            if (k >= 0 && mBeatRemainder >= 0 && mBeatRemainder < divisor) {
                if (k != heldK) {
                    heldK = k;
                    heldQuotient = k / divisor;
                    heldRemainder = k % divisor;
                }
                step = heldQuotient;
                mBeatRemainder += heldRemainder;
                if (mBeatRemainder >= divisor) {
                    mBeatRemainder -= divisor;
                    ++step;
                }
            } else {
                // Reached for a negative tempo, or a remainder outside its usual range after one.
                // Division and remainder truncate alike, so quotient and carried rest still add up
                // to n.
                int64_t const n = k + mBeatRemainder;
                step = n / divisor;
                mBeatRemainder = n % divisor;
            }
            return step;
        };
        // The quick way is tried first. When it declines, position and remainder are as before,
        // and stepWithEvents overwrites whatever it put into the arrays.
        if (linkDrive || !stepPlainly(len, divisor, stepAt)) {
            heldK = -1;
            stepWithEvents(len, linkDrive, linkBeats, stepAt);
        }
        // Accents and ticks read the beat times and signatures, and ticks also read the accents,
        // so this order has to stay. stepWithEvents, having run before, used the signatures of the
        // earlier fill.
        calculateTimeSignatureArray(context);
        calculateSteadyBeatTimeArray(context);
        calculateAccentArray(context);
        calculateBeattimeTicks(context, 0);
        // One entry beyond the samples: the continuous position at the end of the chunk.
        mContinuousBeatTimes[len] = mContinuousBeatTime;
        if (mRecording != wasRecording)
            reportBool(REPORT_RECORD, mRecording);
        if (mWriteArrangerAutomation != wasWritingArrangerAutomation)
            reportBool(REPORT_WRITE_ARRANGER_AUTOMATION, mWriteArrangerAutomation);
    } else if (mStopped || mFirstChunk || mJumped) {
        // Stopped: the arrays change only when there is something new to show.
        engine::TimeSignature const current =
            mTimeSignatureNode ? TimeSignatureValueAtomNode::checked(mTimeSignatureNode->getCurrentSignature())
                               : engine::TimeSignature();
        // Each sample shows the resting position with no movement, so readers that divide by an
        // increment have to expect zero here.
        for (unsigned int i = 0; i < len; ++i) {
            mBeatTimes[i] = mCurrentBeatTime;
            mContinuousBeatTimes[i] = mCurrentBeatTime;
            mBeatIncrements[i] = 0;
        }
        fillTimeSignatures(0, len, current);
        mContinuousBeatTimes[len] = mCurrentBeatTime;
        mBlockStep = 0;
        mBeatTimesRise = true;
    }
    // Runs for stopped chunks as well, so the rings keep advancing and a delay in frames keeps its
    // meaning.
    updateDelayedBeattimeArrays(context);
}

// Returns true when the chunk is complete. On false the clock's members stand as they were, with
// the remainder put back, and only array contents may have changed; the caller depends on this to
// step the chunk again.
template <typename StepAt>
bool TransportNode::stepPlainly(unsigned int len, int64_t divisor, StepAt& stepAt) {
    // A chunk not driven by Link in which nothing can happen but the clock's steps: no queued launch to
    // take, no pre-roll to end, no punch or recording length to watch. A loop that may wrap is checked
    // afterwards, and the chunk is stepped again sample by sample when it would have wrapped (or the beat
    // times fell).
    bool const watchesLoop = mLoopNode != nullptr && !mJumped;
    // Loop and punch handling is also skipped in stepWithEvents when mJumped is already set, so
    // such a chunk needs no watching here either.
    if ((mQueuedLaunchPosition >= 0 && !mRendering) || mPreRollTarget != NO_BEAT_TIME ||
        (watchesLoop && (mPunchIn || mPunchOut || (mStopAfterDuration > 0 && mRecording))))
        return false;
    bool const loopMayWrap = watchesLoop && loopIsOn(mLoopNode) && !mRendering && !mStarted;
    int64_t const remainder = mBeatRemainder;
    engine::BeatTime const start = mCurrentBeatTime;
    engine::BeatTime const continuousStart = mContinuousBeatTime;
    engine::BeatTime pos = mCurrentBeatTime;
    engine::BeatTime continuous = mContinuousBeatTime;
    bool rises = true;
    // An empty chunk has no first tempo to read; -1 sends it to the general branch, whose loop
    // then does nothing.
    int64_t const k = len > 0 ? int64_t(ONE_QUARTER_AS_DOUBLE * mTempos[0]) : -1;
    if (mTempoHeld && k >= 0 && remainder >= 0 && remainder < divisor) {
        // One tempo for the chunk: stepAt's held quotient and remainder for every sample, with the
        // remainder and the arrays in locals so that the loop keeps them in registers (same values).
        int64_t const quotient = k / divisor;
        int64_t const rest = k % divisor;
        int64_t carried = remainder;
        engine::BeatTime* const beats = mBeatTimes;
        engine::BeatTime* const increments = mBeatIncrements;
        engine::BeatTime* const continuousBeats = mContinuousBeatTimes;
        for (unsigned int i = 0; i < len; ++i) {
            engine::BeatTime step = quotient;
            carried += rest;
            // Both the carried value and the rest are below the divisor, so their sum is below
            // twice the divisor and a single subtraction brings it back into range.
            if (carried >= divisor) {
                carried -= divisor;
                ++step;
            }
            beats[i] = pos;
            increments[i] = step;
            continuousBeats[i] = continuous;
            continuous += step;
            pos += step;
        }
        mBeatRemainder = carried;
    } else {
        for (unsigned int i = 0; i < len; ++i) {
            engine::BeatTime const step = stepAt(i);
            mBeatTimes[i] = pos;
            mBeatIncrements[i] = step;
            mContinuousBeatTimes[i] = continuous;
            continuous += step;
            pos += step;
            rises = rises && step >= 0;
        }
    }
    if (loopMayWrap && len > 0) {
        engine::BeatTime const loopEnd = mLoopNode->getLoopEnd();
        // With rising times the two ends tell enough: either the loop end lies between the last
        // sample of the previous chunk and the first of this one, or it is passed within the
        // chunk. A position already beyond the end, from a start behind the loop, counts as no
        // wrap and plays on.
        bool const wraps = !rises || (mPreviousBeatTime < loopEnd && mBeatTimes[0] >= loopEnd) ||
                           (mBeatTimes[0] < loopEnd && mBeatTimes[len - 1] >= loopEnd);
        if (wraps) {
            mBeatRemainder = remainder;
            return false;
        }
    }
    engine::BeatTime const advance = continuous - continuousStart;
    mBlockStep = advance;
    mContinuousBeatTime = continuous;
    mElapsedBeatTime += advance;
    // The last sample's position, not the next one, so the following chunk can detect a loop end
    // crossed exactly at its first sample.
    if (len > 0)
        mPreviousBeatTime = mBeatTimes[len - 1];
    mCurrentBeatTime = start + advance;
    mBeatTimesRise = rises;
    return true;
}

// Steps one sample at a time and lets events change the clock at the sample where they fall: first
// a queued launch, then the end of a pre-roll, then loop and punch. Jumps change the position but
// not the step, so elapsed, steady and continuous time count on through them.
template <typename StepAt>
void TransportNode::stepWithEvents(unsigned int len, bool linkDrive, engine::BeatTime const* linkBeats,
                                   StepAt& stepAt) {
    mBlockStep = 0;
    mBeatTimesRise = !linkDrive;
    for (unsigned int i = 0; i < len; ++i) {
        engine::BeatTime step = stepAt(i);
        engine::BeatTime pos = mCurrentBeatTime;
        if (linkDrive) {
            // Under Link the position comes from the session, not from adding steps, so a jump has
            // to change mLinkOffset to last beyond its own sample. The step reads entry i + 1, so
            // the beat array needs one entry more than the chunk has samples.
            pos = linkBeats[i] + mLinkOffset;
            mCurrentBeatTime = pos;
            step = linkBeats[i + 1] - linkBeats[i];
        }
        engine::BeatTime next = pos + step;

        engine::BeatTime const queued = mQueuedLaunchPosition;
        if (queued >= 0 && !mRendering) {
            bool take = !mQueuedLaunchQuantized;
            if (!take) {
                engine::TimeSignature const& signature = mTimeSignatures[i];
                // Ticks per beat and per quarter: with a tick rate of 16, a 4/4 signature has 4
                // and 4, and 6/8 has 2 and 4.
                int64_t const tpb = signature.getTickRate() / signature.getDenominator();
                int64_t const tpq = tpb * signature.getDenominator() / 4;
                // Both ends of the sample's step as ticks counted from the queued position; the
                // shift rounds down for negative distances too. Only when the two differ is a tick
                // reached and a launch considered.
                int64_t const t1 = ((next - queued) * tpq) >> 32;
                int64_t const t0 = ((pos - queued) * tpq) >> 32;
                if (t1 != t0 && tpb > 0 && tpq > 0 && signature.getNumerator() > 0) {
                    // The distance to the queued position is expressed as bars, beats and ticks.
                    // At beat 8 with a launch queued for 16 and 4 ticks to the quarter, t1 is -32,
                    // so a is 32: two bars of 4/4, beat 0, tick 0. A whole number of bars away
                    // thus looks like a bar line to the quantization test.
                    int64_t const a = t1 < 0 ? -t1 : t1;
                    engine::DetailedBeatTime const boundary(
                        a * ONE_QUARTER / tpq, int32_t((a / tpb) / signature.getNumerator()),
                        (unsigned short)((a / tpb) % signature.getNumerator()), (unsigned short)(a % tpb));
                    take = acceptsQueuedLaunchAt(boundary);
                }
            }
            if (take) {
                // The launch lands exactly on the queued position in this sample and is used up.
                // It also ends recording and arranger automation writing, and the jump flag keeps
                // the loop code out of the rest of the chunk.
                mJumped = true;
                mJumpedAt = int32_t(i);
                mJumpedFrom = mCurrentBeatTime;
                if (linkDrive)
                    mLinkOffset += queued - pos;
                mCurrentBeatTime = queued;
                mJumpedTo = queued;
                next = queued + step;
                mQueuedLaunchPosition = NO_BEAT_TIME;
                reportToModel(REPORT_JUMPED_TO_QUEUED_POSITION);
                if (mRecording) {
                    mRecordingStoppedAt = int32_t(i);
                    mRecording = false;
                }
                mWriteArrangerAutomation = false;
                pos = queued;
                mBeatTimesRise = false;
            }
        }

        // The first sample at or past the target ends the count-in. Armed recording begins at this
        // very frame, so what was played during the pre-roll is not part of it.
        if (mPreRollTarget != NO_BEAT_TIME && pos >= mPreRollTarget && !mRecording) {
            mPreRollTarget = NO_BEAT_TIME;
            mPreRollEndOffset = int32_t(i);
            if (mRecordArmed) {
                mRecording = true;
                mRecordingStartedAt = int32_t(i);
                mRecordArmed = false;
            }
        }

        if (mLoopNode != nullptr && !mJumped) {
            engine::BeatTime const loopStart = mLoopNode->getLoopStart();
            engine::BeatTime const loopEnd = mLoopNode->getLoopEnd();
            engine::BeatTime const loopLength = loopEnd - loopStart;
            bool wrapped = false;
            // A wrap needs a crossing from below the end, so a clock beyond the loop is left
            // alone. It is also held off in the chunk of a start and during a pre-roll.
            if (loopIsOn(mLoopNode) && !mRendering && pos >= loopEnd && mPreviousBeatTime < loopEnd && !mStarted &&
                mPreRollTarget == NO_BEAT_TIME) {
                wrapped = true;
                mJumped = true;
                mJumpedFromLoop = true;
                mJumpedAt = int32_t(i);
                // The overshoot is kept: in a loop from 4 to 8, a sample at 8.001 continues at
                // 4.001, so the loop does not lose time. The reported jump still names the exact
                // loop bounds.
                pos = pos + loopStart - loopEnd;
                mCurrentBeatTime = pos;
                next = pos + step;
                if (linkDrive)
                    mLinkOffset -= loopLength;
                mJumpedFrom = loopEnd;
                mJumpedTo = loopStart;
                mBeatTimesRise = false;
                if (mPunchIn && !mRecording) {
                    mRecording = true;
                    mRecordingStartedAt = int32_t(i);
                }
            }
            if (!wrapped) {
                // The loop range doubles as the punch range, even when looping is off. After a
                // wrap this is skipped, so recording that runs into the loop end goes on in the
                // next pass instead of being punched out.
                if (mPunchIn && !mRecording && loopStart <= pos && pos < loopEnd) {
                    mRecording = true;
                    mRecordingStartedAt = int32_t(i);
                } else if (mPunchOut && mRecording && pos >= loopEnd) {
                    mRecording = false;
                    mRecordingStoppedAt = int32_t(i);
                }
            }
            if (mStopAfterDuration > 0 && mElapsedBeatTime >= mStopAfterDuration && mRecording) {
                mRecording = false;
                mRecordingStoppedAt = int32_t(i);
            }
        }

        mBeatTimes[i] = pos;
        mBeatIncrements[i] = step;
        mContinuousBeatTimes[i] = mContinuousBeatTime;
        mBlockStep += step;
        mContinuousBeatTime += step;
        mElapsedBeatTime += step;
        mPreviousBeatTime = pos;
        mCurrentBeatTime = next;
        mBeatTimesRise = mBeatTimesRise && step >= 0;
    }
}

// Gives each sample the signature in force there and notes whether one signature holds for the
// whole chunk, which calculateBeattimeTicks uses for its shortcut.
void TransportNode::calculateTimeSignatureArray(engine::Context const* context) {
    // Without a time-signature node the default signature is in force for every sample. Every signature
    // is checked: an invalid one counts as the default at its start, so no later step divides by zero.
    unsigned int const len = chunkLength(context);
    mSignatureHeldForChunk = true;
    if (mTimeSignatureNode == nullptr) {
        fillTimeSignatures(0, len, engine::TimeSignature());
        return;
    }
    // The node's outport 0: the chunk's announcements, each a position and the signature from there on.
    // Before the first one the signature announced last is in force; with none, the node's current one.
    auto const* outport = static_cast<engine::EventOutport const*>(mTimeSignatureNode->getOutport(0));
    engine::EventBufferBase const* events = outport->getEventBuffer();
    unsigned int const count = events->getCount();
    engine::TimeSignature inForce = TimeSignatureValueAtomNode::checked(
        count > 0 ? mTimeSignatureNode->getSignatureBeforeAnnouncements() : mTimeSignatureNode->getCurrentSignature());
    unsigned int next = 0;
    for (unsigned int j = 0; j < len; ++j) {
        while (next < count) {
            auto const* event = static_cast<engine::TimeSignatureEvent const*>(events->getRecord(next));
            // Event times count 256 to the frame, and a change takes effect at the first frame at
            // or after it: time 640, or frame 2.5, applies from frame 3.
            if (int64_t(event->time) > int64_t(j) * 256)
                break;
            inForce = TimeSignatureValueAtomNode::checked(event->signature);
            ++next;
            // A change at frame 0 still leaves one signature for the whole chunk; a later one does
            // not.
            mSignatureHeldForChunk = mSignatureHeldForChunk && j == 0;
        }
        if (next >= count) {
            // No event left in the chunk: the rest takes the signature in force.
            fillTimeSignatures(j, len, inForce);
            return;
        }
        // Single entries are about to change, so the record of what the array holds is no longer
        // valid.
        mFilledSignatureLength = 0;
        mTimeSignatures[j] = inForce;
    }
}

// Remembers what the front of the array holds, so that an unchanged signature costs a comparison
// instead of a fill in each chunk. Any other write to the array has to reset
// mFilledSignatureLength, or a later call would wrongly skip its work.
void TransportNode::fillTimeSignatures(unsigned int from, unsigned int len, engine::TimeSignature const& signature) {
    auto const same = [](engine::TimeSignature const& a, engine::TimeSignature const& b) {
        // Start ticks and the clip flag are compared in addition to equality, because readers use
        // them and a stale value would stay in the array.
        return a == b && a.getStartTicks() == b.getStartTicks() && a.isClipTimeSignature() == b.isClipTimeSignature();
    };
    if (from == 0 && len <= mFilledSignatureLength && same(signature, mFilledSignature))
        return;
    std::fill(mTimeSignatures + from, mTimeSignatures + len, signature);
    if (from == 0) {
        mFilledSignature = signature;
        mFilledSignatureLength = len;
    } else {
        mFilledSignatureLength = 0;
    }
}

// Adds up the increments and never looks at the position, so a loop wrap or queued launch leaves
// no break in this clock.
void TransportNode::calculateSteadyBeatTimeArray(engine::Context const* context) {
    unsigned int const len = chunkLength(context);
    // The clock in a local: the array stores could alias the member, which kept it in memory.
    engine::BeatTime clock = mSteadyBeatClock;
    engine::BeatTime* const steady = mSteadyBeatTimes;
    engine::BeatTime const* const increments = mBeatIncrements;
    for (unsigned int i = 0; i < len; ++i) {
        steady[i] = clock;
        clock += increments[i];
    }
    mSteadyBeatClock = clock;
}

void TransportNode::calculateAccentArray(engine::Context const* context) {
    unsigned int const len = chunkLength(context);
    if (mGrooveNode == nullptr || !mGrooveNode->isGrooveEnabled()) {
        std::fill(mAccents, mAccents + len, 0.0f);
        return;
    }
    double const rate = mGrooveNode->getAccentRate();
    double const phase = mGrooveNode->getAccentPhase(0);
    double const amount = mGrooveNode->getAccentAmount(0);
    for (unsigned int i = 0; i < len; ++i) {
        double const beats = double(mBeatTimes[i] - mTimeSignatures[i].getStartTime()) / ONE_QUARTER_AS_DOUBLE;
        // A cosine over the quarters since the signature's start: with rate 1, phase 0 and amount
        // 0.5, a sample on the quarter gets 0.5 and one halfway to the next gets -0.5.
        mAccents[i] = float(amount * std::cos(2.0 * M_PI * rate * beats + 2.0 * M_PI * phase));
    }
}

// Appends the ticks that fall in the chunk; the caller sets mTickCount to zero first. The index
// selects a separate memory of the last tick: 0 for the clock's own pass, 1 for the repeat after
// automation playback, which would otherwise find the ticks already reported.
void TransportNode::calculateBeattimeTicks(engine::Context const* context, int index) {
    if (!mPlaying || index < 0 || index > 1)
        return;
    unsigned int const len = chunkLength(context);
    // One signature for the chunk and beat times that do not fall: the tick number only grows, so when it
    // is the last one reported at both ends of the chunk, no sample in between reports a tick.
    if (mSignatureHeldForChunk && len > 0 && mBeatTimesRise) {
        engine::TimeSignature const& s = mTimeSignatures[0];
        int64_t const quarterTicks = s.getTickRate() / 4;
        auto tickNumber = [&](unsigned int i) {
            return int32_t(((quarterTicks * (mBeatTimes[i] - s.getStartTime())) >> 32) + s.getStartTicks());
        };
        if (quarterTicks <= 0 ||
            (tickNumber(0) == mLastTickNumber[index] && tickNumber(len - 1) == mLastTickNumber[index]))
            return;
    }
    RoundingModeScope const downward(FE_DOWNWARD);
    for (unsigned int i = 0; i < len && mTickCount < MAX_CHUNK_FRAMES; ++i) {
        engine::TimeSignature const& s = mTimeSignatures[i];
        int64_t const w = s.getTickRate();
        int64_t const quarterTicks = w / 4;
        if (quarterTicks <= 0)
            continue;
        // The number of the last tick at or before the sample, rounded down. With a tick rate of
        // 16, a sample 2.3 quarters after the signature's start gives 9 plus the start ticks.
        int32_t const n = int32_t(((quarterTicks * (mBeatTimes[i] - s.getStartTime())) >> 32) + s.getStartTicks());
        if (n == mLastTickNumber[index])
            continue;
        int64_t const c = int64_t(n) - s.getStartTicks();
        engine::BeatTime const d =
            s.getStartTime() + engine::BeatTime(double(c) * ONE_QUARTER_AS_DOUBLE / double(quarterTicks));
        engine::BeatTime const increment = mBeatIncrements[i];
        // A new number alone is not enough; the tick must lie within the step that led to this
        // sample. After a jump to 2.3 quarters, tick 9 at 2.25 was not passed, so it is not
        // reported.
        if (!(mBeatTimes[i] - increment <= d && d <= mBeatTimes[i]))
            continue;
        engine::SampleTime sampleTime = engine::SampleTime(i) << 32;
        // Moves the tick back from the sample to its true place, in units of 2^32 per frame. A
        // tick halfway between frames 9 and 10 is found at i = 10 and gets 9.5. With no increment
        // there is nothing to divide by, and it stays on the frame.
        if (increment != 0)
            sampleTime += engine::SampleTime(double(d - mBeatTimes[i]) / double(increment) * ONE_QUARTER_AS_DOUBLE);
        int64_t const tpb = std::max<int64_t>(w / s.getDenominator(), 1);
        int64_t const numerator = std::max<int32_t>(s.getNumerator(), 1);
        // With 4 ticks per beat in 4/4, c = 21 is beat 5, so one bar on, beat 1, tick 1. Before
        // the signature's start, c = -1 gives the bar before, beat 3, tick 3.
        int64_t const beats = floorDiv(c, tpb);
        engine::DetailedBeatTime const position(d, int32_t(s.getStartMeasure() + floorDiv(beats, numerator)),
                                                (unsigned short)floorMod(beats, numerator),
                                                (unsigned short)floorMod(c, tpb));
        mTicks[mTickCount++] = engine::BeatTimeTick(sampleTime, position, mAccents[i]);
        mLastTickNumber[index] = n;
    }
}

void TransportNode::updateDelayedBeattimeArrays(engine::Context const* context) {
    unsigned int const len = chunkLength(context);
    if (len > 0) {
        // Start and stop are marked on the chunk's first entry alone, so a delayed reader sees
        // each of them once; the other entries only tell whether the transport plays.
        char const flags = mPlaying ? FLAG_PLAYING : 0;
        char first = flags;
        if (mStarted)
            first = char(first | FLAG_STARTED);
        if (mStopped)
            first = char(first | FLAG_STOPPED);
        mDelayedStateFlags.write(first);
        mDelayedStateFlags.writeRepeated(flags, len - 1);
    }
    mDelayedBeatTimes.writeBlock(mBeatTimes, len);
    mDelayedBeatIncrements.writeBlock(mBeatIncrements, len);
    mDelayedSteadyBeatTimes.writeBlock(mSteadyBeatTimes, len);
}

// Copies the source context into the target and overlays this chunk's state. It also uses up the
// one-time events at its end, so it must run once per chunk, after processf; a second call would
// publish a chunk without its jumps and starts.
void TransportNode::applyContext(engine::Context const* source, engine::Context* target, int totalProcessingDelay) {
    engine::Context::cloneToPreallocated(source, target);
    target->setBeatTime(mCurrentBeatTime, mSteadyBeatClock);
    target->setTempoArray(mTempos);
    target->setTimeSignatureArray(mTimeSignatures);
    target->setIsPlaying(mPlaying);
    target->setIsRecording(mRecording);
    target->setIsOverdubbing(mOverdubWhenRecording, mOverdubPlayingLauncherClips);
    target->setTransportJumpedAt(mJumpedAt, mJumpedFrom, mJumpedTo);
    target->preRollEndedAt = mPreRollEndOffset;
    bool const preRollPending = mPreRollTarget != NO_BEAT_TIME;
    target->isInPreRoll = preRollPending;
    target->setRecordingWasStartedAt(mRecordingStartedAt);
    target->setRecordingWasStoppedAt(mRecordingStoppedAt);
    // Automation is written only while playing and after the count-in, whatever the switches say.
    target->setWriteArrangerAutomation(mWriteArrangerAutomation && mPlaying && !preRollPending);
    target->setWriteClipLauncherAutomation(mWriteClipLauncherAutomation && mPlaying && !preRollPending);
    target->setAutomationWriteMode(engine::AutomationWriteMode(convertAutomationWriteMode(mAutomationWriteMode)));
    target->setShouldClearAllBuffers(mClearBuffers && !mStopped);
    target->setCrossfaderOutput(mCrossfadeNode ? mCrossfadeNode->getOutput() : nullptr);
    target->setTimeInSeconds(mTimeInSeconds);
    // A time at or below zero gives sample 0, since a negative double cannot be converted to an
    // unsigned number.
    target->setSampleTime(mTimeInSeconds > 0.0 ? uint64_t(mTimeInSeconds * source->getSampleRate()) : 0);
    target->setTransportJumped(mJumped);
    target->setTransportJumpedFromLoop(mJumpedFromLoop);
    target->setTransportStartAndStop(mStarted, mStopped);
    target->setBeatTimeArray(mBeatTimes, mContinuousBeatTimes, mSteadyBeatTimes);
    target->setBeatTimeDiffArray(mBeatIncrements, mBlockStep);
    target->setBeatTimeTicks(mTicks, mTickCount);
    if (mGrooveNode != nullptr && mGrooveNode->isGrooveEnabled())
        target->setShuffleSettings(mGrooveNode->getShuffleAmount(0), mGrooveNode->getShuffleRate());
    else
        target->setShuffleSettings(0.0, 0.0);
    // Without a loop node (none, or its timeline went) the context must not keep the last loop it showed.
    if (mLoopNode != nullptr)
        target->setLoop(loopIsOn(mLoopNode), mLoopNode->getLoopStart(), mLoopNode->getLoopEnd());
    else
        target->setLoop(false, 0, 0);
    target->setTotalProcessingDelay(totalProcessingDelay);
    target->setAccentArray(mAccents);
    target->setDelayedBufferPointers(&mDelayedBeatTimes, &mDelayedBeatIncrements, &mDelayedSteadyBeatTimes,
                                     &mDelayedStateFlags, &mDelayedTempos);

    // The chunk's events have been published.
    mClearBuffers = false;
    // Each of these describes one chunk only. Left set, a start or jump would be announced again
    // in the next one.
    mJumped = false;
    mJumpedFromLoop = false;
    mStarted = false;
    mStopped = false;
    mJumpedAt = -1;
    mRecordingStartedAt = -1;
    mRecordingStoppedAt = -1;
    // Keeps the offset relative to the current chunk: a pre-roll that ended at frame 100 reads
    // 100, then -412, then -924 with chunks of 512. Once it lies further back than the delay rings
    // reach, it goes to the minimum and stays there, so it cannot underflow.
    if (mPreRollEndOffset > -mDelayCapacity)
        mPreRollEndOffset -= int32_t(chunkLength(source));
    else
        mPreRollEndOffset = INT32_MIN;
}

void TransportNode::setLoopNode(CueMarkerTimelineNode* loop) {
    if (loop == mLoopNode)
        return;
    // Both sides point at each other, so the old loop is told to let go before the new one gets
    // this transport. Setting the same node again does nothing.
    CueMarkerTimelineNode* const previous = mLoopNode;
    mLoopNode = loop;
    if (previous != nullptr)
        previous->setTransport(nullptr);
    if (loop != nullptr)
        loop->setTransport(this);
}

void TransportNode::setTimeSignatureTimeline(EventTimelineNode* timeline) {
    if (mTimeSignatureLane != nullptr)
        mTimeSignatureLane->setArrangementAutomationTimeline(timeline);
}

// Runs the signature node again once automation has had its say, then rebuilds what depends on it.
// The new signatures and ticks replace those that applyContext published; beat times are not
// touched.
void TransportNode::modifyContextFromAutomationPlayback(engine::Context* context) {
    if (mTimeSignatureNode != nullptr && !mTimeSignatureNode->isDisabled())
        mTimeSignatureNode->processf(context);
    calculateTimeSignatureArray(context);
    mTickCount = 0;
    if (mPlaying)
        calculateBeattimeTicks(context, 1);
    context->setBeatTimeTicks(mTicks, mTickCount);
    context->setTimeSignatureArray(mTimeSignatures);
}

// Ends the chunk and has to run after applyContext, since it reads the published events from the
// context. The tempo made here is the one the next chunk's clock uses.
void TransportNode::afterProcess(engine::Context const* context) {
    for (DecimalValueAtomNode* child : {mTempoNode, mCrossfadeNode}) {
        if (child)
            child->process(context);
    }
    unsigned int const chunk = chunkLength(context);
    if (void* readout = mHelperNode ? mHelperNode->getAddress(READOUT_BYTES) : nullptr) {
        int32_t const delay = std::max(context->getTotalProcessingDelay(), 0);
        // The position being heard lags behind the one being computed by the processing delay, so
        // it is taken from the ring; a negative delay counts as none.
        double const heard = double(mDelayedBeatTimes.getDelayed(delay)) / ONE_QUARTER_AS_DOUBLE;
        engine::TimeSignature const last = chunk > 0 ? mTimeSignatures[chunk - 1] : engine::TimeSignature();
        double const q = AbletonLinkComponentNode::calculateQuantum(last.getNumerator(), last.getDenominator());
        double x = double(mCurrentBeatTime) / ONE_QUARTER_AS_DOUBLE;
        if (mSyncSource == SYNC_ABLETON_LINK)
            x = linkOnline() && chunk > 0 ? double(mLinkNode->getBeatTimes()[chunk - 1]) / ONE_QUARTER_AS_DOUBLE : 0.0;
        // The second value is the place within the quantum as a fraction: beat 9 with a quantum of
        // 4 gives 0.25. Under Link it follows the session's own beats, and it is 0 while the
        // session is offline.
        double const values[2] = {heard, std::fmod(x, q) / q};
        std::memcpy(readout, values, sizeof(values));
    }
    if (mPlaying) {
        unsigned int const len = chunk;
        // After a loop wrap the time restarts at the loop's start plus the frames since: a wrap at
        // frame 100 of 512 adds 412 frames. Other jumps have no time of their own, so it is worked
        // out from the beat as if the current tempo had always held; beat 8 at 120 gives 4
        // seconds. Otherwise the chunk's length is added.
        double const rate = context->getSampleRate();
        // The chunk's events were cleared when they were published; the context still carries them.
        if (context->hasTransportJumpedFromLoop())
            mTimeInSeconds = mLoopStartTime + double(int64_t(len) - context->getTransportJumpedAt()) / rate;
        else if (context->hasTransportJumped() && len > 0 && mTempos[0] > 0)
            mTimeInSeconds = double(mBeatTimes[len - 1]) * 60.0 / ONE_QUARTER_AS_DOUBLE / mTempos[0];
        else
            mTimeInSeconds += double(len) / rate;
    }
    // Every reader of the signature's announcements has run in this chunk.
    if (mTimeSignatureNode != nullptr)
        mTimeSignatureNode->clearAnnouncements();
    // Cleared last, once the tempo node has run and the next chunk can read a real tempo.
    mFirstChunk = false;
}

} // namespace mvr::core
