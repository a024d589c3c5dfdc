/*
 * Turns audio inputs into envelope levels, gains and compressed audio, one chunk per call. The
 * processing functions fetch their output buffer and return if there is none, wrap their inputs as
 * Signal views, then compute frame by frame. The detector, the limiter and the feedback compressor
 * are recursive: they copy an envelope or gain member to a local, update it for each frame and
 * store it back, so a chunk continues where the previous one ended. The dynamics gain computer
 * keeps no such memory in its audio path; it only collects the range of its input for the analysis
 * helper.
 */
#include "src/main/model-cpp/atoms/dynamics/DynamicsAtomProcessors.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/include/engine/vector/VectorMath.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelperNode.h"
#include "src/main/model-cpp/atoms/AtomInputs.h"
#include "src/main/model-cpp/atoms/dynamics/TransferFunctionAtomAtomNode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <xmmintrin.h>

namespace mvr::common_atoms {

namespace {

// An input read sample by sample with its own stride: 0 for a constant chunk (and for a missing input,
// which reads as 0), else the channel count.
struct Signal {
    float const* data;
    uint32_t stride;
    uint32_t channels;
    // Stride 2 reads frame 3, channel 1 from data[7]; stride 0 reads data[1] for channel 1 at any
    // frame.
    float at(uint32_t frame, uint32_t channel = 0) const { return data[frame * stride + channel]; }
};

// Backs missing inputs: with stride 0 the index is the channel alone, so a read stays within the
// pattern slots.
constexpr float ZEROS[engine::AudioBuffer::PATTERN_SLOTS] = {};

Signal signalOf(engine::Processor& processor, unsigned index) {
    // The cast gives null both for an absent port and for one that is not audio, so either reads
    // as silence.
    auto const* inport = dynamic_cast<engine::AudioInport const*>(processor.getInport(index));
    engine::AudioBuffer const* buffer = inport != nullptr ? inport->getBuffer() : nullptr;
    if (buffer == nullptr)
        return {ZEROS, 0, 1};
    return {buffer->data(), uint32_t(buffer->state), buffer->getChannels()};
}

engine::AudioBuffer* outputOf(engine::Processor& processor, unsigned index) {
    auto* outport = dynamic_cast<engine::AudioOutport*>(processor.getOutport(index));
    return outport != nullptr ? outport->getBuffer() : nullptr;
}

// The frames this chunk writes: at most the output's capacity.
uint32_t framesFor(engine::Context const* context, engine::AudioBuffer const* out) {
    // A context longer than the buffer would otherwise write past its end.
    return std::min(context->getLen(), out->getFrames());
}

// exp(-1 / (time x rate)); a time of 0 or below (or none) follows at once.
float expCoefficient(float time, float sampleRate) {
    // For 0.01 s at 48000 Hz, k is 480 and the result about 0.9979. A NaN time fails the
    // comparison too and gives 0.
    float const k = time * sampleRate;
    return k > 0.0f ? std::exp(-1.0f / k) : 0.0f;
}

// 0.1^(1 / (time x rate)): 90 % of the way in one time; a time of 0 or below (or none) follows at once.
float tenthCoefficient(float time, float sampleRate) {
    // With k = 480 the result is about 0.9952, and 480 steps of it leave 0.1 of the distance.
    float const k = time * sampleRate;
    return k > 0.0f ? std::pow(0.1f, 1.0f / k) : 0.0f;
}

// threshold / max(threshold, level); 0 / 0 (or any other undefined ratio) leaves the gain at 1.
float limitTarget(float threshold, float level) {
    // A threshold of 0.5 gives 0.25 at level 2, and 1 at any level up to 0.5.
    float const t = threshold / std::max(threshold, level);
    return std::isnan(t) ? 1.0f : t;
}

float kneeTerm(float amount, float knee, float inverseKnee) {
    // The quadratic starts at 0 where amount is -knee and meets the straight line at +knee. With
    // knee 6, amount 0 gives 36 x 0.25 / 6 = 1.5. A knee of 0 returns here, before its infinite
    // inverse is used.
    float const over = std::max(0.0f, amount);
    if (over >= knee)
        return over;
    float const inside = std::max(0.0f, amount + knee);
    return inside * inside * 0.25f * inverseKnee;
}

// Four consecutive frames of channel 0 of an input.
__m128 load4(Signal const& signal, uint32_t frame) {
    if (signal.stride == 0)
        return _mm_set1_ps(signal.data[0]);
    // The unaligned load is needed because nothing here guarantees the alignment of the input
    // data. The caller must make sure that frame + 3 is still inside the chunk.
    if (signal.stride == 1)
        return _mm_loadu_ps(signal.data + frame);
    return _mm_setr_ps(signal.at(frame), signal.at(frame + 1), signal.at(frame + 2), signal.at(frame + 3));
}

// kneeTerm in four lanes: the lanes where max(0, amount) reaches the knee take it, the others the
// quadratic inside the knee.
__m128 kneeTerm4(__m128 amount, __m128 knee, __m128 inverseKnee) {
    __m128 const zero = _mm_setzero_ps();
    __m128 const over = _mm_max_ps(zero, amount);
    __m128 const inside = _mm_max_ps(zero, _mm_add_ps(amount, knee));
    __m128 const soft = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(inside, inside), _mm_set1_ps(0.25f)), inverseKnee);
    // Both results are computed for every lane. With a knee of 0 the quadratic can be NaN (0 x
    // infinity), but the mask is then set and drops it.
    __m128 const reached = _mm_cmpge_ps(over, knee);
    return _mm_or_ps(_mm_and_ps(reached, over), _mm_andnot_ps(reached, soft));
}

