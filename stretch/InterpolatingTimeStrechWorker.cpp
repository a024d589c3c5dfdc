/*
 * Renders each output frame by reading the source at a 32.32 position that moves on by one step
 * per frame. Small steps take one interpolated sample per channel; large ones take two, half a
 * step apart, and a polyphase filter reduces the pair to one. Position, filter memory and the
 * chosen path carry over from call to call until reset.
 */
#include "stretch/InterpolatingTimeStrechWorker.h"

#include "src/main/cpp/processor/HalfratePolyphaseBaseProcessor.h"
#include "stretch/TimeStretchWriter.h"

namespace mvr::core {

InterpolatingTimeStrechWorker::InterpolatingTimeStrechWorker(int32_t channels, int32_t sourceRate, int32_t engineRate,
                                                             bool followsRate)
    : TimeStretchWorker(channels, sourceRate, engineRate), mFollowsRate(followsRate) {}

void InterpolatingTimeStrechWorker::reset() {
    mBuffer.reset();
    mPosition = 0;
    mOversamplingFilter.reset();
}

void InterpolatingTimeStrechWorker::applyStopFade(int64_t, float&, float&) {}

void InterpolatingTimeStrechWorker::process(TimeStretchReader& reader, TimeStretchWriter& writer, unsigned frames,
                                            engine::SampleTime rate, float pitchFactor, float, engine::BeatTime) {
    if (frames > MAX_FRAMES)
        frames = MAX_FRAMES;
    float left[MAX_FRAMES];
    float right[MAX_FRAMES];
    // The path is chosen only while the position is still 0, so a rate change in mid-sample does
    // not switch it. A followed rate of 1.5 exceeds the threshold and oversamples.
    engine::SampleTime const step = mFollowsRate ? rate : engine::SampleTime(double(pitchFactor) * 4294967296.0);
    if (mPosition == 0)
        mOversampled = step > OVERSAMPLING_THRESHOLD;
    if (!mOversampled) {
        for (unsigned i = 0; i < frames; ++i) {
            float l = mBuffer.getInterpolatedSample(reader, mPosition, 0);
            float r = mBuffer.getInterpolatedSample(reader, mPosition, 1);
            applyStopFade(mPosition, l, r);
            left[i] = l;
            right[i] = r;
            mPosition += step;
        }
    } else {
        engine::SampleTime const half = step >> 1;
        // The filter's previous input keeps the second half step of the frame before: at step 1.5,
        // the sample at position 1.5 is paired with the one read at 0.75.
        float* kept = mOversamplingFilter.previousInput;
        for (unsigned i = 0; i < frames; ++i) {
            float v[4];
            v[0] = mBuffer.getInterpolatedSample(reader, mPosition, 0);
            v[1] = mBuffer.getInterpolatedSample(reader, mPosition, 1);
            mPosition += half;
            v[2] = kept[0];
            v[3] = kept[1];
            kept[0] = mBuffer.getInterpolatedSample(reader, mPosition, 0);
            kept[1] = mBuffer.getInterpolatedSample(reader, mPosition, 1);
            engine::runPolyphaseSections(mOversamplingFilter, v);
            float l = (v[0] + v[2]) * 0.5f;
            float r = (v[1] + v[3]) * 0.5f;
            applyStopFade(mPosition, l, r);
            left[i] = l;
            right[i] = r;
            mPosition += half;
        }
    }
    writer.write(int(frames), left, right);
}

} // namespace mvr::core
