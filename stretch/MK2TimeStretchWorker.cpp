/*
 * Stretches a sample by moving one read voice per frequency band through a flattened copy of the
 * source. The reader filters source frames in blocks, measures each band's envelope and divides it
 * out; the worker pulls blocks on demand through fillTo before it touches the rings. Per output
 * frame it mixes the bands' voices, puts the envelope at the timeline back on, and then decides
 * whether a voice must jump. An envelope lags its band by the band's envelope length, so the two
 * sides must agree on that offset.
 */
#include "stretch/MK2TimeStretchWorker.h"

#include "src/main/cpp/vecmath/RealFft.h"
#include "src/main/model-cpp/engine_configuration/DrevanoEngineSettings.h"
#include "stretch/StretchVoice.h"
#include "stretch/TimeStretchWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace mvr::core {

ZeroedFloats::ZeroedFloats(size_t count) : data(static_cast<float*>(std::calloc(count, sizeof(float)))) {
    if (!data)
        throw std::bad_alloc();
}

template <int B, int C>
SubbandEnvelopeFollowingTimeStretchReader<B, C>::SubbandEnvelopeFollowingTimeStretchReader(float sourceRate)
    : mInput(static_cast<float*>(vecmath::allocateAligned(BLOCK_FRAMES * sizeof(float)))) {
    if (mInput == nullptr)
        throw std::bad_alloc();
    // B bands from the first B - 1 edges: a low-pass below the first, a high-pass above the last used.
    mBank.init(B, C, KERNEL_LENGTH, ALIGNMENT, EDGES, sourceRate, false);
    // Scales a frame-to-frame difference to the size of the signal itself. A sine at f Hz changes
    // by up to about 2 pi f / sourceRate of its amplitude per frame, so after scaling the
    // difference has 2 f / edge of it: equal at half the edge.
    for (int b = 0; b < B; ++b)
        mDerivativeScale[b] = float(double(sourceRate) / (3.1415 * double(EDGES[b])));
    mLines.reserve(size_t(B) * C * 2);
    for (int i = 0; i < B * C * 2; ++i)
        mLines.push_back(std::make_unique<engine::SampleDelay>(MAX_ENVELOPE_LENGTH, 1));
}

template <int B, int C>
SubbandEnvelopeFollowingTimeStretchReader<B, C>::~SubbandEnvelopeFollowingTimeStretchReader() {
    vecmath::freeAligned(mInput);
}

// The lines' delay and the scale must change together: a running sum over length frames is a mean
// only when divided by that same length.
template <int B, int C>
void SubbandEnvelopeFollowingTimeStretchReader<B, C>::setEnvelopeLength(int band, int length) {
    mLength[band] = length;
    mScale[band] = 1.0f / float(length);
    for (int c = 0; c < C; ++c)
        for (int l = 0; l < 2; ++l)
            mLines[size_t((band * C + c) * 2 + l)]->setDelayTime(unsigned(length));
}

