#include "src/main/model-cpp/transport/AbletonLinkComponentNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/model-cpp/document/MavroDocumentNode.h"
#include "src/main/model-cpp/transport/AbletonLinkComponent.h"
#include "src/main/model-cpp/transport/LaunchQuantization.h"

#include <algorithm>
#include <cmath>

namespace mvr::core {

namespace {

constexpr double ONE_QUARTER = 4294967296.0;
// Below this drift (in quarter notes, times 100) the chunk runs free at the session tempo.
constexpr double DRIFT_FREE = 0.01;

} // namespace

AbletonLinkComponentNode::AbletonLinkComponentNode(AbletonLinkComponent const* component) : ComponentNode(component) {
    if (component != nullptr)
        mStartStopSync = component->getUseStarStopSync();
    std::fill(mTempos, mTempos + MAX_CHUNK_FRAMES, mSessionTempo);
}

double AbletonLinkComponentNode::calculateQuantum(int numerator, int denominator) {
    return calculateQuantum(numerator, denominator, MavroDocumentNode::getLaunchQuantization());
}

double AbletonLinkComponentNode::calculateQuantum(int numerator, int denominator, int32_t launchQuantization) {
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
    return quantum >= 1.0 ? quantum : 1.0;
}

AbletonLinkComponentNode::ChunkBeats AbletonLinkComponentNode::stepChunk(engine::BeatTime start,
                                                                         engine::BeatTime linkEnd,
                                                                         engine::BeatTime freeEnd, double carriedDrift,
                                                                         unsigned int frames, double sampleRate,
                                                                         engine::BeatTime* beatTimes, double* tempos) {
    if (frames == 0)
        return ChunkBeats{start, carriedDrift, 0.0};
    double const drift = double(linkEnd - freeEnd) * 0.01 / ONE_QUARTER + carriedDrift;
    double const a = std::fabs(drift);
    engine::BeatTime end = freeEnd;
    if (a > DRIFT_FREE) {
        // Between a free run and a jump, the end moves part of the way, quadratically in the drift.
        double const w = (a - DRIFT_FREE) * (a - DRIFT_FREE);
        end = w < 0.01 ? engine::BeatTime(double(linkEnd) * 100.0 * w + double(freeEnd) * (1.0 - 100.0 * w)) : linkEnd;
    }
    engine::BeatTime const step = (end - start) / engine::BeatTime(frames);
    double const tempo = double(step) * sampleRate * 60.0 / ONE_QUARTER;
    for (unsigned int i = 0; i < frames; ++i) {
        beatTimes[i] = start + engine::BeatTime(i) * step;
        tempos[i] = tempo;
    }
    beatTimes[frames] = end;
    return ChunkBeats{end, drift, tempo};
}

void AbletonLinkComponentNode::setSession(bool online, double tempo, engine::BeatTime beatAtNextChunk) {
    mOnline = online;
    mSessionTempo = tempo;
    mSessionBeat = beatAtNextChunk;
    mRemainder = 0;
}

void AbletonLinkComponentNode::setStartState(int32_t state) {
    mStartState = state;
}

void AbletonLinkComponentNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    bool const hasArgument = arguments != nullptr && arguments->getCount() > 0;
    switch (message) {
    case AbletonLinkComponent::SET_TEMPO:
    case AbletonLinkComponent::ACTIVATE:
        if (hasArgument && arguments->getDouble(0) > 0.0)
            mSessionTempo = arguments->getDouble(0);
        if (message == AbletonLinkComponent::ACTIVATE)
            mJoined = true;
        break;
    case AbletonLinkComponent::RESET_BEAT_TIME:
        mStartState = START_REQUESTED;
        break;
    case AbletonLinkComponent::DEACTIVATE:
        mJoined = false;
        mStartState = IDLE;
        break;
    case AbletonLinkComponent::SET_START_STOP_SYNC:
        if (hasArgument)
            mStartStopSync = arguments->getBool(0);
        break;
    default:
        break;
    }
}

// Audio thread.
void AbletonLinkComponentNode::processf(engine::Context const* context, int, engine::TimeSignature const&) {
    unsigned int const len = std::min<unsigned int>(context->getLen(), MAX_CHUNK_FRAMES);
    // A chunk of no frames leaves the node as it is.
    if (len == 0)
        return;
    int64_t const divisor = std::max<int64_t>(int64_t(60.0 * context->getSampleRate()), 1);
    for (unsigned int i = 0; i < len; ++i)
        mTempos[i] = mSessionTempo;
    // The session's beats, one entry past the chunk.
    int64_t const perSample = int64_t(4294967296.0 * mSessionTempo);
    engine::BeatTime beat = mSessionBeat;
    for (unsigned int i = 0; i <= len; ++i) {
        mBeatTimes[i] = beat;
        if (i < len) {
            int64_t const n = perSample + mRemainder;
            beat += n / divisor;
            mRemainder = n % divisor;
        }
    }
    mSessionBeat = mBeatTimes[len];
    // Without a session to wait for, a requested start is ready at once.
    if (mStartState == START_REQUESTED)
        mStartState = READY;
}

} // namespace mvr::core
