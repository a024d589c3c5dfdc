/*
 * Turns transport ticks and beep-pattern steps into queued clicks, then renders them frame by
 * frame from waveforms computed at construction. Queue starts are in 1/256 frame, relative to the
 * current chunk, and are shifted back by the chunk's length at its end. One click sounds at a
 * time: starting the next replaces the one still playing. The ring, the playing click's position
 * and the pattern's phase carry over between chunks, so a click may span several of them.
 */
#include "src/main/model-cpp/transport/MetronomeProcessor.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/model-cpp/engine_configuration/EngineConfiguration.h"
#include "src/main/model-cpp/transport/Metronome.h"
#include "src/main/model-cpp/transport/MetronomeNode.h"

#include <algorithm>
#include <cmath>

namespace mvr::core {

namespace {

constexpr double CLICK_SECONDS = 0.0058049886;
constexpr float BEEP_AMPLITUDE = 0.31622776f;

// The fixed beep pattern: a short call, a long answer and a rest, then the same a fifth higher in rhythm
// (three short beeps and a long one). Bits set are beeps; a set bit followed by a set bit is a long beep
// taking three steps.
constexpr char const* PATTERN = "1010110001010101100000";

} // namespace

// Two phasors, one for the square wave and one for the fade, are turned by a fixed angle per
// sample, which needs sine and cosine only once each. A length of zero or less gives an empty
// waveform.
std::vector<float> makeClickWaveform(double rate, double frequency, int64_t length, float amplitude) {
    std::vector<float> wave(size_t(length > 0 ? length : 0));
    if (wave.empty())
        return wave;
    float squareSin = 0.0f, squareCos = 1.0f;
    float fadeSin = 0.0f, fadeCos = 1.0f;
    float stepSin = 0.0f, stepCos = 0.0f, fadeStepSin = 0.0f, fadeStepCos = 0.0f;
    sincosf(float(2.0 * M_PI * frequency / rate), &stepSin, &stepCos);
    // The fade angle runs from 0 towards pi, so (1 + cos) / 2 falls from 1 through 0.5 at the
    // middle to nearly 0 at the end.
    sincosf(float(M_PI / double(length)), &fadeStepSin, &fadeStepCos);
    for (size_t n = 0; n < wave.size(); ++n) {
        float const square = squareSin < 0.0f ? 1.0f : -1.0f;
        wave[n] = square * (1.0f + fadeCos) * 0.5f * amplitude;
        // Both new components need the old pair, hence the temporaries before either is
        // overwritten.
        float const s = squareSin * stepCos + squareCos * stepSin;
        float const c = squareCos * stepCos - squareSin * stepSin;
        squareSin = s;
        squareCos = c;
        float const fs = fadeSin * fadeStepCos + fadeCos * fadeStepSin;
        float const fc = fadeCos * fadeStepCos - fadeSin * fadeStepSin;
        fadeSin = fs;
        fadeCos = fc;
    }
    return wave;
}

float MetronomeProcessor::levelGainOf(double levelDb) {
    return float(std::pow(10.0, 0.05 * levelDb));
}

MetronomeProcessor::MetronomeProcessor(double sampleRate, int oversamplingExponent, bool enabled, bool playTicks,
                                       double levelDb, int32_t alignmentDelay, MetronomeNode const* node)
    : mEnabled(enabled), mPlayTicks(playTicks), mLevelGain(levelGainOf(levelDb)), mAlignmentDelay(alignmentDelay),
      mNode(node), mOutput(MAX_CHUNK_FRAMES, 2) {
    int64_t const r = int64_t(sampleRate) << (oversamplingExponent > 0 ? oversamplingExponent : 0);
    // The product is taken in single precision before truncation, and this matters: at 44100 Hz a
    // click comes to 256 samples, while the double product, just under 256, would truncate to 255.
    auto lengthOf = [r](double k) { return int64_t(float(r) * float(k)); };
    double const rate = double(r > 0 ? r : 1);
    mBarClick = makeClickWaveform(rate, 1200.0, lengthOf(CLICK_SECONDS), 1.0f);
    mBeatClick = makeClickWaveform(rate, 600.0, lengthOf(CLICK_SECONDS), 1.0f);
    mTickClick = makeClickWaveform(rate, 600.0, lengthOf(CLICK_SECONDS), 0.1f);
    mShortBeep = makeClickWaveform(rate, 800.0, lengthOf(0.1), BEEP_AMPLITUDE);
    mLongBeep = makeClickWaveform(rate, 1600.0 / 3.0, lengthOf(0.3), BEEP_AMPLITUDE);
    mOutput.getBuffer()->clear();
}

// Null stands for silence: the render loop gets it for NONE and writes zeros.
std::vector<float> const* MetronomeProcessor::waveformOf(int32_t kind) const {
    switch (kind) {
    case BAR:
        return &mBarClick;
    case BEAT:
        return &mBeatClick;
    case TICK:
        return &mTickClick;
    case SHORT_BEEP:
        return &mShortBeep;
    case LONG_BEEP:
        return &mLongBeep;
    default:
        return nullptr;
    }
}

std::vector<float> const& MetronomeProcessor::getWaveform(ClickKind kind) const {
    static std::vector<float> const none;
    std::vector<float> const* wave = waveformOf(kind);
    return wave ? *wave : none;
}

int32_t MetronomeProcessor::patternLength() {
    return int32_t(std::char_traits<char>::length(PATTERN));
}

// Positions past the pattern's end read as unset, which gives the rest before it repeats.
bool MetronomeProcessor::patternBit(int32_t i) const {
    return i >= 0 && i < patternLength() && PATTERN[i] == '1';
}

void MetronomeProcessor::onMessage(unsigned int message, engine::Arguments const* arguments) {
    // Each known message reads argument 0, so one without arguments is ignored.
    if (arguments == nullptr || arguments->getCount() < 1)
        return;
    switch (message) {
    case Metronome::SET_ENABLED:
        mEnabled = arguments->getBool(0);
        break;
    case Metronome::SET_LEVEL:
        mLevelGain = levelGainOf(arguments->getDouble(0));
        break;
    case Metronome::SET_PLAY_TICKS:
        mPlayTicks = arguments->getBool(0);
        break;
    case Metronome::SET_TIME_ALIGNMENT_DELAY:
        mAlignmentDelay = arguments->getInt(0);
        break;
    default:
        break;
    }
}

// Audio thread: a full ring keeps the clicks already queued.
void MetronomeProcessor::queue(engine::time_fx1616 start, int32_t kind, float gain) {
    // One slot stays free so that equal indices can only mean an empty ring; at most 2047 clicks
    // are therefore waiting.
    int32_t const next = (mWriteIndex + 1) % QUEUE_SIZE;
    if (next == mReadIndex) {
        ++mDroppedClicks;
        return;
    }
    mQueue[mWriteIndex] = {start, kind, gain};
    mWriteIndex = next;
}

void MetronomeProcessor::queuePattern(engine::Context const* context, unsigned int len) {
    int32_t const step = int32_t(0.1 * context->getSampleRate());
    if (step <= 0)
        return;
    // The first grid point of the chunk lies (step - phase) mod step samples in.
    for (int32_t f = (step - mPatternPhase) % step; f < int32_t(len); f += step) {
        // The pattern repeats every 512 positions; with 22 bits defined, positions 22 to 511 are
        // silent.
        int32_t const o = mPatternPosition % 512;
        if (patternBit(o)) {
            // Two set bits in a row make one long beep. At position 4, bits 4 and 5 are set, so
            // the position jumps to 7 and bit 5 starts no beep of its own.
            if (o + 2 < patternLength() && patternBit(o + 1)) {
                queue(f * 256, LONG_BEEP, 1.0f);
                mPatternPosition += 3;
            } else {
                queue(f * 256, SHORT_BEEP, 1.0f);
                mPatternPosition += 1;
            }
        } else {
            mPatternPosition += 1;
        }
    }
    // Keeps the grid steady across chunks. With step 4800, phase 4608 and 512 frames, the grid
    // point falls at frame 192 and the new phase is 320, the frames since that point.
    mPatternPhase = (mPatternPhase + int32_t(len)) % step;
}

void MetronomeProcessor::processf(engine::Context const* context) {
    // The outport was made for MAX_CHUNK_FRAMES, so no more frames than that may be written.
    unsigned int const len = std::min<unsigned int>(context->getLen(), MAX_CHUNK_FRAMES);
    bool const wanted = (engine_configuration::EngineConfiguration::alwaysPlayMetronomeDuringPreRoll() && context->isInPreRoll) || mEnabled;
    bool const pattern = mNode != nullptr && mNode->getPatternFlag();
    engine::AudioBuffer* out = mOutput.getBuffer();
    if (!context->isPlaying() || (!wanted && !pattern)) {
        out->clear();
        // Drops waiting clicks, so that none queued before a stop sounds when playback resumes.
        mReadIndex = mWriteIndex;
        return;
    }
    if (wanted) {
        for (uint32_t k = 0; k < context->getBeatTimeTickCount(); ++k) {
            engine::BeatTimeTick const* tick = context->getBeatTimeTickAt(k);
            int32_t kind = NONE;
            if (tick->getTick() == 0 && tick->getBeat() == 0)
                kind = BAR;
            else if (tick->getTick() == 0)
                kind = BEAT;
            else if (mPlayTicks)
                kind = TICK;
            // The accent raises the gain: 0 gives 1.0 and 1 gives 1.5. The level is applied later,
            // when the click starts.
            if (kind != NONE)
                queue(tick->getTime(), kind, 0.5f * tick->getAccent() + 1.0f);
        }
    }
    if (pattern)
        queuePattern(context, len);

    uint32_t const channels = out->getChannels();
    float* samples = out->data();
    for (unsigned int f = 0; f < len; ++f) {
        // The delay is in frames and moves the start either way: a click at frame 100 with delay
        // 20 begins at frame 121, the first to pass the comparison. At most one click is taken per
        // frame.
        if (mReadIndex != mWriteIndex && mQueue[mReadIndex].start / 256 < int32_t(f) - mAlignmentDelay) {
            Click const& click = mQueue[mReadIndex];
            mClickKind = click.kind;
            // The level is fixed when the click starts, so a level change is heard from the next
            // click on and does not step within one.
            mClickGain = click.gain * mLevelGain;
            mClickPosition = 0;
            mReadIndex = (mReadIndex + 1) % QUEUE_SIZE;
        }
        float value = 0.0f;
        if (std::vector<float> const* wave = waveformOf(mClickKind)) {
            if (mClickPosition >= int32_t(wave->size())) {
                mClickKind = NONE;
            } else {
                value = (*wave)[size_t(mClickPosition)];
                // Beeps skip this gain, so they keep their built-in amplitude whatever the level
                // or accent.
                if (mClickKind == BAR || mClickKind == BEAT || mClickKind == TICK)
                    value *= mClickGain;
            }
        }
        ++mClickPosition;
        for (uint32_t c = 0; c < channels; ++c)
            samples[f * channels + c] = value;
    }
    out->afterWrite(false);
    // Rebases waiting clicks to the next chunk. Frame 500 with delay 100 is not reached in a chunk
    // of 512, so it becomes -12 and starts at frame 89 of the next, which is 601 from the old
    // origin.
    for (int32_t k = mReadIndex; k != mWriteIndex; k = (k + 1) % QUEUE_SIZE)
        mQueue[k].start -= int32_t(len) * 256;
}

} // namespace mvr::core