template <int B, int C>
void SubbandEnvelopeFollowingTimeStretchReader<B, C>::fillUntil(TimeStretchReader& reader) {
    // The kernel reaches 2048 frames to either side, so the 4096 outputs from f0 on need input
    // from f0 - 2048 up to f0 + 6144, which is the 8192 frames of mInput.
    int64_t const f0 = mFilteredCount;
    bool ok = true;
    while (ok && getBufferedCount() < f0 + STEP_FRAMES + ALIGNMENT)
        ok = fill(reader);
    for (int c = 0; c < C; ++c) {
        if (ok) {
            // Frames f0 - ALIGNMENT ... in whole runs of the ring; frames before the start are silence.
            float const* ring = channel(c);
            int64_t const first = f0 - ALIGNMENT;
            // For the first block, first is -2048: the leading 2048 frames are zeroed and the copy
            // starts at source frame 0.
            int k = first < 0 ? int(std::min<int64_t>(-first, BLOCK_FRAMES)) : 0;
            std::memset(mInput, 0, size_t(k) * sizeof(float));
            while (k < BLOCK_FRAMES) {
                size_t const at = idx(first + k);
                int const run = int(std::min<size_t>(size_t(BLOCK_FRAMES - k), RING - at));
                std::memcpy(mInput + k, ring + at, size_t(run) * sizeof(float));
                k += run;
            }
        } else {
            std::memset(mInput, 0, BLOCK_FRAMES * sizeof(float)); // an underrun silences this block
        }
        float* rings[B];
        for (int b = 0; b < B; ++b)
            rings[b] = mBands.get() + (size_t(c) * B + b) * RING;
        mBank.filter(mInput, rings, int(idx(f0)), RING);
    }
    // The rings are written through plain pointers: per band sample, an unoptimised build's accessor calls
    // would cost more than the arithmetic.
    float* const envelopes = mEnvelope.get();
    float* const flattened = mFlattened.get();
    for (int b = 0; b < B; ++b) {
        int const length = mLength[b];
        float const scale = mScale[b];
        float const ds = mDerivativeScale[b];
        for (int c = 0; c < C; ++c) {
            // The follower in passes over the block: amplitudes, both lines a block at a time, the running
            // sums in frame order (the same arithmetic as frame by frame).
            float* const amplitude = mFollower.get();
            float* const delayed = amplitude + STEP_FRAMES;
            float* const average = delayed + STEP_FRAMES;
            float const* const bandRing = mBands.get() + (size_t(c) * B + b) * RING;
            size_t const start = idx(f0); // f0 is a multiple of the step: the block does not wrap
            float const* const block = bandRing + start;
            // The last sample of the block before, so that the difference is continuous across
            // block borders.
            float previous = mPrevious[b][c];
            for (int j = 0; j < STEP_FRAMES; ++j) {
                float const x = block[j];
                float const g = (x - previous) * ds;
                previous = x;
                // Signal and scaled difference are about a quarter period apart, so the root of
                // their squares stays near a sine's peak level instead of dipping at its zero
                // crossings.
                amplitude[j] = std::sqrt(x * x + g * g);
            }
            mPrevious[b][c] = previous;
            mLines[size_t((b * C + c) * 2)]->pushAndRead(amplitude, delayed, STEP_FRAMES);
            // The sum is carried from block to block and not computed afresh, so it is kept in
            // double to hold the accumulated rounding down.
            double sum1 = mSums[b][c][0];
            for (int j = 0; j < STEP_FRAMES; ++j) {
                sum1 += double(amplitude[j] - delayed[j]);
                average[j] = float(sum1) * scale;
            }
            mSums[b][c][0] = sum1;
            // A second mean over the first one smooths the envelope further and brings the total
            // lag to about length frames.
            mLines[size_t((b * C + c) * 2 + 1)]->pushAndRead(average, delayed, STEP_FRAMES);
            double sum2 = mSums[b][c][1];
            for (int j = 0; j < STEP_FRAMES; ++j) {
                sum2 += double(average[j] - delayed[j]);
                float const env = float(sum2) * scale;
                envelopes[((start + size_t(j)) * B + b) * C + c] = env;
                // The envelope at frame f0 + j is centred about length frames earlier, so that
                // earlier band sample is the one it divides. With length 800, frame 5000 completes
                // flattened frame 4200. The 0.01 keeps silence from dividing by zero, and the
                // worker adds the same 0.01 when it multiplies back.
                int64_t const late = f0 + j - length;
                if (late >= 0) {
                    size_t const then = size_t(late & (RING - 1));
                    flattened[(then * B + b) * C + c] = bandRing[then] / (env + 0.01f);
                }
            }
            mSums[b][c][1] = sum2;
        }
        if constexpr (C == 2) {
            float* const sums = mSum.get();
            // Covers just the frames flattened in this block, for both channels, hence after the
            // channel loop. Mono needs no sum, as crossingSignal reads the flattened band
            // directly.
            for (int64_t t = std::max<int64_t>(0, f0 - length); t < f0 + STEP_FRAMES - length; ++t) {
                size_t const at = size_t(t & (RING - 1));
                sums[at * B + b] = flattened[(at * B + b) * 2] + flattened[(at * B + b) * 2 + 1];
            }
        }
    }
    // The count moves on after an underrun too, so the loop in fillTo ends even when the source
    // delivers nothing.
    mFilteredCount = f0 + STEP_FRAMES;
}

