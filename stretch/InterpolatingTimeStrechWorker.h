// Plays a sample without time-stretching by sinc interpolation at a per-frame step: the repitch worker
// (follows the engine's warp rate, so the sample stays in time and its pitch follows the tempo) and the
// base of the resampling raw worker (steps by the pitch factor). Steps above 1.2 read two half steps per
// output frame through a 2:1 polyphase decimator, so that fast playback does not alias.
//
// Threads: the voice's stretch tasks only; process allocates nothing (one call's output on the stack).
#pragma once

#include "src/main/cpp/dsp/StereoPolyphaseIIRFilter.h"
#include "stretch/BufferingTimeStretchReader.h"
#include "stretch/TimeStretchWorker.h"

namespace mvr::core {

// "Strech": the class name as the rest of the stretch family spells it.
class InterpolatingTimeStrechWorker : public TimeStretchWorker {
public:
    // Above this step (just below 1.2 in 32.32) the worker oversamples.
    static constexpr int64_t OVERSAMPLING_THRESHOLD = 5153960754LL;

    InterpolatingTimeStrechWorker(int32_t channels, int32_t sourceRate, int32_t engineRate, bool followsRate = true);

    void reset() override;
    void process(TimeStretchReader& reader, TimeStretchWriter& writer, unsigned frames, engine::SampleTime rate,
                 float pitchFactor, float formantShift, engine::BeatTime beatTimeDiff) override;
    // The raw worker's end fade; nothing here.
    virtual void applyStopFade(int64_t position, float& left, float& right);

    engine::SampleTime getPosition() const { return mPosition; }
    bool isOversampled() const { return mOversampled; }

protected:
    BufferingTimeStretchReader<16384> mBuffer;
    engine::StereoPolyphaseIIRFilter mOversamplingFilter;
    engine::SampleTime mPosition = 0;
    bool mFollowsRate;
    bool mOversampled = false;
};

} // namespace mvr::core
