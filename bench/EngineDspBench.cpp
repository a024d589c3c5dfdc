// The engine's DSP kernels against well-known baselines:
// - the real FFT (Perm layout, forward and inverse) against FFTW's r2c/c2r with measured plans, fixed
//   for the run through wisdom (bench/FftwPlans.h); both inverse rows restore their input spectrum each
//   time (FFTW's c2r destroys it), so both time the same copy;
// - resampling through the 65 interpolation tables against libsoxr (high quality, the library default);
// - the vector transcendentals at 21 bits and 24 bits (the C library) against SLEEF's 1.0-ulp SSE2
//   functions.
// Results and ratios: bench/README.md.
#include "bench/FftwPlans.h"
#include "src/main/cpp/dsp/SharedConstants.h"
#include "src/main/include/engine/vector/FftF32Real.h"
#include "src/main/include/engine/vector/VectorMath.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <sleef.h>
#include <soxr.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Times transforms, resamplers and elementwise math functions in groups that share arguments and
// input, so that their rows can be read side by side. Each benchmark builds its plans, streams and
// buffers before the loop over state; the loop holds the kernel plus whatever must be reset for
// the next pass. The FFT and resampling rows draw their input from this function, whose fixed seed
// gives equal lengths equal samples. DoNotOptimize on the output pointer keeps results from being
// discarded as unused. The FFT rows report time alone, while the others also set an item count.
std::vector<float> noise(size_t n) {
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> dist(-1, 1);
    std::vector<float> x(n);
    for (auto& v : x)
        v = dist(rng);
    return x;
}

// --- FFT ---

void BM_FftForwardPerm(benchmark::State& state) {
    uint32_t const order = uint32_t(state.range(0));
    engine::fftF32Real fft(order);
    std::vector<float> const x = noise(fft.size());
    std::vector<float> spectrum(2 * fft.size());
    for (auto _ : state) {
        fft.FFTfwdPerm(x.data(), spectrum.data());
        benchmark::DoNotOptimize(spectrum.data());
    }
}

void BM_FftInversePerm(benchmark::State& state) {
    uint32_t const order = uint32_t(state.range(0));
    engine::fftF32Real fft(order);
    std::vector<float> const x = noise(fft.size());
    std::vector<float> spectrum(2 * fft.size()), work(2 * fft.size()), y(fft.size());
    // One transform outside the loop makes a true spectrum. It is only read afterwards, because
    // the inverse works on the copy in work.
    fft.FFTfwdPerm(x.data(), spectrum.data());
    // The bytes FFTW's row copies back into its input each time: n / 2 + 1 complex values.
    size_t const copied = (fft.size() / 2 + 1) * 2 * sizeof(float);
    for (auto _ : state) {
        std::memcpy(work.data(), spectrum.data(), copied);
        fft.FFTinvPerm(work.data(), y.data());
        benchmark::DoNotOptimize(y.data());
    }
}

void BM_FftwForward(benchmark::State& state) {
    int const n = 1 << state.range(0);
    float* in = fftwf_alloc_real(size_t(n));
    fftwf_complex* out = fftwf_alloc_complex(size_t(n / 2 + 1));
    fftwf_plan plan = fftwplans::r2c(n, in, out);
    std::vector<float> const x = noise(size_t(n));
    // FFTW may overwrite the arrays while it plans, so the samples go in after the plan exists.
    // They are copied because the plan is bound to in and out.
    std::memcpy(in, x.data(), size_t(n) * sizeof(float));
    for (auto _ : state) {
        fftwf_execute(plan);
        benchmark::DoNotOptimize(out);
    }
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
}

