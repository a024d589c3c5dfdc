// The time-stretching path, per 1024 stereo frames unless said:
// - the buffering reader's sinc interpolation and the repitch worker at steps 0.75 and 1.5 (1.5
//   oversamples), against libsamplerate converting the same frames at the same ratio (SRC_SINC_FASTEST
//   and SRC_SINC_MEDIUM_QUALITY);
// - the stretch writer with gain, level and pan ramps, against the same arithmetic as a plain loop;
// - the audio thread's share of 16 background stretch engines playing raw on the real "Audio Task" pool
//   (snapshot, task submission and the delayed read of 256 frames each), against 16 plain copies of
//   256 stereo frames out of a ring; the tasks run outside the timed part.
// Not run by CI.
#include "model-gen/test/DocumentRootNodeTestSupport.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/io/Filename.h"
#include "src/main/cpp/io/MediaItem.h"
#include "src/main/cpp/io/MediaManager.h"
#include "src/main/cpp/io/SampleStream.h"
#include "stretch/BackgroundProcessingTimeStretchEngine.h"
#include "stretch/BufferingTimeStretchReader.h"
#include "stretch/InterpolatingTimeStrechWorker.h"
#include "stretch/TimeStretchWriter.h"
#include "stretch/test/StretchTestSupport.h"

#include <benchmark/benchmark.h>
#include <samplerate.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int FRAMES = 1024;
constexpr int64_t ONE = int64_t(1) << 32;
constexpr int SOURCE_FRAMES = 1 << 20; // a source the reader walks through and starts over

float sourceValue(int64_t i, int c) {
    return float(std::sin(double(i) * (c != 0 ? 0.031 : 0.047)));
}

// Two channels of generated frames; a reader over them that hands out pointers, as a stream does for
// frames inside one block.
std::vector<float> const& sourceChannel(int c) {
    static std::vector<float> const channels[2] = {[] {
                                                       std::vector<float> v(SOURCE_FRAMES + 4096);
                                                       for (size_t i = 0; i < v.size(); ++i)
                                                           v[i] = sourceValue(int64_t(i), 0);
                                                       return v;
                                                   }(),
                                                   [] {
                                                       std::vector<float> v(SOURCE_FRAMES + 4096);
                                                       for (size_t i = 0; i < v.size(); ++i)
                                                           v[i] = sourceValue(int64_t(i), 1);
                                                       return v;
                                                   }()};
    return channels[c];
}

class MemoryReader : public mvr::core::TimeStretchReader {
public:
    // The source is made before the timed part.
    MemoryReader() {
        sourceChannel(0);
        sourceChannel(1);
    }
    bool read(int count, float const*& left, float const*& right) override {
        left = sourceChannel(0).data() + mPosition;
        right = sourceChannel(1).data() + mPosition;
        mPosition = (mPosition + count) % SOURCE_FRAMES;
        return true;
    }
    int64_t getNextTransient(int64_t, int64_t, int) override { return INT64_MAX; }
    void skip(int64_t frames) override { mPosition = (mPosition + frames) % SOURCE_FRAMES; }

private:
    int64_t mPosition = 0;
};

int64_t stepOf(benchmark::State const& state) {
    return int64_t(double(state.range(0)) / 100.0 * double(ONE));
}