// ln 10 / 20: exp(dB x this) is the linear gain.
constexpr float DB_TO_EXPONENT = 0.115129255f;

} // namespace

DynamicsPortsProcessor::DynamicsPortsProcessor(engine::ProcessorSpecification const& spec,
                                               engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec) {
    init(spec, env);
}

// ---- gain detector ----

void GainDetectorAtomProcessor::processf(engine::Context const* context) {
    engine::AudioBuffer* out = outputOf(*this, 0);
    if (out == nullptr)
        return;
    uint32_t const frames = framesFor(context, out);
    float const rate = float(context->getSampleRate());
    Signal const signal = signalOf(*this, 0);
    Signal const attack = signalOf(*this, 1);
    Signal const release = signalOf(*this, 2);
    // Read once, so one mode holds for the whole chunk.
    bool const meanSquare = lastIntValue(*this, 3) == 1;
    // Any channel count other than two is detected from channel 0 alone.
    bool const stereo = signal.channels == 2;
    float* y = out->data();
    uint32_t const stride = out->getChannels();
    // The coefficients of a block, on the stack.
    constexpr uint32_t BLOCK = 256;
    float a[BLOCK], r[BLOCK];
    float e = mEnvelope;
    for (uint32_t start = 0; start < frames; start += BLOCK) {
        uint32_t const count = std::min(BLOCK, frames - start);
        // The coefficients do not depend on the envelope, so they can be worked out ahead; the
        // loop after this one needs the envelope of the previous frame and must run in order.
        for (uint32_t i = 0; i < count; ++i) {
            a[i] = expCoefficient(attack.at(start + i), rate);
            r[i] = expCoefficient(release.at(start + i), rate);
        }
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t const n = start + i;
            float x;
            if (stereo) {
                float const left = signal.at(n, 0), right = signal.at(n, 1);
                x = meanSquare ? (left * left + right * right) * 0.5f : std::max(std::fabs(left), std::fabs(right));
            } else {
                float const s = signal.at(n);
                x = meanSquare ? s * s : std::fabs(s);
            }
            // A rising level takes the attack, a falling one the release. From e = 0 with x = 1
            // and a coefficient of 0.9, the envelope goes to 0.1, then 0.19.
            float const c = e < x ? a[i] : r[i];
            e = e * c + x * (1.0f - c);
            for (uint32_t ch = 0; ch < stride; ++ch)
                y[n * stride + ch] = e;
        }
    }
    mEnvelope = e;
    out->afterWrite(false);
    out->linearToDb(frames);
    // The envelope holds squares here, and halving the decibels is the square root: 0.25 is about
    // -12 dB, halved -6 dB, the level of an RMS of 0.5.
    if (meanSquare)
        out->mul(0.5f, frames);
}

