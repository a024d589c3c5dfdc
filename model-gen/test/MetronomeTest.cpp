// The metronome's click: waveform lengths, level and accent gains, the alignment delay, silence while
// stopped, and one bar of clicks at the transport's ticks.
#include "model-gen/test/TransportTestSupport.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/model-cpp/transport/Metronome.h"
#include "src/main/model-cpp/transport/MetronomeNode.h"
#include "src/main/model-cpp/transport/MetronomeProcessor.h"

#include <cmath>

using namespace transporttest;
using mvr::core::MetronomeProcessor;

namespace {

// Drives a metronome processor directly, first through its precomputed waveforms, then chunk by
// chunk through a context holding beat ticks, and last behind a real transport. The fixture keeps
// one processor for a whole test, so queued clicks, a sounding tail and settings made by message
// carry over from one chunk to the next. The expectations rest on one rule: a click's first sample
// falls one frame after its tick, plus the alignment delay.
TEST(MetronomeWaveforms, LengthsFollowTheSampleRate) {
    struct Case {
        double rate;
        size_t click, shortBeep, longBeep;
    };
    for (Case const& c : {Case{48000.0, 278, 4800, 14400}, Case{44100.0, 256, 4410, 13230}}) {
        MetronomeProcessor p(c.rate, 0, true, true, -12.0, 0, nullptr);
        for (auto kind : {MetronomeProcessor::BAR, MetronomeProcessor::BEAT, MetronomeProcessor::TICK})
            EXPECT_EQ(p.getWaveform(kind).size(), c.click) << c.rate;
        EXPECT_EQ(p.getWaveform(MetronomeProcessor::SHORT_BEEP).size(), c.shortBeep);
        EXPECT_EQ(p.getWaveform(MetronomeProcessor::LONG_BEEP).size(), c.longBeep);
    }
    MetronomeProcessor p(48000.0, 0, true, true, -12.0, 0, nullptr);
    // The -12.0 passed in acts as decibels: 10^(-12/20) = 0.2512.
    EXPECT_NEAR(p.getLevelGain(), 0.2512f, 1e-4);
    EXPECT_EQ(p.getWaveform(MetronomeProcessor::BAR)[0], -1.0f) << "the square wave starts on -1 at full fade";
    EXPECT_NEAR(p.getWaveform(MetronomeProcessor::TICK)[0], -0.1f, 1e-6);
}

class MetronomeFixture : public TransportFixture {
protected:
    MetronomeFixture() : processor(48000.0, 0, true, true, -12.0, 0, nullptr) {
        context.setSampleRate(48000.0);
    }
    // A playing chunk whose ticks are those given (sample, beat, tick, accent).
    struct Tick {
        int sample;
        unsigned short beat, tick;
        float accent;
    };
    // The context is handed a pointer into `made`, so the array is a member that outlives the
    // call, and the pointer is taken only after the last emplace_back, which could move the
    // storage. Ticks replace those of the previous run; the processor's own state stays.
    engine::AudioBuffer const* run(std::vector<Tick> const& ticks, bool playing = true, unsigned len = 1024) {
        context.setLen(len);
        context.setIsPlaying(playing);
        made.clear();
        for (Tick const& t : ticks)
            made.emplace_back(engine::SampleTime(t.sample) << 32, engine::DetailedBeatTime(0, 0, t.beat, t.tick), t.accent);
        context.setBeatTimeTicks(made.data(), uint32_t(made.size()));
        processor.processf(&context);
        return processor.getOutport()->getBuffer();
    }
    // A compressed buffer is read as one value standing for every frame; otherwise samples are
    // interleaved in pairs and this takes the first of the pair.
    static float at(engine::AudioBuffer const* b, int frame) { return b->isCompressed() ? b->data()[0] : b->data()[frame * 2]; }

