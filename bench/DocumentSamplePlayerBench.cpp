// The sample player's playback kernels against three resamplers at the same ratio (44.1 kHz played at
// 48 kHz): libsamplerate, libsoxr and zita-resampler, 512 output frames per iteration from a mono file
// that sox makes, read through the media layer with every block primed.
#include "bench/DocumentBenchSupport.h"
#include "model-gen/mavro_core/MultisampleResourceClass.h"
#include "model-gen/mavro_core/MultisampleZoneClass.h"
#include "model-gen/mavro_core/MultisampleZoneLogic.h"
#include "model-gen/mavro_core/SingleSampleResourceClass.h"
#include "src/main/cpp/io/Filename.h"
#include "src/main/cpp/io/MediaItem.h"
#include "src/main/cpp/io/MediaManager.h"
#include "src/main/cpp/io/SampleStream.h"
#include "src/main/cpp/io/SimpleSamplePrimeLocation.h"
#include "src/main/model-cpp/atoms/sampler/SamplePlaybackKernels.h"
#include "src/main/model-cpp/sampler/MultiSampleResourceNode.h"
#include "src/main/model-cpp/sampler/MultisampleResource.h"
#include "src/main/model-cpp/sampler/MultisampleZone.h"
#include "src/main/model-cpp/sampler/MultisampleZoneNode.h"
#include "src/main/model-cpp/sampler/SingleSampleResource.h"

#include <benchmark/benchmark.h>
#include <samplerate.h>
#include <soxr.h>
#include <zita-resampler/resampler.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace k = mvr::common_atoms::kernels;
using mvr::common_atoms::ZonePlayer;

// Times the making of 512 output frames per iteration from 44.1 kHz material, by the zone kernels
// and by three libraries, and separately the search for the zones of a note. The kernels read a
// sine file through the media layer's stream, while the libraries read a computed sine of the same
// frequency from memory, both held by one shared Sample. A ZonePlayer is put into a looping state
// by startZone and then rendered block after block. Each library loop keeps a read offset that
// advances by the input really consumed and wraps before the end.
constexpr unsigned FRAMES = 512;
constexpr double RATIO = 44100.0 / 48000.0;
constexpr int64_t FILE_FRAMES = 441000;

struct Sample {
    Sample() {
        std::string const path = "/tmp/quenda-bench-sample-player.wav";
        // The length 441000s in the command counts samples and must stay equal to FILE_FRAMES, as
        // must the rate with RATIO; at 44.1 kHz it is ten seconds. A failing command, such as a
        // missing sox, aborts the whole run.
        if (std::system(("sox -r 44100 -c 1 -n -b 24 " + path + " synth 441000s sine 1000 2>/dev/null").c_str()) != 0)
            std::abort();
        ref.reset(engine::MediaManager::createMediaRef(engine::Filename(path.c_str()), 0));
        stream = ref->getItem()->getSampleStream();
        for (int i = 0; i < FILE_FRAMES; ++i)
            samples.push_back(float(std::sin(i * 2.0 * M_PI * 1000.0 / 44100.0)));
    }
    std::unique_ptr<engine::MediaRef> ref;
    engine::SampleStream* stream = nullptr;
    std::vector<float> samples;
};

Sample& sample() {
    // Built at the first call and then kept, since the benchmark library may call a benchmark
    // function several times and each would otherwise run sox again. The zone search never calls
    // this and needs no file.
    static Sample s;
    return s;
}

alignas(32) float const ONE[8] = {1, 1, 1, 1, 1, 1, 1, 1};
alignas(32) float const ZERO[8] = {};

