// The "slice" warp mode: the sample plays slice by slice at its own speed, each slice starting when the
// timeline reaches its transient (fading in over 10 ms before it). A slice shorter than its stretched time
// fills the gap by playing its tail back and forth between a loop start and the slice end with 5 ms
// crossfades; with grain size small it fades out and leaves silence instead.
//
// Threads: the voice's stretch tasks only; process allocates nothing (one call's output on the stack).
#pragma once

#include "model-gen/mavro_core/WarpGrainSize.h"
#include "src/main/cpp/dsp/StereoPolyphaseIIRFilter.h"
#include "stretch/BufferingTimeStretchReader.h"
#include "stretch/TimeStretchWorker.h"

#include <cstdint>

namespace mvr::core {

// "Strech": the class name as the rest of the stretch family spells it.
class Slice2TimeStrechWorker : public TimeStretchWorker {
public:
    static constexpr int64_t NO_TRANSIENT = INT64_MAX;

    Slice2TimeStrechWorker(int32_t channels, int32_t sourceRate, int32_t engineRate, WarpGrainSizeEnum grainSize);

    void reset() override;
    void process(TimeStretchReader& reader, TimeStretchWriter& writer, unsigned frames, engine::SampleTime rate,
                 float pitchFactor, float formantShift, engine::BeatTime beatTimeDiff) override;

    // 10 ms and 5 ms of output frames.
    int32_t fadeInFrames() const { return mEngineRate / 100; }
    int32_t tailFadeFrames() const { return mEngineRate / 200; }

    engine::SampleTime getPositionA() const { return mPositionA; }
    engine::SampleTime getPositionB() const { return mPositionB; }
    engine::SampleTime getOutputPosition() const { return mOutputPosition; }
    engine::SampleTime getLoopStart() const { return mLoopStart; }
    engine::SampleTime getSliceEnd() const { return mSliceEnd; }
    int64_t getNextTransient() const { return mNextTransient; }
    float getGainA() const { return mGainA; }
    bool isNextSliceActive() const { return mCActive; }
    bool isSliceEndReached() const { return mSliceEndReached; }
    bool isTailActive() const { return mTailActive; }
    bool hasNoTail() const { return mNoTail; }

private:
    BufferingTimeStretchReader<65536> mBuffer;
    engine::StereoPolyphaseIIRFilter mFilterA;
    engine::StereoPolyphaseIIRFilter mFilterB;
    engine::StereoPolyphaseIIRFilter mFilterC;
    engine::SampleTime mOutputPosition = 0;
    engine::SampleTime mPositionA = 0;
    engine::SampleTime mPositionB = 0;
    engine::SampleTime mPositionC = 0;
    engine::SampleTime mLoopStart = 0;
    engine::SampleTime mSliceEnd = 0;
    bool mOversampledA = false;
    bool mOversampledC = false;
    bool mNoTail = false;
    float mGainA = 1.0f;
    float mFadeC = 0.0f;
    int64_t mNextTransient = NO_TRANSIENT;
    int64_t mPreviousTransient = 0;
    int32_t mGrainSize;
    bool mCActive = false;
    bool mSliceEndReached = false;
    bool mTailActive = false;
};

} // namespace mvr::core
