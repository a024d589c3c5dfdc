// The "cyclic" and "stretch_next" warp modes: two voices read the sample at its own speed and take turns.
// Each new voice starts where it meets the timeline at the end of its crossfade; the crossfade lasts the
// period of a musical note (by grain size, scaled by the formant shift) divided by the voices' drift. When
// the rate changes inside a crossfade, its rest is timed again without moving either voice (both are
// sounding, a jump in one would click, and a tempo glide changes the rate every block): the fade goes on
// from its present weight and ends where the fading-in voice now meets the timeline, at least 64 frames
// on and at most the longest crossfade. Otherwise a crossfade planned for a small drift, up to 8000 frames
// long, would hand over to a voice that plays the source of the old tempo. When the fading-in voice moves
// away from the timeline at the new rate, the fading-out one comes towards it and the crossfade turns
// back to it; when neither meets the timeline, the nearer fades in over the new rate's crossfade length
// and the next crossfade places a fresh voice.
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
    // The shortest rest of a crossfade timed again after a change of rate.
    static constexpr int32_t MIN_RETIMED = 64;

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
    // The weight of a voice (0: A, 1: B) in the last frame rendered.
    float getWeight(int voice) const { return voice == 0 ? mWeightA : 1.0f - mWeightA; }

private:
    // Frames until a voice at `position` meets the timeline, both going on at their speeds d and s (0 when
    // it is on the timeline); negative when it never does.
    double framesToMeet(engine::SampleTime position, engine::SampleTime d, engine::SampleTime s) const;
    // The rest of the current crossfade timed again for a new rate s, no voice moved: the weight going on
    // from where it is to 1 when the voice fading in meets the timeline.
    void retimeCrossfade(float w, engine::SampleTime d, engine::SampleTime s);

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
    // as it began, the weight and frame at which a change of rate timed its rest again.
    float mFadeBase = 0.0f;
    int32_t mFadeFrom = 0;
    // The rate the current crossfade was planned with; none after a reset (the voices then go on together
    // to the end of the crossfade, whatever the rate).
    engine::SampleTime mPlannedRate = 0;
    bool mRatePlanned = false;
    int32_t mNewerVoice = 0;
    float mWeightA = 0.0f;
    int32_t mGrainSize;
    int64_t mPeriod;
};

} // namespace mvr::core