void BM_InterpolatedSample(benchmark::State& state) {
    MemoryReader reader;
    mvr::core::BufferingTimeStretchReader<16384> buffer;
    int64_t const step = stepOf(state);
    int64_t position = 0;
    std::vector<float> out(2 * FRAMES);
    for (auto _ : state) {
        for (int i = 0; i < FRAMES; ++i) {
            out[size_t(2 * i)] = buffer.getInterpolatedSample(reader, position, 0);
            out[size_t(2 * i + 1)] = buffer.getInterpolatedSample(reader, position, 1);
            position += step;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
}
BENCHMARK(BM_InterpolatedSample)->Arg(75)->Arg(150);

engine::IncQNInterpolator flat(float value) {
    engine::IncQNInterpolator p;
    p.set(value, 0.0f);
    return p;
}

void BM_RepitchWorker(benchmark::State& state) {
    MemoryReader reader;
    mvr::core::InterpolatingTimeStrechWorker worker(2, 48000, 48000, true);
    std::vector<float> ring(16384);
    int64_t const step = stepOf(state);
    int index = 0;
    for (auto _ : state) {
        mvr::core::TimeStretchWriter writer(ring.data(), 16384, index, 0, flat(1), flat(1), flat(0));
        worker.process(reader, writer, FRAMES, step, 1.0f, 0.0f, 0);
        index = writer.getWriteIndex();
        benchmark::DoNotOptimize(ring.data());
    }
    state.counters["oversampled"] = worker.isOversampled() ? 1 : 0;
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
}
BENCHMARK(BM_RepitchWorker)->Arg(75)->Arg(150);

// libsamplerate: 1024 output frames from step x 1024 input frames, stereo interleaved.
void libsamplerate(benchmark::State& state, int converter) {
    double const step = double(state.range(0)) / 100.0;
    int error = 0;
    SRC_STATE* resampler = src_new(converter, 2, &error);
    std::vector<float> in(2 * size_t(std::ceil(FRAMES * step)) + 64);
    for (size_t i = 0; i < in.size() / 2; ++i) {
        in[2 * i] = sourceValue(int64_t(i), 0);
        in[2 * i + 1] = sourceValue(int64_t(i), 1);
    }
    std::vector<float> out(2 * FRAMES);
    for (auto _ : state) {
        SRC_DATA data{};
        data.data_in = in.data();
        data.input_frames = long(in.size() / 2);
        data.data_out = out.data();
        data.output_frames = FRAMES;
        data.src_ratio = 1.0 / step;
        src_process(resampler, &data);
        benchmark::DoNotOptimize(out.data());
    }
    src_delete(resampler);
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
}
void BM_LibsamplerateSincFastest(benchmark::State& state) {
    libsamplerate(state, SRC_SINC_FASTEST);
}
void BM_LibsamplerateSincMedium(benchmark::State& state) {
    libsamplerate(state, SRC_SINC_MEDIUM_QUALITY);
}
BENCHMARK(BM_LibsamplerateSincFastest)->Arg(75)->Arg(150);
BENCHMARK(BM_LibsamplerateSincMedium)->Arg(75)->Arg(150);

// Gain 0.5 rising, level 0.9 falling, pan -0.5 moving right; 1/512 quarter note per frame.
constexpr engine::BeatTime RAMP_STEP = ONE / 512;
engine::IncQNInterpolator ramp(float value, float slope) {
    engine::IncQNInterpolator p;
    p.set(value, slope);
    return p;
}

void BM_WriterWithRamps(benchmark::State& state) {
    std::vector<float> ring(16384);
    MemoryReader made;
    std::vector<float> const& left = sourceChannel(0);
    std::vector<float> const& right = sourceChannel(1);
    for (auto _ : state) {
        mvr::core::TimeStretchWriter writer(ring.data(), 16384, 0, RAMP_STEP, ramp(0.5f, 0.25f), ramp(0.9f, -0.1f),
                                            ramp(-0.5f, 0.5f));
        writer.write(FRAMES, left.data(), right.data());
        benchmark::DoNotOptimize(ring.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
}
BENCHMARK(BM_WriterWithRamps);

// The same arithmetic in a plain loop: no ring wrap, no atomic stores.
void BM_PlainLoopWithRamps(benchmark::State& state) {
    std::vector<float> out(2 * FRAMES);
    MemoryReader made;
    std::vector<float> const& left = sourceChannel(0);
    std::vector<float> const& right = sourceChannel(1);
    double const q = double(RAMP_STEP) / double(ONE);
    for (auto _ : state) {
        float gain = 0.5f, level = 0.9f, pan = -0.5f;
        for (int i = 0; i < FRAMES; ++i) {
            float const factor = std::clamp(level, 0.0f, 1.0f) * gain * gain * gain;
            float const l = 1.0f - pan, r = 1.0f + pan;
            out[size_t(2 * i)] = factor * l * (1.1805121f - 0.180356f * l) * left[size_t(i)];
            out[size_t(2 * i + 1)] = factor * r * (1.1805121f - 0.180356f * r) * right[size_t(i)];
            gain = float(double(gain) + 0.25 * q);
            level = float(double(level) - 0.1 * q);
            pan = float(double(pan) + 0.5 * q);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
}
BENCHMARK(BM_PlainLoopWithRamps);

// ---- 16 voices on the real pool ----

constexpr int VOICES = 16;
constexpr unsigned CHUNK = 256;

std::string const& benchWave() {
    static std::string const path = [] {
        std::string p = "/tmp/quenda-stretch-bench-" + std::to_string(getpid()) + ".wav";
        stretchtest::writeWave(p, 48000 * 20, 2, 48000, sourceValue);
        return p;
    }();
    return path;
}

void BM_EngineProcess16Voices(benchmark::State& state) {
    modeltest::registeredModel();
    base::core::SmartPtr<rootnodetest::RecordingDevice> device(new rootnodetest::RecordingDevice(2));
    rootnodetest::TestEngine engine(device.get(), CHUNK);
    engine.init();
    std::unique_ptr<engine::MediaRef> ref(
        engine::MediaManager::createMediaRef(engine::Filename(benchWave().c_str()), 0));
    engine::SampleStream* stream = ref->getItem()->getSampleStream();
    engine::Context context;
    context.setSampleRate(48000.0);
    context.setLen(CHUNK);
    std::vector<base::core::SmartPtr<mvr::core::BackgroundProcessingTimeStretchEngine>> voices;
    auto startAll = [&] {
        for (auto& voice : voices) {
            voice->setWarpMode(mvr::core::WarpModeEnum::RAW, mvr::core::WarpGrainSizeEnum(1));
            voice->start(stream, false, false, 0, 19.0f, 0.01f);
            voice->setGainExpression(1, 0);
            voice->setLevelExpression(1, 0);
            voice->setPanExpression(0, 0);
        }
    };
    for (int i = 0; i < VOICES; ++i) {
        voices.emplace_back(new mvr::core::BackgroundProcessingTimeStretchEngine);
        voices.back()->setAudioProcessingDelay(2048);
    }
    startAll();
    std::vector<float> out(2 * CHUNK);
    int64_t blocks = 0;
    for (auto _ : state) {
        auto const begin = std::chrono::steady_clock::now();
        for (auto& voice : voices)
            voice->process(&context, out.data(), 0, CHUNK, true);
        auto const end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
        // Outside the timed part: the chunk's tasks finish, as they would within a device block.
        int64_t const due = int64_t(context.getIteration()) + 8;
        for (auto& voice : voices)
            while (voice->getCompletedDeadline() < due && voice->isStillProcessing())
                std::this_thread::yield();
        context.incrementIteration();
        if (++blocks % 3000 == 0)
            startAll(); // before the file ends
    }
    for (auto& voice : voices)
        voice->stop(&context);
    for (auto& voice : voices)
        voice->shutdown();
    voices.clear();
    state.SetItemsProcessed(int64_t(state.iterations()) * VOICES * CHUNK);
}
BENCHMARK(BM_EngineProcess16Voices)->UseManualTime();

// The floor of the audio thread's part: 16 copies of 256 stereo frames out of a ring.
void BM_PlainRingCopies16Voices(benchmark::State& state) {
    std::vector<std::vector<float>> rings(VOICES, std::vector<float>(16384, 0.25f));
    std::vector<float> out(2 * CHUNK);
    uint32_t index = 0;
    for (auto _ : state) {
        for (auto const& ring : rings)
            for (unsigned i = 0; i < 2 * CHUNK; ++i)
                out[i] += ring[(index + i) & 16383];
        index = (index + 2 * CHUNK) & 16383;
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * VOICES * CHUNK);
}
BENCHMARK(BM_PlainRingCopies16Voices);

} // namespace