void BM_FftwInverse(benchmark::State& state) {
    int const n = 1 << state.range(0);
    float* out = fftwf_alloc_real(size_t(n));
    fftwf_complex* in = fftwf_alloc_complex(size_t(n / 2 + 1));
    fftwf_plan plan = fftwplans::c2r(n, in, out);
    // Runs opposite to the timed plan, from out to in, and only once to make the starting
    // spectrum. FFTW_ESTIMATE is enough for an untimed transform and leaves the arrays untouched
    // while planning.
    fftwf_plan forward = fftwf_plan_dft_r2c_1d(n, out, in, FFTW_ESTIMATE);
    std::vector<float> const x = noise(size_t(n));
    std::memcpy(out, x.data(), size_t(n) * sizeof(float));
    fftwf_execute(forward);
    std::vector<fftwf_complex> spectrum(size_t(n / 2 + 1));
    std::memcpy(spectrum.data(), in, spectrum.size() * sizeof(fftwf_complex));
    for (auto _ : state) {
        // c2r destroys its input: restore it, as the measured work of a real caller would.
        std::memcpy(in, spectrum.data(), spectrum.size() * sizeof(fftwf_complex));
        fftwf_execute(plan);
        benchmark::DoNotOptimize(out);
    }
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
}

BENCHMARK(BM_FftForwardPerm)->DenseRange(6, 16);
BENCHMARK(BM_FftwForward)->DenseRange(6, 16);
BENCHMARK(BM_FftInversePerm)->DenseRange(6, 16);
BENCHMARK(BM_FftwInverse)->DenseRange(6, 16);

// --- Resampling ---

constexpr int INPUT_FRAMES = 1 << 16;

// Input source for lookupMono, which takes it without any base class, so the method names and
// signatures must fit what it calls.
struct MemoryStream {
    std::vector<float> samples = noise(INPUT_FRAMES);
    int lockData() { return 0; }
    void unlockData() {}
    // Frames outside the data read as zero, so filter taps may reach past either end. With first =
    // -2 and count = 4, dst gets 0, 0, samples[0], samples[1].
    void readData(float* dst, int, int64_t first, int count) {
        for (int i = 0; i < count; ++i) {
            int64_t const f = first + i;
            dst[i] = f >= 0 && f < INPUT_FRAMES ? samples[size_t(f)] : 0.0f;
        }
    }
};

// Playback step x 100 as the argument: 75 (upsampling, 16 taps) and 150 (downsampling, 64 taps).
void BM_InterpolationTableResample(benchmark::State& state) {
    MemoryStream stream;
    double const ratio = double(state.range(0)) / 100.0;
    // Fixed-point step with 32 fraction bits: 1.5 becomes 6442450944. Both 0.75 and 1.5 are exact
    // in binary, so pos gathers no rounding error over a pass.
    engine::SampleTime const step = engine::SampleTime(ratio * 4294967296.0);
    int64_t const outFrames = int64_t(INPUT_FRAMES / ratio);
    std::vector<float> out(static_cast<size_t>(outFrames));
    for (auto _ : state) {
        // Made anew for each pass because pos jumps back to 0, and state from the end of the
        // previous pass would not belong there.
        engine::shared_constants::fir_read_state cache;
        engine::SampleTime pos = 0;
        for (int64_t i = 0; i < outFrames; ++i, pos += step)
            out[size_t(i)] = engine::shared_constants::sinc_table_future.lookupMono(&stream, pos, step, cache);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * outFrames);
}

void BM_SoxrResample(benchmark::State& state) {
    std::vector<float> const in = noise(INPUT_FRAMES);
    double const ratio = double(state.range(0)) / 100.0;
    // Scaling the input rate expresses the same step: 75 means 36000 to 48000, and 150 means 72000
    // to 48000.
    double const inRate = 48000 * ratio, outRate = 48000;
    size_t const outFrames = size_t(INPUT_FRAMES / ratio) + 64;
    std::vector<float> out(outFrames);
    soxr_error_t error = nullptr;
    soxr_io_spec_t const io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    soxr_t resampler = soxr_create(inRate, outRate, 1, &error, &io, nullptr, nullptr);
    int64_t produced = 0;
    for (auto _ : state) {
        // The flush below ends the stream, so the next pass needs the signal state cleared; the
        // configuration is kept.
        soxr_clear(resampler);
        size_t done = 0, written = 0;
        soxr_process(resampler, in.data(), in.size(), &done, out.data(), outFrames, &written);
        size_t flushed = 0;
        // A null input marks the end of the signal and drains the frames soxr still holds, placed
        // behind those of the first call.
        soxr_process(resampler, nullptr, 0, nullptr, out.data() + written, outFrames - written, &flushed);
        produced = int64_t(written + flushed);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * produced);
    soxr_delete(resampler);
}

