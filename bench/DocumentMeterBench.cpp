// The VU meter's block measurement (peak and mean square per channel, smoothing) over 128 and 1,024 stereo
// frames, against VOLK over the same de-interleaved channels: volk_32f_x2_dot_prod_32f of a channel with
// itself for the sum of squares and volk_32f_index_max_32u over the absolute values for the peak. Not run
// by CI.
#include "model-gen/mavro_core/VuMeterAtomClass.h"
#include "model-gen/test/ModelTestSupport.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/model-cpp/analysis/VuMeterAtom.h"
#include "src/main/model-cpp/analysis/VuMeterNode.h"

#include <benchmark/benchmark.h>
#include <volk/volk.h>

#include <cmath>
#include <cstdint>
#include <memory>

namespace {

float sampleOf(uint32_t frame, unsigned channel) {
    return std::sin(0.01f * float(frame) + float(channel)) * 0.8f;
}

void MeterMeasuresStereoBlock(benchmark::State& state) {
    auto const frames = uint32_t(state.range(0));
    modeltest::registeredModel(); // before the class is asked for
    auto atom = modeltest::withDefaults<mvr::core::VuMeterAtom>(mvr::core::VuMeterAtomClass::getInstance());
    mvr::core::VuMeterNode node(atom.get());
    std::unique_ptr<engine::Arguments> stereo(engine::Arguments::createWithInt(2));
    node.onMessage(mvr::core::VuMeterNode::SET_CHANNEL_COUNT, stereo.get());
    engine::AudioOutport input(frames, 2);
    for (uint32_t f = 0; f < frames; ++f)
        for (unsigned c = 0; c < 2; ++c)
            input.getBuffer()->data()[f * 2 + c] = sampleOf(f, c);
    input.getBuffer()->afterWrite(false);
    node.connectInport(0, &input);
    engine::Context context;
    context.setSampleRate(48000.0);
    context.setLen(frames);
    // The measurement alone: no record, no poll.
    for (auto _ : state) {
        node.processf(&context);
        benchmark::DoNotOptimize(node.getPeak(0));
    }
}
BENCHMARK(MeterMeasuresStereoBlock)->Arg(128)->Arg(1024);

void VolkMeasuresStereoBlock(benchmark::State& state) {
    auto const frames = uint32_t(state.range(0));
    size_t const alignment = volk_get_alignment();
    float* channels[2];
    float* absolute = static_cast<float*>(volk_malloc(frames * sizeof(float), alignment));
    for (unsigned c = 0; c < 2; ++c) {
        channels[c] = static_cast<float*>(volk_malloc(frames * sizeof(float), alignment));
        for (uint32_t f = 0; f < frames; ++f)
            channels[c][f] = sampleOf(f, c);
    }
    for (auto _ : state) {
        for (unsigned c = 0; c < 2; ++c) {
            float squares = 0.0f;
            volk_32f_x2_dot_prod_32f(&squares, channels[c], channels[c], frames);
            for (uint32_t f = 0; f < frames; ++f)
                absolute[f] = std::fabs(channels[c][f]);
            uint32_t index = 0;
            volk_32f_index_max_32u(&index, absolute, frames);
            benchmark::DoNotOptimize(squares);
            benchmark::DoNotOptimize(absolute[index]);
        }
    }
    for (float* channel : channels)
        volk_free(channel);
    volk_free(absolute);
}
BENCHMARK(VolkMeasuresStereoBlock)->Arg(128)->Arg(1024);

} // namespace
