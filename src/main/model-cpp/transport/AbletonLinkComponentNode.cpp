/*
 * Turns the Link session's beats and tempo into a straight ramp of beat times for a chunk,
 * correcting gradually when the two drift apart. Messages swap the session, or leave a tempo or a
 * start for processf to pick up in the next chunk. There the pending changes go into one captured
 * session state, which is committed and then read for the chunk's beats; stepChunk spreads these
 * over the frames. A start passes from START_REQUESTED through COUNT_IN to RUNNING, where a chunk
 * begins at the beat the last one ended on.
 */
#include "src/main/model-cpp/transport/AbletonLinkComponentNode.h"

#include "model-gen/mavro_core/AbletonLinkTempoValueAtomBase.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/model-cpp/document/MavroDocumentNode.h"
#include "src/main/model-cpp/transport/AbletonLinkComponent.h"
#include "src/main/model-cpp/transport/LaunchQuantization.h"
#include "src/main/model-cpp/transport/LinkSession.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace mvr::core {

namespace {

constexpr double ONE_QUARTER = 4294967296.0;
// Below this drift (in quarter notes, times 100) the chunk runs free at the session tempo.
constexpr double DRIFT_FREE = 0.01;
// 2^32 / 60: beats per minute times seconds to 32.32 quarter notes.
constexpr double BEAT_TIME_PER_BPM_SECOND = 71582788.26666667;

engine::BeatTime toBeatTime(double beats) {
    // 1.5 beats give 6442450944; what lies below 2^-32 of a beat is cut off.
    return engine::BeatTime(beats * ONE_QUARTER);
}

} // namespace

AbletonLinkComponentNode::AbletonLinkComponentNode(AbletonLinkComponent const* component) : ComponentNode(component) {
    if (component != nullptr) {
        mHolder = component->getHolder();
        if (auto* tempo = dynamic_cast<EngineObject*>(component->getTempo()))
            mTempoNode = tempo->createEngineObjectNode();
        mStartStopSyncEnabled = component->getUseStarStopSync();
        // A node made while Link is active (the transport's nodes rebuilt) follows the session at once.
        if (mHolder->instance)
            mSession = new HeldLinkSession(mHolder->instance);
    }
    // The arrays have no initialisers of their own, so they are filled before the node is handed
    // out.
    resetArrays();
}

// Object-manager thread (nodes come back on the deletion ring): a reference still held goes with the node.
AbletonLinkComponentNode::~AbletonLinkComponentNode() {
    delete mTempoNode;
    delete mSession;
}

void AbletonLinkComponentNode::afterInit() {
    ComponentNode::afterInit();
    if (mTempoNode != nullptr)
        mTempoNode->afterInit();
}

double AbletonLinkComponentNode::calculateQuantum(int numerator, int denominator) {
    return calculateQuantum(numerator, denominator, MavroDocumentNode::getLaunchQuantization());
}

double AbletonLinkComponentNode::calculateQuantum(engine::TimeSignature const& signature) {
    return calculateQuantum(signature.getNumerator(), signature.getDenominator());
}

double AbletonLinkComponentNode::calculateQuantum(int numerator, int denominator, int32_t launchQuantization) {
    // 6/8 gives a bar of 3.0 quarter notes, so LAUNCH_QUANTIZATION_BARS_4 gives 12.0; a setting
    // without a case keeps 1.0.
    double const bar = numerator > 0 && denominator > 0 ? 4.0 * numerator / denominator : 4.0;
    double quantum = 1.0;
    switch (launchQuantization) {
    case LAUNCH_QUANTIZATION_DEFAULT:
    case LAUNCH_QUANTIZATION_BAR:
        quantum = bar;
        break;
    case LAUNCH_QUANTIZATION_BARS_8:
        quantum = 8.0 * bar;
        break;
    case LAUNCH_QUANTIZATION_BARS_4:
        quantum = 4.0 * bar;
        break;
    case LAUNCH_QUANTIZATION_BARS_2:
        quantum = 2.0 * bar;
        break;
    case LAUNCH_QUANTIZATION_HALF:
        quantum = 2.0;
        break;
    default:
        break;
    }
    // A bar shorter than a quarter note (3/16 gives 0.75) is the quantum as it is: the session takes any
    // positive quantum.
    return quantum;
}

