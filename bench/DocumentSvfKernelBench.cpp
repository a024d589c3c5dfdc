// The state-variable filter's kernels per 256-frame chunk against liquid-dsp, and the integrator gain's
// 11-bit tangent against SLEEF. Ours: the low-pass (one stage) and the 24 dB low-pass (two stages), linear,
// for 1, 2 and 4 lanes and 1 to 4 sub-steps, with a constant cutoff and with one that moves every frame.
// liquid-dsp: iirfilt_rrrf over each channel (the same bilinear biquad from the prewarped prototype; for two
// stages its 4th-order Butterworth low-pass), and with a moving cutoff the same biquad as an iirfiltsos_rrrf
// whose coefficients are recomputed and set every frame. The tangent: AudioBuffer::tanInPlace on 256 values
// (restored from a copy each time) against Sleef_tanf4_u35 over the same values. Not run by CI.
#include "bench/SvfFilterBenchRig.h"
#include "src/main/cpp/dsp/AudioBuffer.h"

#include <benchmark/benchmark.h>
#include <complex> // before liquid.h, which then takes std::complex for its complex types
#include <liquid/liquid.h>
#include <sleef.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>
#include <xmmintrin.h>

namespace {

using P = mvr::common_atoms::SvfFilterAtomProcessor;

constexpr unsigned FRAMES = 256;
constexpr double RATE = 48000;
constexpr float CUTOFF = 1200.0f, Q = 0.9f;

std::vector<float> noise(size_t n) {
    std::mt19937 random(94);
    std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
    std::vector<float> v(n);
    for (float& x : v)
        x = dist(random);
    return v;
}

// A cutoff sweeping 300 Hz to 8 kHz and back over the chunk.
std::vector<float> movingCutoff() {
    std::vector<float> f(FRAMES);
    for (unsigned i = 0; i < FRAMES; ++i)
        f[i] = float(4150 + 3850 * std::sin(2 * M_PI * i / FRAMES));
    return f;
}

// The bilinear low-pass biquad of the prewarped prototype 1 / (S^2 + S / Q + 1), normalised to a0 = 1.
void lowpassBiquad(float fc, float b[3], float a[3]) {
    float const k = std::tan(float(M_PI) * fc / float(RATE)), kk = k * k, norm = 1 / (1 + k / Q + kk);
    b[0] = kk * norm;
    b[1] = 2 * b[0];
    b[2] = b[0];
    a[0] = 1;
    a[1] = 2 * (kk - 1) * norm;
    a[2] = (1 - k / Q + kk) * norm;
}

// Arguments: sub-steps, lanes, moving cutoff (0 or 1), two stages (0 or 1).
void svfKernel(benchmark::State& state) {
    int const steps = int(state.range(0));
    unsigned const lanes = unsigned(state.range(1));
    bool const moving = state.range(2) != 0;
    int32_t const mode = state.range(3) != 0 ? P::LOWPASS24 : P::LOWPASS12;
    documentbench::SvfFilterBenchRig rig(FRAMES, lanes, steps, 0, mode, noise(FRAMES * lanes));
    if (moving)
        rig.cutoff.setSamples(movingCutoff());
    else
        rig.cutoff.setConstant(CUTOFF);
    rig.gain.setConstant(1.0f);
    rig.q.setConstant(Q);
    rig.run(state);
}

void svfKernelArguments(benchmark::internal::Benchmark* b) {
    for (int cascade : {0, 1})
        for (int moving : {0, 1})
            for (int lanes : {1, 2, 4})
                for (int steps = 1; steps <= 4; ++steps)
                    if (cascade == 0 || steps >= 2) // two stages run at least two sub-steps
                        b->Args({steps, lanes, moving, cascade});
}
BENCHMARK(svfKernel)->Apply(svfKernelArguments);

// Arguments: lanes, order (2: the biquad, 4: the Butterworth low-pass). One filter per channel over its own
// 256 samples (the channels split beforehand, outside the timing).
void liquidIirfilt(benchmark::State& state) {
    unsigned const lanes = unsigned(state.range(0));
    unsigned const order = unsigned(state.range(1));
    std::vector<iirfilt_rrrf> filters;
    for (unsigned c = 0; c < lanes; ++c) {
        if (order == 2) {
            float b[3], a[3];
            lowpassBiquad(CUTOFF, b, a);
            filters.push_back(iirfilt_rrrf_create(b, 3, a, 3));
        } else {
            filters.push_back(iirfilt_rrrf_create_lowpass(order, CUTOFF / float(RATE)));
        }
    }
    std::vector<std::vector<float>> x(lanes, noise(FRAMES)), y(lanes, std::vector<float>(FRAMES));
    for (auto _ : state) {
        for (unsigned c = 0; c < lanes; ++c)
            iirfilt_rrrf_execute_block(filters[c], x[c].data(), FRAMES, y[c].data());
        benchmark::ClobberMemory();
    }
    for (auto f : filters)
        iirfilt_rrrf_destroy(f);
}
BENCHMARK(liquidIirfilt)->ArgsProduct({{1, 2, 4}, {2, 4}});

// Argument: lanes. The cutoff of every frame: new biquad coefficients (one tangent) set on each channel's
// section, then one sample through it.
void liquidMovingBiquad(benchmark::State& state) {
    unsigned const lanes = unsigned(state.range(0));
    std::vector<iirfiltsos_rrrf> sections;
    float b[3], a[3];
    lowpassBiquad(CUTOFF, b, a);
    for (unsigned c = 0; c < lanes; ++c)
        sections.push_back(iirfiltsos_rrrf_create(b, a));
    std::vector<float> const f = movingCutoff();
    std::vector<std::vector<float>> x(lanes, noise(FRAMES)), y(lanes, std::vector<float>(FRAMES));
    for (auto _ : state) {
        for (unsigned i = 0; i < FRAMES; ++i) {
            lowpassBiquad(f[i], b, a);
            for (unsigned c = 0; c < lanes; ++c) {
                iirfiltsos_rrrf_set_coefficients(sections[c], b, a);
                iirfiltsos_rrrf_execute(sections[c], x[c][i], &y[c][i]);
            }
        }
        benchmark::ClobberMemory();
    }
    for (auto s : sections)
        iirfiltsos_rrrf_destroy(s);
}
BENCHMARK(liquidMovingBiquad)->Arg(1)->Arg(2)->Arg(4);

std::vector<float> tangentArguments() {
    std::vector<float> v(FRAMES);
    for (unsigned i = 0; i < FRAMES; ++i)
        v[i] = P::CUTOFF_LIMIT[1] * float(i) / float(FRAMES - 1);
    return v;
}

void ourTangent(benchmark::State& state) {
    std::vector<float> const x = tangentArguments();
    std::unique_ptr<engine::AudioBuffer, void (*)(void*)> buffer(engine::AudioBuffer::create(FRAMES, 1), std::free);
    for (auto _ : state) {
        std::memcpy(buffer->data(), x.data(), FRAMES * sizeof(float));
        buffer->afterWrite(false);
        engine::AudioBuffer::tanInPlace(*buffer, FRAMES);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(ourTangent);

void sleefTangent(benchmark::State& state) {
    std::vector<float> const x = tangentArguments();
    std::vector<float> y(FRAMES);
    for (auto _ : state) {
        for (unsigned i = 0; i < FRAMES; i += 4)
            _mm_storeu_ps(y.data() + i, Sleef_tanf4_u35(_mm_loadu_ps(x.data() + i)));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(sleefTangent);

} // namespace
