/*
 * Turns stamped MIDI clock events into one tempo value per frame. processf first takes the
 * transport events due in the chunk, which set the running state, the song position and the
 * restart point, then walks the frames: ticks feed a four-stage tempo filter and fix the position,
 * and outputIncrement lets the output position chase that position plus the offset. The tempos
 * written are the output's own speed, not the filter's estimate. chooseProcessFunc must have found
 * a buffer first; without one processf returns at once.
 */
#include "src/main/model-cpp/transport/MidiClockSlaveComponentNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/midiserver/MidiClockSlaveBuffer.h"
#include "src/main/cpp/midiserver/MidiProvider.h"
#include "src/main/model-cpp/routing/DirectMidiNoteSource.h"
#include "src/main/model-cpp/routing/LiveNoteSourceNodes.h"
#include "src/main/model-cpp/transport/EngineSampleRate.h"
#include "src/main/model-cpp/transport/MidiClockSlaveComponent.h"

#include <algorithm>
#include <cmath>

namespace mvr::core {

namespace {

// Without a tick for this long, a Start or Continue does not measure against the last tick.
constexpr int64_t TICK_GAP_NS = 250000000;
// 2^(4 x smoothness) times this is the smoothing time constant in seconds: 1 / (16 pi).
constexpr double SMOOTHING_SECONDS = 0.019894367886486918;
// 60 s / 24 ticks per quarter note, in ns: the tempo a tick interval of 1 ns would mean.
constexpr double TEMPO_NS = 2499999999.9999995;
constexpr double TICK_QUARTERS = 0.041666666666666664;
// 400 beats per minute in quarter notes per second: the fastest the output moves.
constexpr double MAX_QUARTERS_PER_SECOND = 6.666666666666667;
// The output catches up fast when it lags by more than this many frames' worth.
constexpr double FAST_CATCH_UP_FRAMES = 700.0;

DirectMidiNoteSourceNode const* asSource(EngineObjectNode const* node) {
    return dynamic_cast<DirectMidiNoteSourceNode const*>(node);
}

} // namespace

MidiClockSlaveComponentNode::MidiClockSlaveComponentNode(MidiClockSlaveComponent const* component)
    : ComponentNode(component) {
    double const rate = engineSampleRate();
    // Both factors scale the step of a single frame and depend on the sample rate: the fast one is
    // 1.5 at 44100 Hz and about 1.225 at 88200 Hz.
    mFastFactor = std::pow(1.5, 44100.0 / rate);
    mSlowFactor = std::pow(1.00000005, 44100.0 / rate);
    std::fill(mTempos, mTempos + MAX_CHUNK_FRAMES, INITIAL_TEMPO);
    if (component == nullptr)
        return;
    setOffsetInMillseconds(component->getOffsetInMilliseconds());
    mSmoothness = component->getSmoothness();
    if (DirectMidiNoteSource* source = component->getSelectedEngineSource())
        mSourceNode = source->createEngineObjectNode();
}

void MidiClockSlaveComponentNode::setOffsetInMillseconds(double milliseconds) {
    mOffsetInMilliseconds = milliseconds;
    mOffsetFrames = int32_t(0.001 * engineSampleRate() * milliseconds);
}

void MidiClockSlaveComponentNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (arguments == nullptr || arguments->getCount() < 1) {
        ComponentNode::onMessage(message, arguments);
        return;
    }
    switch (message) {
    case MidiClockSlaveComponent::SET_SELECTED_ENGINE_SOURCE:
        mSourceNode = static_cast<EngineObjectNode*>(arguments->getPointer(0));
        // The buffer belongs to the source's input port, so a new source needs the process
        // function configured again; the offset and smoothness are simply read by the next chunk.
        configureProcessFunc();
        break;
    case MidiClockSlaveComponent::SET_OFFSET_IN_MILLISECONDS:
        setOffsetInMillseconds(arguments->getDouble(0));
        break;
    case MidiClockSlaveComponent::SET_SMOOTHNESS:
        mSmoothness = arguments->getDouble(0);
        break;
    default:
        ComponentNode::onMessage(message, arguments);
        break;
    }
}

bool MidiClockSlaveComponentNode::canProcess() const {
    DirectMidiNoteSourceNode const* source = asSource(mSourceNode);
    return source != nullptr && source->isOpen() && source->getDeviceIndex() >= 0 &&
           source->getDeviceIndex() < INPUT_PORT_COUNT;
}

engine::ProcessableAndProcessFunc MidiClockSlaveComponentNode::chooseProcessFunc(engine::ProcessableOptions*) {
    // canProcess comes first because it rules out a null or foreign source node, which the device
    // index call relies on.
    mClockSlaveBuffer = canProcess() ? getMidiClockSlave(asSource(mSourceNode)->getDeviceIndex()) : nullptr;
    if (mClockSlaveBuffer == nullptr)
        return engine::ProcessableAndProcessFunc();
    return engine::ProcessableAndProcessFunc::of(this, &MidiClockSlaveComponentNode::processf);
}

void MidiClockSlaveComponentNode::resumeAfterGap(int64_t time) {
    if (time - mLastTickTime <= TICK_GAP_NS)
        return;
    // Measured across the pause, the next tick would drag the tempo down: 5 s between ticks reads
    // as 0.5 beats per minute. The stages restart settled on the last estimate instead, and at 125
    // the last tick is placed 20 ms back.
    std::fill(mStages, mStages + 4, mTempoEstimate);
    // As if the last tick had come one tick period earlier, so the first tick measures a full period.
    mLastTickTime = time - int64_t(2.5e9 / mTempoEstimate);
}