// A looping zone over the whole file, as a zone start leaves it.
void startZone(ZonePlayer& z, int mode) {
    engine::SampleStream* stream = sample().stream;
    // True for a player not yet on this stream; a restart from inside the timed loop skips the
    // assignment and the priming.
    if (z.primeLocation->getSampleStream() != stream) {
        z.primeLocation->assignStream(stream);
        z.primeLocation->setSampleDataRange(engine::SampleRange(0, FILE_FRAMES), false,
                                            engine::SimpleSamplePrimeLocation::PRIME_RANGE);
    }
    for (auto& head : z.heads)
        head = mvr::common_atoms::ReadHead();
    z.rateRatioD = RATIO;
    z.rateRatio = float(RATIO);
    z.fileRate = 44100.0f;
    z.fileRateD = 44100.0;
    z.outputRate = 48000.0f;
    z.keytrack = 1.0f;
    z.key = 69;
    z.amplitude = 1.0f;
    z.playbackMode = mode;
    z.start = 0;
    // Positions are 64-bit with the whole frame in the upper 32 bits and the fraction below. The
    // shifted value must already be an int64_t, hence the casts on the plain literals further
    // down.
    z.end = FILE_FRAMES << 32;
    z.fadeOutPosition = z.end;
    z.loopStart = int64_t(1000) << 32;
    // The loop runs from frame 1000 to 440000, which leaves 1000 frames outside it on either side,
    // twice the crossfade of 500.
    z.loopEnd = (FILE_FRAMES - 1000) << 32;
    z.crossfadeLength = int64_t(500) << 32;
    z.loopMode = 1;
    z.phase = mode == k::DIRECT ? 0.0f : 1.0f;
    z.phaseIncrement = 0.0f;
    z.heads[0].weight = 1.0f;
    z.masterPosition = 0;
}

