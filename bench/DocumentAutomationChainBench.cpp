// The automation lane chains' cost per 1024-frame chunk at 48 kHz: 1000 chains that sleep (transport
// stopped, nothing moving) and 100 decimal chains kept awake by the playing transport, each delaying
// its stream by 512 samples. Not run by CI.
#include "src/main/cpp/core/Context.h"
#include "src/main/model-cpp/atoms/DecimalValueAtomNode.h"
#include "src/main/model-cpp/sequencer/FloatAutomationLaneSequencerChain.h"
#include "src/main/model-cpp/timeline/EventTimelineNode.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using Chain = mvr::core::FloatAutomationLaneSequencerChain<mvr::core::DecimalValueAtomNode>;
constexpr unsigned FRAMES = 1024;
constexpr engine::BeatTime PER_SAMPLE = engine::BEAT_TIME_ONE_QUARTER * 2 / 48000;

struct Lanes {
    explicit Lanes(size_t count, int32_t delay) {
        for (size_t i = 0; i < count; ++i) {
            nodes.push_back(std::make_unique<mvr::core::DecimalValueAtomNode>(nullptr, 0.5f));
            chains.push_back(std::make_unique<Chain>());
            chains.back()->setArrangementAutomationTimeline(&timeline);
            chains.back()->setProcessingDelay(delay);
        }
    }
    void run(engine::Context const* ctx) {
        for (size_t i = 0; i < chains.size(); ++i)
            chains[i]->processTimeline(ctx, nodes[i].get());
    }

    mvr::core::EventTimelineNode timeline{nullptr};
    std::vector<std::unique_ptr<mvr::core::DecimalValueAtomNode>> nodes;
    std::vector<std::unique_ptr<Chain>> chains;
};

void BM_AutomationChainsIdleAndAwake(benchmark::State& state) {
    std::vector<engine::BeatTime> beats(FRAMES), diffs(FRAMES, PER_SAMPLE);
    engine::Context stopped;
    stopped.setSampleRate(48000.0);
    stopped.setLen(FRAMES);
    engine::Context playing;
    playing.setSampleRate(48000.0);
    playing.setLen(FRAMES);
    playing.setIsPlaying(true);
    Lanes idle(1000, 0);
    Lanes awake(100, 512);
    engine::BeatTime start = 0;
    for (auto _ : state) {
        for (unsigned s = 0; s < FRAMES; ++s)
            beats[s] = start + engine::BeatTime(s) * PER_SAMPLE;
        playing.setBeatTime(start, start);
        playing.setBeatTimeArray(beats.data(), beats.data(), beats.data());
        playing.setBeatTimeDiffArray(diffs.data(), engine::BeatTime(FRAMES) * PER_SAMPLE);
        idle.run(&stopped);
        awake.run(&playing);
        start += engine::BeatTime(FRAMES) * PER_SAMPLE;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AutomationChainsIdleAndAwake)->Unit(benchmark::kMicrosecond);

} // namespace