template <int B, int C>
std::array<double, B> MK2TimeStretchWorker<B, C>::getTimes() {
    std::array<double, B> times{};
    if constexpr (B == 4) {
        times = {50, 20, 10, 10};
    } else {
        static constexpr double base[24] = {50, 40, 30, 20, 15, 10, 10, 10, 10, 10, 10, 10,
                                            5,  5,  5,  5,  5,  5,  5,  5,  5,  5,  5,  5};
        // With 24 bands repeat is 1 and each band has its own entry; low bands, whose periods are
        // longer, may drift further.
        int const repeat = B / 24;
        for (int k = 0; k < B; ++k)
            times[size_t(k)] = base[k / repeat];
    }
    return times;
}

template <int B, int C>
MK2TimeStretchWorker<B, C>::MK2TimeStretchWorker(int32_t channels, int32_t sourceRate, int32_t engineRate,
                                                 PreserveTransientsModeEnum preserveTransients,
                                                 WarpGrainSizeEnum grainSize)
    : TimeStretchWorker(channels, sourceRate, engineRate), mReader(float(sourceRate)),
      mPreserveTransients(int32_t(preserveTransients)), mGrainSize(int32_t(grainSize)) {
    float const r = float(sourceRate);
    float const filterLength = float(UHD_FILTER_LEN.load(std::memory_order_relaxed));
    int32_t const fadeTime = UHD_FADE_TIME.load(std::memory_order_relaxed);
    // A floor of 5 ms with hard transients and 10 ms otherwise: 240 or 480 frames at 48000 Hz.
    int32_t const minimum =
        preserveTransients == PreserveTransientsModeEnum::HARD ? sourceRate / 200 : sourceRate / 100;
    for (int k = 0; k < B; ++k) {
        float const f = Reader::EDGES[k];
        // The first band has edge 100, so width 60: at 48000 Hz one period is 800 frames, which
        // the filter length then multiplies. The crossfade below takes the same 800 frames unless
        // the fade time is longer.
        float const width = f < 80.0f ? 50.0f : (f + 20.0f) * 0.5f;
        int32_t length = std::max(int32_t(filterLength * std::ceil(r / width)), minimum);
        // The averaging lines cannot hold more; a long filter at a high rate would overrun them.
        length = std::clamp(length, 1, Reader::MAX_ENVELOPE_LENGTH);
        mReader.setEnvelopeLength(k, length);
        mLongest = std::max(mLongest, length);
        mCrossfade[k] = std::max(int32_t(std::ceil(r / ((f + 20.0f) * 0.5f))), fadeTime);
    }
}

template <int B, int C>
void MK2TimeStretchWorker<B, C>::reset() {
    // A timeline of 0 also makes the next process call ask for the first transient again.
    mTimeline = 0;
    for (int k = 0; k < B; ++k) {
        mCurrent[k] = mOld[k] = 0;
        mFadeCounter[k] = mFadeTotal[k] = 0;
    }
    mReader.resetAll();
}

template <int B, int C>
void MK2TimeStretchWorker<B, C>::readBand(TimeStretchReader& reader, float const* flattened, int band, int64_t length,
                                          int64_t position, float* out) {
    // The shift rounds down and the low 32 bits are the fraction, for negative positions as well:
    // -0.5 gives frame -1 and fraction 0.5.
    int64_t const i = position >> 32;
    // Interpolation needs flattened frame i + 1, which is complete only once band frame i + 1 +
    // length has been filtered; hence a count of i + length + 2.
    mReader.fillTo(reader, i + length + 2);
    float const frac = float(uint32_t(uint64_t(position))) * (1.0f / 4294967296.0f);
    // Frames before the start read as zeros, as in Reader::flattened.
    float const* const a = i < 0 ? nullptr : flattened + (size_t(i & (Reader::RING - 1)) * B + band) * C;
    float const* const b = i + 1 < 0 ? nullptr : flattened + (size_t((i + 1) & (Reader::RING - 1)) * B + band) * C;
    for (int c = 0; c < C; ++c) {
        float const x0 = a == nullptr ? 0.0f : a[c];
        float const x1 = b == nullptr ? 0.0f : b[c];
        out[c] = x0 + (x1 - x0) * frac;
    }
}

