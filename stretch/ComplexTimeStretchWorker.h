// The "stretch_complex" warp mode: one voice plays the sample at its own speed and drifts from the
// timeline until the drift reaches a limit; then a new voice starts mirrored on the other side of the
// timeline and the old one fades out with a raised cosine. Voices read the analytic signal (the source
// plus a Hilbert transform as imaginary part) and carry a complex rotator, chosen at each start so that the
// new voice's phase matches the old one over the crossfade: the splice does not cancel. Only the first
// channel is stretched; both outputs get it.
//
// Threads: the voice's stretch tasks only; process allocates nothing (one call's output on the stack).
// The fade time and the alignment switch are relaxed atomic settings, read per call and per voice start.
#pragma once

#include "model-gen/mavro_core/WarpGrainSize.h"
#include "stretch/BufferingTimeStretchReader.h"
#include "stretch/TimeStretchWorker.h"

#include <complex>
#include <cstdint>
#include <memory>

namespace mvr::core {

// The source ring with, per channel, a ring of its Hilbert transform (a 513-tap FIR whose output lags the
// input by 257 frames), computed as frames are buffered.
class ComplexTimeStretchReader : public BufferingTimeStretchReader<65536> {
public:
    static constexpr int TAPS = 513;
    static constexpr int DELAY = 257;

    ComplexTimeStretchReader();

    void onFramesBuffered(int64_t firstFrame, int count) override;

    // Tap n applies to the input n frames back, i.e. at offset n - 257 from the centre.
    static float const* coefficients();
    float const* imaginary(int c) const { return mImaginary.get() + size_t(c) * RING_FRAMES; }

private:
    struct FilterState {
        int32_t writeIndex = 0;
        float history[TAPS] = {};
        float coefficients[TAPS];
    };
    std::unique_ptr<float[]> mImaginary;
    FilterState mFilter[2];
};

class ComplexTimeStretchWorker : public TimeStretchWorker {
public:
    using Rotator = std::complex<float>;

    ComplexTimeStretchWorker(int32_t channels, int32_t sourceRate, int32_t engineRate, WarpGrainSizeEnum grainSize);

    void reset() override;
    void process(TimeStretchReader& reader, TimeStretchWriter& writer, unsigned frames, engine::SampleTime rate,
                 float pitchFactor, float formantShift, engine::BeatTime beatTimeDiff) override;

    // The analytic sample of channel 0 at a 32.32 position; 0 on a read underrun.
    std::complex<float> analyticSample(TimeStretchReader& reader, engine::SampleTime position);

    ComplexTimeStretchReader const& getReader() const { return mReader; }
    engine::SampleTime getCurrentPosition() const { return mCurrentPosition; }
    engine::SampleTime getOldPosition() const { return mOldPosition; }
    engine::SampleTime getTimelinePosition() const { return mTimelinePosition; }
    engine::SampleTime getDriftLimit() const { return mDriftLimit; }
    int32_t getFadeCounter() const { return mFadeCounter; }
    Rotator getCurrentRotator() const { return mCurrentRotator; }
    Rotator getOldRotator() const { return mOldRotator; }

private:
    void startVoice(TimeStretchReader& reader, int32_t fadeTime);

    ComplexTimeStretchReader mReader;
    engine::SampleTime mCurrentPosition = 0;
    engine::SampleTime mOldPosition = 0;
    engine::SampleTime mTimelinePosition = 0;
    engine::SampleTime mDriftLimit = 0;
    int32_t mFadeCounter = 0;
    Rotator mCurrentRotator{1.0f, 0.0f};
    Rotator mOldRotator{1.0f, 0.0f};
    int32_t mGrainSize;
};

} // namespace mvr::core
