// The FFT atom's processor framing a signal of 2^order samples per chunk at orders 6 to 16 (overlap 0,
// Hanning window): per frame the window, the forward real transform divided by N and the expansion to N
// conjugate-symmetric bins. Baselines do the same work on the same frames with FFTW's r2c plan (FFTW_MEASURE,
// fixed for the run through wisdom: bench/FftwPlans.h)
// and kissfft's real transform, the division by N and the expansion written out as the processor's are.
// Not run by CI.
#include "bench/DocumentBenchSupport.h"
#include "bench/FftwPlans.h"
#include "model-gen/mavro_common_atoms/FftAtomClass.h"
#include "model-gen/mavro_core/FftOrder.h"
#include "model-gen/mavro_core/WindowFunction.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/ProcessorSpecification.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/cpp/test/ProcessorTestSupport.h"
#include "src/main/model-cpp/atoms/fft/FftAtom.h"
#include "src/main/model-cpp/atoms/fft/FftAtomProcessors.h"
#include "src/main/model-cpp/atoms/fft/WindowFunctions.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <kissfft/kiss_fftr.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace {

using documentbench::model;
using documentbench::withDefaults;

// The table starts at order 6, so order 6 is index 0 and order 16 index 10. There is no range
// check: callers must stay within 6 to 16, as the DenseRange registrations do.
mvr::core::FftOrder* orderValue(int order) {
    mvr::core::FftOrder* const values[] = {
        mvr::core::FftOrder::K64,    mvr::core::FftOrder::K128,  mvr::core::FftOrder::K256,
        mvr::core::FftOrder::K512,   mvr::core::FftOrder::K1024, mvr::core::FftOrder::K2048,
        mvr::core::FftOrder::K4096,  mvr::core::FftOrder::K8192, mvr::core::FftOrder::K16384,
        mvr::core::FftOrder::K32768, mvr::core::FftOrder::K65536};
    return values[order - 6];
}

// The fixed seed gives the same samples on every call, so for a given size all three benchmarks
// transform the same input.
std::vector<float> noise(size_t count) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> values(count);
    for (float& v : values)
        v = uniform(random);
    return values;
}

// The spectrum's upper half as the conjugates of the lower one, as the processor writes it.
void expand(float* spectrum, uint32_t n) {
    // Starts above n / 2 because bins 0 and n / 2 have no separate partner. For n = 8, bins 5, 6
    // and 7 take the conjugates of 3, 2 and 1. It works in place, reading only the lower half, and
    // the buffer must hold 2n floats.
    for (uint32_t k = n / 2 + 1; k < n; ++k) {
        spectrum[2 * k] = spectrum[2 * (n - k)];
        spectrum[2 * k + 1] = -spectrum[2 * (n - k) + 1];
    }
}

