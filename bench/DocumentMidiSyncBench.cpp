// The MIDI clock nodes' work per chunk of 1024 frames at 48 kHz: the slave following a 120 beats per
// minute clock (one or two ticks a chunk, refilled each chunk), and the master sending clock while its
// transport plays at 120 beats per minute. Not run by CI.
#include "bench/DocumentBenchSupport.h"
#include "base/core/TemporaryAllocator.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/TypedDelay.h"
#include "src/main/cpp/midiserver/MidiClockSlaveBuffer.h"
#include "src/main/model-cpp/transport/MidiClockMasterComponentNode.h"
#include "src/main/model-cpp/transport/MidiClockSlaveComponentNode.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

// Feeds the two MIDI clock nodes simulated time, so no device or real clock affects the input. The
// slave gets timestamped events through a buffer, the master per-sample histories through the
// context. In both, a chunk's input has to be in place before processf runs. The refill is timed
// for the slave and paused out for the master.
constexpr unsigned int FRAMES = 1024;
constexpr double RATE = 48000.0;
// Truncated to 21333333 ns. The widening comes first because the product does not fit in 32 bits.
constexpr int64_t CHUNK_NS = int64_t(FRAMES) * 1000000000 / 48000;
constexpr int64_t TICK_NS = 20833333;

void registerModel() {
    documentbench::model();
    // Benchmark functions can be entered repeatedly, so the allocator is set up only if there is
    // none yet.
    if (base::core::getAllocatorForSize(64) == nullptr)
        base::core::TemporaryAllocator::initializeStaticAllocatorSize(1024, 1024, 1024, 1024, 1024, 1024);
}

void BM_MidiClockSlaveChunk(benchmark::State& state) {
    registerModel();
    MidiSystem::MidiClockSlaveBuffer buffer;
    mvr::core::MidiClockSlaveComponentNode node(nullptr);
    node.setClockSlaveBuffer(&buffer);
    engine::Context context;
    context.setSampleRate(RATE);
    context.setLen(FRAMES);
    int64_t now = 1000000000;
    int64_t nextTick = now;
    buffer.addTransportEvent(MidiSystem::MidiClockSlaveBuffer::START, now);
    for (auto _ : state) {
        // A chunk is 0.5 ms longer than a tick. The first takes the ticks at 0 and 20.83 ms, the
        // next just the one at 41.67 ms; a second tick fits again about every 42 chunks.
        for (; nextTick < now + CHUNK_NS; nextTick += TICK_NS)
            buffer.addTickEvent(MidiSystem::MidiClockSlaveBuffer::TICK, nextTick);
        context.setBlockTimeNanos(now);
        node.processf(&context);
        benchmark::DoNotOptimize(node.getTempos()[FRAMES - 1]);
        now += CHUNK_NS;
    }
}
BENCHMARK(BM_MidiClockSlaveChunk);

void BM_MidiClockMasterChunk(benchmark::State& state) {
    registerModel();
    // The histories written below hold 96000 entries, two seconds.
    engine::TypedDelay<engine::BeatTime> beats(int32_t(2 * RATE)), diffs(1), steady(1);
    engine::TypedDelay<char> flags(int32_t(2 * RATE));
    engine::TypedDelay<double> tempos(int32_t(2 * RATE));
    engine::BeatTime beatArray[FRAMES];
    engine::Context context;
    context.setSampleRate(RATE);
    context.setLen(FRAMES);
    context.setFullLen(FRAMES);
    context.setDelayedBufferPointers(&beats, &diffs, &steady, &flags, &tempos);
    context.setBeatTimeArray(beatArray, beatArray, beatArray);
    mvr::core::MidiClockMasterComponentNode node(nullptr);
    engine::BeatTime beat = 0;
    // 24000 samples per quarter is 120 beats per minute at 48 kHz; at 24 ticks per quarter, a tick
    // is 1000 samples.
    engine::BeatTime const step = engine::BEAT_TIME_ONE_QUARTER / 24000;
    for (auto _ : state) {
        state.PauseTiming();
        // Each history gets one entry per sample, which keeps them in step.
        for (unsigned int i = 0; i < FRAMES; ++i) {
            beatArray[i] = beat;
            beats.write(beat);
            flags.write(1);
            tempos.write(120.0);
            beat += step;
        }
        state.ResumeTiming();
        node.processf(&context);
        benchmark::DoNotOptimize(node.getClockPosition());
    }
}
BENCHMARK(BM_MidiClockMasterChunk);

} // namespace
