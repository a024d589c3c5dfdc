// The real-time bounce:
// - the device thread's afterProcess per 256-frame block for 1, 8 and 32 outputs (interleave, clip,
//   triangular dither, hand-over to each output's background writer), 24-bit; the writer thread drains
//   the queue outside the timed part every 16 blocks. Baseline: libsndfile's sf_writef_float of the same
//   interleaved frames of every output into a virtual memory file (24-bit WAVE);
// - the "Sample writer" thread writing 32 stereo 24-bit outputs into files on tmpfs (/dev/shm), per
//   4096 frames of every output (queued, then waited for).
// Not run by CI.
#include "model-gen/test/DocumentRootNodeTestSupport.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "stretch/BounceProgressCallback.h"
#include "stretch/RealtimeBounceRenderTask.h"
#include "stretch/RealtimeBounceSampleBackgroundWriter.h"
#include "stretch/test/RenderTestSupport.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// At 44100 Hz one block lasts about 5.8 ms. Sixteen of them make the 4096 frames that the drain
// interval and the writer benchmark are built on.
constexpr unsigned BLOCK = 256;

// Every block belongs to the bounce: the range never ends.
class EndlessCallback : public mvr::core::BounceProgressCallback {
public:
    using BounceProgressCallback::BounceProgressCallback;
    int updateProgress() override { return int(BLOCK); }
};

// Owns everything the bounce task reaches through raw pointers. The directory name depends only on
// the process id, so two setups alive at once in one process would share it, and the first
// destructor would delete the other's files.
struct BounceSetup {
    explicit BounceSetup(int outputs)
        : document(rendertest::newDocumentWithTransport()), device(new rootnodetest::RecordingDevice(2)),
          engine(device.get(), BLOCK), source(new rendertest::SourceObject(0.25f, -0.5f)),
          directory("/dev/shm/quenda-bounce-bench-" + std::to_string(getpid())) {
        // The directory has to exist before the bounce task is built with paths inside it. With -p
        // a leftover directory is accepted.
        std::system(("mkdir -p '" + directory + "'").c_str());
        task = rendertest::addTask(nullptr, {}, 100);
        for (int i = 0; i < outputs; ++i) {
            // Object ids follow the task's 100: 32 outputs take 101 to 132. The path is the same
            // one pushed to files below.
            subTasks.push_back(rendertest::addSubTask(task.get(), {directory + "/" + std::to_string(i) + ".wav"},
                                                      source.get(), 101 + i));
            engine::AudioOutport* port = new engine::AudioOutport(BLOCK, 2);
            engine::AudioBuffer* buffer = port->getBuffer();
            for (unsigned f = 0; f < BLOCK; ++f) {
                // The phase shift of 7 frames per output gives every output a different left
                // channel.
                buffer->data()[2 * f] = 0.5f * std::sin(0.01f * float(f + 7 * i));
                // The peak of 1.25 goes beyond full scale, so clipping has work to do: in each
                // block frames 0 to 64 lie above 1 and frames 250 to 255 below -1.
                buffer->data()[2 * f + 1] = 1.25f * std::cos(0.01f * float(f));
            }
            buffer->afterWrite(false);
            // The vector owns the port, while sources keeps the raw pointer. Growth of the vector
            // moves only the unique_ptr, so that pointer stays valid.
            ports.emplace_back(port);
            files.push_back(base::core::String((directory + "/" + std::to_string(i) + ".wav").c_str()));
            sources.push_back(port);
            latencies.push_back(0);
        }
        callback = std::make_unique<EndlessCallback>(document.get(), nullptr, task.get());
        // Entry i of files, sources and latencies describes the same output, so the three vectors
        // must be filled in step.
        bounce = std::make_unique<mvr::core::RealtimeBounceRenderTask>(
            &engine, files, sources, latencies, callback.get(), engine::SampleDescription::BIT_DEPTH_24, true);
        context.setSampleRate(44100.0);
        context.setLen(BLOCK);
    }
    ~BounceSetup() {
        // The task goes before the callback it points to, and both before the directory its files
        // are in.
        bounce.reset();
        callback.reset();
        std::system(("rm -rf '" + directory + "'").c_str());
    }
    // The writer thread catches up with everything queued.
    void drain() {
        for (int i = 0; i < bounce->getOutputCount(); ++i)
            bounce->getWriter(i)->ping();
    }

    base::core::SmartPtr<mvr::core::MavroDocument> document;
    base::core::SmartPtr<rootnodetest::RecordingDevice> device;
    rootnodetest::TestEngine engine;
    base::core::SmartPtr<rendertest::SourceObject> source;
    std::string directory;
    base::core::SmartPtr<mvr::core::RenderingTask> task;
    std::vector<base::core::SmartPtr<mvr::core::AudioRenderingSubTask>> subTasks;
    std::vector<std::unique_ptr<engine::AudioOutport>> ports;
    std::vector<base::core::String> files;
    std::vector<engine::AudioOutport const*> sources;
    std::vector<int> latencies;
    std::unique_ptr<EndlessCallback> callback;
    std::unique_ptr<mvr::core::RealtimeBounceRenderTask> bounce;
    engine::Context context;
};

