/*
 * Builds a table of Hilbert taps once, runs every buffered chunk through it, and plays the sample
 * from the resulting pairs of real and imaginary rings. process() mixes the current voice with the
 * fading old one, moves both on by the read speed and the timeline by the rate, then checks the
 * drift between them. When that drift is large enough and no crossfade is running, startVoice()
 * turns the current voice into the old one and picks a position and rotator for its successor.
 * Samples are pulled on demand: analyticSample() fills the reader until both rings hold what the
 * interpolation needs. The drift limit is fixed at construction from the grain size.
 */
#include "stretch/ComplexTimeStretchWorker.h"

#include "src/main/model-cpp/engine_configuration/DrevanoEngineSettings.h"
#include "stretch/StretchVoice.h"
#include "stretch/TimeStretchWriter.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace mvr::core {

namespace {

// The taper of the Hilbert taps: an even polynomial through fixed points. Those at 1, 3, 255 and 257
// are what the taps there must come to; the others set its course in between.
double hilbertTaper(int m) {
    struct Node {
        double m, w;
    };
    static constexpr Node nodes[] = {
        {1, 0.9999969018122481},  {3, 0.9999717690710194}, {51, 0.99183},  {101, 0.96779},
        {151, 0.92742},           {201, 0.86991},          {251, 0.79405}, {255, 0.7871452902513058},
        {257, 0.7836429427013578}};
    // The polynomial runs in the square of m / 257, which makes it even in m and keeps its
    // argument between 0 and 1 for the distances used.
    auto const x = [](double v) { return (v / 257.0) * (v / 257.0); };
    double const at = x(m);
    double sum = 0.0;
    // Lagrange interpolation: at a node's own m every other node's term has a zero factor, so the
    // sum returns exactly that node's w, up to rounding. Two nodes with the same m would divide by
    // zero.
    for (Node const& i : nodes) {
        double term = i.w;
        for (Node const& j : nodes)
            if (&i != &j)
                term *= (at - x(j.m)) / (x(i.m) - x(j.m));
        sum += term;
    }
    return sum;
}

std::array<float, ComplexTimeStretchReader::TAPS> buildHilbertTaps() {
    std::array<float, ComplexTimeStretchReader::TAPS> taps{};
    for (int n = 0; n < ComplexTimeStretchReader::TAPS; ++n) {
        // m runs from -257 at n = 0 to 255 at n = 512, so the distance 257 occurs on one side
        // only. Even offsets stay zero, as in the ideal Hilbert response, and this also keeps m =
        // 0 out of the division.
        int const m = n - ComplexTimeStretchReader::DELAY;
        if (m % 2 != 0)
            taps[size_t(n)] = float(2.0 / (M_PI * m) * hilbertTaper(std::abs(m)));
    }
    return taps;
}

} // namespace

ComplexTimeStretchReader::ComplexTimeStretchReader() : mImaginary(new float[2 * size_t(RING_FRAMES)]()) {
    for (FilterState& f : mFilter)
        std::copy(coefficients(), coefficients() + TAPS, f.coefficients);
}

float const* ComplexTimeStretchReader::coefficients() {
    static std::array<float, TAPS> const taps = buildHilbertTaps();
    return taps.data();
}

// fill() calls this after the chunk is in the source ring but before the buffered count moves, so
// firstFrame is the chunk's first frame. The history carries the last 513 inputs from chunk to
// chunk. The value stored at frame t is the transform centred on t - 257, which readers have to
// compensate.
void ComplexTimeStretchReader::onFramesBuffered(int64_t firstFrame, int count) {
    for (int c = 0; c < 2; ++c) {
        FilterState& f = mFilter[c];
        float const* source = channel(c);
        float* out = mImaginary.get() + size_t(c) * RING_FRAMES;
        for (int64_t t = firstFrame; t < firstFrame + count; ++t) {
            f.history[f.writeIndex] = source[t & (RING_FRAMES - 1)];
            // Tap k meets the sample k frames back: history[(writeIndex - k) mod 513], in two straight runs.
            float y = 0.0f;
            int const w = f.writeIndex;
            for (int k = 0; k <= w; ++k)
                y += f.coefficients[k] * f.history[w - k];
            for (int k = w + 1; k < TAPS; ++k)
                y += f.coefficients[k] * f.history[w - k + TAPS];
            f.writeIndex = w + 1 == TAPS ? 0 : w + 1;
            out[t & (RING_FRAMES - 1)] = y;
        }
    }
}

ComplexTimeStretchWorker::ComplexTimeStretchWorker(int32_t channels, int32_t sourceRate, int32_t engineRate,
                                                   WarpGrainSizeEnum grainSize)
    : TimeStretchWorker(channels, sourceRate, engineRate), mGrainSize(int32_t(grainSize)) {
    // The limit is a whole number of source frames in 32.32: at 44100 Hz the three cases give 441,
    // 588 and 882 frames.
    switch (mGrainSize) {
    case 0:
        mDriftLimit = int64_t(sourceRate / 100) << 32;
        break;
    case 1:
        mDriftLimit = int64_t(sourceRate / 75) << 32;
        break;
    case 2:
        mDriftLimit = int64_t(sourceRate / 50) << 32;
        break;
    default:
        break; // 0: a new voice as soon as each crossfade is done
    }
}

