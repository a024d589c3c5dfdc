// The sample-file layer: converting 16-bit and 24-bit stereo frames to float channels, reading a block of
// frames from a file (ours against libsndfile's sf_readf_float, both from the page cache), loading one
// 65536-frame stream block, and the streamer's getPtr fast path.
#include "src/main/cpp/io/Filename.h"
#include "src/main/cpp/io/MediaItem.h"
#include "src/main/cpp/io/MediaManager.h"
#include "src/main/cpp/io/SampleData.h"
#include "src/main/cpp/io/SampleFormatConversion.h"
#include "src/main/cpp/io/SampleStream.h"
#include "src/main/cpp/io/SimpleSamplePrimeLocation.h"
#include "src/main/cpp/io/WaveSampleFile.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr unsigned FRAMES = 65536;

// A stereo file of four blocks in the given format, made once per format.
std::string const& benchFile(engine::SampleDescription::AudioBitDepth depth) {
    static std::string paths[5];
    std::string& path = paths[depth];
    if (!path.empty())
        return path;
    path = "/tmp/quenda-media-bench-" + std::to_string(getpid()) + "-" + std::to_string(int(depth)) + ".wav";
    engine::Filename const name(path.c_str());
    engine::WaveSampleFile wave;
    engine::SampleDescription d;
    d.bitDepth = depth;
    d.channels = 2;
    d.sampleRate = 48000;
    wave.setDescription(d);
    wave.open(&name, 0, engine::SampleFile::WRITE);
    std::vector<float> frames(2 * FRAMES);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = float((i * 7919) % 2000) / 1000.0f - 1.0f;
    for (int b = 0; b < 4; ++b)
        wave.writeInterleavedSamples(frames.data(), FRAMES);
    wave.close();
    std::atexit([] {
        for (std::string const& p : paths)
            if (!p.empty())
                unlink(p.c_str());
    });
    return path;
}

void BM_DeInterleaveI16Stereo(benchmark::State& state) {
    std::vector<int16_t> in(2 * FRAMES, 1234);
    base::core::SmartPtr<engine::SampleData> out(new engine::SampleData(FRAMES, 2));
    float* channels[2] = {out->data(0), out->data(1)};
    for (auto _ : state) {
        engine::deInterleaveI16LEtoFloat(in.data(), channels, int(FRAMES), 2);
        benchmark::DoNotOptimize(channels[1][FRAMES - 1]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
}
BENCHMARK(BM_DeInterleaveI16Stereo);

void BM_DeInterleaveI24Stereo(benchmark::State& state) {
    std::vector<unsigned char> in(6 * FRAMES, 0x5A);
    base::core::SmartPtr<engine::SampleData> out(new engine::SampleData(FRAMES, 2));
    float* channels[2] = {out->data(0), out->data(1)};
    for (auto _ : state) {
        engine::deInterleaveI24LEtoFloat(in.data(), channels, int(FRAMES), 2);
        benchmark::DoNotOptimize(channels[1][FRAMES - 1]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
}
BENCHMARK(BM_DeInterleaveI24Stereo);

// One block of frames from the file into float channels: seek, read, convert.
void BM_ReadRangeOurs(benchmark::State& state) {
    auto const depth = engine::SampleDescription::AudioBitDepth(state.range(0));
    engine::Filename const name(benchFile(depth).c_str());
    engine::WaveSampleFile wave;
    wave.open(&name, 0, engine::SampleFile::READ);
    base::core::SmartPtr<engine::SampleData> out(new engine::SampleData(FRAMES, 2));
    int64_t start = 0;
    for (auto _ : state) {
        wave.readRange(engine::SampleRange(start, start + FRAMES), out.get());
        benchmark::DoNotOptimize(out->data(1)[FRAMES - 1]);
        start = (start + FRAMES) % (4 * FRAMES);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
}
BENCHMARK(BM_ReadRangeOurs)->Arg(engine::SampleDescription::BIT_DEPTH_16)->Arg(engine::SampleDescription::BIT_DEPTH_24);

// The same frames through libsndfile into one interleaved float buffer.
void BM_ReadRangeSndfile(benchmark::State& state) {
    auto const depth = engine::SampleDescription::AudioBitDepth(state.range(0));
    SF_INFO info = {};
    SNDFILE* file = sf_open(benchFile(depth).c_str(), SFM_READ, &info);
    if (file == nullptr) {
        state.SkipWithError("libsndfile cannot open the file");
        return;
    }
    std::vector<float> out(2 * FRAMES);
    sf_count_t start = 0;
    for (auto _ : state) {
        sf_seek(file, start, SEEK_SET);
        sf_readf_float(file, out.data(), FRAMES);
        benchmark::DoNotOptimize(out[2 * FRAMES - 1]);
        start = (start + FRAMES) % (4 * FRAMES);
    }
    sf_close(file);
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
}
BENCHMARK(BM_ReadRangeSndfile)->Arg(engine::SampleDescription::BIT_DEPTH_16)->Arg(engine::SampleDescription::BIT_DEPTH_24);

// A stream of the 16-bit file with every block in memory (the queue is not real-time: loads run at once).
struct LoadedStream {
    LoadedStream() {
        ref.reset(engine::MediaManager::createMediaRef(
            engine::Filename(benchFile(engine::SampleDescription::BIT_DEPTH_16).c_str()), 0));
        stream = ref->getItem()->getSampleStream();
        location = new engine::SimpleSamplePrimeLocation;
        location->assignStream(stream);
        location->setSampleDataRange(engine::SampleRange(0, 4 * FRAMES), false, 1);
    }
    ~LoadedStream() {
        location->deleteOnMediaManagerThread();
        ref.reset();
    }
    std::unique_ptr<engine::MediaRef> ref;
    engine::SampleStream* stream;
    engine::SimpleSamplePrimeLocation* location;
};

// Loading one block: the media thread's read and conversion of 65536 stereo frames.
void BM_LoadOneBlock(benchmark::State& state) {
    LoadedStream loaded;
    engine::SampleBlock* block = loaded.stream->getBlock(1);
    for (auto _ : state) {
        block->doLoad();
        benchmark::DoNotOptimize(block->getSampleData());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
}
BENCHMARK(BM_LoadOneBlock);

// getPtr of 128 frames inside a block (a pointer, no copy) and across a block boundary (a copy).
void BM_GetPtr(benchmark::State& state) {
    LoadedStream loaded;
    std::vector<float> scratch(128);
    bool const across = state.range(0) != 0;
    int64_t pos = across ? FRAMES - 64 : 1000;
    for (auto _ : state) {
        loaded.stream->lockData();
        bool underrun = false;
        float const* p = loaded.stream->getPtr(0, 1, pos, 128, scratch.data(), underrun);
        benchmark::DoNotOptimize(p[127]);
        loaded.stream->unlockData();
    }
}
BENCHMARK(BM_GetPtr)->Arg(0)->Arg(1);

} // namespace
