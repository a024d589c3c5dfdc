/*
 * Supplies stretch workers with a stream's frames and the position of the next transient, and
 * keeps the play and stop state of a voice. A segment starts with the reader's reset; successful
 * reads then advance its position. Transients come from the segment's list or, with a transient
 * rate set, from a beat grid that needs the block's beat time and rate filled in first.
 */
#include "stretch/AbstractTimeStretchEngine.h"

#include "src/main/cpp/io/MediaManager.h"
#include "src/main/cpp/io/SampleStream.h"

#include <climits>

namespace mvr::core {

void AbstractTimeStretchEngine::Reader::reset(engine::SampleStream* s, bool reversed, int64_t startFrame,
                                              int32_t rateOfTransients) {
    if (!leftBuffer) {
        leftBuffer.reset(new float[BUFFER_FRAMES]());
        rightBuffer.reset(new float[BUFFER_FRAMES]());
    }
    lastLeft = lastRight = nullptr;
    transients.clear();
    stream = s;
    blockBeatTime = 0;
    beatTimePerFrame = 0;
    reverse = reversed;
    position = startFrame;
    transientRate = rateOfTransients;
    rate = 0;
}

// On an underrun the position stays where it was, so the next read asks for the same frames again.
// A mono stream yields one pointer for both sides.
bool AbstractTimeStretchEngine::Reader::read(int count, float const*& left, float const*& right) {
    if (stream == nullptr || !leftBuffer) {
        left = right = engine::SAMPLE_STREAM_ZERO_BUFFER;
        lastLeft = lastRight = left;
        return false;
    }
    bool underrun = false;
    left = stream->getDataPtr(reverse, 0, position, count, leftBuffer.get(), underrun);
    right = stream->getNumChannels() >= 2 ? stream->getDataPtr(reverse, 1, position, count, rightBuffer.get(), underrun)
                                          : left;
    lastLeft = left;
    lastRight = right;
    if (underrun) {
        engine::MediaManager::statisticsOnReadUnderrun();
        return false;
    }
    position += count;
    return true;
}

int64_t AbstractTimeStretchEngine::Reader::getNextTransient(int64_t sourcePosition, int64_t threshold,
                                                            int blockOffset) {
    // Listed transients are whole frames, while positions here carry 32 fraction bits, hence the
    // shifts.
    if (transientRate == 0) {
        int64_t const limit = threshold >> 32;
        for (int64_t t : transients) {
            if (t > limit)
                return t << 32;
        }
        return INT64_MAX;
    }
    if (transientRate < 1 || transientRate > 4 || beatTimePerFrame == 0 || rate <= 0)
        return INT64_MAX;
    // Grid lines per quarter note: thirty-seconds, sixteenths, eighths, quarters.
    static constexpr int64_t LINES[] = {8, 4, 2, 1};
    int64_t const g = LINES[transientRate - 1];
    engine::BeatTime const b = blockBeatTime + int64_t(blockOffset) * beatTimePerFrame;
    // The low 32 bits are the part of the current grid step already passed. At beat 1.3125 with
    // four lines per beat, 5.25 steps leave 0.25 passed and 0.75 to go; at 6000 source frames per
    // step the candidate lies 4500 frames ahead.
    uint32_t const passed = uint32_t(uint64_t(b) * uint64_t(g));
    double r = 4294967296.0 - double(passed);
    double const framesPerGridStep =
        (double(rate) * (1.0 / 4294967296.0)) / (double(beatTimePerFrame) * (1.0 / 4294967296.0) * double(g));
    for (;;) {
        int64_t const candidate = (sourcePosition + int64_t(r * framesPerGridStep)) & ~int64_t(0xFFFFFFFF);
        if (candidate > threshold)
            return candidate;
        r += 4294967296.0;
    }
}

void AbstractTimeStretchEngine::start(engine::SampleStream* stream, bool reverse, bool, engine::time_fx1616,
                                      float stopSeconds, float fadeSeconds) {
    mStream = stream;
    mReverse = reverse;
    mSourceSampleRate = stream != nullptr ? stream->getSampleRate() : 0.0f;
    float const rate = mSourceSampleRate;
    float const length = stream != nullptr ? float(stream->getSampleLength()) : 0.0f;
    // In reverse the stop counts from the end: 100000 frames with a stop at 1 s and 48000 Hz gives
    // 52000.
    mStopPosition = reverse ? int64_t(length - stopSeconds * rate) : int64_t(stopSeconds * rate);
    mFadeLength = int64_t(fadeSeconds * rate);
    mStopPositionChanged = false;
    mSecondsPerBeat = 0;
    mProcessCalled = false;
    mPlaying = true;
}

void AbstractTimeStretchEngine::stop(engine::Context const*) {
    mPlaying = false;
}

} // namespace mvr::core