AbletonLinkComponentNode::ChunkBeats AbletonLinkComponentNode::stepChunk(engine::BeatTime start,
                                                                         engine::BeatTime linkEnd,
                                                                         engine::BeatTime freeEnd, double carriedDrift,
                                                                         unsigned int frames, double sampleRate,
                                                                         engine::BeatTime* beatTimes, double* tempos) {
    if (frames == 0)
        return ChunkBeats{start, carriedDrift, 0.0};
    // A running average of the error: with 0.99 of the last drift carried in, a steady error of
    // 0.05 quarter notes settles at a drift of 0.05, while a single chunk with that error adds
    // only 0.0005. Jitter in one chunk thus hardly moves the tempo.
    double const drift = double(linkEnd - freeEnd) * 0.01 / ONE_QUARTER + carriedDrift;
    double const a = std::fabs(drift);
    engine::BeatTime end = freeEnd;
    if (a > DRIFT_FREE) {
        // Between a free run and a jump, the end moves part of the way, quadratically in the drift.
        double const w = (a - DRIFT_FREE) * (a - DRIFT_FREE);
        // The weight 100 * w grows from 0 at a drift of 0.01 to 1 at 0.11, from where the end is
        // linkEnd itself. A drift of 0.06 gives w = 0.0025, so the end moves a quarter of the way.
        end = w < 0.01 ? engine::BeatTime(double(linkEnd) * 100.0 * w + double(freeEnd) * (1.0 - 100.0 * w)) : linkEnd;
    }
    engine::BeatTime const step = (end - start) / engine::BeatTime(frames);
    double const tempo = double(step) * sampleRate * 60.0 / ONE_QUARTER;
    for (unsigned int i = 0; i < frames; ++i) {
        beatTimes[i] = start + engine::BeatTime(i) * step;
        tempos[i] = tempo;
    }
    // The exact end instead of start + frames * step, which misses the remainder dropped by the
    // division; the next running chunk starts at this same value.
    beatTimes[frames] = end;
    return ChunkBeats{end, drift, tempo};
}

bool AbletonLinkComponentNode::isOnline() const {
    return mSession != nullptr && mSession->instance->isEnabled();
}

void AbletonLinkComponentNode::resetArrays() {
    std::fill(mBeatTimes, mBeatTimes + MAX_CHUNK_FRAMES + 1, BEAT_TIME_AT_RESET);
    std::fill(mTempos, mTempos + MAX_CHUNK_FRAMES, mLastTempo);
}

void AbletonLinkComponentNode::reset() {
    // mDrift and mChunkEndBeatTime keep their old values: processf reads them only in RUNNING, and
    // the count-in chunk that leads there writes both first.
    mSyncState = IDLE;
    resetArrays();
}

// Audio thread: only pointers change hands; a replaced reference goes back to the object-manager thread.
void AbletonLinkComponentNode::activate(HeldLinkSession* session) {
    // activateLink sets the model's count to 0 too, so peers already present are reported again in
    // the first chunk.
    mReportedPeerCount = 0;
    reset();
    // Retiring a reference that stays in use would leave mSession dangling.
    if (session == mSession)
        return;
    if (mSession != nullptr)
        NodeManager::retire(mSession);
    mSession = session;
}

void AbletonLinkComponentNode::deactivate() {
    if (mSession != nullptr)
        NodeManager::retire(mSession);
    mSession = nullptr;
    mReportedPeerCount = 0;
    reset();
}

void AbletonLinkComponentNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    bool const hasArgument = arguments != nullptr && arguments->getCount() > 0;
    switch (message) {
    case AbletonLinkComponent::SET_TEMPO:
        if (hasArgument) {
            // The last request before a chunk wins; one that arrives without an enabled session
            // stays pending until a chunk has one.
            mRequestedTempo = arguments->getDouble(0);
            mTempoRequestPending = true;
        }
        break;
    case AbletonLinkComponent::RESET_BEAT_TIME:
        mSyncState = START_REQUESTED;
        break;
    case AbletonLinkComponent::ACTIVATE:
        // Without a pointer in slot 1 this passes null, and activate then gives back the held
        // reference and leaves the node without a session.
        activate(arguments != nullptr && arguments->getCount() > 1 &&
                         arguments->getSlotType(1) == engine::Arguments::POINTER
                     ? static_cast<HeldLinkSession*>(arguments->getPointer(1))
                     : nullptr);
        break;
    case AbletonLinkComponent::DEACTIVATE:
        deactivate();
        break;
    case AbletonLinkComponent::SET_START_STOP_SYNC:
        if (hasArgument) {
            mStartStopSyncEnabled = arguments->getBool(0);
            // An atomic flag of the session's.
            if (mSession != nullptr)
                mSession->instance->enableStartStopSync(mStartStopSyncEnabled);
        }
        break;
    default:
        ComponentNode::onMessage(message, arguments);
        break;
    }
}

