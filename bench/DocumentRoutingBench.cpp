// An audio destination bus summing 64 stereo sources of 1024 frames, and a mono bus folding them, against
// VOLK's volk_32f_x2_add_32f over the same interleaved blocks (and the fold as VOLK's add of the two
// de-interleaved halves, then a scale). Not run by CI.
#include "bench/DocumentBenchSupport.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/model-cpp/routing/IoBusNodes.h"

#include <benchmark/benchmark.h>
#include <volk/volk.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using documentbench::NoiseSource;

constexpr uint32_t FRAMES = 1024;
constexpr int SOURCES = 64;

struct Sources {
    Sources() {
        for (int i = 0; i < SOURCES; ++i)
            nodes.push_back(std::make_unique<NoiseSource>(float(i + 1)));
    }
    void feed(mvr::core::AudioDestinationNode& destination) {
        for (auto& node : nodes)
            destination.addInitialSource(node.get());
    }
    std::vector<std::unique_ptr<NoiseSource>> nodes;
};

void sumInto(benchmark::State& state, uint32_t channels) {
    Sources sources;
    mvr::core::AudioDestinationNode destination(nullptr, channels);
    sources.feed(destination);
    engine::Context context;
    context.setLen(FRAMES);
    for (auto _ : state) {
        destination.processf(&context);
        benchmark::DoNotOptimize(destination.getOutputBuffer()->data()[0]);
    }
}

void DestinationSums64StereoSources(benchmark::State& state) {
    sumInto(state, 2);
}
BENCHMARK(DestinationSums64StereoSources);

void MonoDestinationFolds64StereoSources(benchmark::State& state) {
    sumInto(state, 1);
}
BENCHMARK(MonoDestinationFolds64StereoSources);

struct VolkBlocks {
    VolkBlocks() {
        size_t const alignment = volk_get_alignment();
        for (int i = 0; i < SOURCES; ++i) {
            inputs.push_back(static_cast<float*>(volk_malloc(FRAMES * 2 * sizeof(float), alignment)));
            for (uint32_t k = 0; k < FRAMES * 2; ++k)
                inputs.back()[k] = float(i + 1) * float(k % 97) / 97.0f;
        }
        output = static_cast<float*>(volk_malloc(FRAMES * 2 * sizeof(float), alignment));
        left = static_cast<float*>(volk_malloc(FRAMES * sizeof(float), alignment));
        right = static_cast<float*>(volk_malloc(FRAMES * sizeof(float), alignment));
    }
    ~VolkBlocks() {
        for (float* block : inputs)
            volk_free(block);
        volk_free(output);
        volk_free(left);
        volk_free(right);
    }
    // The first block copied into the output, every further one added.
    void sum() {
        std::copy(inputs[0], inputs[0] + FRAMES * 2, output);
        for (int i = 1; i < SOURCES; ++i)
            volk_32f_x2_add_32f(output, output, inputs[size_t(i)], FRAMES * 2);
    }

    std::vector<float*> inputs;
    float* output;
    float* left;
    float* right;
};

void VolkSums64StereoBlocks(benchmark::State& state) {
    VolkBlocks blocks;
    for (auto _ : state) {
        blocks.sum();
        benchmark::DoNotOptimize(blocks.output[0]);
    }
}
BENCHMARK(VolkSums64StereoBlocks);

// The fold as VOLK can do it: the stereo sum de-interleaved, its halves added, then scaled by one half.
void VolkFolds64StereoBlocks(benchmark::State& state) {
    VolkBlocks blocks;
    for (auto _ : state) {
        blocks.sum();
        volk_32fc_deinterleave_32f_x2(blocks.left, blocks.right, reinterpret_cast<lv_32fc_t const*>(blocks.output),
                                      FRAMES);
        volk_32f_x2_add_32f(blocks.left, blocks.left, blocks.right, FRAMES);
        volk_32f_s32f_multiply_32f(blocks.left, blocks.left, 0.5f, FRAMES);
        benchmark::DoNotOptimize(blocks.left[0]);
    }
}
BENCHMARK(VolkFolds64StereoBlocks);

} // namespace