void ComplexTimeStretchWorker::reset() {
    mCurrentPosition = 0;
    mTimelinePosition = 0;
    mReader.reset();
    // With the counter at 0 the old voice is not read, so its position can stay stale until
    // startVoice() overwrites it.
    mFadeCounter = 0;
}

std::complex<float> ComplexTimeStretchWorker::analyticSample(TimeStretchReader& reader, engine::SampleTime position) {
    int64_t const i = position >> 32;
    // The imaginary part is read 257 frames later to undo the filter's delay, and its 16 taps
    // reach 8 frames beyond that. The last frame touched is i + 265, hence a count of at least i +
    // 266.
    while (mReader.getBufferedCount() < i + 266) {
        if (!mReader.fill(reader))
            return {0.0f, 0.0f};
    }
    float const re = ComplexTimeStretchReader::interpolate(mReader.channel(0), position);
    float const im = ComplexTimeStretchReader::interpolate(mReader.imaginary(0),
                                                           position + (int64_t(ComplexTimeStretchReader::DELAY) << 32));
    return {re, im};
}

void ComplexTimeStretchWorker::startVoice(TimeStretchReader& reader, int32_t fadeTime) {
    // With the timeline at frame 10000 and the voice at 10441, the new voice starts at 9559 and
    // has twice the limit to travel before it reaches the far side. Near the beginning of the
    // sample the start is held at 0.
    engine::SampleTime const start = std::max<engine::SampleTime>(
        0, mTimelinePosition - (mCurrentPosition - mTimelinePosition)); // the drift mirrored
    mOldPosition = mCurrentPosition;
    mOldRotator = mCurrentRotator;
    mFadeCounter = fadeTime;
    // The fraction is dropped so that the voice starts on a whole frame, the same frame the phase
    // comparison below uses.
    mCurrentPosition = start & ~int64_t(0xFFFFFFFF);
    if (!UHD_ENABLE_AMPLIFIER.load(std::memory_order_relaxed))
        return;
    // The phases are compared over 101 frames from the middle of the crossfade, where both voices
    // are about equally loud and a mismatch would cancel most.
    int64_t const half = fadeTime / 2;
    int64_t const oldFrame = mOldPosition >> 32;
    int64_t const newFrame = start >> 32;
    std::complex<float> c{0.0f, 0.0f};
    for (int64_t k = 0; k <= 100; ++k) {
        int64_t const o = std::max<int64_t>(0, oldFrame + half + k);
        int64_t const n = std::max<int64_t>(0, newFrame + half + k);
        // Old times conjugate of new sums up to a number whose angle is the old phase minus the
        // new one. Turning the new voice by that angle, on top of the old rotator, lines the two
        // up.
        c += analyticSample(reader, o << 32) * std::conj(analyticSample(reader, n << 32));
    }
    float const power = std::norm(c);
    // Only the angle is wanted, so the sum is scaled to length 1. For near silence the angle means
    // nothing and the division could blow up, so the rotator is carried over unchanged.
    c = power > 1.0000001e-06f ? c / std::sqrt(power) : std::complex<float>{1.0f, 0.0f};
    mCurrentRotator = c * mCurrentRotator;
}

void ComplexTimeStretchWorker::process(TimeStretchReader& reader, TimeStretchWriter& writer, unsigned frames,
                                       engine::SampleTime rate, float pitchFactor, float, engine::BeatTime) {
    if (frames > MAX_FRAMES)
        frames = MAX_FRAMES;
    float out[MAX_FRAMES];
    engine::SampleTime const d = readSpeed(pitchFactor);
    // A negative setting would leave the counter below 0 and no voice would ever start again.
    int32_t const fadeTime = std::max(0, UHD_FADE_TIME.load(std::memory_order_relaxed));
    auto const contribution = [&](engine::SampleTime position, Rotator rotator) {
        std::complex<float> const a = analyticSample(reader, position);
        return rotator.real() * a.real() - rotator.imag() * a.imag();
    };
    for (unsigned i = 0; i < frames; ++i) {
        float y = contribution(mCurrentPosition, mCurrentRotator);
        if (mFadeCounter > 0) {
            // The weight of the old voice is 1 when the counter equals the fade time and falls
            // towards 0 as it counts down. The maximum with 1 keeps a fade time of 0 from dividing
            // by zero.
            float const w = (1.0f - std::cos(float(mFadeCounter) * 3.1415927f / float(std::max(fadeTime, 1)))) / 2.0f;
            y = w * contribution(mOldPosition, mOldRotator) + (1.0f - w) * y;
            mOldPosition += d;
            --mFadeCounter;
        }
        out[i] = y;
        mCurrentPosition += d;
        mTimelinePosition += rate;
        engine::SampleTime const drift = mCurrentPosition - mTimelinePosition;
        // Waiting for the counter to reach 0 keeps the voices to two. At rate 0.5, read speed 1
        // and a limit of 441 frames, the drift grows by half a frame per output frame, so the
        // first change comes after 882 frames.
        if (mFadeCounter == 0 && (drift < 0 ? -drift : drift) >= mDriftLimit)
            startVoice(reader, fadeTime);
    }
    writer.write(int(frames), out, out);
}

} // namespace mvr::core