template <int B, int C>
int64_t MK2TimeStretchWorker<B, C>::findBestOffset(TimeStretchReader& reader, int band, int64_t oldPosition,
                                                   int64_t target, int64_t range) {
    int const length = mReader.envelopeLength(band);
    int64_t const j = oldPosition >> 32;
    mReader.fillTo(reader, j + 1 + length);
    // The old voice's last frame and the one before it: the pair gives both the level and the
    // slope that a candidate has to continue.
    float a[C], b[C];
    for (int c = 0; c < C; ++c) {
        a[c] = mReader.flattened(c, band, j - 1);
        b[c] = mReader.flattened(c, band, j);
    }
    int64_t const g = target >> 32;
    mReader.fillTo(reader, g + range + 1 + length);
    float const ds = mReader.derivativeScale(band);
    float const* const flattened = mReader.flattenedRing();
    // Stands in for no match yet: if no candidate costs less, the target itself is returned,
    // fraction included, whereas a match is a whole frame.
    float best = 10000.0f;
    int64_t bestPosition = target;
    for (int64_t q = g - range; q <= g + range; ++q) {
        // Frames before the start read as zeros, as in Reader::flattened.
        float const* const before =
            q - 1 < 0 ? nullptr : flattened + (size_t((q - 1) & (Reader::RING - 1)) * B + band) * C;
        float const* const at = q < 0 ? nullptr : flattened + (size_t(q & (Reader::RING - 1)) * B + band) * C;
        float cost = 0.0f;
        for (int c = 0; c < C; ++c) {
            float const c0 = before == nullptr ? 0.0f : before[c];
            float const c1 = at == nullptr ? 0.0f : at[c];
            cost += std::abs(c0 - a[c]) + std::abs((c1 - c0) - (b[c] - a[c])) * ds;
        }
        double const distance = std::abs(double((q << 32) - target)) / 4294967296.0;
        // A slight pull towards the target: 100 frames away costs 0.01, enough to decide between
        // nearly equal matches in a periodic signal.
        cost += float(distance * 0.0001);
        if (cost < best) {
            best = cost;
            bestPosition = q << 32;
        }
    }
    return bestPosition;
}

