// The document root node's cost per chunk with 64 hardware output buses on a 128-channel device, half of
// the channels shared by two buses (summed by the root node), against a baseline that does the same
// summing with plain loops into one interleaved block. Not run by CI.
#include "bench/DocumentBenchSupport.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/Engine.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/io/IoDevice.h"
#include "src/main/model-cpp/document/MavroDocumentNode.h"
#include "src/main/model-cpp/routing/EngineHardwareAudioDestination.h"
#include "src/main/model-cpp/routing/IoBusNodes.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using documentbench::NoiseSource;

// Times two ways of adding 64 stereo noise sources into 128 device channels, 256 frames at a time.
// The first benchmark hangs one destination per source under a root node, each with a two-channel
// routing, and runs the root's processf with the context of an engine built on a sink device. The
// second takes the same routing function but adds the source buffers with plain loops into a
// vector. Setup stays outside the timed loops in both, so building nodes and sources is not
// measured.
constexpr uint32_t FRAMES = 256;
constexpr int DESTINATIONS = 64;
constexpr int CHANNELS = 128;

// Takes what is pushed and keeps one sample so that the work is not optimised away.
class SinkDevice : public engine::IoDevice {
public:
    void open() override {}
    void startProcessing() override {}
    void setEngine(engine::Engine*) override {}
    void stopProcessing() override {}
    void close() override {}
    bool isOpen() const override { return true; }
    bool isRealTime() const override { return true; }
    IoDeviceType getIoDeviceType() const override { return RENDERING_OR_DUMMY; }
    base::core::String getIoDeviceId() const override { return base::core::String("sink"); }
    base::core::String getIoDeviceFriendlyName() const override { return base::core::String("sink"); }
    double getUsedSampleRate() const override { return 48000.0; }
    int getUsedBlockSize() const override { return int(FRAMES); }
    bool isInputPhysical(int) const override { return false; }
    int getInputLatencyInSamples(int) const override { return 0; }
    int getOutputLatencyInSamples() const override { return 0; }
    void pullInput(engine::AudioBuffer*, int const*, int, unsigned int, unsigned int) override {}
    void pushOutput(engine::AudioBuffer const* src, int const*, int, unsigned int, unsigned int) override {
        // One read per push keeps the sink's own cost tiny whatever the channel count. The running
        // sum is handed to DoNotOptimize after the timed loop.
        last += src->data()[0];
    }
    int getInputChannelCount() const override { return 0; }
    int getOutputChannelCount() const override { return CHANNELS; }
    float last = 0;
};

class BenchEngine : public engine::Engine {
public:
    explicit BenchEngine(engine::IoDevice* device) : Engine(device) {
        // The benchmark passes this context straight to the root node, so length and sample rate
        // are filled in by hand. They must agree with the 256 frames and 48000 Hz that SinkDevice
        // reports.
        mInternalBlockSize = FRAMES;
        mContext->setSampleRate(48000.0);
        mContext->setLen(FRAMES);
    }
    engine::Context* context() { return mContext; }
    engine::RealtimeRenderTask* createRealtimeRenderTask(std::vector<base::core::String>,
                                                         std::vector<engine::AudioOutport const*>, std::vector<int>,
                                                         RenderFinishedCallback*, engine::SampleDescription::AudioBitDepth,
                                                         bool) override {
        return nullptr;
    }
    unsigned int getInternalBufferSizeToUse(unsigned int size) override { return size; }
    engine::BeatTime getBeatTime() override { return 0; }
    void dropoutOccured() override {}
};

// Bus d goes to channels 2d and 2d+1; every second bus also shares its left channel with the bus before.
uint8_t routingOf(int destination, int k) {
    // An odd bus takes the left channel of the bus before it: bus 3 gives 2 * (3 - 1) = 4, which
    // is also bus 2's left. Channel 4 thus sums two buses, channels 5 and 7 carry one each, and
    // channel 6 gets none.
    if (destination % 2 == 1 && k == 0)
        return uint8_t(2 * (destination - 1));
    // The highest result is bus 63's right channel, 2 * 63 + 1 = 127, so with 64 buses the modulo
    // changes nothing and the value fits a uint8_t.
    return uint8_t((2 * destination + k) % CHANNELS);
}

void RootNodeChunk64Destinations(benchmark::State& state) {
    base::core::SmartPtr<SinkDevice> device(new SinkDevice);
    BenchEngine engine(device.get());
    auto root = std::make_unique<mvr::core::MavroDocumentNode>(nullptr);
    root->init();
    std::vector<std::unique_ptr<NoiseSource>> sources;
    for (int d = 0; d < DESTINATIONS; ++d) {
        auto* destination = new mvr::core::EngineHardwareAudioDestinationNode(nullptr, 2);
        uint8_t const routing[2] = {routingOf(d, 0), routingOf(d, 1)};
        destination->setChannelRouting(routing, 2);
        destination->configureProcessFunc();
        // The vector owns the source while the destination is given a plain pointer. The arguments
        // 1 to 64 are the ones the baseline uses too.
        sources.push_back(std::make_unique<NoiseSource>(float(d + 1)));
        destination->addInitialSource(sources.back().get());
        root->addChildNode(mvr::core::MavroDocumentNode::HARDWARE_AUDIO_DESTINATIONS, destination, size_t(d));
    }
    for (auto _ : state)
        root->processf(engine.context());
    benchmark::DoNotOptimize(device->last);
}
BENCHMARK(RootNodeChunk64Destinations);

void BaselinePlainSumming64Destinations(benchmark::State& state) {
    std::vector<std::unique_ptr<NoiseSource>> sources;
    for (int d = 0; d < DESTINATIONS; ++d)
        sources.push_back(std::make_unique<NoiseSource>(float(d + 1)));
    // Channels lie one after another, each a run of 256 frames: channel 4 starts at float 1024.
    // The source buffers are read interleaved, so frame f of side k is at 2 * f + k.
    std::vector<float> device(size_t(CHANNELS) * FRAMES);
    for (auto _ : state) {
        // The loops below only add, so without clearing, each iteration would pile onto the last
        // one. The clearing is part of the measured time.
        std::fill(device.begin(), device.end(), 0.0f);
        for (int d = 0; d < DESTINATIONS; ++d) {
            float const* in = sources[size_t(d)]->getBuffer()->data();
            for (int k = 0; k < 2; ++k) {
                float* out = device.data() + size_t(routingOf(d, k)) * FRAMES;
                for (uint32_t f = 0; f < FRAMES; ++f)
                    out[f] += in[2 * f + uint32_t(k)];
            }
        }
        benchmark::DoNotOptimize(device.data());
    }
}
BENCHMARK(BaselinePlainSumming64Destinations);

} // namespace
