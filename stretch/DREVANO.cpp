/*
 * Stretches audio by overlapping two alternating grain voices, each reading the source at the
 * pitch's speed while a separate timeline position advances at the stretch rate. process() looks
 * ahead for transients, cuts the call into ranges that end where a grain is due, and lets
 * processRange() mix the active voices and move the timeline. startGrain() places the next grain
 * near the timeline and, unless it belongs to an onset, alignBand() moves it back to where it
 * resembles what the previous voice is playing. reset() must come before rendering: it loads the
 * fade length and table and requests the first grain. The setters change only what later grains
 * and onsets use.
 */
#include "stretch/DREVANO.h"

#include "src/main/cpp/dsp/SharedConstants.h"
#include "src/main/model-cpp/engine_configuration/DrevanoEngineSettings.h"
#include "stretch/TimeStretchReader.h"
#include "stretch/TimeStretchWriter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <xmmintrin.h>

namespace mvr::core {

float const SUBBAND_SPLIT_FREQS[4] = {250.0f, 920.0f, 3150.0f, 22000.0f};
// How far back a band's grain may be moved to find a match. updateParameters() turns this into
// source frames: at 48000 Hz, 30 ms become 1440 frames and 5 ms become 240.
double const SUBBAND_SEARCH_RANGE_MS[4] = {30.0, 30.0, 10.0, 5.0};

namespace {

constexpr double TWO_POW_32 = 4294967296.0;

float horizontalSum(__m128 v) {
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, v);
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

// Rounds up to whole SSE vectors: 5 becomes 8 and 8 stays 8. The measures below therefore read up
// to three samples beyond n, and these must be readable and count in the result.
unsigned roundUp4(unsigned n) {
    return (n + 3u) & ~3u;
}

} // namespace

// ---- the search measures (stretch tasks) ----

void undersample(float* dst, int shift, int count, float const* src) {
    // Each output is the plain average of 2^shift neighbouring samples, so src must hold count <<
    // shift of them. The averaging is the only low-pass before the rate drops.
    int const width = 1 << shift;
    float const scale = 1.0f / float(width);
    for (int i = 0; i < count; ++i) {
        float sum = 0.0f;
        for (int k = 0; k < width; ++k)
            sum += src[(i << shift) + k];
        dst[i] = sum * scale;
    }
}

void undersample2(float* dst, int shift, int count, float const* a, float const* b) {
    int const width = 1 << shift;
    // The extra factor of one half averages the two channels, which keeps mono and stereo sources
    // at the same level for the search.
    float const scale = 0.5f / float(width);
    for (int i = 0; i < count; ++i) {
        float sum = 0.0f;
        for (int k = 0; k < width; ++k)
            sum += a[(i << shift) + k] + b[(i << shift) + k];
        dst[i] = sum * scale;
    }
}

float calcGrainSquaredSum(float const* a, unsigned n) {
    __m128 acc = _mm_setzero_ps();
    for (unsigned i = 0; i < roundUp4(n); i += 4) {
        // Unaligned loads are needed because the searches move their candidate window one sample
        // at a time.
        __m128 const v = _mm_loadu_ps(a + i);
        acc = _mm_add_ps(acc, _mm_mul_ps(v, v));
    }
    return horizontalSum(acc);
}

float calcDiffSquare(float const* a, float const* b, unsigned n) {
    __m128 acc = _mm_setzero_ps();
    for (unsigned i = 0; i < roundUp4(n); i += 4) {
        __m128 const d = _mm_sub_ps(_mm_loadu_ps(a + i), _mm_loadu_ps(b + i));
        acc = _mm_add_ps(acc, _mm_mul_ps(d, d));
    }
    return horizontalSum(acc);
}

float calcDiff(float const* a, float const* b, unsigned n) {
    // Clearing the sign bit of each lane gives the absolute value without a branch.
    __m128 const magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128 acc = _mm_setzero_ps();
    for (unsigned i = 0; i < roundUp4(n); i += 4)
        acc = _mm_add_ps(acc, _mm_and_ps(magnitude, _mm_sub_ps(_mm_loadu_ps(a + i), _mm_loadu_ps(b + i))));
    return horizontalSum(acc);
}

namespace {

// The squared-difference search over n candidate windows of m samples: the first below the
// energy-relative threshold, else the smallest (the earliest of equal ones).
int bestByDifference(float const* reference, float const* candidates, int n, unsigned m) {
    if (n <= 0)
        return 0;
    float const energy = calcGrainSquaredSum(reference, m);
    // The relative and the absolute threshold meet at an energy of 0.01, where both are 0.000001.
    // Below that the fixed value keeps a silent reference from demanding a distance smaller than
    // zero.
    float const threshold = energy > 0.01f ? energy * 0.0001f : 0.000001f;
    int best = 0;
    float minimum = 0.0f;
    for (int i = 0; i < n; ++i) {
        float const d = calcDiffSquare(reference, candidates + i, m);
        if (i == 0 || d < minimum) {
            minimum = d;
            best = i;
        }
        if (d < threshold)
            break;
    }
    return best;
}

// The grain start's choice among n candidate windows, from the smallest shift on: the first whose distance
// is below the energy-relative threshold (as above), else the first local minimum of the distance that
// differs from the reference by less than NEAREST_MATCH of its energy, else the smallest such distance;
// none (0) when no candidate comes that near. Each candidate further on moves the grain further back in
// time: taking the smallest distance of all, as the stand-alone measure does, picks a tone at whichever of
// its periods the decimated grid happens to hit best (any shift up to the whole range), and a poor match
// where the source changes, and so plays the grain late by that shift.
int nearestMatch(float const* reference, float const* candidates, int n, unsigned m) {
    if (n <= 0)
        return 0;
    float const energy = calcGrainSquaredSum(reference, m);
    float const threshold = energy > 0.01f ? energy * 0.0001f : 0.000001f;
    // The maximum matters for quiet references, where the share of the energy could fall below the
    // absolute threshold.
    float const acceptable = std::max(threshold, energy * DREVANO::NEAREST_MATCH);
    int best = -1;
    float minimum = 0.0f;
    float previous = 0.0f, beforePrevious = 0.0f;
    for (int i = 0; i < n; ++i) {
        float const d = calcDiffSquare(reference, candidates + i, m);
        if (d < threshold)
            return i;
        // A minimum is recognised one step late, when the distance rises again. With an acceptable
        // distance of 0.4 and distances 0.5, 0.2, 0.3, the rise at i = 2 returns 1. Candidate 0
        // has no predecessor, so a rise right after it is enough.
        if (i >= 1 && previous < acceptable && previous < d && (i == 1 || previous <= beforePrevious))
            return i - 1;
        // Remembers the best acceptable candidate for the case where the distance is still falling
        // at the end of the range and no rise ever confirms a minimum.
        if (d < acceptable && (best < 0 || d < minimum)) {
            minimum = d;
            best = i;
        }
        beforePrevious = previous;
        previous = d;
    }
    return std::max(best, 0);
}

bool isPeak(float const* x, int j) {
    return x[j] > x[j + 1] && x[j] > x[j - 1];
}

} // namespace

int DREVANO::bestSimilarityMatchSimpleDifferential(int, engine::float_array const& reference,
                                                   engine::float_array const& candidates, int count, int length) const {
    return bestByDifference(reference.data, candidates.data, count, roundUp4(unsigned(std::max(length, 0))));
}

// Needs 128 samples of a and 639 of b. The products are not normalised, so loud passages of b
// weigh more, and a lag wins only with a positive sum; without one the result is 0. The lag is
// returned negated, as a shift back in time.
int DREVANO::bestSimilarityNaiveCrossCorrelation(float const* a, float const* b) {
    float maximum = 0.0f;
    int best = 0;
    for (int i = 0; i < 512; ++i) {
        float c = 0.0f;
        for (int k = 0; k < 128; ++k)
            c += b[i + k] * a[k];
        if (c > maximum) {
            maximum = c;
            best = i;
        }
    }
    return -best;
}

// Takes the lowest peak of a and looks in b for the peak closest to it in height, with a small
// cost for distance.
int DREVANO::bestSimilarityPeaks(float const* a, float const* b) {
    int chosen = -1;
    float chosenValue = 0.0f;
    for (int j = 0; j < 256; ++j) {
        if (isPeak(a, j) && (chosen < 0 || a[j] < chosenValue)) {
            chosen = j;
            chosenValue = a[j];
        }
    }
    float bestCost = 1000.0f;
    int bestLag = 0;
    for (int j = 0; j < 256; ++j) {
        if (!isPeak(b, j))
            continue;
        int const lag = j - chosen;
        // A lag costs 0.0001 per frame. For a chosen peak of 0.3 at 100, a peak of 0.3 at 110
        // costs 0.001 and one of 0.305 at 102 costs 0.0052, so the farther one wins and -10 is
        // returned.
        float const cost = float(double(std::fabs(chosenValue - b[j])) + double(std::abs(lag)) * double(0.0001f));
        if (cost < bestCost) {
            bestCost = cost;
            bestLag = lag;
        }
    }
    return -bestLag;
}

// ---- construction (segment task) ----

DREVANO::DREVANO(int channelCount, int sourceRate, int outputRate, bool subbands, PreserveTransientsModeEnum transients,
                 bool onsets, WarpGrainSizeEnum size)
    : TimeStretchWorker(channelCount, sourceRate, outputRate), sourceSampleRate(sourceRate),
      sourceSampleRateD(double(sourceRate)), outputSampleRate(outputRate), outputSampleRateD(double(outputRate)),
      useSubbands(subbands), preserveTransientsMode(transients), onsetFlag(onsets), grainSize(size),
      referenceWindow(WINDOW_SAMPLES), candidateWindow(WINDOW_SAMPLES), mScratch{engine::float_array(SCRATCH_FRAMES),
                                                                                 engine::float_array(SCRATCH_FRAMES)},
      mRangeLeft(MAX_FRAMES), mRangeRight(MAX_FRAMES) {
    for (voice& v : voices)
        v.filter.initCoefficients(3, false);
    referenceWindow.zero();
    candidateWindow.zero();
    reader.initFilterbank(SUBBAND_SPLIT_FREQS, float(sourceRate));
    updateParameters();
    // The search runs at a similar decimated rate whatever the source rate: 48000, 96000 and
    // 192000 Hz all come down to 12000 Hz.
    undersampleShift = sourceRate <= 80000 ? 2 : sourceRate <= 160000 ? 3 : 4;
}

DREVANO::~DREVANO() = default;

// ---- settings ----

void DREVANO::updateFadeLength() {
    double const frames = 0.001 * DREVANO_FADE_MS.load(std::memory_order_relaxed) * outputSampleRateD;
    // Outside the int32 range (or NaN) the conversion has no value; such a length counts as too long.
    int32_t const f = frames > -2147483648.0 && frames < 2147483648.0 ? int32_t(frames) : -1;
    uint32_t const u = uint32_t(f);
    // The length is a multiple of 4 between 4 and 2044. Negative values, and the -1 from above,
    // wrap to huge unsigned numbers and so end up at 2044 as well.
    int32_t const length = u <= 3u ? 4 : u >= 2045u ? 2044 : int32_t(u & ~3u);
    if (length != fadeLength) {
        int32_t const old = fadeLength;
        for (voice& v : voices) {
            if (!v.active)
                continue;
            // Voices in mid-fade keep their relative place: 120 of 480 becomes 60 of 240. A
            // completed fade is set to the new length exactly, so it still counts as complete.
            if (v.fadePosition == old)
                v.fadePosition = length;
            else if (v.fadePosition > 0 && old > 0)
                v.fadePosition = int32_t(int64_t(v.fadePosition) * length / old);
        }
        fadeLength = length;
    }
    mFadeTable = engine::shared_constants::getCosineFadeTable(unsigned(fadeLength));
}

void DREVANO::updateParameters() {
    searchRange = int32_t(sourceSampleRateD * 0.03);
    for (int b = 0; b < BANDS; ++b)
        bandSearchRanges[b] = int32_t(SUBBAND_SEARCH_RANGE_MS[b] * 0.001 * sourceSampleRateD);
}

int32_t DREVANO::maxSearchSpan() const {
    // A search reads its span plus the match length. Both the scratch, at the full rate, and the
    // windows, after decimation, must hold that, so the smaller one decides.
    return std::min(SCRATCH_FRAMES, WINDOW_SAMPLES << undersampleShift) - MATCH_FRAMES;
}

int DREVANO::calculateGrainLength(bool onsetGrain) const {
    double ms = grainSize == WarpGrainSizeEnum::SMALL ? 20.0 : grainSize == WarpGrainSizeEnum::LARGE ? 45.0 : 30.0;
    if (onsetGrain)
        ms += DREVANO_ONSET_EXTEND_MS.load(std::memory_order_relaxed);
    double const frames = 0.001 * outputSampleRateD * ms;
    int32_t const length = frames > -2147483648.0 && frames < 2147483648.0 ? int32_t(frames) : INT32_MAX;
    // A grain lasts at least 8 frames longer than a fade, so its fade-in can complete before the
    // grain ends. At 48000 Hz the three sizes give 960, 1440 and 2160 frames before any onset
    // extension.
    return std::max(length, fadeLength + 8);
}

void DREVANO::setWarpMode(WarpModeEnum mode, WarpGrainSizeEnum size) {
    warpMode = mode;
    grainSize = size;
    useSubbands = mode == WarpModeEnum::STRETCH_SUBBANDS;
}

// Decides by the stored warp mode, so setWarpMode() has to be called first. In the other modes
// transient handling is switched off whatever is passed.
void DREVANO::setOnsetBehaviour(PreserveTransientsModeEnum mode, bool flag) {
    if (warpMode == WarpModeEnum::STRETCH || warpMode == WarpModeEnum::STRETCH_SUBBANDS) {
        preserveTransientsMode = mode;
        onsetFlag = flag;
    } else {
        preserveTransientsMode = PreserveTransientsModeEnum::OFF;
        onsetFlag = false;
    }
}

// ---- stretch tasks ----

void DREVANO::reset() {
    // The first grain has no predecessor to crossfade with, so it skips its fade-in.
    startAtFullGain = true;
    reader.resetAll();
    position = 0;
    for (voice& v : voices) {
        v.active = false;
        v.framesRemaining = 0;
        v.filter.reset();
    }
    updateFadeLength();
    // A request of 0 makes the next process() start a grain at once and treat it as an onset
    // grain, which also spares it a search against a voice that has played nothing.
    grainStartRequest = 0;
    updateParameters();
}

void DREVANO::stop(bool keepFades) {
    for (voice& v : voices) {
        if (!v.active)
            continue;
        // A count already below 0 is left alone, so a voice past its end is not brought back to
        // it.
        if (v.framesRemaining >= 0)
            v.framesRemaining = 0;
        if (!keepFades)
            v.active = false;
    }
}

void DREVANO::extendGrain(int frames) {
    // The running grains and the next start get the same count, so that the old grain ends where
    // the new one begins.
    for (voice& v : voices)
        if (v.active && v.framesRemaining >= 0)
            v.framesRemaining = frames;
    framesToNextGrain = frames;
}

// The pending flag makes that grain an onset grain, with the extended length and no alignment, and
// scheduleOnset() refuses other onsets until it has started.
void DREVANO::setTimeToStartNextGrain(int frames) {
    framesToNextGrain = frames;
    onsetGrainPending = true;
}

int64_t DREVANO::calculateGrainTime(engine::BeatTime) const {
    return position + int64_t(onsetStartCorrection) * (int64_t(1) << 32);
}

bool DREVANO::scheduleOnset(int frames) {
    if (onsetGrainPending)
        return false;
    if (framesToNextGrain > 0) {
        voice& current = voices[currentVoice];
        if (current.framesRemaining > 0) {
            // The onset would arrive while the current grain is still fading in.
            if (current.fadePosition < fadeLength && current.fadePosition + frames < fadeLength)
                return false;
            current.framesRemaining = frames;
        }
    } else {
        for (voice& v : voices)
            if (v.active && v.framesRemaining >= 0)
                v.framesRemaining = frames;
    }
    framesToNextGrain = frames;
    onsetGrainPending = true;
    return true;
}

int32_t DREVANO::alignBand(TimeStretchReader& source, int band, int64_t P, int64_t Q, int32_t R, bool fromBands) {
    // The span must not lead before the start of the source on either side, exceed the band's
    // range or the buffers, or reach behind the latest onset grain, whose transient would then be
    // repeated.
    int64_t s = std::min({P, Q, int64_t(R), P - lastOnsetGrainStart, int64_t(maxSearchSpan())});
    int64_t A = P, B = Q;
    int64_t length = MATCH_FRAMES;
    if (s < 1) {
        s = 0;
    } else {
        A = P - s;
        B = Q - s;
        length = s + MATCH_FRAMES;
    }
    int const shift = undersampleShift;
    // Both windows begin within one decimated frame of each other, so the old voice is already
    // where the new one would start and there is nothing to search.
    if ((std::llabs(A - B) >> shift) == 0)
        return 0;
    int const candidates = int(s >> shift);
    if (candidates == 0)
        return 0;
    // The measures load four samples at a time and may read past the decimated data; zeroing keeps
    // the remains of an earlier search out of the sums.
    referenceWindow.zero();
    candidateWindow.zero();
    int const decimated = int(length >> shift);
    float* const windows[2] = {referenceWindow.data, candidateWindow.data};
    int64_t const starts[2] = {A, B};
    for (int side = 0; side < 2; ++side) {
        reader.readFrames(source, fromBands, band, starts[side], length, 0, mScratch[0].data);
        if (getChannels() == 2) {
            reader.readFrames(source, fromBands, band, starts[side], length, 1, mScratch[1].data);
            undersample2(windows[side], shift, decimated, mScratch[0].data, mScratch[1].data);
        } else {
            undersample(windows[side], shift, decimated, mScratch[0].data);
        }
    }
    int const best =
        nearestMatch(referenceWindow.data, candidateWindow.data, candidates, unsigned(MATCH_FRAMES >> shift));
    // If the window at P - s resembles the one at Q - s + i, then by the same lag P - i matches Q,
    // so the grain moves back by i. With a shift of 2, candidate 25 gives -100 source frames.
    return int32_t(std::max(-(int64_t(best) << shift), -P));
}

void DREVANO::startGrain(TimeStretchReader& source, int, float pitchFactor, engine::BeatTime) {
    int const next = 1 - currentVoice;
    voice& v = voices[next];
    voice const& previous = voices[currentVoice];
    bool const fullGain = startAtFullGain;
    bool const onset = onsetGrainPending;
    // Both flags are used up here, after being copied, so they apply to this one grain.
    startAtFullGain = false;
    onsetGrainPending = false;
    int const length = calculateGrainLength(onset);

    int64_t const start = position + int64_t(double(onsetStartCorrection) * TWO_POW_32);
    onsetStartCorrection = 0;
    int64_t const step = int64_t(double(pitchFactor) * TWO_POW_32);
    int64_t P = start >> 32;
    if (!onset) {
        // A grain drifts from the timeline by (step - rate) per frame while it is heard, over its length and
        // the crossfade after it. Started where the timeline is, it would be heard that drift's half ahead
        // (a slowed clip early, a sped-up one late); started half of it back, it is centred on the timeline.
        // Never back before the latest onset grain, whose transient would sound twice.
        double const drift = double(step - mRate) * double(length + fadeLength) * 0.5;
        // At step 1 and rate 0.5, a length of 1440 with a fade of 480 gives 0.5 x 1920 / 2 = 480
        // frames back. The clamp keeps extreme values inside the int64 range.
        int64_t const centred = (start - int64_t(std::clamp(drift, -9.0e18, 9.0e18))) >> 32;
        P = drift > 0.0 ? std::max(centred, std::min(P, lastOnsetGrainStart)) : centred;
    }

    v.framesRemaining = length;
    v.readPosition = P * (int64_t(1) << 32);
    v.step = step;
    // Clears the limit that process() may have left on this voice in HARD mode when it was the
    // current one.
    v.fadeOutLimit = NO_FADE_OUT_LIMIT;
    v.fadePosition = fullGain ? fadeLength : 0;
    v.initForGrain(onset || !onsetFlag, double(pitchFactor) > ANTI_ALIASING_RATE);
    v.active = true;
    v.bandCount = useSubbands ? BANDS : 1;
    v.channelCount = getChannels();
    v.filter.takeOver(previous.filter);
    if (onset)
        lastOnsetGrainStart = P;

    for (int b = 0; b < BANDS; ++b)
        v.bandOffsets[b] = 0;
    // An onset grain keeps its offsets at 0: moving it for a better match would shift the
    // transient away from its time.
    if (!onset) {
        for (int b = 0; b < v.bandCount; ++b) {
            // Q is the frame the old voice has reached in this band, including its own offset. If
            // the old grain was not split into all the bands, its single offset stands for each of
            // them.
            int64_t const Q = (previous.readPosition >> 32) + previous.bandOffsets[previous.bandCount == BANDS ? b : 0];
            int32_t const R = useSubbands ? bandSearchRanges[b] : searchRange;
            v.bandOffsets[b] = alignBand(source, b, P, Q, R, useSubbands);
        }
    }
    grainStartRequest = -1;
    currentVoice = next;
    framesToNextGrain = length;
}

void DREVANO::processRange(TimeStretchReader& source, TimeStretchWriter& writer, unsigned frameCount,
                           engine::SampleTime rate) {
    bool add = false;
    // The first active voice overwrites the range buffers and the second adds to them, so they
    // need no clearing unless no voice is active.
    for (voice& v : voices) {
        if (!v.active)
            continue;
        v.processVoice(source, this, mRangeLeft.data, mRangeRight.data, frameCount, false, add);
        add = true;
    }
    if (!add) {
        std::memset(mRangeLeft.data, 0, frameCount * sizeof(float));
        std::memset(mRangeRight.data, 0, frameCount * sizeof(float));
    }
    writer.write(int(frameCount), mRangeLeft.data, mRangeRight.data);
    framesToNextGrain -= int32_t(frameCount);
    position += rate * int64_t(frameCount);
}

namespace {

// a + b x c in 32.32 frames, held at the int64 range instead of wrapping.
int64_t saturatingMulAdd(int64_t a, int64_t b, int64_t c) {
    int64_t product;
    int64_t sum;
    // If only the addition overflows, a and the product share a sign, so the sign of the product
    // gives the right end of the range in both cases.
    if (__builtin_mul_overflow(b, c, &product) || __builtin_add_overflow(a, product, &sum))
        return (b < 0) != (c < 0) ? INT64_MIN : INT64_MAX;
    return sum;
}

} // namespace

void DREVANO::process(TimeStretchReader& source, TimeStretchWriter& writer, unsigned frameCount,
                      engine::SampleTime rate, float pitchFactor, float, engine::BeatTime) {
    // The range scratch holds MAX_FRAMES; the engine never asks for more, a longer call is split.
    for (; frameCount > MAX_FRAMES; frameCount -= MAX_FRAMES)
        process(source, writer, MAX_FRAMES, rate, pitchFactor, 0.0f, 0);
    // Stored before any grain can start, since startGrain() computes the drift from it.
    mRate = rate;
    int64_t const c = fadeLength;
    if (position == 0)
        nextOnset = source.getNextTransient(position, 3 * c * (int64_t(1) << 32), 0);
    // Looks one call plus four fades ahead, which is 2432 output frames for a call of 512 and a
    // fade of 480, so that the onset grain can be planned before its fade-in has to begin.
    if (nextOnset != INT64_MAX && nextOnset <= saturatingMulAdd(position, int64_t(frameCount) + 4 * c, rate)) {
        // A standing rate never reaches a transient ahead; it only waits here to be passed over.
        if (preserveTransientsMode != PreserveTransientsModeEnum::OFF && !onsetGrainPending && rate > 0) {
            // Output frames until the transient, less one fade, so that the grain is fully faded
            // in when the transient arrives. At rate 0.5, a transient 1000 source frames ahead
            // gives 2000 - 480 = 1520.
            double const d = double(nextOnset - position) / double(rate) - double(c);
            double const scaled = std::clamp(d * TWO_POW_32, -9.0e18, 9.0e18);
            // The detour through 32.32 rounds down instead of towards zero: -0.5 becomes -1 and is
            // rejected, where a plain cast would give 0 and accept an onset that is already too
            // close.
            int64_t const n = int64_t(scaled) >> 32;
            if (n >= 0) {
                scheduleOnset(int(n));
                // During the fade the timeline covers rate x c source frames, but a grain at its
                // natural speed reads c. At rate 0.5 and a fade of 480 the start moves back by
                // 240, which puts the grain exactly 480 frames before the transient.
                onsetStartCorrection = int32_t((double(rate) / TWO_POW_32 - 1.0) * double(c));
                if (preserveTransientsMode == PreserveTransientsModeEnum::HARD)
                    voices[currentVoice].fadeOutLimit = (nextOnset >> 32) - c;
            }
        }
        // Moves on whether or not the transient was scheduled, so one that came too late or was
        // refused is not tried again.
        nextOnset = source.getNextTransient(position, nextOnset, 0);
    }
    // A request replaces the countdown, including one just set by an onset, and is cleared so that
    // it works once.
    if (grainStartRequest >= 0) {
        framesToNextGrain = grainStartRequest;
        onsetGrainPending = true;
        grainStartRequest = -1;
    }
    unsigned done = 0;
    while (done < frameCount) {
        unsigned const rest = frameCount - done;
        unsigned frames;
        // A range ends at the next grain start, so the countdown reaches exactly 0 and the grain
        // begins on its frame: with 100 frames to go, a call of 512 renders 100 and then starts
        // the grain. A negative count means no start is due, and the rest is rendered in one
        // piece.
        if (framesToNextGrain > 0) {
            frames = std::min(unsigned(framesToNextGrain), rest);
        } else if (framesToNextGrain < 0) {
            frames = rest;
        } else {
            startGrain(source, 0, pitchFactor, 0);
            frames = framesToNextGrain > 0 && unsigned(framesToNextGrain) < rest ? unsigned(framesToNextGrain) : rest;
        }
        processRange(source, writer, frames, rate);
        done += frames;
    }
}

bool DREVANO::ensureFullBand(TimeStretchReader& source, int64_t last) {
    // Frame last is present once the count exceeds it, hence the comparison with equality. An
    // underrun ends the loop and returns false.
    while (reader.getBufferedCount() <= last)
        if (!reader.fill(source))
            return false;
    return true;
}

void DREVANO::ensureBands(TimeStretchReader& source, int64_t last) {
    // Unlike ensureFullBand() this reports no failure; the loop relies on fillBands() moving the
    // filtered count forward.
    while (reader.getFilteredCount() <= last)
        reader.fillBands(source);
}

} // namespace mvr::core
