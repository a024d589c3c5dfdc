// The time-stretching path, per 1024 stereo frames unless said:
// - the buffering reader's sinc interpolation and the repitch worker at steps 0.75 and 1.5 (1.5
//   oversamples), against libsamplerate converting the same frames at the same ratio (SRC_SINC_FASTEST
//   and SRC_SINC_MEDIUM_QUALITY);
// - the stretch writer with gain, level and pan ramps, against the same arithmetic as a plain loop;
// - the audio thread's share of 16 background stretch engines playing raw on the real "Audio Task" pool
//   (snapshot, task submission and the delayed read of 256 frames each), against 16 plain copies of
//   256 stereo frames out of a ring; the tasks run outside the timed part;
// - the grain stretcher's process at a stretch of 1.25 (rate 0.8, pitch 1), plain and with sub-bands,
//   against librubberband in real-time mode (both engines) and SoundTouch stretching the same frames;
// - the sub-band reader's fillBands (7168 frames of both channels into four bands) against the same
//   overlap-save convolution with FFTW3f; the grain stretcher's constructor, which runs inside a segment
//   task;
// - the cyclic, slice, complex and 24-band workers' process at the same stretch, and the élastique kit
//   layer (Rubber Band underneath) making 1024 frames in two chunks of 512, against librubberband above;
// - 16 voices in each élastique mode on the real pool: the time until one 256-frame block's 16 tasks are
//   done, against the block's 5.33 ms;
// - the 24-band reader's fillUntil (4096 frames of both channels into 24 flattened bands), the complex
//   worker's 513-tap Hilbert ring over a 2048-frame chunk against FFTW3f overlap-save convolution, and the
//   24-band worker's construction;
// - the élastique instance cache's allocate and free on 8 threads (a fake kit, so only the queues count)
//   against moodycamel's ConcurrentQueue.
// Not run by CI.
#include "model-gen/test/DocumentRootNodeTestSupport.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/io/Filename.h"
#include "src/main/cpp/io/MediaItem.h"
#include "src/main/cpp/io/MediaManager.h"
#include "src/main/cpp/io/SampleStream.h"
#include "stretch/BackgroundProcessingTimeStretchEngine.h"
#include "stretch/BufferingTimeStretchReader.h"
#include "stretch/ComplexTimeStretchWorker.h"
#include "stretch/DREVANO.h"
#include "stretch/ElastiqueInstanceCache.h"
#include "stretch/ElastiqueKit.h"
#include "stretch/InterpolatingTimeStrechWorker.h"
#include "stretch/MK2TimeStretchWorker.h"
#include "stretch/OLATimeStretchWorker.h"
#include "stretch/Slice2TimeStrechWorker.h"
#include "stretch/TimeStretchWriter.h"
#include "stretch/test/KitFake.h"
#include "stretch/test/StretchTestSupport.h"

#include <benchmark/benchmark.h>
#include <concurrentqueue/concurrentqueue.h>
#include <fftw3.h>
#include <rubberband/RubberBandStretcher.h>
#include <samplerate.h>
#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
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
constexpr int64_t QUARTER_PER_FRAME = ONE / 24000;

std::string const& benchWave() {
    static std::string const path = [] {
        std::string p = "/tmp/quenda-stretch-bench-" + std::to_string(getpid()) + ".wav";
        stretchtest::writeWave(p, 48000 * 20, 2, 48000, sourceValue);
        return p;
    }();
    return path;
}

// An engine on its real "Audio Task" pool, the bench file's stream and a context of 256 frames at 48 kHz.
struct PoolRig {
    PoolRig() {
        context.setSampleRate(48000.0);
        context.setLen(CHUNK);
    }
    bool registered = (modeltest::registeredModel(), true);
    base::core::SmartPtr<rootnodetest::RecordingDevice> device{new rootnodetest::RecordingDevice(2)};
    rootnodetest::TestEngine engine{device.get(), CHUNK};
    bool started = (engine.init(), true); // before the stream is opened
    std::unique_ptr<engine::MediaRef> ref{
        engine::MediaManager::createMediaRef(engine::Filename(benchWave().c_str()), 0)};
    engine::SampleStream* stream = ref->getItem()->getSampleStream();
    engine::Context context;
};

