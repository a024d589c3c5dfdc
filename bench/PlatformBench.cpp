// The platform services library's routines against plain baselines: sample conversion and the
// waveform overview of 10^7 samples against a scalar loop, the search term against memmem.
#include "jni/platformjni/SampleConversion.h"
#include "jni/platformjni/Utf8Text.h"
#include "jni/platformjni/WaveformOverview.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace quenda_jni::platform;

// Each routine and its baseline work on the same bytes: floatSamples() and searchText() make their
// content once from fixed seeds and hand out references to it for the rest of the process. The
// conversion and waveform benchmarks allocate their output before the timed loop and overwrite it
// in each iteration, while DoNotOptimize keeps the results from being discarded. Their times are
// for all 10,000,000 samples, whereas the two searches also report bytes per second.
constexpr size_t SAMPLES = 10'000'000;

std::vector<uint8_t> const& floatSamples() {
    static std::vector<uint8_t> const bytes = [] {
        std::vector<float> values(SAMPLES);
        std::mt19937 random(7);
        // The range goes beyond full scale, so about one sample in six (0.4 of 2.4) lies outside
        // -1 to 1 and has to be clamped.
        std::uniform_real_distribution<float> distribution(-1.2f, 1.2f);
        for (float& value : values)
            value = distribution(random);
        std::vector<uint8_t> raw(SAMPLES * 4);
        // The floats are stored in the machine's own byte order, so reading them as FLOAT_32_LE
        // needs a little-endian machine.
        std::memcpy(raw.data(), values.data(), raw.size());
        return raw;
    }();
    return bytes;
}

void BM_ConvertF32(benchmark::State& state) {
    std::vector<int16_t> out(SAMPLES);
    for (auto _ : state) {
        convertInSlices(SampleFormat::FLOAT_32_LE, floatSamples().data(), SAMPLES, [&](int16_t const* slice, size_t offset, size_t length) {
            // The offset and the length count samples, not bytes: out.data() is an int16_t
            // pointer, and only the memcpy size is doubled.
            std::memcpy(out.data() + offset, slice, length * 2);
            return true;
        });
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ConvertF32)->Unit(benchmark::kMillisecond);

// The obvious loop: one sample at a time through a clamping branch.
__attribute__((noinline)) void scalarConvertF32(uint8_t const* source, int16_t* out, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        float x;
        // A copy rather than a cast, because a byte pointer promises no alignment for a float.
        std::memcpy(&x, source + 4 * i, 4);
        // The cast truncates towards zero and happens before the clamp, so the product must fit an
        // int32_t. Here it stays within about 39,322 either way: 0.5 gives 16384, 1.0 gives 32768
        // and is clamped to 32767, and -1.1 gives -36044 and is clamped to -32768.
        int32_t v = static_cast<int32_t>(x * 32768.0f);
        if (v > 32767)
            v = 32767;
        else if (v < -32768)
            v = -32768;
        out[i] = static_cast<int16_t>(v);
        // Makes the compiler complete each store before the next sample, which keeps it from
        // turning the loop into vector code.
        benchmark::ClobberMemory();
    }
}

void BM_ConvertF32ScalarBaseline(benchmark::State& state) {
    std::vector<int16_t> out(SAMPLES);
    for (auto _ : state) {
        scalarConvertF32(floatSamples().data(), out.data(), SAMPLES);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ConvertF32ScalarBaseline)->Unit(benchmark::kMillisecond);

void BM_ConvertI24(benchmark::State& state) {
    std::vector<int16_t> out(SAMPLES);
    std::vector<uint8_t> const& raw = floatSamples(); // any bytes will do
    for (auto _ : state) {
        // Three bytes per sample, so this reads the first 30,000,000 of the 40,000,000 bytes.
        convertInSlices(SampleFormat::SIGNED_24_LE, raw.data(), SAMPLES, [&](int16_t const* slice, size_t offset, size_t length) {
            std::memcpy(out.data() + offset, slice, length * 2);
            return true;
        });
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ConvertI24)->Unit(benchmark::kMillisecond);

void BM_WaveformOverview(benchmark::State& state) {
    auto const* samples = reinterpret_cast<float const*>(floatSamples().data());
    // A minimum and a maximum for each of 2,000 points.
    std::vector<float> out(2 * 2000);
    for (auto _ : state) {
        calculateWaveformMinMaxPairs(samples, SAMPLES, 2000, out.data(), 0.0, SAMPLES / 2000.0);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_WaveformOverview)->Unit(benchmark::kMillisecond);

void BM_WaveformScalarBaseline(benchmark::State& state) {
    auto const* samples = reinterpret_cast<float const*>(floatSamples().data());
    std::vector<float> out(2 * 2000);
    size_t const per = SAMPLES / 2000;
    for (auto _ : state) {
        for (size_t k = 0; k < 2000; ++k) {
            // Starting from zero means that a window with only positive samples still gets a
            // minimum of 0.
            float lo = 0.0f, hi = 0.0f;
            // Each window also takes the first sample of the next one: with per = 5000, window 0
            // covers samples 0 to 5000. The second condition stops the last window at the end of
            // the data.
            for (size_t i = k * per; i < (k + 1) * per + 1 && i < SAMPLES; ++i) {
                if (samples[i] < lo)
                    lo = samples[i];
                if (samples[i] > hi)
                    hi = samples[i];
            }
            out[2 * k] = lo;
            out[2 * k + 1] = hi;
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_WaveformScalarBaseline)->Unit(benchmark::kMillisecond);

std::string const& searchText() {
    // Many "e" and near misses ("neeedle", "feedle"; none holds "needle"), so neither search skips ahead.
    static std::string const text = [] {
        std::string t;
        std::mt19937 random(3);
        // The shift binds tighter than the comparison, so the text grows to 1,048,576 bytes or
        // slightly more.
        while (t.size() < 1 << 20)
            t += "track " + std::to_string(random() % 100000) + " drums bass synth pad vocal reverb delay neeedle feedle ";
        return t;
    }();
    return text;
}

void BM_SearchTermIsContainedIn(benchmark::State& state) {
    SearchTerm term("needle", "needle", "NEEDLE");
    std::string const& text = searchText();
    for (auto _ : state)
        benchmark::DoNotOptimize(term.isContainedIn(reinterpret_cast<uint8_t const*>(text.data()), static_cast<int>(text.size())));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SearchTermIsContainedIn);

void BM_MemmemBaseline(benchmark::State& state) {
    std::string const& text = searchText();
    for (auto _ : state)
        benchmark::DoNotOptimize(memmem(text.data(), text.size(), "needle", 6));
    // With no match to stop at, a search goes through the whole text, so its full size counts for
    // each iteration.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_MemmemBaseline);

} // namespace