// Audio thread. Capture, commit and the peer count are the library's real-time calls; the session state
// is a value on the stack.
void AbletonLinkComponentNode::processf(engine::Context const* context, int frameOffset,
                                        engine::TimeSignature const& signature) {
    unsigned int const frames = std::min<unsigned int>(context->getLen(), MAX_CHUNK_FRAMES);
    // A chunk of no frames leaves the node as it is (the steps below divide by the frame count).
    if (mSession == nullptr || frames == 0)
        return;
    LinkSession& link = *mSession->instance;
    if (!link.isEnabled())
        return;
    double const quantum = calculateQuantum(signature);

    int64_t const rate = std::max<int64_t>(int64_t(context->getSampleRate()), 1);
    int64_t const nsPerFrame = int64_t(context->getInvSampleRate() * 1e9);
    // The device offset counts frames: 480 at 48 kHz add 10000000 ns.
    int64_t const blockNanos = context->getBlockTimeNanos() + int64_t(context->getIoDeviceOffset()) * 1000000000 / rate;
    std::chrono::microseconds const t0(blockNanos / 1000 + int64_t(std::max(frameOffset, 0)) * nsPerFrame / 1000);

    LinkSession::SessionState state = link.captureAudioSessionState();
    if (mSyncState == START_REQUESTED) {
        // The request is used up here, so later count-in chunks do not place beat 0 anew.
        mSyncState = COUNT_IN;
        if (mStartStopSyncEnabled)
            state.setIsPlaying(true, t0);
        // Beat 0 at t0 alone, else at the session's next quantum boundary.
        state.requestBeatAtTime(0.0, t0, quantum);
    } else if (mSyncState == IDLE && mStartStopSyncEnabled && mSessionWasPlaying) {
        // mSessionWasPlaying still holds the last chunk's value, so the stop goes out once: the
        // end of this call sees the change, sends REPORT_STOP and clears the flag.
        state.setIsPlaying(false, t0);
    }
    if (mTempoRequestPending) {
        mTempoRequestPending = false;
        state.setTempo(mRequestedTempo, t0);
    }
    link.commitAudioSessionState(state);

    double const bpm = state.tempo();
    engine::BeatTime start;
    double carriedDrift = 0.0;
    if (mSyncState == RUNNING) {
        // Starting at the last end rather than at the session's beat avoids gaps in the beat time;
        // the difference is worked off through the drift.
        start = mChunkEndBeatTime;
        carriedDrift = mDrift * 0.99;
    } else {
        // Until it runs, the chunk takes its start from the session; during the count-in, beats
        // before the requested 0 are negative.
        start = toBeatTime(state.beatAtTime(t0, quantum));
    }
    mBlockStartBeatTime = start;
    std::chrono::microseconds const t1 = t0 + std::chrono::microseconds(int64_t(frames) * nsPerFrame / 1000);
    engine::BeatTime const linkEnd = toBeatTime(state.beatAtTime(t1, quantum));
    // 480 frames at 48 kHz and 120 beats per minute advance 0.02 quarter notes.
    engine::BeatTime const freeEnd =
        start + engine::BeatTime((double(frames) * context->getInvSampleRate()) * (bpm * BEAT_TIME_PER_BPM_SECOND));
    ChunkBeats const beats =
        stepChunk(start, linkEnd, freeEnd, carriedDrift, frames, context->getSampleRate(), mBeatTimes, mTempos);
    mDrift = beats.drift;
    mLastTempo = beats.tempo;
    mChunkEndBeatTime = beats.end;

    // The chunk's last frame must have reached beat 0, not just its end, which belongs to the next
    // chunk.
    if (mSyncState == COUNT_IN && mBeatTimes[frames - 1] >= 0)
        mSyncState = RUNNING;

    int64_t const peers = int64_t(link.numPeers());
    if (peers != mReportedPeerCount) {
        mReportedPeerCount = peers;
        sendMessage(AbletonLinkComponent::REPORT_NUM_PEERS, engine::Arguments::createWithInt(int(peers)));
    }
    bool const playing = state.isPlaying();
    if (mStartStopSyncEnabled && playing != mSessionWasPlaying) {
        // A session playing because of the node's own start finds the state past IDLE, so no
        // REPORT_START goes back to the transport that asked for it.
        if (playing && mSyncState == IDLE)
            sendMessage(AbletonLinkComponent::REPORT_START, nullptr);
        else if (!playing)
            sendMessage(AbletonLinkComponent::REPORT_STOP, nullptr);
        mSessionWasPlaying = playing;
    }
}

} // namespace mvr::core
