// The interface of every stretch algorithm: renders one engine block of stereo output from a reader into
// a writer. The background engine builds the worker of a voice's warp mode and calls it only from that
// voice's stretch tasks, one at a time.
//
// Threads: stretch tasks only ("Audio Task" threads, or the rendering thread offline). Built and destroyed
// by the tasks as well; process allocates and locks nothing.
#pragma once

#include "src/main/cpp/core/TimeTypes.h"

#include <cstdint>

namespace mvr::core {

class TimeStretchReader;
class TimeStretchWriter;

class TimeStretchWorker {
public:
    // The largest block a worker renders in one call.
    static constexpr unsigned MAX_FRAMES = 1024;

    // sourceRate: the stream's rate truncated; engineRate: the engine's rate rounded.
    TimeStretchWorker(int32_t channels, int32_t sourceRate, int32_t engineRate)
        : mChannels(channels), mSourceRate(sourceRate), mEngineRate(engineRate) {}
    virtual ~TimeStretchWorker() = default;
    TimeStretchWorker(TimeStretchWorker const&) = delete;
    TimeStretchWorker& operator=(TimeStretchWorker const&) = delete;

    virtual void reset() {}
    // frames: at most MAX_FRAMES. rate: 32.32 source frames per output frame, 0 when no warp rate is set.
    // pitchFactor: 2^(transpose / 12) x source rate / engine rate. formantShift in semitones.
    virtual void process(TimeStretchReader& reader, TimeStretchWriter& writer, unsigned frames, engine::SampleTime rate,
                         float pitchFactor, float formantShift, engine::BeatTime beatTimeDiff) = 0;
    // A new stop frame, relative to the segment's start.
    virtual void setStopPosition(int64_t frame) { (void)frame; }

    int32_t getChannels() const { return mChannels; }
    int32_t getSourceRate() const { return mSourceRate; }
    int32_t getEngineRate() const { return mEngineRate; }

protected:
    int32_t mChannels;
    int32_t mSourceRate;
    int32_t mEngineRate;
};

} // namespace mvr::core