void BM_RealtimeBounceAfterProcess(benchmark::State& state) {
    BounceSetup setup(int(state.range(0)));
    // One call ahead of the loop keeps any work done only the first time out of the measurement.
    setup.bounce->beforeProcess(&setup.context);
    int blocks = 0;
    for (auto _ : state) {
        setup.bounce->beforeProcess(&setup.context);
        benchmark::DoNotOptimize(setup.bounce->afterProcess(&setup.context));
        // At most 16 blocks, 4096 frames per output, are queued between drains. The 2048
        // iterations give 128 drains.
        if (++blocks % 16 == 0) {
            state.PauseTiming();
            setup.drain();
            state.ResumeTiming();
        }
    }
    // An item is one stereo frame of one output: 8 outputs over 2048 blocks give 4194304. Each
    // file receives 524288 frames of 6 bytes, 3 MiB.
    state.SetItemsProcessed(int64_t(state.iterations()) * BLOCK * state.range(0));
}
// A fixed count: the files grow on tmpfs.
BENCHMARK(BM_RealtimeBounceAfterProcess)->Arg(1)->Arg(8)->Arg(32)->Iterations(2048);

// libsndfile's virtual memory file: a growing byte vector.
struct MemoryFile {
    std::vector<unsigned char> bytes;
    sf_count_t position = 0;
};

// The lambdas capture nothing, so they convert to the C function pointers libsndfile expects.
// Their state arrives through user, the MemoryFile passed to sf_open_virtual.
SF_VIRTUAL_IO memoryIo() {
    SF_VIRTUAL_IO io{};
    io.get_filelen = [](void* user) { return sf_count_t(static_cast<MemoryFile*>(user)->bytes.size()); };
    io.seek = [](sf_count_t offset, int whence, void* user) {
        auto* file = static_cast<MemoryFile*>(user);
        sf_count_t const base = whence == SEEK_SET   ? 0
                                : whence == SEEK_CUR ? file->position
                                                     : sf_count_t(file->bytes.size());
        file->position = base + offset;
        return file->position;
    };
    io.read = [](void* out, sf_count_t count, void* user) {
        auto* file = static_cast<MemoryFile*>(user);
        // Reads stop at the end of the file: with 100 bytes and position 90, a request for 20
        // returns 10. A position past the end would give a negative count, which is raised to 0.
        sf_count_t const n =
            std::max<sf_count_t>(0, std::min<sf_count_t>(count, sf_count_t(file->bytes.size()) - file->position));
        std::memcpy(out, file->bytes.data() + file->position, size_t(n));
        file->position += n;
        return n;
    };
    io.write = [](void const* in, sf_count_t count, void* user) {
        auto* file = static_cast<MemoryFile*>(user);
        // Only a write past the end grows the file: at position 96 of 100 bytes, 8 more make it
        // 104. After a rewind the old bytes are overwritten and the size stays.
        if (size_t(file->position + count) > file->bytes.size())
            file->bytes.resize(size_t(file->position + count));
        std::memcpy(file->bytes.data() + file->position, in, size_t(count));
        file->position += count;
        return count;
    };
    io.tell = [](void* user) { return static_cast<MemoryFile*>(user)->position; };
    return io;
}

void BM_SndfileWritefFloatBaseline(benchmark::State& state) {
    int const outputs = int(state.range(0));
    SF_VIRTUAL_IO io = memoryIo();
    std::vector<MemoryFile> memory(static_cast<size_t>(outputs));
    std::vector<SNDFILE*> files;
    for (MemoryFile& file : memory) {
        // 4096 blocks of 6-byte frames need about 6 MiB before the rewind, so the 64 MiB reserved
        // keep reallocation out of the timed loop.
        file.bytes.reserve(size_t(1) << 26);
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
        // libsndfile keeps the address of file, which is stable because memory got its full size
        // at construction.
        files.push_back(sf_open_virtual(&io, SFM_WRITE, &info, &file));
    }
    std::vector<float> frames(2 * BLOCK);
    for (unsigned f = 0; f < BLOCK; ++f) {
        frames[2 * f] = 0.5f * std::sin(0.01f * float(f));
        // Unlike the bounce's right channel, this one peaks at 0.9 and never needs clipping.
        frames[2 * f + 1] = 0.9f * std::cos(0.01f * float(f));
    }
    int blocks = 0;
    for (auto _ : state) {
        for (SNDFILE* file : files)
            sf_writef_float(file, frames.data(), BLOCK);
        // The memory files stay small: rewound outside the timed part.
        if (++blocks % 4096 == 0) {
            state.PauseTiming();
            for (SNDFILE* file : files)
                sf_seek(file, 0, SEEK_SET);
            state.ResumeTiming();
        }
    }
    // Closing can still call back into the MemoryFile objects, so it must happen while memory is
    // alive.
    for (SNDFILE* file : files)
        sf_close(file);
    state.SetItemsProcessed(int64_t(state.iterations()) * BLOCK * outputs);
}
BENCHMARK(BM_SndfileWritefFloatBaseline)->Arg(1)->Arg(8)->Arg(32);

// The writer thread's side: 4096 frames of 32 stereo 24-bit outputs, queued, then waited for.
void BM_SampleWriterThread32Outputs(benchmark::State& state) {
    BounceSetup setup(32);
    setup.bounce->beforeProcess(&setup.context);
    for (auto _ : state) {
        for (int b = 0; b < 16; ++b) {
            setup.bounce->beforeProcess(&setup.context);
            setup.bounce->afterProcess(&setup.context);
        }
        // Here the drain is inside the timed part, so an iteration covers queueing 16 blocks as
        // well as waiting for the writers.
        setup.drain();
    }
    // One iteration counts 16 * 256 * 32 = 131072 stereo frames, 768 KiB of 24-bit samples.
    state.SetItemsProcessed(int64_t(state.iterations()) * 16 * BLOCK * 32);
}
BENCHMARK(BM_SampleWriterThread32Outputs)->Unit(benchmark::kMillisecond)->Iterations(32);

} // namespace