void GainDetectorAtomProcessor::stopProcessing() {
    DynamicsPortsProcessor::stopProcessing();
    // The next start begins from silence instead of the old envelope.
    mEnvelope = 0;
}

// ---- dynamics gain computer ----

void DynamicsGainComputerAtomProcessor::setParentProcessable(engine::Processable* parent) {
    DynamicsPortsProcessor::setParentProcessable(parent);
    mParentNode = parent;
    // A null parent or another kind of node clears the helper, which turns the range collection
    // off.
    auto const* node = dynamic_cast<TransferFunctionAtomAtomNode const*>(parent);
    setAnalysisHelperNode(node != nullptr ? node->getAnalysisHelperNode() : nullptr);
}

float DynamicsGainComputerAtomProcessor::gainDb(float x, float lowerThreshold, float lowerSlope, float lowerKnee,
                                                float upperThreshold, float upperSlope, float upperKnee) {
    // A knee of 0 makes the inverse infinite, but kneeTerm returns before using it. With both
    // knees 0, x = -10, thresholds -60 and -20 and an upper slope of 0.5, the result is -(10 x
    // 0.5) = -5 dB.
    float const lower = kneeTerm(lowerThreshold - x, lowerKnee, 1.0f / lowerKnee);
    float const upper = kneeTerm(x - upperThreshold, upperKnee, 1.0f / upperKnee);
    return lower * lowerSlope - upper * upperSlope;
}

void DynamicsGainComputerAtomProcessor::processf(engine::Context const* context) {
    engine::AudioBuffer* out = outputOf(*this, 0);
    if (out == nullptr)
        return;
    uint32_t const frames = framesFor(context, out);
    Signal in[7];
    for (unsigned i = 0; i < 7; ++i)
        in[i] = signalOf(*this, i);
    float* y = out->data();
    uint32_t const stride = out->getChannels();
    // Sampled once, so collecting and publishing agree within a chunk.
    bool const watched = mHelper != nullptr && mHelper->isObserved();
    // Four frames at a time in vector registers, then the exponentials of a block at once; the frames
    // after the last complete group of four one by one. The range counts only complete groups.
    constexpr uint32_t BLOCK = 256;
    alignas(16) float exponents[BLOCK];
    uint32_t const complete = frames / 4 * 4;
    __m128 const one = _mm_set1_ps(1.0f);
    // Starting from the stored extremes lets the range span several chunks until it is published.
    __m128 lowest = _mm_set1_ps(mObservedMinimum), highest = _mm_set1_ps(mObservedMaximum);
    for (uint32_t start = 0; start < frames; start += BLOCK) {
        uint32_t const count = std::min(BLOCK, frames - start);
        // The comparison keeps the unsigned subtraction from wrapping. For 258 frames, complete is
        // 256, so the second block has no groups and its two frames go through gainDb.
        uint32_t const groupsEnd = std::min(count, complete > start ? complete - start : 0);
        for (uint32_t i = 0; i < groupsEnd; i += 4) {
            uint32_t const n = start + i;
            __m128 const x = load4(in[0], n);
            __m128 const lowerKnee = load4(in[3], n), upperKnee = load4(in[6], n);
            __m128 const lower = kneeTerm4(_mm_sub_ps(load4(in[1], n), x), lowerKnee, _mm_div_ps(one, lowerKnee));
            __m128 const upper = kneeTerm4(_mm_sub_ps(x, load4(in[4], n)), upperKnee, _mm_div_ps(one, upperKnee));
            // Must stay the same formula as gainDb, which computes the leftover frames of the same
            // chunk.
            __m128 const gain = _mm_sub_ps(_mm_mul_ps(lower, load4(in[2], n)), _mm_mul_ps(upper, load4(in[5], n)));
            // The aligned store relies on the array's alignas(16) and on i being a multiple of 4.
            _mm_store_ps(exponents + i, _mm_mul_ps(gain, _mm_set1_ps(DB_TO_EXPONENT)));
            if (watched) {
                lowest = _mm_min_ps(lowest, x);
                highest = _mm_max_ps(highest, x);
            }
        }
        for (uint32_t i = groupsEnd; i < count; ++i) {
            uint32_t const n = start + i;
            exponents[i] = DB_TO_EXPONENT * gainDb(in[0].at(n), in[1].at(n), in[2].at(n), in[3].at(n), in[4].at(n),
                                                   in[5].at(n), in[6].at(n));
        }
        // Works in place: the scaled decibels become linear gains, -5 dB about 0.562.
        engine::expA21(exponents, exponents, int(count));
        for (uint32_t i = 0; i < count; ++i)
            for (uint32_t ch = 0; ch < stride; ++ch)
                y[(start + i) * stride + ch] = exponents[i];
    }
    if (watched) {
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, lowest);
        mObservedMinimum = std::min(std::min(lanes[0], lanes[1]), std::min(lanes[2], lanes[3]));
        _mm_store_ps(lanes, highest);
        mObservedMaximum = std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
    }
    out->afterWrite(false);
    if (watched) {
        // Between analysis updates the return skips the reset below, so the range keeps growing.
        if (!context->shouldPoll())
            return;
        if (void* record = mHelper->getAddress(2 * sizeof(float))) {
            float const range[2] = {mObservedMinimum, mObservedMaximum};
            std::memcpy(record, range, sizeof range);
        } else {
            // No shared memory yet: the range is kept for a later update.
            return;
        }
    }
    // Reached after publishing, or when nobody watches. The extreme start values let the first
    // observed level replace both.
    mObservedMinimum = NO_MINIMUM;
    mObservedMaximum = NO_MAXIMUM;
}

