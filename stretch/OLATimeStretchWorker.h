// The "cyclic" and "stretch_next" warp modes: two voices read the sample at its own speed and take turns.
// Each new voice starts where it meets the timeline at the end of its crossfade; the crossfade lasts the
// period of a musical note (by grain size, scaled by the formant shift) divided by the voices' drift. When
// the rate changes inside a crossfade, the rest of it is planned again with the new rate: it lasts at most
// the new rate's crossfade length, and the fading-in voice moves to where it meets the timeline at its
// end (otherwise a crossfade planned for a small drift, up to 8000 frames long, would hand over to a voice
// that plays the source of the old tempo).
//
// Threads: the voice's stretch tasks only; process allocates nothing (one call's output on the stack).
#pragma once

#include "model-gen/mavro_core/WarpGrainSize.h"
#include "src/main/cpp/dsp/StereoPolyphaseIIRFilter.h"
#include "stretch/BufferingTimeStretchReader.h"
#include "stretch/TimeStretchWorker.h"

namespace mvr::core {

class OLATimeStretchWorker : public TimeStretchWorker {
public:
    static constexpr int32_t MIN_SEGMENT = 8;
    static constexpr int32_t MAX_SEGMENT = 8000;

    OLATimeStretchWorker(int32_t channels, int32_t sourceRate, int32_t engineRate, WarpGrainSizeEnum grainSize);

    // The period of the grain size's note in 32.32 seconds.
    static int64_t cyclePeriod(int32_t grainSize);
    // Frames of a crossfade: the scaled period in source frames over the drift |d - s|, 8 ... 8000.
    int32_t segmentLengthFor(float w, engine::SampleTime d, engine::SampleTime s) const;

    void reset() override;
    void process(TimeStretchReader& reader, TimeStretchWriter& writer, unsigned frames, engine::SampleTime rate,
                 float pitchFactor, float formantShift, engine::BeatTime beatTimeDiff) override;

    engine::SampleTime getVoicePosition(int voice) const { return voice == 0 ? mPositionA : mPositionB; }
    engine::SampleTime getOutputPosition() const { return mOutputPosition; }
    int32_t getSegmentLength() const { return mSegmentLength; }
    int32_t getSegmentFrame() const { return mSegmentFrame; }
    int32_t getNewerVoice() const { return mNewerVoice; }
    // The fade-in weight of the current frame.
    float getFade() const { return mFadeBase + float(mSegmentFrame - mFadeFrom) * mFadeScale; }

private:
    // The rest of the current crossfade with a new rate s: at most the new rate's length, the weight going
    // on from where it is to 1, the fading-in voice placed to meet the timeline at the end.
    void replanCrossfade(float w, engine::SampleTime d, engine::SampleTime s);

    BufferingTimeStretchReader<65536> mBuffer;
    engine::SampleTime mPositionA = 0;
    engine::SampleTime mPositionB = 0;
    engine::SampleTime mOutputPosition = 0;
    bool mOversampledA = false;
    bool mOversampledB = false;
    engine::StereoPolyphaseIIRFilter mFilterA;
    engine::StereoPolyphaseIIRFilter mFilterB;
    int32_t mSegmentFrame = 0;
    int32_t mSegmentLength = 0;
    float mFadeScale = 0.0f;
    // The fade-in weight is mFadeBase + (segment frame - mFadeFrom) x fade scale: 0 and 0 for a crossfade
    // as it began, the weight and frame at which a change of rate planned its rest again.
    float mFadeBase = 0.0f;
    int32_t mFadeFrom = 0;
    // The rate the current crossfade was planned with; none after a reset (the voices then go on together
    // to the end of the crossfade, whatever the rate).
    engine::SampleTime mPlannedRate = 0;
    bool mRatePlanned = false;
    int32_t mNewerVoice = 0;
    int32_t mGrainSize;
    int64_t mPeriod;
};

} // namespace mvr::core
