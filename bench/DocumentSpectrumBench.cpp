// One frame of the spectrum analyser at "k1024" and "k8192": the window, the forward real FFT divided by
// N, the power of bins 0 to N/2 - 1 and their smoothing into the record, with the node's own steps and
// vecmath::RealFft, against the same loops around FFTW3's single-precision r2c (FFTW_MEASURE plan fixed
// for the run through wisdom, bench/FftwPlans.h; out of place, its 1/N applied in the power loop). Not run by CI.
#include "bench/FftwPlans.h"
#include "src/main/cpp/vecmath/RealFft.h"
#include "src/main/model-cpp/analysis/SpectrumAnalyserComponentNode.h"
#include "src/main/model-cpp/atoms/fft/WindowFunctions.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using mvr::core::SpectrumAnalyserComponentNode;

constexpr double OVERLAP = 0.9;

std::vector<float> frameOf(uint32_t size) {
    std::vector<float> frame(size);
    uint32_t noise = 1;
    for (uint32_t i = 0; i < size; ++i) {
        noise = noise * 1664525u + 1013904223u;
        frame[i] = 0.5f * std::sin(0.05f * float(i)) + float(noise >> 8) / float(1u << 24) * 0.1f;
    }
    return frame;
}

void SpectrumFrameRealFft(benchmark::State& state) {
    auto const order = int(state.range(0));
    uint32_t const size = 1u << order;
    std::unique_ptr<vecmath::RealFft> fft(vecmath::RealFft::create(order, vecmath::FFT_DIV_FWD_BY_N));
    std::vector<unsigned char> work(fft->workBufferBytes());
    std::vector<float> const frame = frameOf(size);
    std::vector<float> scratch(size), bins(size / 2);
    float const* window = mvr::common_atoms::getWindowFunction(mvr::core::WindowFunctionEnum::HANNING, order);
    for (auto _ : state) {
        SpectrumAnalyserComponentNode::applyWindow(frame.data(), window, scratch.data(), size);
        fft->forwardToPack(scratch.data(), scratch.data(), work.data());
        SpectrumAnalyserComponentNode::smoothPowerFromPack(scratch.data(), size, OVERLAP, bins.data());
        benchmark::DoNotOptimize(bins.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * size);
}
BENCHMARK(SpectrumFrameRealFft)->Arg(10)->Arg(13);

void SpectrumFrameFftw(benchmark::State& state) {
    auto const order = int(state.range(0));
    uint32_t const size = 1u << order;
    float* in = fftwf_alloc_real(size);
    fftwf_complex* out = fftwf_alloc_complex(size / 2 + 1);
    fftwf_plan plan = fftwplans::r2c(int(size), in, out);
    std::vector<float> const frame = frameOf(size);
    std::vector<float> bins(size / 2);
    float const* window = mvr::common_atoms::getWindowFunction(mvr::core::WindowFunctionEnum::HANNING, order);
    float const scale = 1.0f / float(size);
    for (auto _ : state) {
        SpectrumAnalyserComponentNode::applyWindow(frame.data(), window, in, size);
        fftwf_execute(plan);
        double const o = OVERLAP;
        for (uint32_t k = 0, half = size / 2; k < half; ++k) {
            double const re = out[k][0] * scale;
            double const im = out[k][1] * scale;
            float previous;
            std::memcpy(&previous, bins.data() + k, sizeof previous);
            float const smoothed = float((re * re + im * im) * (1.0 - o) + double(previous) * o);
            std::memcpy(bins.data() + k, &smoothed, sizeof smoothed);
        }
        benchmark::DoNotOptimize(bins.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * size);
    fftwf_destroy_plan(plan);
    fftwf_free(out);
    fftwf_free(in);
}
BENCHMARK(SpectrumFrameFftw)->Arg(10)->Arg(13);

} // namespace