void BM_FftAtom(benchmark::State& state) {
    int const order = int(state.range(0));
    uint32_t const n = uint32_t(1) << order;
    model();
    engine::test::TestEngine engine{n};
    auto object = withDefaults(mvr::common_atoms::FftAtomClass::getInstance(), 1);
    auto* atom = static_cast<mvr::common_atoms::FftAtom*>(object.get());
    // Order and window are set on the atom before the processor is created with it as its
    // component.
    atom->FftAtomBase::doSetFftOrder(orderValue(order));
    atom->FftAtomBase::doSetWindowFunction(mvr::core::WindowFunction::HANNING);
    engine::ProcessorSpecification spec(engine::processorCreator<mvr::common_atoms::FftAtomProcessor>(),
                                        engine::portList(0), engine::portList(mvr::common_atoms::SPECTRUM_PORT_TYPE),
                                        0);
    spec.setComponent(atom);
    std::unique_ptr<mvr::common_atoms::FftAtomProcessor> p(
        static_cast<mvr::common_atoms::FftAtomProcessor*>(spec.createInstance(engine::ProcessorEnvironment())));
    engine::AudioOutport source(n, 1);
    std::vector<float> const input = noise(n);
    std::copy(input.begin(), input.end(), source.getBuffer()->data());
    source.getBuffer()->afterWrite(false);
    p->connect(&source, 0);
    engine::Context context = engine::test::makeContext(n);
    p->processf(&context); // the first frame fills; from here on one frame per chunk
    for (auto _ : state) {
        // The source is not refilled: each pass frames the same n samples, as the baselines do.
        p->processf(&context);
        benchmark::DoNotOptimize(p->getSpectrum()[1]);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FftAtom)->DenseRange(6, 16);

void BM_FftwFrame(benchmark::State& state) {
    int const order = int(state.range(0));
    int const n = 1 << order;
    float const* window = mvr::common_atoms::getWindowFunction(mvr::core::WindowFunctionEnum::HANNING, order);
    std::vector<float> const input = noise(size_t(n));
    float* windowed = fftwf_alloc_real(size_t(n));
    // The transform itself yields n / 2 + 1 bins; the buffer has room for n because expand fills
    // in the rest.
    auto* spectrum = reinterpret_cast<fftwf_complex*>(fftwf_alloc_complex(size_t(n)));
    // Planning with FFTW_MEASURE overwrites its arrays, so windowed gets its data afterwards,
    // inside the loop. The plan is tied to these two arrays, which must therefore stay allocated
    // until it is destroyed.
    fftwf_plan plan = fftwplans::r2c(n, windowed, spectrum);
    float const scale = 1.0f / float(n);
    for (auto _ : state) {
        for (int i = 0; i < n; ++i)
            windowed[i] = input[size_t(i)] * window[i];
        fftwf_execute(plan);
        float* bins = reinterpret_cast<float*>(spectrum);
        // n + 2 floats are the n / 2 + 1 complex bins: 66 floats or 33 bins for n = 64. Scaling
        // before the expansion means that the mirrored bins are copied already scaled and need no
        // multiplication.
        for (int i = 0; i < n + 2; ++i)
            bins[i] *= scale;
        expand(bins, uint32_t(n));
        benchmark::DoNotOptimize(bins[1]);
    }
    fftwf_destroy_plan(plan);
    fftwf_free(spectrum);
    fftwf_free(windowed);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FftwFrame)->DenseRange(6, 16);

void BM_KissFftFrame(benchmark::State& state) {
    int const order = int(state.range(0));
    int const n = 1 << order;
    float const* window = mvr::common_atoms::getWindowFunction(mvr::core::WindowFunctionEnum::HANNING, order);
    std::vector<float> const input = noise(size_t(n));
    std::vector<float> windowed(static_cast<size_t>(n), 0.0f);
    std::vector<kiss_fft_cpx> spectrum(static_cast<size_t>(n), kiss_fft_cpx{0.0f, 0.0f});
    // The 0 selects the forward transform. With null for memory and length, kissfft allocates the
    // state itself, so it has to be freed below. The real transform needs an even n, which a power
    // of two from 64 up is.
    kiss_fftr_cfg config = kiss_fftr_alloc(n, 0, nullptr, nullptr);
    float const scale = 1.0f / float(n);
    for (auto _ : state) {
        for (int i = 0; i < n; ++i)
            windowed[size_t(i)] = input[size_t(i)] * window[i];
        kiss_fftr(config, windowed.data(), spectrum.data());
        // Each element is a real and an imaginary float side by side, so the bins can be scaled
        // and expanded as a flat float array, just as in the FFTW baseline.
        float* bins = reinterpret_cast<float*>(spectrum.data());
        for (int i = 0; i < n + 2; ++i)
            bins[i] *= scale;
        expand(bins, uint32_t(n));
        benchmark::DoNotOptimize(bins[1]);
    }
    kiss_fftr_free(config);
    // Items are input samples, so rates can be compared between orders as well as between
    // implementations.
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_KissFftFrame)->DenseRange(6, 16);

} // namespace