using Voices = std::vector<base::core::SmartPtr<mvr::core::BackgroundProcessingTimeStretchEngine>>;

// 16 background engines, each with a processing delay of 2048 frames.
Voices makeVoices() {
    Voices voices;
    for (int i = 0; i < VOICES; ++i) {
        voices.emplace_back(new mvr::core::BackgroundProcessingTimeStretchEngine);
        voices.back()->setAudioProcessingDelay(2048);
    }
    return voices;
}

void startVoices(Voices& voices, engine::SampleStream* stream, mvr::core::WarpModeEnum mode) {
    for (auto& voice : voices) {
        voice->setWarpMode(mode, mvr::core::WarpGrainSizeEnum(1));
        voice->start(stream, false, false, 0, 19.0f, 0.01f);
        voice->setGainExpression(1, 0);
        voice->setLevelExpression(1, 0);
        voice->setPanExpression(0, 0);
    }
}

void stopVoices(Voices& voices, engine::Context const& context) {
    for (auto& voice : voices)
        voice->stop(&context);
    for (auto& voice : voices)
        voice->shutdown();
    voices.clear();
}

void BM_EngineProcess16Voices(benchmark::State& state) {
    PoolRig rig;
    engine::SampleStream* stream = rig.stream;
    engine::Context& context = rig.context;
    Voices voices = makeVoices();
    auto startAll = [&] { startVoices(voices, stream, mvr::core::WarpModeEnum::RAW); };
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
    stopVoices(voices, context);
    state.SetItemsProcessed(int64_t(state.iterations()) * VOICES * CHUNK);
}
BENCHMARK(BM_EngineProcess16Voices)->UseManualTime();

// 16 voices in an élastique warp mode (10 + the argument: pro, default, eco, solo) at a stretch of 1.25 and
// a pitch of +3 semitones on the real "Audio Task" pool, instances warm from a reservation as the document
// makes it: the time from the audio thread's 16 process calls of one 256-frame block until the 16 block
// tasks have finished, against the block's 5.33 ms at 48 kHz; "late" counts the voices the engine found
// late (silenced) during the run.
void BM_Elastique16Voices(benchmark::State& state) {
    PoolRig rig;
    mvr::core::ElastiqueInstanceCache cache;
    int const kitMode = int(state.range(0));
    auto const mode = mvr::core::WarpModeEnum(10 + kitMode);
    if (kitMode == 0)
        cache.setReservedElastiqueProInstances(VOICES / 3 + 1);
    else if (kitMode == 1)
        cache.setReservedElastiqueInstances(VOICES / 3 + 1);
    else if (kitMode == 2)
        cache.setReservedElastiqueEcoInstances(VOICES / 3 + 1);
    else
        cache.setReservedElastiqueSoloInstances(VOICES / 3 + 1);
    engine::SampleStream* stream = rig.stream;
    engine::Context& context = rig.context;
    context.setIsPlaying(true);
    std::vector<int64_t> beats(CHUNK), diffs(CHUNK, QUARTER_PER_FRAME);
    Voices voices = makeVoices();
    // A quarter note is 24000 frames (half a second at 48 kHz); 0.4 s of source per quarter is a rate of 0.8.
    auto startAll = [&] {
        startVoices(voices, stream, mode);
        for (auto& voice : voices) {
            voice->setTransposeExpression(3, 0);
            voice->setWarpMarker(0.0, 0.4);
        }
    };
    startAll();
    std::vector<float> out(2 * CHUNK);
    int64_t blocks = 0, position = 0;
    auto block = [&] {
        for (unsigned f = 0; f < CHUNK; ++f)
            beats[f] = position + int64_t(f) * QUARTER_PER_FRAME;
        context.setBeatTime(position, position);
        context.setBeatTimeArray(beats.data(), beats.data(), beats.data());
        context.setBeatTimeDiffArray(diffs.data(), int64_t(CHUNK) * QUARTER_PER_FRAME);
        auto const begin = std::chrono::steady_clock::now();
        for (auto& voice : voices)
            voice->process(&context, out.data(), 0, CHUNK, true);
        int64_t const due = int64_t(context.getIteration()) + 8;
        for (auto& voice : voices)
            while (voice->getCompletedDeadline() < due && voice->isStillProcessing() && !voice->isSilenced())
                std::this_thread::yield();
        auto const end = std::chrono::steady_clock::now();
        context.incrementIteration();
        position += int64_t(CHUNK) * QUARTER_PER_FRAME;
        return std::chrono::duration<double>(end - begin).count();
    };
    for (int warm = 0; warm < 64; ++warm) // the segment tasks, the start pads
        block();
    int64_t late = 0;
    for (auto _ : state) {
        state.SetIterationTime(block());
        if (++blocks % 2000 == 0) {
            for (auto& voice : voices)
                late += voice->isSilenced() ? 1 : 0;
            startAll(); // before the file ends
        }
    }
    for (auto& voice : voices)
        late += voice->isSilenced() ? 1 : 0;
    state.counters["late"] = double(late);
    stopVoices(voices, context);
    state.SetItemsProcessed(int64_t(state.iterations()) * VOICES * CHUNK);
}
BENCHMARK(BM_Elastique16Voices)->DenseRange(0, 3)->UseManualTime();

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