void DynamicsGainComputerAtomProcessor::stopProcessing() {
    DynamicsPortsProcessor::stopProcessing();
    if (mHelper != nullptr) {
        // Clears the published range, so the last level does not stay visible after the stop.
        if (void* record = mHelper->getAddress(2 * sizeof(float)))
            std::memset(record, 0, 2 * sizeof(float));
    }
}

// ---- limiter gain computer ----

void LimiterGainComputerAtomProcessor::processf(engine::Context const* context) {
    engine::AudioBuffer* out = outputOf(*this, 0);
    if (out == nullptr)
        return;
    uint32_t const frames = framesFor(context, out);
    Signal const level = signalOf(*this, 0);
    Signal const threshold = signalOf(*this, 1);
    // Only the first sample of the release time counts, so one coefficient serves the whole chunk.
    float const a = tenthCoefficient(signalOf(*this, 2).at(0), float(context->getSampleRate()));
    float const b = 1.0f - a;
    float* y = out->data();
    uint32_t const stride = out->getChannels();
    float g = mGain;
    uint32_t n = 0;
    // Four frames at a time while both inputs are mono (per sample or constant): the targets in vector
    // registers (threshold / max(threshold, level), 1 where that is undefined), then the recovery.
    if (level.stride <= 1 && threshold.stride <= 1) {
        alignas(16) float targets[4];
        for (; n + 4 <= frames; n += 4) {
            __m128 const t = load4(threshold, n);
            __m128 const ratio = _mm_div_ps(t, _mm_max_ps(t, load4(level, n)));
            // NaN is unordered with itself, so only the undefined lanes lose their mask bits and
            // take 1.
            __m128 const defined = _mm_cmpord_ps(ratio, ratio);
            _mm_store_ps(targets, _mm_or_ps(_mm_and_ps(defined, ratio), _mm_andnot_ps(defined, _mm_set1_ps(1.0f))));
            for (uint32_t k = 0; k < 4; ++k) {
                // The smaller value wins, so a lower target applies at once. Recovery is gradual:
                // with a = 0.9, a gain of 0.5 rises to 0.55.
                g = std::min(targets[k], a * g + b);
                for (uint32_t ch = 0; ch < stride; ++ch)
                    y[(n + k) * stride + ch] = g;
            }
        }
    }
    // Takes the last one to three frames, or the whole chunk when an input has more channels.
    for (; n < frames; ++n) {
        g = std::min(limitTarget(threshold.at(n), level.at(n)), a * g + b);
        for (uint32_t ch = 0; ch < stride; ++ch)
            y[n * stride + ch] = g;
    }
    mGain = g;
    out->afterWrite(false);
}