    MetronomeProcessor processor;
    std::vector<engine::BeatTimeTick> made;
};

TEST_F(MetronomeFixture, AccentsScaleTheLevelAndTheDelayShiftsTheStart) {
    float const level = processor.getLevelGain();
    struct Case {
        float accent;
        float factor;
    };
    // The factor is 1 + accent / 2. Beat 0, tick 0 selects the bar waveform, which starts on -1,
    // so accent 1 gives -0.2512 * 1.5 = -0.3768 at frame 101.
    for (Case const& c : {Case{1.0f, 1.5f}, Case{-1.0f, 0.5f}, Case{0.0f, 1.0f}}) {
        engine::AudioBuffer const* out = run({{100, 0, 0, c.accent}});
        EXPECT_EQ(at(out, 100), 0.0f);
        EXPECT_NEAR(at(out, 101), -1.0f * level * c.factor, 1e-6) << c.accent;
        run({}); // let the click end
    }
    std::unique_ptr<engine::Arguments> delay(engine::Arguments::createWithInt(1000));
    processor.onMessage(mvr::core::Metronome::SET_TIME_ALIGNMENT_DELAY, delay.get());
    engine::AudioBuffer const* out = run({{100, 0, 0, 0.0f}});
    EXPECT_EQ(at(out, 1023), 0.0f);
    // The delayed click starts at 100 + 1000 + 1 = 1101, past the first chunk's 1024 frames, so it
    // must stay queued and sound from frame 77 of this one.
    out = run({});
    EXPECT_EQ(at(out, 100 + 1000 + 1 - 1024 - 1), 0.0f);
    EXPECT_NE(at(out, 100 + 1000 + 1 - 1024), 0.0f) << "starts at t + d + 1";
}

TEST_F(MetronomeFixture, PlayTicksOffKeepsOnlyBeatsAndStoppedIsSilentWithAnEmptyQueue) {
    std::unique_ptr<engine::Arguments> off(engine::Arguments::createWithBool(false));
    processor.onMessage(mvr::core::Metronome::SET_PLAY_TICKS, off.get());
    engine::AudioBuffer const* out = run({{10, 1, 1, 0.0f}, {500, 1, 0, 0.0f}});
    EXPECT_EQ(at(out, 11), 0.0f) << "a tick is not played";
    EXPECT_NE(at(out, 501), 0.0f) << "the beat is";
    // Frame 1000 lies beyond the 950-frame chunk, so its click cannot have started and is still
    // queued when the transport stops.
    run({{900, 2, 0, 0.0f}, {1000, 3, 0, 0.0f}}, true, 950);
    EXPECT_GT(processor.getQueuedCount(), 0);
    out = run({{10, 0, 0, 0.0f}}, false);
    EXPECT_TRUE(out->isSilent());
    EXPECT_EQ(processor.getQueuedCount(), 0);
}

TEST_F(MetronomeFixture, AFullQueueDropsTheNewestClicksAndCountsThem) {
    // A tick on the last frame starts its click at 1024, in the next chunk, so nothing leaves the
    // queue while it fills. The count must exceed QUEUE_SIZE - 1, the number of clicks the queue
    // holds, for any to be dropped.
    std::vector<Tick> many(3000, Tick{1023, 0, 0, 0.0f});
    run(many, true, 1024);
    EXPECT_EQ(processor.getQueuedCount(), MetronomeProcessor::QUEUE_SIZE - 1);
    EXPECT_EQ(processor.getDroppedClicks(), uint64_t(3000 - (MetronomeProcessor::QUEUE_SIZE - 1)));
}

TEST_F(MetronomeFixture, OneBarAtOneHundredTwentyClicksAtTheTransportsTicks) {
    build();
    settle();
    node->transportStarted();
    std::vector<int64_t> starts;
    std::vector<int32_t> kinds;
    // 100 chunks of 960 frames are 96000 frames, two seconds at 48 kHz: one bar of sixteen
    // sixteenths, 6000 frames each.
    for (int k = 0; k < 100; ++k) {
        int64_t const first = chunk(960);
        context.setSampleRate(48000.0);
        processor.processf(&context);
        engine::AudioBuffer const* out = processor.getOutport()->getBuffer();
        for (uint32_t t = 0; t < context.getBeatTimeTickCount(); ++t) {
            engine::BeatTimeTick const* tick = context.getBeatTimeTickAt(t);
            starts.push_back(first + (tick->getTime() >> 8));
            // 1 marks the bar's first beat, 2 another beat, 4 a subdivision; with four sixteenths
            // to a beat, index 4 is the second beat.
            kinds.push_back(tick->getTick() == 0 ? (tick->getBeat() == 0 ? 1 : 2) : 4);
            int const f = (tick->getTime() >> 8) + 1;
            // A tick on frame 959 starts its click in the next chunk, outside this buffer.
            if (f < 960) {
                EXPECT_NE(at(out, f), 0.0f) << "a click starts right after its tick";
            }
        }
    }
    ASSERT_GE(starts.size(), 16u);
    // After the first chunk at 110 bpm, sixteenths at 120 bpm are 6000 samples apart.
    for (size_t i = 2; i + 1 < 16; ++i)
        EXPECT_NEAR(double(starts[i + 1] - starts[i]), 6000.0, 1.0) << i;
    EXPECT_EQ(kinds[0], 1);
    EXPECT_EQ(kinds[4], 2);
    EXPECT_EQ(kinds[1], 4);
}

} // namespace
