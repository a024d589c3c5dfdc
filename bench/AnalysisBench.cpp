// The onset finder's four-band filter (FFT overlap-save) against the direct 257-tap FIR it stands for
// (vectorised: AVX2 multiply-adds over runs of outputs),
// and the whole analysis of a one-minute file by quenda-vamphost against aubio's onset tool.
#include "analysis/BandSplitter.h"
#include "base/core/Object.h"
#include "src/main/cpp/io/Filename.h"
#include "src/main/cpp/io/WaveSampleFile.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using analysis::BandSplitter;

// directFir covers a block in whole runs of 1024, so this must stay a multiple of that: 65536 is
// 64 runs.
constexpr unsigned BLOCK = 65536;
constexpr float RATE = 48000.0f;

// A fixed seed gives the same samples on every run. The state wraps modulo 2^32; its upper 24
// bits, which a float holds exactly, are divided by 2^24 and shifted to the range -0.5 up to but
// not including 0.5. The first state is 1015568748, which gives 3967065 / 16777216 - 0.5, about
// -0.264.
std::vector<float> noise(size_t n) {
    std::vector<float> x(n);
    uint32_t state = 1;
    for (float& v : x) {
        state = state * 1664525u + 1013904223u;
        v = float(state >> 8) / 16777216.0f - 0.5f;
    }
    return x;
}

void BM_FourBandsOverlapSave(benchmark::State& state) {
    std::vector<float> const x = noise(3 * BLOCK);
    std::vector<float> out(BandSplitter::BANDS * BLOCK);
    float* bands[BandSplitter::BANDS];
    // The bands lie one after another in a single buffer, band b starting at b * BLOCK.
    for (unsigned b = 0; b < BandSplitter::BANDS; ++b)
        bands[b] = &out[b * BLOCK];
    BandSplitter splitter;
    // Designing the filters stays outside the loop, so only the filtering is timed.
    splitter.design(RATE);
    for (auto _ : state) {
        splitter.process(&x[0], &x[BLOCK], &x[2 * BLOCK], BLOCK, bands);
        benchmark::DoNotOptimize(out.data());
    }
    // Items are input samples, not samples times bands. The direct FIR counts the same way, so the
    // two rates compare directly.
    state.SetItemsProcessed(int64_t(state.iterations()) * BLOCK);
}
BENCHMARK(BM_FourBandsOverlapSave)->Unit(benchmark::kMillisecond);

// The direct FIR as a vectorising compiler runs it at the machine's width: outputs in runs of 1024 (L1),
// each tap added to the whole run, so the inner loop is a plain multiply-add over arrays (AVX2 and FMA).
__attribute__((target("avx2,fma"))) void directFir(float const* taps, float const* __restrict block,
                                                    float* __restrict y) {
    constexpr unsigned RUN = 1024;
    for (unsigned j0 = 0; j0 < BLOCK; j0 += RUN) {
        float* __restrict out = y + j0;
        for (unsigned j = 0; j < RUN; ++j)
            out[j] = 0.0f;
        for (unsigned n = 0; n < BandSplitter::KERNEL_LENGTH; ++n) {
            float const t = taps[n];
            // Output j sums taps[n] * block[j - n], so the caller must provide KERNEL_LENGTH - 1
            // readable samples before block. The casts keep the offset signed: for j0 = 0 and n =
            // 3 it is -3, where unsigned arithmetic would wrap to a huge positive offset.
            float const* __restrict in = block + int(j0) - int(n);
            for (unsigned j = 0; j < RUN; ++j)
                out[j] += t * in[j];
        }
    }
}

void BM_FourBandsDirectFir(benchmark::State& state) {
    // directFir is compiled for AVX2 and FMA whatever the rest of the build targets, so calling it
    // on a processor without them would end in an illegal instruction.
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) {
        state.SkipWithError("the vectorised baseline needs AVX2 and FMA");
        return;
    }
    std::vector<float> const x = noise(2 * BLOCK);
    std::vector<float> out(BandSplitter::BANDS * BLOCK);
    float taps[BandSplitter::BANDS][BandSplitter::KERNEL_LENGTH];
    for (unsigned b = 0; b < BandSplitter::BANDS; ++b)
        BandSplitter::designKernel(b, RATE, taps[b]);
    // The first block of noise serves only as history for the taps that reach back before the
    // filtered block.
    float const* block = &x[BLOCK];
    for (auto _ : state) {
        for (unsigned b = 0; b < BandSplitter::BANDS; ++b)
            directFir(taps[b], block, &out[b * BLOCK]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * BLOCK);
}
BENCHMARK(BM_FourBandsDirectFir)->Unit(benchmark::kMillisecond);

// One minute of clicks over noise at 48 kHz, 16-bit mono, written once by the media layer.
std::string const& oneMinuteFile() {
    // The static initialiser runs once, on the first call; later calls return the same path. The
    // process id keeps benchmark runs at the same time from sharing a file.
    static std::string const path = [] {
        std::string p = "/tmp/quenda-analysis-bench-" + std::to_string(getpid()) + ".wav";
        std::vector<float> x = noise(size_t(60 * RATE));
        for (float& v : x)
            v *= 0.01f;
        // Clicks start at half a second and follow every quarter second (12000 samples at 48 kHz).
        // The bound keeps all 200 samples of a click inside the file.
        for (size_t start = 24000; start + 200 < x.size(); start += 12000) {
            // The second sine is an envelope that rises from 0 at k = 0 to 1 at k = 100 and falls
            // back, so a click has no hard edge.
            for (size_t k = 0; k < 200; ++k)
                x[start + k] += 0.7f * std::sin(0.4f * float(k)) * std::sin(float(M_PI) * float(k) / 200.0f);
        }
        engine::SampleDescription d;
        d.bitDepth = engine::SampleDescription::BIT_DEPTH_16;
        d.channels = 1;
        d.sampleRate = unsigned(RATE);
        engine::Filename const name(p.c_str());
        engine::WaveSampleFile wave;
        wave.setDescription(d);
        wave.open(&name, 0, engine::SampleFile::WRITE);
        wave.writeInterleavedSamples(x.data(), unsigned(x.size()));
        wave.close();
        std::atexit([] { std::remove(oneMinuteFile().c_str()); });
        return p;
    }();
    return path;
}

void BM_OneMinuteQuendaVampHost(benchmark::State& state) {
    std::string const config = oneMinuteFile() + ".config";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // config before the host reads it.
    std::ofstream(config) << "library=onset-finder\nplugin=OnsetFinder\nblock_size=65536\nstep_size=65536\n"
                             "output=transients\n";
    std::string const command = std::string("VAMP_PATH=") + ONSET_FINDER_DIR + " " + QUENDA_VAMPHOST_PATH + " " +
                                config + " " + oneMinuteFile() + " " + oneMinuteFile() + ".out > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("quenda-vamphost failed");
    }
    std::remove(config.c_str());
    std::remove((oneMinuteFile() + ".out").c_str());
}
// The work happens in a child process, whose processor time is not counted for this one, so
// wall-clock time is measured. It includes starting the shell and the program.
BENCHMARK(BM_OneMinuteQuendaVampHost)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_OneMinuteAubioOnset(benchmark::State& state) {
    // Both output streams are discarded. If the tool is not installed the shell returns a nonzero
    // status, which the loop reports as an error.
    std::string const command = "aubioonset -i " + oneMinuteFile() + " > /dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("aubioonset failed");
    }
}
BENCHMARK(BM_OneMinuteAubioOnset)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