// ---- feedback compressor ----

FeedbackCompressorAtomProcessor::FeedbackCompressorAtomProcessor(engine::ProcessorSpecification const& spec,
                                                                 engine::ProcessorEnvironment const& env)
    : FixedPortsProcessor(spec) {
    unsigned const frames = spec.actualBufferSize(env);
    for (unsigned i = 0; i < OUTPUTS; ++i) {
        // An output the port list it is made with does not have, or has with a type that is not
        // audio, has no channels.
        unsigned const channels = i < spec.numOutPorts() ? spec.outPorts().numChannels(i) : 0;
        mOutputs[i].allocate(frames, channels);
    }
}

engine::ProcessableAndProcessFunc FeedbackCompressorAtomProcessor::chooseProcessFunc(engine::ProcessableOptions*) {
    engine::AudioBuffer const* out = mOutputs[0].getBuffer();
    // An output without channels gets the stereo function, which returns at its channel check.
    if (out != nullptr && out->getChannels() == 1)
        return engine::ProcessableAndProcessFunc::of(this, &FeedbackCompressorAtomProcessor::processMono);
    return engine::ProcessableAndProcessFunc::of(this, &FeedbackCompressorAtomProcessor::processStereo);
}

void FeedbackCompressorAtomProcessor::processMono(engine::Context const* context) {
    process<1>(context);
}

void FeedbackCompressorAtomProcessor::processStereo(engine::Context const* context) {
    process<2>(context);
}

template <unsigned CHANNELS>
void FeedbackCompressorAtomProcessor::process(engine::Context const* context) {
    engine::AudioBuffer* signalOut = mOutputs[0].getBuffer();
    engine::AudioBuffer* gainOut = mOutputs[1].getBuffer();
    if (signalOut == nullptr || gainOut == nullptr || signalOut->getChannels() < CHANNELS)
        return;
    // Both outputs are written in one loop, so the shorter buffer sets the limit.
    uint32_t const frames = std::min(framesFor(context, signalOut), gainOut->getFrames());
    float const rate = float(context->getSampleRate());
    Signal const signal = signalOf(*this, 0);
    Signal const threshold = signalOf(*this, 1);
    Signal const amount = signalOf(*this, 2);
    float const ca = tenthCoefficient(signalOf(*this, 5).at(0), rate);
    float const cr = tenthCoefficient(signalOf(*this, 6).at(0), rate);
    // A mono signal feeds both channels of a stereo output.
    uint32_t const right = CHANNELS == 2 && signal.channels >= 2 ? 1 : 0;
    uint32_t const outStride = signalOut->getChannels(), gainStride = gainOut->getChannels();
    float* y = signalOut->data();
    float* gains = gainOut->data();
    float g = mGain;
    for (uint32_t n = 0; n < frames; ++n) {
        // Written before the update: the gain output at frame n holds the gain left by frame n -
        // 1, while the signal uses the new one.
        for (uint32_t ch = 0; ch < gainStride; ++ch)
            gains[n * gainStride + ch] = g;
        float const s0 = signal.at(n, 0);
        float const s1 = CHANNELS == 2 ? signal.at(n, right) : 0.0f;
        float const d = CHANNELS == 2 ? (std::fabs(s0) + std::fabs(s1)) * 0.5f * g : std::fabs(s0) * g;
        float const m = amount.at(n);
        // The amount blends towards a gain of 1. Threshold 0.5 and level 2 give 0.25 at amount 1,
        // 0.625 at amount 0.5.
        float const t = m * limitTarget(threshold.at(n), d) + (1.0f - m);
        float const c = t < g ? ca : cr;
        // From g = 1 with t = 0.25 and c = 0.9, the new gain is 0.025 + 0.9 = 0.925.
        g = t * (1.0f - c) + g * c;
        // Squaring doubles the reduction in decibels: a gain of 0.5 scales the signal by 0.25.
        float const squared = g * g;
        y[n * outStride] = s0 * squared;
        if constexpr (CHANNELS == 2)
            y[n * outStride + 1] = s1 * squared;
    }
    mGain = g;
    signalOut->afterWrite(false);
    gainOut->afterWrite(false);
}

} // namespace mvr::common_atoms