// ---- the grain stretcher and its baselines ----

constexpr double STRETCH = 1.25;

void BM_GrainStretcher(benchmark::State& state) {
    engine::shared_constants::init();
    bool const subbands = state.range(0) != 0;
    MemoryReader reader;
    mvr::core::DREVANO stretcher(2, 48000, 48000, subbands, mvr::core::PreserveTransientsModeEnum::OFF, false,
                                 mvr::core::WarpGrainSizeEnum::NORMAL);
    stretcher.reset();
    std::vector<float> ring(16384);
    int index = 0;
    auto const rate = engine::SampleTime(double(ONE) / STRETCH);
    for (auto _ : state) {
        mvr::core::TimeStretchWriter writer(ring.data(), 16384, index, 0, flat(1), flat(1), flat(0));
        stretcher.process(reader, writer, FRAMES, rate, 1.0f, 0.0f, 0);
        index = writer.getWriteIndex();
        benchmark::DoNotOptimize(ring.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
}
BENCHMARK(BM_GrainStretcher)->Arg(0)->Arg(1);

// librubberband in real-time mode: input fed until 1024 frames are available, then retrieved.
void BM_RubberBandRealtime(benchmark::State& state) {
    using RB = RubberBand::RubberBandStretcher;
    RB::Options const engineOption = state.range(0) != 0 ? RB::OptionEngineFiner : RB::OptionEngineFaster;
    RB stretcher(48000, 2, RB::OptionProcessRealTime | engineOption, STRETCH, 1.0);
    std::vector<float> in[2], out[2];
    int64_t position = 0;
    for (int c = 0; c < 2; ++c) {
        in[c].resize(FRAMES);
        out[c].resize(FRAMES);
    }
    float* inputs[2] = {in[0].data(), in[1].data()};
    float* outputs[2] = {out[0].data(), out[1].data()};
    for (auto _ : state) {
        while (stretcher.available() < FRAMES) {
            // At least a quarter block per call: the stretcher asks for nothing while it is filling its latency.
            size_t const needed =
                std::min<size_t>(std::max<size_t>(stretcher.getSamplesRequired(), FRAMES / 4), FRAMES);
            for (size_t i = 0; i < needed; ++i)
                for (int c = 0; c < 2; ++c)
                    in[c][i] = sourceChannel(c)[size_t((position + int64_t(i)) % SOURCE_FRAMES)];
            position += int64_t(needed);
            stretcher.process(inputs, needed, false);
        }
        stretcher.retrieve(outputs, FRAMES);
        benchmark::DoNotOptimize(out[0].data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
}
BENCHMARK(BM_RubberBandRealtime)->Arg(0)->Arg(1);

void BM_SoundTouch(benchmark::State& state) {
    soundtouch::SoundTouch stretcher;
    stretcher.setSampleRate(48000);
    stretcher.setChannels(2);
    stretcher.setTempo(1.0 / STRETCH);
    std::vector<float> in(2 * FRAMES), out(2 * FRAMES);
    int64_t position = 0;
    for (auto _ : state) {
        while (stretcher.numSamples() < unsigned(FRAMES)) {
            for (int i = 0; i < FRAMES / 4; ++i)
                for (int c = 0; c < 2; ++c)
                    in[size_t(2 * i + c)] = sourceChannel(c)[size_t((position + i) % SOURCE_FRAMES)];
            position += FRAMES / 4;
            stretcher.putSamples(in.data(), FRAMES / 4);
        }
        stretcher.receiveSamples(out.data(), FRAMES);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
}
BENCHMARK(BM_SoundTouch);

// One fillBands: 7168 frames of both channels into four bands.
void BM_FillBands(benchmark::State& state) {
    MemoryReader reader;
    mvr::core::SubbandTimeStretchReader bands;
    bands.initFilterbank(mvr::core::SUBBAND_SPLIT_FREQS, 48000.0f);
    for (auto _ : state) {
        bands.fillBands(reader);
        benchmark::DoNotOptimize(bands.bandRing(1, 3));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * mvr::core::SubbandTimeStretchReader::STEP_FRAMES);
}
BENCHMARK(BM_FillBands);

// The same split with FFTW3f: per channel one forward transform of 8192 points, and per band the product
// with the band's spectrum and an inverse transform whose last 7168 samples go into the band's ring.
void BM_FillBandsFftw(benchmark::State& state) {
    constexpr int N = 8192, STEP = mvr::core::SubbandTimeStretchReader::STEP_FRAMES, BINS = N / 2 + 1;
    float* block = fftwf_alloc_real(N);
    float* result = fftwf_alloc_real(N);
    fftwf_complex* spectrum = fftwf_alloc_complex(BINS);
    fftwf_complex* product = fftwf_alloc_complex(BINS);
    fftwf_plan forward = fftwf_plan_dft_r2c_1d(N, block, spectrum, FFTW_MEASURE);
    fftwf_plan inverse = fftwf_plan_dft_c2r_1d(N, product, result, FFTW_MEASURE);
    // The kernels as the sub-band reader designs them, transformed once.
    mvr::core::SubbandTimeStretchReader designed;
    designed.initFilterbank(mvr::core::SUBBAND_SPLIT_FREQS, 48000.0f);
    engine::fftF32Real ours(13);
    std::vector<float> kernels(size_t(8 * BINS)); // interleaved re, im
    for (int b = 0; b < 4; ++b) {
        ours.FFTinvPerm(designed.getFilterbank().kernelFFT()[b], block);
        fftwf_execute(forward);
        for (int j = 0; j < BINS; ++j) {
            kernels[size_t(2 * (b * BINS + j))] = spectrum[j][0];
            kernels[size_t(2 * (b * BINS + j) + 1)] = spectrum[j][1];
        }
    }
    std::vector<float> rings(size_t(8) * 65536);
    int64_t position = 0, filtered = 0;
    for (auto _ : state) {
        for (int c = 0; c < 2; ++c) {
            for (int i = 0; i < N; ++i)
                block[i] = sourceChannel(c)[size_t((position + i) % SOURCE_FRAMES)];
            fftwf_execute(forward);
            for (int b = 0; b < 4; ++b) {
                float const* k = kernels.data() + size_t(2 * b * BINS);
                for (int j = 0; j < BINS; ++j) {
                    product[j][0] = (spectrum[j][0] * k[2 * j] - spectrum[j][1] * k[2 * j + 1]) * (1.0f / N);
                    product[j][1] = (spectrum[j][0] * k[2 * j + 1] + spectrum[j][1] * k[2 * j]) * (1.0f / N);
                }
                fftwf_execute(inverse);
                float* ring = rings.data() + size_t(c * 4 + b) * 65536;
                for (int j = 0; j < STEP; ++j)
                    ring[size_t((filtered + j) & 65535)] = result[N - STEP + j];
            }
        }
        position += STEP;
        filtered += STEP;
        benchmark::DoNotOptimize(rings.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * STEP);
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(inverse);
    fftwf_free(block);
    fftwf_free(result);
    fftwf_free(spectrum);
    fftwf_free(product);
}
BENCHMARK(BM_FillBandsFftw);

void BM_GrainStretcherConstruction(benchmark::State& state) {
    for (auto _ : state) {
        auto stretcher =
            std::make_unique<mvr::core::DREVANO>(2, 48000, 48000, true, mvr::core::PreserveTransientsModeEnum::OFF,
                                                 false, mvr::core::WarpGrainSizeEnum::NORMAL);
        benchmark::DoNotOptimize(stretcher.get());
    }
}
BENCHMARK(BM_GrainStretcherConstruction)->Unit(benchmark::kMillisecond);

// ---- the cyclic, slice, complex and 24-band workers, the kit layer ----

std::unique_ptr<mvr::core::TimeStretchWorker> makeWorker(int kind) {
    using namespace mvr::core;
    switch (kind) {
    case 0:
        return std::make_unique<OLATimeStretchWorker>(2, 48000, 48000, WarpGrainSizeEnum::NORMAL);
    case 1:
        return std::make_unique<Slice2TimeStrechWorker>(2, 48000, 48000, WarpGrainSizeEnum::NORMAL);
    case 2:
        return std::make_unique<ComplexTimeStretchWorker>(2, 48000, 48000, WarpGrainSizeEnum::NORMAL);
    default:
        return std::make_unique<MK2TimeStretchWorker<24, 2>>(2, 48000, 48000, PreserveTransientsModeEnum::OFF,
                                                             WarpGrainSizeEnum::NORMAL);
    }
}

// 0 cyclic, 1 slice, 2 complex, 3 24 bands.
void BM_ModeWorker(benchmark::State& state) {
    engine::shared_constants::init();
    MemoryReader reader;
    auto worker = makeWorker(int(state.range(0)));
    worker->reset();
    std::vector<float> ring(16384);
    int index = 0;
    auto const rate = engine::SampleTime(double(ONE) / STRETCH);
    for (auto _ : state) {
        mvr::core::TimeStretchWriter writer(ring.data(), 16384, index, 0, flat(1), flat(1), flat(0));
        worker->process(reader, writer, FRAMES, rate, 1.0f, 0.0f, 0);
        index = writer.getWriteIndex();
        benchmark::DoNotOptimize(ring.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
}
BENCHMARK(BM_ModeWorker)->DenseRange(0, 3);

void BM_KitLayer(benchmark::State& state) {
    CElastiqueProV3If* kit = nullptr;
    CElastiqueProV3If::CreateInstance(kit, 512, 2, 48000.0f, int(state.range(0)), 0.115f);
    float pitch = 1.0f;
    kit->SetStretchPitchQFactor(float(STRETCH), pitch, false);
    std::vector<float> in[2] = {std::vector<float>(32768), std::vector<float>(32768)};
    std::vector<float> out[2] = {std::vector<float>(512), std::vector<float>(512)};
    int64_t position = 0;
    for (auto _ : state) {
        for (int chunk = 0; chunk < 2; ++chunk) {
            int const m = kit->GetFramesNeeded(512);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < m; ++i)
                    in[c][size_t(i)] = sourceChannel(c)[size_t((position + i) % SOURCE_FRAMES)];
            position += m;
            float* inputs[2] = {in[0].data(), in[1].data()};
            float* outputs[2] = {out[0].data(), out[1].data()};
            kit->ProcessData(inputs, m, outputs);
        }
        benchmark::DoNotOptimize(out[0].data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
    CElastiqueProV3If::DestroyInstance(kit);
}
BENCHMARK(BM_KitLayer)->DenseRange(0, 3);

void BM_SubbandEnvelopeFillUntil(benchmark::State& state) {
    MemoryReader reader;
    mvr::core::SubbandEnvelopeFollowingTimeStretchReader<24, 2> bands(48000.0f);
    for (int b = 0; b < 24; ++b)
        bands.setEnvelopeLength(b, 480 + 20 * b);
    for (auto _ : state) {
        bands.fillUntil(reader);
        benchmark::DoNotOptimize(bands.getFilteredCount());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 4096);
}
BENCHMARK(BM_SubbandEnvelopeFillUntil);

void BM_SubbandWorkerConstruction(benchmark::State& state) {
    for (auto _ : state) {
        auto worker = makeWorker(3);
        benchmark::DoNotOptimize(worker.get());
    }
}
BENCHMARK(BM_SubbandWorkerConstruction)->Unit(benchmark::kMillisecond);

void BM_HilbertRing(benchmark::State& state) {
    MemoryReader reader;
    mvr::core::ComplexTimeStretchReader ring;
    for (auto _ : state) {
        ring.fill(reader); // one 2048-frame chunk of both channels through the 513 taps
        benchmark::DoNotOptimize(ring.imaginary(0));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 2048);
}
BENCHMARK(BM_HilbertRing);

// The same 513 taps by FFTW3f overlap-save: 4096-point blocks, 3584 new frames each, both channels.
void BM_HilbertFftw(benchmark::State& state) {
    constexpr int N = 4096, TAPS = 513, STEP = N - TAPS + 1;
    float* block = fftwf_alloc_real(N);
    float* result = fftwf_alloc_real(N);
    fftwf_complex* spectrum = fftwf_alloc_complex(N / 2 + 1);
    fftwf_complex* kernel = fftwf_alloc_complex(N / 2 + 1);
    fftwf_plan forward = fftwf_plan_dft_r2c_1d(N, block, spectrum, FFTW_MEASURE);
    fftwf_plan inverse = fftwf_plan_dft_c2r_1d(N, spectrum, result, FFTW_MEASURE);
    std::fill(block, block + N, 0.0f);
    std::copy(mvr::core::ComplexTimeStretchReader::coefficients(),
              mvr::core::ComplexTimeStretchReader::coefficients() + TAPS, block);
    fftwf_execute(forward);
    std::memcpy(kernel, spectrum, sizeof(fftwf_complex) * (N / 2 + 1));
    std::vector<float> out(size_t(2) * 65536);
    int64_t position = 0;
    for (auto _ : state) {
        for (int c = 0; c < 2; ++c) {
            for (int i = 0; i < N; ++i)
                block[i] = sourceChannel(c)[size_t((position + i) % SOURCE_FRAMES)];
            fftwf_execute(forward);
            for (int k = 0; k <= N / 2; ++k) {
                float const re = spectrum[k][0] * kernel[k][0] - spectrum[k][1] * kernel[k][1];
                float const im = spectrum[k][0] * kernel[k][1] + spectrum[k][1] * kernel[k][0];
                spectrum[k][0] = re / N;
                spectrum[k][1] = im / N;
            }
            fftwf_execute(inverse);
            for (int j = 0; j < STEP; ++j)
                out[size_t(c) * 65536 + size_t((position + j) & 65535)] = result[TAPS - 1 + j];
        }
        position += STEP;
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * STEP);
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(inverse);
    fftwf_free(block);
    fftwf_free(result);
    fftwf_free(spectrum);
    fftwf_free(kernel);
}
BENCHMARK(BM_HilbertFftw);

// ---- the instance cache's queues ----

mvr::core::ElastiqueInstanceCache& benchCache() {
    static kitfake::Installed* kit = [] {
        auto* k = new kitfake::Installed;
        k->log.quiet = true;
        return k;
    }();
    static auto* cache = [] {
        auto* c = new mvr::core::ElastiqueInstanceCache;
        c->setReservedElastiqueInstances(4); // 12 of each layout: 8 threads never find a queue empty
        return c;
    }();
    (void)kit;
    return *cache;
}

void BM_CacheAllocateFree(benchmark::State& state) {
    mvr::core::ElastiqueInstanceCache& cache = benchCache();
    int const channels = 1 + state.thread_index() % 2;
    for (auto _ : state) {
        mvr::core::ElastiqueInstance* instance = cache.allocate(channels, 1);
        cache.free(instance);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_CacheAllocateFree)->Threads(8)->UseRealTime();

void BM_MoodycamelPopPush(benchmark::State& state) {
    static moodycamel::ConcurrentQueue<void*>* queues = [] {
        auto* q = new moodycamel::ConcurrentQueue<void*>[2];
        static int items[24];
        for (int i = 0; i < 24; ++i)
            q[i % 2].enqueue(&items[i]);
        return q;
    }();
    moodycamel::ConcurrentQueue<void*>& queue = queues[state.thread_index() % 2];
    for (auto _ : state) {
        void* item = nullptr;
        if (queue.try_dequeue(item))
            queue.enqueue(item);
        benchmark::DoNotOptimize(item);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_MoodycamelPopPush)->Threads(8)->UseRealTime();

} // namespace
