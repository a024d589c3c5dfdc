/*
 * Plays a sample slice by slice at the speed of its pitch, while the output position runs through
 * the source at the stretch rate. Voice A plays the current slice forwards and voice B its tail
 * backwards; they take turns through A's gain until the next transient is due. Voice C then fades
 * in the next slice over both and, when the fade is done, becomes A. Positions are 32.32 source
 * frames and are kept between calls, so each process call continues the one before until reset.
 */
#include "stretch/Slice2TimeStrechWorker.h"

#include "stretch/StretchVoice.h"
#include "stretch/TimeStretchWriter.h"

#include <algorithm>
#include <cmath>

namespace mvr::core {

Slice2TimeStrechWorker::Slice2TimeStrechWorker(int32_t channels, int32_t sourceRate, int32_t engineRate,
                                               WarpGrainSizeEnum grainSize)
    : TimeStretchWorker(channels, sourceRate, engineRate), mGrainSize(int32_t(grainSize)) {}

// The next transient is not cleared here because process looks it up again while the output
// position is 0. Filter B is reset each time the tail starts.
void Slice2TimeStrechWorker::reset() {
    mBuffer.reset();
    mOutputPosition = 0;
    mPositionA = 0;
    mPositionB = 0;
    mPositionC = 0;
    mGainA = 1.0f;
    mFadeC = 0.0f;
    mFilterA.reset();
    mFilterC.reset();
    mCActive = false;
    mSliceEndReached = false;
    mTailActive = false;
    mNoTail = false;
}

void Slice2TimeStrechWorker::process(TimeStretchReader& reader, TimeStretchWriter& writer, unsigned frames,
                                     engine::SampleTime rate, float pitchFactor, float formantShift, engine::BeatTime) {
    if (frames > MAX_FRAMES)
        frames = MAX_FRAMES;
    float left[MAX_FRAMES];
    float right[MAX_FRAMES];
    // d moves the voices and depends on pitch alone; s moves the timeline. At pitch factor 1 and
    // half speed a voice covers 480 source frames while the timeline covers 240, and the tail
    // fills the difference.
    engine::SampleTime const d = readSpeed(pitchFactor);
    engine::SampleTime const s = rate;
    float const w = formantScale(formantShift);
    int64_t const p = fadeInFrames();
    int64_t const q = tailFadeFrames();
    int64_t const pFrames = p << 32;
    int64_t const qFrames = q << 32;
    float const stepC = 1.0f / float(p);
    float const stepA = 1.0f / float(q);
    bool const oversample = startsOversampled(pitchFactor);
    if (mOutputPosition == 0) {
        mNextTransient = reader.getNextTransient(0, 2 * pFrames, 0);
        mOversampledA = oversample;
    }
    for (unsigned i = 0; i < frames; ++i) {
        // Where the current slice ends and its tail turns.
        if (!mSliceEndReached) {
            if (mNextTransient != NO_TRANSIENT && mNextTransient <= mPositionA + p * d) {
                // Not the transient itself: the tail turns p source frames before it, so that the
                // attack of the next slice is not heard early.
                mSliceEnd = mNextTransient - pFrames;
                mSliceEndReached = mTailActive = true;
                switch (mGrainSize) {
                case 1: // 30 ms of source frames before the slice end
                    // With both rates at 48000 and no formant shift this is 1440 frames, with p =
                    // 480 and q = 240. For a transient at T the slice end is T - 480 and the loop
                    // start, after the step below, T - 2160. A shift of +12 halves the 1440 to
                    // 720.
                    mLoopStart =
                        mNextTransient - int64_t(double(mSourceRate * 30 / 1000) * 4294967296.0 * double(w)) - pFrames;
                    break;
                case 2: // half the slice back from the slice end
                    mLoopStart = mNextTransient -
                                 int64_t(double((mNextTransient - (mPreviousTransient + pFrames)) >> 1) * w) - pFrames;
                    break;
                case 0:
                    mNoTail = true;
                    break;
                default:
                    mLoopStart = mSliceEnd;
                    break;
                }
                if (mGrainSize != 0) {
                    mNoTail = false;
                    // Keeps the loop at least q frames long, the length of one crossfade. Without
                    // the limit, transients closer together than p frames would make the half
                    // slice negative and put the loop start behind the slice end.
                    mLoopStart = std::min(mLoopStart - qFrames, mSliceEnd - qFrames);
                }
                mPositionB = mSliceEnd;
                mFilterB.reset();
            }
        } else if (!mTailActive) {
            if (mSliceEnd <= mPositionA + q * d && !mNoTail) {
                mTailActive = true;
                mPositionB = mSliceEnd;
                mFilterB.reset();
            }
        } else if (mPositionB - q * d <= mLoopStart && !mNoTail) {
            // B is within one fade of the loop start, so it fades out as it arrives there while A
            // sets off forwards from the same point.
            mTailActive = false;
            mPositionA = mLoopStart;
            mFilterA.reset();
        }

        float l = 0.0f;
        float r = 0.0f;
        if (mCActive) {
            mFadeC += stepC;
            if (mFadeC >= 1.0f) {
                mCActive = false;
                mGainA = 1.0f;
                mFadeC = 0.0f;
                // A takes over C's position and filter state in the same frame, and is read below
                // at full gain, so no source frame is skipped or repeated. Clearing the flags lets
                // the new slice look for its own end.
                mPositionA = mPositionC;
                mOversampledA = mOversampledC;
                mFilterA.takeOver(mFilterC);
                mNoTail = mSliceEndReached = mTailActive = false;
            } else {
                float cl, cr;
                readVoice(mBuffer, reader, mPositionC, d >> 1, mOversampledC, mFilterC, cl, cr);
                l = mFadeC * cl;
                r = mFadeC * cr;
                mPositionC += d;
            }
        }

        if (!mTailActive && !mNoTail)
            mGainA = std::min(mGainA + stepA, 1.0f);
        else
            mGainA = std::max(mGainA - stepA, 0.0f);
        float const rest = 1.0f - mFadeC;
        if (mGainA > 0.0f) {
            float al, ar;
            readVoice(mBuffer, reader, mPositionA, d >> 1, mOversampledA, mFilterA, al, ar);
            l += rest * mGainA * al;
            r += rest * mGainA * ar;
            mPositionA += d;
        }
        if (mGainA < 1.0f && !mNoTail) {
            float bl, br;
            readVoice(mBuffer, reader, mPositionB, -(d >> 1), mOversampledA, mFilterB, bl, br);
            l += rest * (1.0f - mGainA) * bl;
            r += rest * (1.0f - mGainA) * br;
            mPositionB -= d;
        }
        left[i] = l;
        right[i] = r;

        mOutputPosition += s;
        if (mNextTransient != NO_TRANSIENT && mNextTransient <= mOutputPosition + p * s) {
            mCActive = true;
            mFadeC = 0.0f;
            // Starts p steps ahead, so that C reaches the transient just as the timeline does and
            // its fade ends. For a transient near the start this can be negative, which readVoice
            // plays as silence.
            mPositionC = mNextTransient - p * d;
            mOversampledC = oversample;
            mFilterC.reset();
            mPreviousTransient = mNextTransient;
            mNextTransient = reader.getNextTransient(mOutputPosition, mNextTransient, int(i));
        }
    }
    writer.write(int(frames), left, right);
}

} // namespace mvr::core