BENCHMARK(BM_InterpolationTableResample)->Arg(75)->Arg(150);
BENCHMARK(BM_SoxrResample)->Arg(75)->Arg(150);

// --- Transcendental functions over 1024 values ---

constexpr int COUNT = 1024;

// The function is a template argument, so the call is direct and not through a run-time pointer.
// Inputs are evenly spaced from low and stop one step short of high: for -20 to 20 the step is 40
// / 1024, about 0.039, and the last value is about 19.96.
template <void (*Fn)(float const*, float*, int)>
void runEngine(benchmark::State& state, double low, double high) {
    std::vector<float> x(COUNT), y(COUNT);
    for (int i = 0; i < COUNT; ++i)
        x[size_t(i)] = float(low + (high - low) * i / COUNT);
    for (auto _ : state) {
        Fn(x.data(), y.data(), COUNT);
        benchmark::DoNotOptimize(y.data());
    }
    state.SetItemsProcessed(state.iterations() * COUNT);
}

// Counterpart for functions that map one __m128 to another. COUNT must stay a multiple of 4, as
// the loop has no tail for leftover values.
template <auto Fn>
void runSleef(benchmark::State& state, double low, double high) {
    std::vector<float> x(COUNT), y(COUNT);
    for (int i = 0; i < COUNT; ++i)
        x[size_t(i)] = float(low + (high - low) * i / COUNT);
    for (auto _ : state) {
        for (int i = 0; i < COUNT; i += 4)
            _mm_storeu_ps(y.data() + i, Fn(_mm_loadu_ps(x.data() + i)));
        benchmark::DoNotOptimize(y.data());
    }
    state.SetItemsProcessed(state.iterations() * COUNT);
}

#define ENGINE_MATH_BENCH(name, runner, fn, low, high)                                                                 \
    void name(benchmark::State& state) {                                                                               \
        runner<fn>(state, low, high);                                                                                  \
    }                                                                                                                  \
    BENCHMARK(name);

// Rows for the same function must keep the same range, or their inputs differ. The exp range gives
// results from about 2e-9 to 4.9e8, well inside float, and the ln range starts above zero.
ENGINE_MATH_BENCH(BM_Exp_A21, runEngine, engine::expA21, -20.0, 20.0)
ENGINE_MATH_BENCH(BM_Exp_A24_libm, runEngine, engine::expA24, -20.0, 20.0)
ENGINE_MATH_BENCH(BM_Exp_Sleef_u10, runSleef, Sleef_expf4_u10, -20.0, 20.0)
ENGINE_MATH_BENCH(BM_Ln_A21, runEngine, engine::lnA21, 0.001, 1000.0)
ENGINE_MATH_BENCH(BM_Ln_A24_libm, runEngine, engine::lnA24, 0.001, 1000.0)
ENGINE_MATH_BENCH(BM_Ln_Sleef_u10, runSleef, Sleef_logf4_u10, 0.001, 1000.0)
ENGINE_MATH_BENCH(BM_Sin_A21, runEngine, engine::sinA21, -10.0, 10.0)
ENGINE_MATH_BENCH(BM_Sin_A24_libm, runEngine, engine::sinA24, -10.0, 10.0)
ENGINE_MATH_BENCH(BM_Sin_Sleef_u10, runSleef, Sleef_sinf4_u10, -10.0, 10.0)
ENGINE_MATH_BENCH(BM_Tanh_A21, runEngine, engine::tanhA21, -5.0, 5.0)
ENGINE_MATH_BENCH(BM_Tanh_A24_libm, runEngine, engine::tanhA24, -5.0, 5.0)
ENGINE_MATH_BENCH(BM_Tanh_Sleef_u10, runSleef, Sleef_tanhf4_u10, -5.0, 5.0)

#undef ENGINE_MATH_BENCH

} // namespace
