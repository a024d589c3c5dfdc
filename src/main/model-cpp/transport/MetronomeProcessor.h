// The metronome's click: each chunk the transport's ticks become queued clicks (bar, beat or tick, with
// the accent's gain), rendered from five waveforms made once at construction onto a stereo outport.
// Pattern mode plays a fixed beep pattern on a 100 ms grid instead.
//
// Built on the object-manager thread; processf and onMessage on the audio thread. The click queue is a
// fixed ring of 2048 entries: when it is full, the newest click is dropped and counted.
#pragma once

#include "src/main/cpp/core/TimeTypes.h"
#include "src/main/cpp/port/AudioOutport.h"

#include <cstdint>
#include <vector>

namespace engine {
class Arguments;
class Context;
} // namespace engine

namespace mvr::core {

class MetronomeNode;

class MetronomeProcessor {
public:
    static constexpr uint32_t MAX_CHUNK_FRAMES = 1024;
    static constexpr int32_t QUEUE_SIZE = 2048;
    enum ClickKind : int32_t { NONE = 0, BAR = 1, BEAT = 2, TICK = 4, SHORT_BEEP = 8, LONG_BEEP = 16 };

    // `sampleRate` truncated and shifted by the oversampling exponent is the waveforms' rate.
    MetronomeProcessor(double sampleRate, int oversamplingExponent, bool enabled, bool playTicks, double levelDb,
                       int32_t alignmentDelay, MetronomeNode const* node);

    void onMessage(unsigned int message, engine::Arguments const* arguments);
    void processf(engine::Context const* context);

    engine::AudioOutport* getOutport() { return &mOutput; }
    std::vector<float> const& getWaveform(ClickKind kind) const;
    float getLevelGain() const { return mLevelGain; }
    int32_t getQueuedCount() const { return (mWriteIndex - mReadIndex + QUEUE_SIZE) % QUEUE_SIZE; }
    uint64_t getDroppedClicks() const { return mDroppedClicks; }
    int32_t getClickKind() const { return mClickKind; }
    // Bit i of the fixed beep pattern.
    bool patternBit(int32_t i) const;
    static int32_t patternLength();

    // 10^(0.05 * dB).
    static float levelGainOf(double levelDb);

private:
    struct Click {
        engine::time_fx1616 start;
        int32_t kind;
        float gain;
    };
    void queue(engine::time_fx1616 start, int32_t kind, float gain);
    void queuePattern(engine::Context const* context, unsigned int len);
    std::vector<float> const* waveformOf(int32_t kind) const;

    std::vector<float> mBarClick;
    std::vector<float> mBeatClick;
    std::vector<float> mTickClick;
    std::vector<float> mShortBeep;
    std::vector<float> mLongBeep;
    int32_t mPatternPosition = 0;
    bool mEnabled;
    bool mPlayTicks;
    float mLevelGain;
    float mClickGain = 0.0f;
    int32_t mClickKind = NONE;
    int32_t mClickPosition = 0;
    int32_t mAlignmentDelay;
    int32_t mReadIndex = 0;
    int32_t mWriteIndex = 0;
    Click mQueue[QUEUE_SIZE] = {};
    MetronomeNode const* mNode;
    int32_t mPatternPhase = 0;
    uint64_t mDroppedClicks = 0;
    engine::AudioOutport mOutput;
};

// The waveform of the table: a square wave of frequency f starting on -1, faded from 1 to 0 over n
// samples, times the amplitude; single-precision rotating phasors.
std::vector<float> makeClickWaveform(double rate, double frequency, int64_t length, float amplitude);

} // namespace mvr::core