template <int MODE, unsigned W>
void renderZone(benchmark::State& state) {
    ZonePlayer z;
    startZone(z, MODE);
    alignas(32) static float out[2 * 4 * FRAMES];
    mvr::common_atoms::ValueInput const one{ONE, 0}, zero{ZERO, 0};
    mvr::common_atoms::KernelInputs const in{zero, zero, one, {ONE, 0}, zero, one};
    double position = 0.0;
    for (auto _ : state) {
        k::member<MODE, W>()(z, sample().stream, 0, FRAMES, out, &position, in);
        // A zone that has faded to nothing is started again, so that the loop keeps timing a
        // sounding one.
        if (z.amplitude <= 0.0f)
            startZone(z, MODE);
        benchmark::DoNotOptimize(out[0]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
    z.unbind();
}

void libsamplerate(benchmark::State& state) {
    int error = 0;
    SRC_STATE* src = src_new(int(state.range(0)), 1, &error);
    std::vector<float> out(FRAMES + 16);
    size_t at = 0;
    for (auto _ : state) {
        SRC_DATA data{};
        data.data_in = sample().samples.data() + at;
        // 512 output frames need 470.4 input frames; 470 + 8 = 478 are offered so the output is
        // not starved. Frames left over are offered again, because the offset moves only by
        // input_frames_used.
        data.input_frames = long(FRAMES * RATIO) + 8;
        data.data_out = out.data();
        data.output_frames = FRAMES;
        // The library wants output rate over input rate, about 1.088, the inverse of RATIO.
        data.src_ratio = 1.0 / RATIO;
        src_process(src, &data);
        // The offset stays below 441000 - 1024 = 439976, so a read of 478 frames from it ends
        // inside the vector.
        at = (at + size_t(data.input_frames_used)) % size_t(FILE_FRAMES - 2 * FRAMES);
        benchmark::DoNotOptimize(out[0]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
    src_delete(src);
}

void libsoxr(benchmark::State& state) {
    soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    soxr_error_t error = nullptr;
    soxr_t soxr = soxr_create(44100.0, 48000.0, 1, &error, &io, &quality, nullptr);
    std::vector<float> out(FRAMES + 64);
    size_t at = 0;
    for (auto _ : state) {
        size_t used = 0, done = 0;
        // The 470 input frames give about 511.6 output frames on average, varying from call to
        // call; the buffer has room for 576.
        soxr_process(soxr, sample().samples.data() + at, size_t(FRAMES * RATIO), &used, out.data(), out.size(), &done);
        at = (at + used) % size_t(FILE_FRAMES - 2 * FRAMES);
        benchmark::DoNotOptimize(out[0]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
    soxr_delete(soxr);
}

void zita(benchmark::State& state) {
    Resampler resampler;
    resampler.setup(44100, 48000, 1, unsigned(state.range(0)));
    std::vector<float> out(FRAMES);
    size_t at = 0;
    for (auto _ : state) {
        // process() stops when input or output runs out and counts inp_count down as it reads.
        // With 472 frames offered the output runs out first, and the difference is what was
        // consumed.
        unsigned const in = unsigned(FRAMES * RATIO) + 2;
        resampler.inp_count = in;
        resampler.inp_data = sample().samples.data() + at;
        resampler.out_count = FRAMES;
        resampler.out_data = out.data();
        resampler.process();
        at = (at + (in - resampler.inp_count)) % size_t(FILE_FRAMES - 2 * FRAMES);
        benchmark::DoNotOptimize(out[0]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
}

// One note against a multisample of 128 zones: each over 8 keys, round robin in groups of four, with edge
// crossfades, so that a visit tests every zone's range, level and groups.
void visitZones(benchmark::State& state) {
    documentbench::model();
    using namespace mvr::core;
    auto multi = base::core::SmartPtr<MultisampleResource>(
        static_cast<MultisampleResource*>(documentbench::withDefaults(MultisampleResourceClass::getInstance()).get()));
    auto* node = static_cast<MultiSampleResourceNode*>(multi->createEngineObjectNode());
    std::vector<base::core::SmartPtr<pindra::core::ModelObject>> kept;
    for (int i = 0; i < 128; ++i) {
        auto zoneObject = documentbench::withDefaults(MultisampleZoneClass::getInstance());
        auto sampleObject = documentbench::withDefaults(SingleSampleResourceClass::getInstance());
        auto* zone = static_cast<MultisampleZone*>(zoneObject.get());
        // Four zones in a row share a range and ranges start 4 keys apart: zones 4 to 7 cover keys
        // 4 to 11, zones 8 to 11 keys 8 to 15. Key 10 therefore lies in eight zones. The last
        // group would reach 131 and is capped at 127.
        zone->doSetLowKey((i / 4) * 4 % 128);
        zone->doSetHighKey(std::min(127, (i / 4) * 4 % 128 + 7));
        zone->doSetLowKeyCf(2);
        zone->doSetZoneLogic(MultisampleZoneLogic::ROUND_ROBIN);
        zone->doSetResource(static_cast<SingleSampleResource*>(sampleObject.get()));
        node->addChildNode(0, zone->createEngineObjectNode(), size_t(i));
        kept.push_back(zoneObject);
        kept.push_back(sampleObject);
    }
    int reported = 0;
    mvr::core::ZoneVisitor const visitor = [&reported](SingleSampleResourceData*, float, double, double, double, int) {
        ++reported;
    };
    int key = 0;
    for (auto _ : state) {
        node->getData()->visitZones(key, 100, 0, 0, visitor);
        // A step of 5 is odd, so all 128 keys come up before one repeats: after 125 comes 130 &
        // 127 = 2.
        key = (key + 5) & 127;
    }
    benchmark::DoNotOptimize(reported);
    // Items are the zones in the multisample, not those reported to the visitor.
    state.SetItemsProcessed(int64_t(state.iterations()) * 128);
    // The child nodes go while the zone and sample objects in kept are still alive.
    node->clearChildNodes(0);
}

} // namespace

BENCHMARK(visitZones);
BENCHMARK_TEMPLATE(renderZone, k::DIRECT, 0);
BENCHMARK_TEMPLATE(renderZone, k::DIRECT, 1);
BENCHMARK_TEMPLATE(renderZone, k::DIRECT, 4);
BENCHMARK_TEMPLATE(renderZone, k::DIRECT, 8);
BENCHMARK_TEMPLATE(renderZone, k::GRAINS, 0);
BENCHMARK_TEMPLATE(renderZone, k::GRAINS, 8);
BENCHMARK_TEMPLATE(renderZone, k::CYCLES, 0);
BENCHMARK_TEMPLATE(renderZone, k::CYCLES, 8);
// The argument is the converter type given to src_new; for zita below it is the filter half-length
// given to setup.
BENCHMARK(libsamplerate)->Arg(SRC_SINC_FASTEST)->Arg(SRC_SINC_MEDIUM_QUALITY);
BENCHMARK(libsoxr);
BENCHMARK(zita)->Arg(16)->Arg(32);
