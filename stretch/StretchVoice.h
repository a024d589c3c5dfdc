// One read of a time-domain stretch voice: a stereo frame of the source ring at a 32.32 position, either
// plain or oversampled through the voice's 2:1 polyphase decimator (a second read half a step further on,
// kept for the next frame). `halfStep` is the signed distance of that second read, so a voice that plays
// backwards passes a negative one.
//
// Threads: inside the owning worker's stretch tasks only.
#pragma once

#include "src/main/cpp/dsp/StereoPolyphaseIIRFilter.h"
#include "src/main/cpp/processor/HalfratePolyphaseBaseProcessor.h"
#include "stretch/BufferingTimeStretchReader.h"

#include <cmath>
#include <cstdint>

namespace mvr::core {

// The read speed of a voice that keeps the sample's pitch: the pitch factor in 32.32 frames per frame.
inline int64_t readSpeed(float pitchFactor) {
    return int64_t(double(pitchFactor) * 4294967296.0);
}
// The time-domain workers scale their grain lengths by the formant shift (semitones), in single precision.
inline float formantScale(float formantShift) {
    return std::pow(2.0f, -formantShift / 12.0f);
}

// Voices start oversampled when they read at 1.2 source frames per output frame or faster.
inline bool startsOversampled(float pitchFactor) {
    return double(pitchFactor) >= 1.2;
}

template <int N>
inline void readVoice(BufferingTimeStretchReader<N>& buffer, TimeStretchReader& reader, int64_t position,
                      int64_t halfStep, bool oversampled, engine::StereoPolyphaseIIRFilter& filter, float& left,
                      float& right) {
    if (!oversampled) {
        left = position < 0 ? 0.0f : buffer.getInterpolatedSample(reader, position, 0);
        right = position < 0 ? 0.0f : buffer.getInterpolatedSample(reader, position, 1);
        return;
    }
    float v[4];
    float* kept = filter.previousInput;
    v[0] = position < 0 ? 0.0f : buffer.getInterpolatedSample(reader, position, 0);
    v[1] = position < 0 ? 0.0f : buffer.getInterpolatedSample(reader, position, 1);
    v[2] = kept[0];
    v[3] = kept[1];
    int64_t const half = position + halfStep;
    kept[0] = half < 0 ? 0.0f : buffer.getInterpolatedSample(reader, half, 0);
    kept[1] = half < 0 ? 0.0f : buffer.getInterpolatedSample(reader, half, 1);
    engine::runPolyphaseSections(filter, v);
    left = (v[0] + v[2]) * 0.5f;
    right = (v[1] + v[3]) * 0.5f;
}

} // namespace mvr::core
