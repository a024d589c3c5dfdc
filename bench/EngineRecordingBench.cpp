// Recording 64 stereo tracks into 16-bit, 24-bit and float WAVE files on tmpfs: the background sample
// writer (staging on the calling thread, files written by the writer thread) against libsndfile's
// sf_writef_float from the calling thread. Both rows are wall time (the writer's row ends with a ping
// that waits for the writer thread), so run pinned to one core: the writer row then counts both threads.
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/io/SampleBackgroundWriter.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int TRACKS = 64;
constexpr unsigned CHUNK = 256;
// 16384 frames per track: 512 of the pool's 1024 blocks for 64 stereo tracks when the writer lags
constexpr int CHUNKS = 64;

std::string directory() {
    return "/dev/shm/quenda-recording-bench-" + std::to_string(getpid());
}

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// The argument: 16, 24 or 32 (float).
engine::SampleDescription::AudioBitDepth depthOf(int64_t bits) {
    return bits == 16   ? engine::SampleDescription::BIT_DEPTH_16
           : bits == 24 ? engine::SampleDescription::BIT_DEPTH_24
                        : engine::SampleDescription::BIT_DEPTH_FLOAT;
}

int libsndfileFormatOf(int64_t bits) {
    return SF_FORMAT_WAV | (bits == 16 ? SF_FORMAT_PCM_16 : bits == 24 ? SF_FORMAT_PCM_24 : SF_FORMAT_FLOAT);
}

void BM_SampleBackgroundWriter(benchmark::State& state) {
    std::system(("mkdir -p " + directory()).c_str());
    std::unique_ptr<engine::AudioBuffer, FreeDeleter> input(engine::AudioBuffer::create(CHUNK, 2));
    for (unsigned i = 0; i < 2 * CHUNK; ++i)
        input->data()[i] = float(i % 97) / 97.0f - 0.5f;
    input->afterWrite(false);
    std::vector<std::unique_ptr<mvr::core::SampleBackgroundWriter>> writers;
    for (int t = 0; t < TRACKS; ++t)
        writers.emplace_back(new mvr::core::SampleBackgroundWriter());
    engine::SampleDescription d;
    d.bitDepth = depthOf(state.range(0));
    d.channels = 2;
    d.sampleRate = 48000;
    for (auto _ : state) {
        for (int t = 0; t < TRACKS; ++t) {
            std::string const path = directory() + "/w" + std::to_string(t) + ".wav";
            writers[t]->queueOpen(base::core::String(path.c_str()), d, 0);
        }
        for (int c = 0; c < CHUNKS; ++c)
            for (auto& writer : writers)
                writer->queueWriteData(*input, 0, CHUNK);
        for (auto& writer : writers)
            writer->queueClose();
        writers[0]->ping();
    }
    state.SetItemsProcessed(state.iterations() * TRACKS * CHUNKS * CHUNK);
    std::system(("rm -rf " + directory()).c_str());
}
BENCHMARK(BM_SampleBackgroundWriter)->Arg(16)->Arg(24)->Arg(32)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_LibsndfileWritef(benchmark::State& state) {
    std::system(("mkdir -p " + directory()).c_str());
    std::vector<float> input(2 * CHUNK);
    for (unsigned i = 0; i < 2 * CHUNK; ++i)
        input[i] = float(i % 97) / 97.0f - 0.5f;
    for (auto _ : state) {
        std::vector<SNDFILE*> files;
        for (int t = 0; t < TRACKS; ++t) {
            SF_INFO info{};
            info.samplerate = 48000;
            info.channels = 2;
            info.format = libsndfileFormatOf(state.range(0));
            std::string const path = directory() + "/s" + std::to_string(t) + ".wav";
            files.push_back(sf_open(path.c_str(), SFM_WRITE, &info));
        }
        for (int c = 0; c < CHUNKS; ++c)
            for (SNDFILE* file : files)
                sf_writef_float(file, input.data(), CHUNK);
        for (SNDFILE* file : files)
            sf_close(file);
    }
    state.SetItemsProcessed(state.iterations() * TRACKS * CHUNKS * CHUNK);
    std::system(("rm -rf " + directory()).c_str());
}
BENCHMARK(BM_LibsndfileWritef)->Arg(16)->Arg(24)->Arg(32)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