template <int B, int C>
void MK2TimeStretchWorker<B, C>::process(TimeStretchReader& reader, TimeStretchWriter& writer, unsigned frames,
                                         engine::SampleTime rate, float pitchFactor, float, engine::BeatTime) {
    if (frames > MAX_FRAMES)
        frames = MAX_FRAMES;
    float out[C][MAX_FRAMES];
    engine::SampleTime const d = readSpeed(pitchFactor);
    engine::SampleTime const s = rate;
    // 10 ms in output frames: the lead and the fade length of a transient restart.
    int64_t const p = mEngineRate / 100;
    if (mTimeline == 0)
        mNextTransient = reader.getNextTransient(0, 0, 0);
    bool const transients = mPreserveTransients != 0 && mNextTransient != NO_TRANSIENT;
    double const factor = mGrainSize == 0 ? 1.5 : mGrainSize == 1 ? 2.0 : mGrainSize == 2 ? 3.0 : 1.0;
    std::array<double, B> const times = getTimes();
    int64_t limits[B];
    int64_t lengths[B];
    for (int k = 0; k < B; ++k) {
        // Drift limits in 32.32 source frames. With factor 1.5 the first band's 50 ms becomes 75
        // and is capped at 70; the fourth band's 20 ms becomes 30, or 1440 frames at 48000 Hz.
        limits[k] = int64_t(std::min(times[size_t(k)] * factor, 70.0) * double(mSourceRate) * 4294967296.0 / 1000.0);
        lengths[k] = mReader.envelopeLength(k);
    }
    // Per band sample the loop reads the rings through plain pointers: in an unoptimised build the accessor
    // calls would cost more than the arithmetic.
    float const* const flattened = mReader.flattenedRing();
    float const* const envelopes = mReader.envelopeRing();
    for (unsigned i = 0; i < frames; ++i) {
        // True once the timeline is at most p output frames away from the transient.
        bool const transientNow = transients && mNextTransient <= mTimeline + p * s;
        int64_t const t = mTimeline >> 32;
        // Covers the envelope reads at t + length + 1 for the longest band, and so for the others.
        mReader.fillTo(reader, t + 2 + mLongest);
        float const frac = float(uint32_t(uint64_t(mTimeline))) * (1.0f / 4294967296.0f);
        bool const amplify = UHD_ENABLE_AMPLIFIER.load(std::memory_order_relaxed);
        int32_t const solo = UHD_SOLO_BAND.load(std::memory_order_relaxed);
        float sum[C] = {};
        for (int k = 0; k < B; ++k) {
            int64_t const length = lengths[k];
            int64_t const at = t + length < 0 ? 0 : t + length;
            int64_t const x = mCrossfade[k];
            // Holds off drift jumps close to a transient: a fade of x frames started now must be
            // over before the restart window of p frames opens, because a band still fading does
            // not take part in the restart.
            bool const bandTransient = transients && mNextTransient < mTimeline + (p + x) * s;
            float y[C];
            readBand(reader, flattened, k, length, mCurrent[k], y);
            int32_t& n = mFadeCounter[k];
            if (n > 0) {
                // The old voice's weight: 1 when the counter equals the total, falling along a
                // half cosine towards 0, so a jump starts without a step.
                float const v = (1.0f - std::cos(float(n) * 3.1415927f / float(mFadeTotal[k]))) / 2.0f;
                float o[C];
                readBand(reader, flattened, k, length, mOld[k], o);
                for (int c = 0; c < C; ++c)
                    y[c] = (1.0f - v) * y[c] + v * o[c];
                mOld[k] += d;
                --n;
            }
            // Undoes the flattening with the envelope at the timeline, not at the voice's own
            // position; length frames are added for the envelope's lag.
            if (amplify) {
                float const* const e0 = envelopes + (size_t(at & (Reader::RING - 1)) * B + k) * C;
                float const* const e1 = envelopes + (size_t((at + 1) & (Reader::RING - 1)) * B + k) * C;
                for (int c = 0; c < C; ++c)
                    y[c] *= e0[c] + (e1[c] - e0[c]) * frac + 0.01f;
            }
            mCurrent[k] += d;
            // A solo of -1 lets all bands through. Muted bands still advance and jump, so changing
            // the solo band does not disturb their timing.
            if (solo == -1 || solo == k)
                for (int c = 0; c < C; ++c)
                    sum[c] += y[c];
            if (n != 0)
                continue;
            if (transientNow) {
                mOld[k] = mCurrent[k];
                mFadeTotal[k] = n = int32_t(p);
                // Starts p steps ahead of the transient, so the new voice reaches it just as the
                // fade of p frames ends and the attack is heard from one voice alone.
                mCurrent[k] = mNextTransient - p * d;
                continue;
            }
            int64_t const drift = mCurrent[k] - mTimeline;
            if (bandTransient || (drift < 0 ? -drift : drift) <= limits[k])
                continue;
            // Looks half a crossfade ahead, at the middle of a fade starting now, where both
            // voices are about equally loud and must line up best.
            int64_t const m = (mCurrent[k] >> 32) + x / 2;
            if (m - 1 < 0)
                continue;
            mReader.fillTo(reader, m + 1 + length);
            // Without a strict upward crossing here the band keeps drifting and tries again on the
            // next output frame.
            if (mReader.crossingSignal(k, m - 1) < 0.0f && mReader.crossingSignal(k, m) > 0.0f) {
                int64_t const half = (x / 2) << 32;
                mOld[k] = mCurrent[k];
                mFadeTotal[k] = n = int32_t(x);
                // Both positions are moved to the middle of the fade for the match and the result
                // is moved back. The search range is half the drift in whole frames: a voice 4000
                // frames off searches 2000 to either side of the timeline, so it lands clearly
                // nearer.
                mCurrent[k] = findBestOffset(reader, k, mCurrent[k] + half, mTimeline + half,
                                             (drift < 0 ? -drift : drift) >> 33) -
                              half;
            }
        }
        for (int c = 0; c < C; ++c)
            out[c][i] = sum[c];
        mTimeline += s;
        // Fetched only after the band loop, since each band's restart position was derived from
        // the transient just handled.
        if (transientNow)
            mNextTransient = reader.getNextTransient(mTimeline, mNextTransient, int(i));
    }
    // In mono C - 1 is 0, so the one channel goes to both sides.
    writer.write(int(frames), out[0], out[C - 1]);
}

// The template bodies are visible only here and the header declares these instances extern, so
// another channel or band count needs its own lines in both places.
template class SubbandEnvelopeFollowingTimeStretchReader<24, 1>;
template class SubbandEnvelopeFollowingTimeStretchReader<24, 2>;
template class MK2TimeStretchWorker<24, 1>;
template class MK2TimeStretchWorker<24, 2>;

} // namespace mvr::core
