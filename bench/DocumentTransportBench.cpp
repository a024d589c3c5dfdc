// The transport node's work per chunk of 1024 frames while playing (tempo, beat times, signatures,
// accents and ticks of every sample, in the root node's calling order), against a plain loop that only
// steps the beat time of every sample; and an hour of playback at 120 beats per minute, 48 kHz, where the
// node's integer stepping with its carried remainder is set against a naive double accumulator of the
// beat position: the drift of each from the exact position is reported as counters. Not run by CI.
#include "bench/DocumentBenchSupport.h"
#include "model-gen/mavro_common_atoms/MavroCommonAtomsModule.h"
#include "model-gen/mavro_core/TransportClass.h"
#include "model-gen/mavro_engine_configuration/MavroEngineConfigurationModule.h"
#include "base/core/TemporaryAllocator.h"
#include "pindra/core/Model.h"
#include "pindra/core/PropertyDefinition.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/model-cpp/transport/Transport.h"
#include "src/main/model-cpp/transport/TransportNode.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr unsigned int FRAMES = 1024;
constexpr double RATE = 48000.0;
constexpr int64_t HOUR_SAMPLES = int64_t(3600 * RATE);
constexpr engine::BeatTime QUARTER = engine::BEAT_TIME_ONE_QUARTER;

void registerModel() {
    // One model for the whole program: modules register with the first model only.
    documentbench::model();
    if (base::core::getAllocatorForSize(64) == nullptr)
        base::core::TemporaryAllocator::initializeStaticAllocatorSize(1024, 1024, 1024, 1024, 1024, 1024);
}

// A transport with every member at its default (120 beats per minute, 4/4), its node playing from 0
// after the first chunk, which runs at the first-chunk tempo.
class PlayingTransport {
public:
    PlayingTransport() {
        registerModel();
        mTransport = base::core::SmartPtr<mvr::core::Transport>(new mvr::core::Transport);
        mTransport->afterAllocation();
        for (pindra::core::PropertyDefinition* property :
             mvr::core::TransportClass::getInstance()->getPropertyDefinitions())
            property->initWithDefaultInitialValue(mTransport.get());
        mTransport->initId(215);
        mDevice.setSampleRate(RATE);
        mNode = std::make_unique<mvr::core::TransportNode>(mTransport.get());
        chunk(64);
        mNode->onMessage(mvr::core::TransportNode::TRANSPORT_READY_TO_START, nullptr);
        chunk(FRAMES);
        // The node's reports are not wanted; they are dropped now and then.
        mManager.processNodeToComponentQueue();
    }
    ~PlayingTransport() {
        mNode.reset();
        mvr::core::NodeManager::setCurrent(nullptr);
    }

    void chunk(unsigned int len) {
        mDevice.setLen(len);
        mNode->processf(&mDevice, 0);
        mNode->applyContext(&mDevice, &mContext, 0);
        mNode->modifyContextFromAutomationPlayback(&mContext);
        mNode->afterProcess(&mContext);
    }
    void dropReports() { mManager.processNodeToComponentQueue(); }
    engine::Context const& context() const { return mContext; }

private:
    mvr::core::NodeManager mManager{nullptr, nullptr};
    base::core::SmartPtr<mvr::core::Transport> mTransport;
    std::unique_ptr<mvr::core::TransportNode> mNode;
    engine::Context mDevice;
    engine::Context mContext;
};

void BM_TransportChunk(benchmark::State& state) {
    PlayingTransport transport;
    int chunks = 0;
    for (auto _ : state) {
        transport.chunk(FRAMES);
        benchmark::DoNotOptimize(transport.context().getBeatTimeAt(int(FRAMES) - 1));
        if (++chunks % 256 == 0)
            transport.dropReports();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
}
BENCHMARK(BM_TransportChunk);

// Baseline: the beat time of every sample of a chunk from a constant tempo, stepped with the same
// integer arithmetic, into one array.
void BM_PlainBeatSteppingChunk(benchmark::State& state) {
    std::vector<engine::BeatTime> beats(FRAMES + 1);
    std::vector<double> tempos(FRAMES, 120.0);
    int64_t const divisor = int64_t(60.0 * RATE);
    engine::BeatTime position = 0;
    int64_t remainder = 0;
    for (auto _ : state) {
        for (unsigned int i = 0; i < FRAMES; ++i) {
            beats[i] = position;
            int64_t const n = int64_t(double(QUARTER) * tempos[i]) + remainder;
            position += n / divisor;
            remainder = n % divisor;
        }
        beats[FRAMES] = position;
        benchmark::DoNotOptimize(beats.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
}
BENCHMARK(BM_PlainBeatSteppingChunk);

// An hour of chunks through the node: where it ends against the exact 7200 quarter notes after its
// start, in quarter notes and in samples (one sample is 1/24000 quarter note at 120 bpm and 48 kHz).
void BM_TransportHourDrift(benchmark::State& state) {
    double drift = 0;
    for (auto _ : state) {
        PlayingTransport transport;
        engine::BeatTime const start = transport.context().getBeatTimeAt(int(FRAMES));
        int64_t const chunks = HOUR_SAMPLES / FRAMES;
        for (int64_t c = 0; c < chunks; ++c) {
            transport.chunk(FRAMES);
            if (c % 256 == 0)
                transport.dropReports();
        }
        engine::BeatTime const end = transport.context().getBeatTimeAt(int(FRAMES));
        double const exact = double(chunks * FRAMES) * 120.0 / (60.0 * RATE);
        drift = double(end - start) / double(QUARTER) - exact;
    }
    state.counters["drift_quarters"] = drift;
    state.counters["drift_samples"] = drift * 60.0 * RATE / 120.0;
}
BENCHMARK(BM_TransportHourDrift)->Unit(benchmark::kMillisecond)->Iterations(1);

// The naive form: one double beat position, the per-sample increment added to it.
void BM_NaiveDoubleAccumulatorHourDrift(benchmark::State& state) {
    double drift = 0;
    for (auto _ : state) {
        double const increment = 120.0 / (60.0 * RATE);
        double position = 0;
        for (int64_t s = 0; s < HOUR_SAMPLES; ++s) {
            position += increment;
            benchmark::DoNotOptimize(position);
        }
        drift = position - double(HOUR_SAMPLES) * 120.0 / (60.0 * RATE);
    }
    state.counters["drift_quarters"] = drift;
    state.counters["drift_samples"] = drift * 60.0 * RATE / 120.0;
}
BENCHMARK(BM_NaiveDoubleAccumulatorHourDrift)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
