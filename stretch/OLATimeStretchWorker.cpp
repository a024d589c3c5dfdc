/*
 * Stretches audio by crossfading two read positions that advance at the sample's speed while the
 * output position advances at the requested rate. Whenever a segment is used up, process plans the
 * next one and places the voice that has faded out so that it lands on the output position as its
 * fade-in ends. A rate change inside a segment goes through retimeCrossfade first, which alters
 * the fade but no position. Positions, fade and newer voice carry over between calls.
 */
#include "stretch/OLATimeStretchWorker.h"

#include "stretch/StretchVoice.h"
#include "stretch/TimeStretchWriter.h"

#include <algorithm>
#include <cmath>

namespace mvr::core {

OLATimeStretchWorker::OLATimeStretchWorker(int32_t channels, int32_t sourceRate, int32_t engineRate,
                                           WarpGrainSizeEnum grainSize)
    : TimeStretchWorker(channels, sourceRate, engineRate), mGrainSize(int32_t(grainSize)),
      mPeriod(cyclePeriod(int32_t(grainSize))) {}

int64_t OLATimeStretchWorker::cyclePeriod(int32_t grainSize) {
    switch (grainSize) {
    case 0:
        return 16416188; // 1 / 261.63 s, middle C
    case 1:
        return 65662242; // 1 / 65.41 s
    case 2:
        return 262689131; // 1 / 16.35 s
    default:
        return 19522578; // 1 / 220 s
    }
}

// Period and drift are both 32.32 fixed point, so their quotient is plain frames. Grain size 0 at
// 48000 Hz with w = 1 gives about 183.5 source frames; with d = 1.0 and s = 0.5 that is divided by
// 0.5, and the result is 366.
int32_t OLATimeStretchWorker::segmentLengthFor(float w, engine::SampleTime d, engine::SampleTime s) const {
    int64_t const v = int64_t(double(w) * 4294967296.0);
    // The product needs 128 bits: with the longest period, 64 would overflow once w passes about
    // 8.
    int64_t const n = int64_t((__int128(v) * mPeriod) >> 32) * mSourceRate;
    int64_t const drift = d > s ? d - s : s - d;
    double const g = 1.0 / double(drift); // infinite when the voices keep pace with the timeline
    double const q = double(n) * g;
    // Clamped before converting: an infinite (or NaN) quotient has no integer value.
    if (!(q <= double(MAX_SEGMENT)))
        return MAX_SEGMENT;
    if (q < double(MIN_SEGMENT))
        return MIN_SEGMENT;
    return int32_t(q);
}

void OLATimeStretchWorker::reset() {
    mBuffer.reset();
    mPositionA = 0;
    mPositionB = 0;
    mOutputPosition = 0;
    // Makes the next process call adopt its rate instead of retiming the leftover crossfade
    // against the old one.
    mRatePlanned = false;
}

double OLATimeStretchWorker::framesToMeet(engine::SampleTime position, engine::SampleTime d,
                                          engine::SampleTime s) const {
    engine::SampleTime const gap = mOutputPosition - position;
    if (gap == 0)
        return 0.0;
    // A voice gains d - s on the timeline per frame, so the gap closes only if both have the same
    // sign: 100 frames behind at d = 1.0 and s = 0.5 takes 200 frames.
    engine::SampleTime const drift = d - s;
    if (drift == 0 || (gap > 0) != (drift > 0))
        return -1.0;
    return double(gap) / double(drift);
}

void OLATimeStretchWorker::retimeCrossfade(float w, engine::SampleTime d, engine::SampleTime s) {
    int32_t const rest = mSegmentLength - mSegmentFrame;
    bool const aIsNewer = mNewerVoice == 1;
    engine::SampleTime const incoming = aIsNewer ? mPositionA : mPositionB;
    engine::SampleTime const outgoing = aIsNewer ? mPositionB : mPositionA;
    double const in = framesToMeet(incoming, d, s);
    double const out = framesToMeet(outgoing, d, s);
    // Capped while still a double, as a tiny drift can give a quotient too large for int32_t.
    auto const frames = [](double meet) { return int32_t(std::lround(std::min(meet, double(MAX_SEGMENT)))); };
    float fade = getFade();
    bool turn = false;
    int32_t length;
    if (in >= 0.0) {
        // Not below what was left of the crossfade when that is shorter than the minimum.
        length = std::max(frames(in), std::min(MIN_RETIMED, rest));
    } else if (out >= 0.0) {
        turn = true;
        length = std::max(frames(out), MIN_RETIMED);
    } else {
        engine::SampleTime const inGap =
            incoming > mOutputPosition ? incoming - mOutputPosition : mOutputPosition - incoming;
        engine::SampleTime const outGap =
            outgoing > mOutputPosition ? outgoing - mOutputPosition : mOutputPosition - outgoing;
        int32_t const planned = segmentLengthFor(w, d, s);
        turn = outGap < inGap;
        // Without a turn the crossfade never grows: planned = 10 with rest = 40 gives 40.
        length = turn ? std::max(planned, MIN_RETIMED) : std::max(std::min(planned, rest), std::min(MIN_RETIMED, rest));
    }
    if (turn) {
        // The voice fading out fades in again from its present weight; the other becomes the voice that
        // the next crossfade starts afresh.
        mNewerVoice ^= 1;
        // Swapping voice and weight together keeps both gains steady at this frame: A fading in at
        // 0.3 becomes B fading in at 0.7.
        fade = 1.0f - fade;
    }
    mFadeFrom = mSegmentFrame;
    if (length > 1) {
        // From 0.25 over 4 frames the scale is 0.25, giving 0.25, 0.5, 0.75 and 1.
        mFadeBase = fade;
        // The last frame of the crossfade has the weight 1.
        mFadeScale = (1.0f - fade) / float(length - 1);
    } else {
        mFadeBase = 1.0f;
        mFadeScale = 0.0f;
    }
    mSegmentLength = mSegmentFrame + length;
    mPlannedRate = s;
}

void OLATimeStretchWorker::process(TimeStretchReader& reader, TimeStretchWriter& writer, unsigned frames,
                                   engine::SampleTime rate, float pitchFactor, float formantShift, engine::BeatTime) {
    if (frames > MAX_FRAMES)
        frames = MAX_FRAMES;
    float left[MAX_FRAMES];
    float right[MAX_FRAMES];
    engine::SampleTime const d = readSpeed(pitchFactor);
    engine::SampleTime const s = rate;
    float const w = formantScale(formantShift);
    bool const oversample = startsOversampled(pitchFactor);
    if (mOutputPosition == 0)
        mOversampledA = mOversampledB = oversample;
    if (!mRatePlanned) {
        mPlannedRate = s;
        mRatePlanned = true;
    } else if (s != mPlannedRate && mSegmentFrame < mSegmentLength) {
        retimeCrossfade(w, d, s);
    }
    float weightA = mWeightA;
    for (unsigned i = 0; i < frames; ++i) {
        if (mSegmentFrame >= mSegmentLength) {
            mSegmentLength = segmentLengthFor(w, d, s);
            // MIN_SEGMENT keeps this divisor at 7 or more.
            mFadeScale = 1.0f / float(mSegmentLength - 1);
            mFadeBase = 0.0f;
            mFadeFrom = 0;
            mSegmentFrame = 0;
            mPlannedRate = s;
            mRatePlanned = true;
            // After the segment the voice has moved by length * d and the timeline by length * s,
            // so they coincide. From output 1000 with 366 frames, d = 1.0 and s = 0.5, the voice
            // starts at 817 and both reach 1183.
            engine::SampleTime const start = mOutputPosition + int64_t(mSegmentLength) * (s - d);
            // 1 means A was fading in, so B has faded out and can jump unheard.
            if (mNewerVoice == 1) {
                mPositionB = start;
                mOversampledB = oversample;
                if (mOversampledB)
                    mFilterB.reset();
            } else {
                mPositionA = start;
                mOversampledA = oversample;
                if (mOversampledA)
                    mFilterA.reset();
            }
            mNewerVoice ^= 1;
        }
        float const r = getFade();
        weightA = mNewerVoice == 1 ? r : 1.0f - r;
        float const weightB = 1.0f - weightA;
        float al, ar, bl, br;
        readVoice(mBuffer, reader, mPositionA, d >> 1, mOversampledA, mFilterA, al, ar);
        readVoice(mBuffer, reader, mPositionB, d >> 1, mOversampledB, mFilterB, bl, br);
        left[i] = weightA * al + weightB * bl;
        right[i] = weightA * ar + weightB * br;
        mPositionA += d;
        mPositionB += d;
        mOutputPosition += s;
        ++mSegmentFrame;
    }
    mWeightA = weightA;
    writer.write(int(frames), left, right);
}

} // namespace mvr::core
