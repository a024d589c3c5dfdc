#include "src/main/model-cpp/transport/AbletonLinkComponentNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/model-cpp/transport/AbletonLinkComponent.h"

#include <algorithm>
#include <atomic>

namespace mvr::core {

namespace {

std::atomic<double> quantumSetting{1.0};

} // namespace

AbletonLinkComponentNode::AbletonLinkComponentNode(AbletonLinkComponent const* component) : ComponentNode(component) {
    if (component != nullptr)
        mStartStopSync = component->getUseStarStopSync();
    std::fill(mTempos, mTempos + MAX_CHUNK_FRAMES, mSessionTempo);
}

double AbletonLinkComponentNode::calculateQuantum(int numerator, int denominator) {
    double const bar = numerator > 0 && denominator > 0 ? 4.0 * numerator / denominator : 4.0;
    double const quantum = bar * quantumSetting.load(std::memory_order_relaxed);
    return quantum >= 1.0 ? quantum : 1.0;
}

void AbletonLinkComponentNode::setQuantumSetting(double bars) {
    quantumSetting.store(bars > 0.0 ? bars : 1.0, std::memory_order_relaxed);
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
