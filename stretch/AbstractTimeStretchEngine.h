// What every stretch engine shares: the voice's stream, direction, stop and warp state, and the reader
// through which its worker takes the stream's frames.
//
// Threads: as TimeStretchEngine. The Reader is used only by the engine's stretch tasks, one at a time.
#pragma once

#include "stretch/TimeStretchEngine.h"
#include "stretch/TimeStretchReader.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace mvr::core {

class AbstractTimeStretchEngine : public TimeStretchEngine {
public:
    // The engine's source: frames of the voice's stream in the reading direction, from the start frame on.
    class Reader : public TimeStretchReader {
    public:
        static constexpr int BUFFER_FRAMES = 32768;

        bool read(int count, float const*& left, float const*& right) override;
        int64_t getNextTransient(int64_t sourcePosition, int64_t threshold, int blockOffset) override;
        void skip(int64_t frames) override { position += frames; }

        // A fresh state for a new segment; the buffers are made on first use, off the audio thread (the
        // background engine resets its reader once as it is built, so that its tasks never make them).
        void reset(engine::SampleStream* s, bool reversed, int64_t startFrame, int32_t rate);
        // The transients of the segment, relative to its start frame; the list keeps its capacity.
        std::vector<int64_t>& getTransients() { return transients; }
        void clearChannelPointers() { lastLeft = lastRight = nullptr; }

        float const* lastLeft = nullptr;
        float const* lastRight = nullptr;
        std::unique_ptr<float[]> leftBuffer;
        std::unique_ptr<float[]> rightBuffer;
        std::vector<int64_t> transients;
        engine::SampleStream* stream = nullptr;
        engine::BeatTime blockBeatTime = 0;
        engine::BeatTime beatTimePerFrame = 0;
        bool reverse = false;
        int64_t position = 0;
        int32_t transientRate = 0;
        engine::SampleTime rate = 0;
    };

    void start(engine::SampleStream* stream, bool reverse, bool flag, engine::time_fx1616 time, float stopSeconds,
               float fadeSeconds) override;
    void stop(engine::Context const* ctx) override;
    bool isStillProcessing() const override { return mPlaying; }
    virtual void setStartPosition(int64_t frame) { mStartPosition = frame; }

    engine::SampleStream* getStream() const { return mStream; }
    bool isReverse() const { return mReverse; }
    bool isPlaying() const { return mPlaying; }
    float getSourceSampleRate() const { return mSourceSampleRate; }
    int64_t getStopPosition() const { return mStopPosition; }
    int64_t getFadeLength() const { return mFadeLength; }
    int64_t getStartPosition() const { return mStartPosition; }
    double getSecondsPerBeat() const { return mSecondsPerBeat; }

protected:
    engine::SampleStream* mStream = nullptr;
    bool mReverse = false;
    float mSourceSampleRate = 0;
    int64_t mStopPosition = 0;
    int64_t mFadeLength = 0;
    bool mStopPositionChanged = false;
    double mSecondsPerBeat = 0;
    bool mPlaying = false;
    bool mProcessCalled = false;
    int64_t mStartPosition = 0;
};

} // namespace mvr::core