double MidiClockSlaveComponentNode::outputIncrement(double step, double d, double frameDuration) const {
    double const cap = MAX_QUARTERS_PER_SECOND * frameDuration;
    // More than 700 steps behind, the output runs at the fast factor: at 120 beats per minute and
    // 44100 Hz that is 180, until the lag is below the limit.
    if (d > FAST_CATCH_UP_FRAMES * step)
        return std::min({step * mFastFactor, cap, d});
    double const hi = std::min(step * mSlowFactor, cap);
    if (d > hi)
        return hi;
    // An output that is level with the target or ahead of it slows down by the fast factor, from
    // 120 to 80 in the same example, but does not turn back: the floor of a third of a quarter
    // note per second is 20 beats per minute.
    double const f = d < 0.0014285714285714286 * step ? mFastFactor : mSlowFactor;
    return std::max({step / f, frameDuration / 3.0, d});
}

// Real-time.
void MidiClockSlaveComponentNode::processf(engine::Context const* context) {
    using Buffer = MidiSystem::MidiClockSlaveBuffer;
    if (mClockSlaveBuffer == nullptr)
        return;
    unsigned int const len = std::min(context->getLen(), MAX_CHUNK_FRAMES);
    double const rate = context->getSampleRate();
    int64_t const rateInt = std::max<int64_t>(int64_t(rate), 1);
    int64_t const blockTime = context->getBlockTimeNanos();
    int64_t const offset = context->getIoDeviceOffset();
    int64_t const chunkStart = blockTime + offset * 1000000000 / rateInt;
    int64_t const chunkEnd = blockTime + (offset + len) * 1000000000 / rateInt;
    // One past len is a frame the loop below does not reach, so without a Start in this chunk
    // nothing is reset.
    int64_t resetFrame = int64_t(len) + 1;

    Buffer::Event event;
    // Events stamped at or after the chunk's end stay in the buffer for a later chunk; late ones
    // are taken now.
    while (mClockSlaveBuffer->peekTransportEvent(event) && event.time < chunkEnd) {
        switch (event.type) {
        case Buffer::START:
            mTransportState = RUNNING;
            mTickCount = 0;
            resumeAfterGap(event.time);
            mTickPosition = 0.0;
            mTarget = 0.0;
            mOutputPosition = 0.0;
            if (event.time >= chunkStart)
                resetFrame = int64_t(double(event.time - blockTime) * rate * 1e-9 - double(offset));
            break;
        case Buffer::CONTINUE:
            resumeAfterGap(event.time);
            mTransportState = RUNNING;
            break;
        case Buffer::STOP:
            mTransportState = STOPPED;
            break;
        case Buffer::SONG_POSITION:
            // A song position counts sixteenths, so 10 becomes 2.5 quarter notes. One that arrives
            // while running is dropped.
            if (mTransportState == STOPPED) {
                mSongPosition = event.value * 0.25;
                mPositionPending = true;
            }
            break;
        default:
            // The dispatcher writes no other type; one that appears anyway is skipped.
            break;
        }
        mClockSlaveBuffer->dropTransportEvent();
    }

    double const frameDuration = 1.0 / rate;
    // Smoothness 0 gives about 0.02 s, 0.5 about 0.08 s and 1 about 0.32 s.
    double const k = std::exp2(4.0 * mSmoothness) * SMOOTHING_SECONDS;
    for (unsigned int i = 0; i < len; ++i) {
        int64_t const frameEnd = blockTime + (offset + i + 1) * 1000000000 / rateInt;
        // Ticks stamped before the Start are still counted in the frames ahead of it, so the count
        // is cleared again here, before this frame's own ticks are read.
        if (int64_t(i) == resetFrame) {
            mTickCount = 0;
            mTickPosition = 0.0;
            mTarget = 0.0;
        }
        while (mClockSlaveBuffer->peekTickEvent(event) && event.time < frameEnd) {
            int64_t const dt = event.time - mLastTickTime;
            double const s = double(dt) * 1e-9;
            // The weight follows the time since the last tick: at 120 beats per minute a tick
            // comes after 0.0208 s, so with smoothness 0.5 a new value weighs about 0.21 in each
            // stage.
            double const a = s / (k + s);
            double const b = 1.0 - a;
            // Two ticks with one stamp carry no tempo; they only count.
            if (dt > 0) {
                double const instant = TEMPO_NS / double(dt);
                mStages[0] = a * instant + b * mStages[0];
                mStages[1] = a * mStages[0] + b * mStages[1];
                mStages[2] = a * mStages[1] + b * mStages[2];
                mStages[3] = a * mStages[2] + b * mStages[3];
                mTempoEstimate = mStages[3];
            }
            mLastTickTime = event.time;
            // The count is used before it goes up, so the first tick after a Start is position 0
            // and the 25th is one quarter note. This replaces the position that the frames since
            // the last tick had extrapolated.
            mTickPosition = mTickCount * TICK_QUARTERS;
            ++mTickCount;
            mClockSlaveBuffer->dropTickEvent();
        }
        double const step = mTempoEstimate / 60.0 * frameDuration;
        mTarget = mTickPosition + mOffsetFrames * step;
        double const inc = outputIncrement(step, mTarget - mOutputPosition, frameDuration);
        mTickPosition += step;
        mOutputPosition += inc;
        // Converts the increment back to beats per minute, so summing these tempos over the frames
        // gives the same movement as mOutputPosition.
        mTempos[i] = inc * rate * 60.0;
    }
}

} // namespace mvr::core
