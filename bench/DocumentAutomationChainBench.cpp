// The automation lane chains' cost per 1024-frame chunk at 48 kHz: 1000 chains that sleep (transport
// stopped, nothing moving) and 100 decimal chains kept awake by the playing transport, each delaying
// its stream by 512 samples; then the same 100 awake chains with their nodes rendering the streams
// sample by sample. Not run by CI.
#include "src/main/cpp/core/Context.h"
#include "src/main/model-cpp/atoms/values/DecimalValueAtomNode.h"
#include "src/main/model-cpp/sequencer/FloatAutomationLaneSequencerChain.h"
#include "src/main/model-cpp/timeline/EventTimelineNode.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using Chain = mvr::core::FloatAutomationLaneSequencerChain<mvr::core::DecimalValueAtomNode>;
constexpr unsigned FRAMES = 1024;
// Two quarter notes per second, that is 120 beats per minute at 48 kHz.
constexpr engine::BeatTime PER_SAMPLE = engine::BEAT_TIME_ONE_QUARTER * 2 / 48000;

// Chain i always works with node i. All chains read the one timeline, which has no events added
// here; it is declared first so that it is destroyed after the chains that point to it.
struct Lanes {
    explicit Lanes(size_t count, int32_t delay) {
        for (size_t i = 0; i < count; ++i) {
            nodes.push_back(std::make_unique<mvr::core::DecimalValueAtomNode>(nullptr, 0.5f));
            chains.push_back(std::make_unique<Chain>());
            chains.back()->setArrangementAutomationTimeline(&timeline);
            chains.back()->setProcessingDelay(delay);
        }
    }
    // The node renders after its chain has processed the same chunk, so it sees that chunk's
    // automation.
    void run(engine::Context const* ctx, bool render = false) {
        for (size_t i = 0; i < chains.size(); ++i) {
            chains[i]->processTimeline(ctx, nodes[i].get());
            if (render)
                nodes[i]->processf(ctx);
        }
    }

    mvr::core::EventTimelineNode timeline{nullptr};
    std::vector<std::unique_ptr<mvr::core::DecimalValueAtomNode>> nodes;
    std::vector<std::unique_ptr<Chain>> chains;
};

// The playing transport's chunks, one after the other.
struct PlayingClock {
    PlayingClock() {
        context.setSampleRate(48000.0);
        context.setLen(FRAMES);
        context.setIsPlaying(true);
    }
    // Fills the arrays in place and returns the same context each time, so a chunk is valid only
    // until the next call. Each chunk starts where the last ended: the second at 1024 samples,
    // about 0.043 quarter notes.
    engine::Context const* next() {
        for (unsigned s = 0; s < FRAMES; ++s)
            beats[s] = start + engine::BeatTime(s) * PER_SAMPLE;
        context.setBeatTime(start, start);
        context.setBeatTimeArray(beats.data(), beats.data(), beats.data());
        // The step per sample never changes, so this array is filled once; only the beat positions
        // are rewritten.
        context.setBeatTimeDiffArray(diffs.data(), engine::BeatTime(FRAMES) * PER_SAMPLE);
        context.incrementIteration();
        start += engine::BeatTime(FRAMES) * PER_SAMPLE;
        return &context;
    }

    std::vector<engine::BeatTime> beats = std::vector<engine::BeatTime>(FRAMES);
    std::vector<engine::BeatTime> diffs = std::vector<engine::BeatTime>(FRAMES, PER_SAMPLE);
    engine::Context context;
    engine::BeatTime start = 0;
};

// Both groups are timed in one figure, together with the clock's refill of its beat array.
void BM_AutomationChainsIdleAndAwake(benchmark::State& state) {
    engine::Context stopped;
    stopped.setSampleRate(48000.0);
    stopped.setLen(FRAMES);
    PlayingClock playing;
    Lanes idle(1000, 0);
    // A delay of half a chunk, so the stream of one chunk reaches into the next.
    Lanes awake(100, 512);
    for (auto _ : state) {
        engine::Context const* ctx = playing.next();
        idle.run(&stopped);
        awake.run(ctx);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AutomationChainsIdleAndAwake)->Unit(benchmark::kMicrosecond);

// There are no sleeping chains here, so the difference from the benchmark above is not the cost of
// rendering alone.
void BM_AutomationChainsAwakeWithRenderingNodes(benchmark::State& state) {
    PlayingClock playing;
    Lanes awake(100, 512);
    for (auto _ : state) {
        awake.run(playing.next(), true);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AutomationChainsAwakeWithRenderingNodes)->Unit(benchmark::kMicrosecond);

} // namespace
