// A whole document bounced offline: 16 audio tracks, each playing a stereo WAVE file of its own as a raw
// arrangement audio clip (the clip sequencer starts it, the note sequencer's time-stretching player reads
// it through the background stretch engine, whose tasks run inside the chunk offline), through its mixer
// strip (volume and pan) into the master track, chunk after chunk. Each track also holds what a real
// project's track holds while it only plays: an empty launcher (matrix slots), a recorder that does not
// record, meters nobody watches and a MIDI parameter container without parameters. Against it, the same
// reading, gain and sum written as plain loops over the decoded samples; the second pair adds a device
// chain of a biquad low-pass and a gain stage to every track, against plain loops with the same arithmetic.
// Chunks of 64, 256, 512 and 2,048 frames (the engine renders 2,048 as two internal chunks of 1,024).
// Figures: time per chunk and seconds of audio per second ("x_realtime"). Not run by CI.
#include "bench/DocumentClipSupport.h"
#include "model-gen/mavro_core/DeviceChainClass.h"
#include "model-gen/mavro_core/MatrixTrackSlotsClass.h"
#include "model-gen/mavro_core/MidiParameterContainerClass.h"
#include "model-gen/mavro_core/NativeDeviceClass.h"
#include "model-gen/mavro_core/TrackMixerModuleClass.h"
#include "model-gen/mavro_core/TrackRecorderClass.h"
#include "model-gen/mavro_core/VuMeterAtomClass.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Engine.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/io/Filename.h"
#include "src/main/cpp/io/SampleData.h"
#include "src/main/cpp/io/WaveSampleFile.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/cpp/processor/BiquadCoeffProcessor.h"
#include "src/main/cpp/processor/IIRProcessor.h"
#include "src/main/model-cpp/device/Device.h"
#include "src/main/model-cpp/device/DeviceChainNode.h"
#include "src/main/model-cpp/device/DeviceNode.h"
#include "src/main/model-cpp/track/Track.h"
#include "src/main/model-cpp/track/TrackMixerModule.h"
#include "src/main/model-cpp/track/TrackMixerModuleNode.h"
#include "src/main/model-cpp/track/TrackNodes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using modeltest::setOne;

using mvr::core::Track;
using mvr::core::TrackNode;

constexpr int TRACKS = 16;
constexpr uint64_t CLIP_FRAMES = 4 * 48000; // four seconds per clip: 16 clips do not fit in the caches
constexpr double SAMPLE_RATE = 48000.0;

float volumeOf(int track) {
    return 0.5f + 0.03f * float(track);
}
float panOf(int track) {
    return -0.75f + 0.1f * float(track);
}

clipbench::ClipFiles const& files() {
    static clipbench::ClipFiles const made(TRACKS, CLIP_FRAMES);
    return made;
}

// The clips decoded into memory by the engine's reader, for the plain loops.
std::vector<base::core::SmartPtr<engine::SampleData>> const& decodedClips() {
    static std::vector<base::core::SmartPtr<engine::SampleData>> const made = [] {
        std::vector<base::core::SmartPtr<engine::SampleData>> list;
        for (std::string const& path : files().paths) {
            engine::Filename const name(path.c_str());
            base::core::SmartPtr<engine::SampleData> decoded(new engine::SampleData(CLIP_FRAMES, 2));
            engine::WaveSampleFile wave;
            wave.open(&name, 0, engine::SampleFile::READ);
            wave.readRange(engine::SampleRange(0, int64_t(CLIP_FRAMES)), decoded.get());
            wave.close();
            list.push_back(decoded);
        }
        return list;
    }();
    return made;
}

// What an idle track of a real project holds besides its clip: an empty launcher, a recorder that is
// not armed, a source meter and a strip meter without a shared-memory helper (nobody watches them) and
// a MIDI parameter container without parameters. No automation lanes.
void dressIdleParts(Track* track) {
    using modeltest::withDefaults;
    setOne(track, "matrix_slots",
           withDefaults<pindra::core::ModelObject>(mvr::core::MatrixTrackSlotsClass::getInstance()).get());
    setOne(track, "track_recorder",
           withDefaults<pindra::core::ModelObject>(mvr::core::TrackRecorderClass::getInstance()).get());
    setOne(track, "source_vu_meter",
           withDefaults<pindra::core::ModelObject>(mvr::core::VuMeterAtomClass::getInstance()).get());
    setOne(track, "midi_parameter_container",
           withDefaults<pindra::core::ModelObject>(mvr::core::MidiParameterContainerClass::getInstance()).get());
    setOne(dynamic_cast<pindra::core::ModelObject*>(track->getMixer()), "vu_meter",
           withDefaults<pindra::core::ModelObject>(mvr::core::VuMeterAtomClass::getInstance()).get());
}

void report(benchmark::State& state, int64_t frames) {
    state.counters["x_realtime"] =
        benchmark::Counter(double(state.iterations()) * double(frames) / SAMPLE_RATE, benchmark::Counter::kIsRate);
}

// The document's chunk of `state.range(0)` frames: one engine chunk, or two of 1,024 for 2,048.
void renderDocument(benchmark::State& state, std::function<void(Track*)> const& dress,
                    std::function<void(clipbench::ClipDocument&)> const& afterBuild) {
    modeltest::registeredModel();
    uint32_t const frames = uint32_t(state.range(0));
    uint32_t const chunk = uint32_t(engine::core::getInternalBlockSize(int(frames)));
    uint32_t const chunksPerIteration = frames / chunk;
    clipbench::ClipDocument doc(TRACKS, chunk, files().paths, 10000.0, dress);
    for (int i = 0; i < TRACKS; ++i) {
        auto* node = static_cast<TrackNode*>(doc.tracks[size_t(i)]->getNode());
        node->getMixer()->getVolumeNode().setCurrentValue(volumeOf(i));
        node->getMixer()->getPanNode().setCurrentValue(panOf(i));
    }
    if (afterBuild)
        afterBuild(doc);
    doc.startTransport();
    // The first chunks start the voices (workers, reader buffers, the files' first blocks loaded).
    for (int i = 0; i < 16; ++i)
        doc.chunk();
    float const peak = doc.masterPeak();
    // The transport starts over at the clips' end, as the plain loops wrap: stopped first, as a new
    // bounce (begun again while it plays, the clips stay silent and the rows would time silence).
    uint64_t const chunksPerClip = CLIP_FRAMES / chunk;
    uint64_t chunks = 16;
    for (auto _ : state) {
        for (uint32_t c = 0; c < chunksPerIteration; ++c) {
            if (++chunks % chunksPerClip == 0)
                doc.restartTransport();
            doc.chunk();
        }
        benchmark::DoNotOptimize(doc.groupNode->getOutport(0));
    }
    // The last timed chunk's peak: the tracks still sound after the starts over.
    state.counters["end_peak"] = doc.masterPeak();
    report(state, frames);
    state.counters["master_peak"] = peak;
}

void BM_RenderDocument16Tracks(benchmark::State& state) {
    renderDocument(state, dressIdleParts, {});
}
BENCHMARK(BM_RenderDocument16Tracks)->Arg(64)->Arg(256)->Arg(512)->Arg(2048)->Unit(benchmark::kMicrosecond);

// The plain loops' chunk end: the master's volume over the sum, and the clips' next position (they wrap
// where the document's transport starts over).
uint64_t endPlainChunk(std::vector<float>& master, uint64_t position, uint32_t frames) {
    for (float& sample : master)
        sample *= 0.8f;
    benchmark::DoNotOptimize(master.data());
    return (position + frames) % (CLIP_FRAMES - CLIP_FRAMES % frames);
}

// The limit: the same samples read, scaled by each track's volume and a linear pan law, summed, scaled by the
// master's volume, as plain loops into one interleaved chunk.
void BM_RenderPlainLoops16Tracks(benchmark::State& state) {
    uint32_t const frames = uint32_t(state.range(0));
    auto const& clips = decodedClips();
    std::vector<float> master(2 * frames);
    uint64_t position = 0;
    for (auto _ : state) {
        std::fill(master.begin(), master.end(), 0.0f);
        for (int i = 0; i < TRACKS; ++i) {
            engine::SampleData const* clip = clips[size_t(i)].get();
            float const gainLeft = volumeOf(i) * (1.0f - panOf(i)) * 0.5f;
            float const gainRight = volumeOf(i) * (1.0f + panOf(i)) * 0.5f;
            float const* left = clip->data(0) + position;
            float const* right = clip->data(1) + position;
            for (uint32_t f = 0; f < frames; ++f) {
                master[2 * f] += gainLeft * left[f];
                master[2 * f + 1] += gainRight * right[f];
            }
        }
        position = endPlainChunk(master, position, frames);
    }
    report(state, frames);
}
BENCHMARK(BM_RenderPlainLoops16Tracks)->Arg(64)->Arg(256)->Arg(512)->Arg(2048)->Unit(benchmark::kMicrosecond);

// The second row's devices: the engine's biquad processor (a low-pass at 1.5 kHz, fixed coefficients) and
// a gain stage, each a device of the track's chain.
constexpr double CUTOFF = 1500.0;
constexpr float STAGE_GAIN = 0.7f;

engine::BiquadCoeff<double> lowpass() {
    return engine::BiquadCoeffProcessor::calcCoefficients(CUTOFF, 1, 0.8f, engine::BiquadCoeffProcessor::LOWPASS,
                                                          SAMPLE_RATE);
}

class ActiveDevice : public mvr::core::DeviceNode {
public:
    explicit ActiveDevice(mvr::core::Device const* device) : DeviceNode(device, true, false) {
        std::unique_ptr<engine::Arguments> on(engine::Arguments::createWithBool(true));
        onMessage(EFFECTIVE_ACTIVE_MESSAGE, on.get());
    }
};

class BiquadDevice : public ActiveDevice {
public:
    explicit BiquadDevice(mvr::core::Device const* device) : ActiveDevice(device), mCoefficients(26, 4) {
        engine::ProcessorSpecification spec(engine::processorCreator<engine::IIRProcessor>(),
                                            engine::portList(1, 26, 25), engine::portList(1), 0);
        mFilter.reset(static_cast<engine::IIRProcessor*>(spec.createInstance(engine::ProcessorEnvironment())));
        engine::BiquadEvent event;
        lowpass().get(event.coefficients[0], event.coefficients[1], event.coefficients[2], event.coefficients[3],
                      event.coefficients[4]);
        static_cast<engine::EventBuffer<engine::BiquadEvent>*>(mCoefficients.getEventBuffer())->addEvent(event);
        mFilter->connectInport(1, &mCoefficients);
    }
    engine::Outport* getOutport(unsigned int index) override { return index == 0 ? mFilter->getOutport(0) : nullptr; }
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &BiquadDevice::processf);
    }
    void processf(engine::Context const* context) {
        if (getChainAudioInput() != mInput) {
            mInput = getChainAudioInput();
            mFilter->connectInport(0, mInput);
            mFilter->configureProcessFunc();
        }
        mFilter->process(context);
        // The coefficients arrive once.
        mCoefficients.clear();
    }

private:
    engine::DiscreteParameterOutport mCoefficients;
    std::unique_ptr<engine::IIRProcessor> mFilter;
    engine::AudioOutport const* mInput = nullptr;
};

class GainDevice : public ActiveDevice {
public:
    explicit GainDevice(mvr::core::Device const* device)
        : ActiveDevice(device), mOut(engine::core::MAX_INTERNAL_BLOCK_SIZE, 2) {}
    engine::Outport* getOutport(unsigned int index) override { return index == 0 ? &mOut : nullptr; }
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &GainDevice::processf);
    }
    void processf(engine::Context const* context) {
        engine::AudioBuffer const* in = getChainAudioInput()->getBuffer();
        engine::AudioBuffer* out = mOut.getBuffer();
        uint32_t const samples = 2 * context->getLen();
        float const* __restrict x = in->data();
        float* __restrict y = out->data();
        if (in->isCompressed()) {
            for (uint32_t i = 0; i < samples; ++i)
                y[i] = x[i & 1] * STAGE_GAIN;
        } else {
            for (uint32_t i = 0; i < samples; ++i)
                y[i] = x[i] * STAGE_GAIN;
        }
        out->afterWrite(false);
    }

private:
    engine::AudioOutport mOut;
};

void withDeviceChain(Track* track) {
    dressIdleParts(track);
    setOne(track, "device_chain",
           modeltest::withDefaults<pindra::core::ModelObject>(mvr::core::DeviceChainClass::getInstance()).get());
}

void BM_RenderDocument16TracksWithDeviceChains(benchmark::State& state) {
    // The device's class needs the model registered, also when this row runs alone.
    modeltest::registeredModel();
    static auto const device =
        modeltest::withDefaults<pindra::core::ModelObject>(mvr::core::NativeDeviceClass::getInstance());
    auto const* model = dynamic_cast<mvr::core::Device const*>(device.get());
    renderDocument(state, withDeviceChain, [model](clipbench::ClipDocument& doc) {
        for (auto const& track : doc.tracks) {
            mvr::core::DeviceChainNode* chain = static_cast<TrackNode*>(track->getNode())->getDeviceChain();
            chain->addChildNode(mvr::core::DeviceChainNode::DEVICES, new BiquadDevice(model), 0);
            chain->addChildNode(mvr::core::DeviceChainNode::DEVICES, new GainDevice(model), 1);
        }
    });
}
BENCHMARK(BM_RenderDocument16TracksWithDeviceChains)->Arg(64)->Arg(256)->Arg(512)->Arg(2048)->Unit(benchmark::kMicrosecond);

// The limit of the second row: per track the same transposed direct form II section in double per
// channel, the gain stage, then the strip's gains and the sum as above.
void BM_RenderPlainLoops16TracksWithBiquadAndGain(benchmark::State& state) {
    uint32_t const frames = uint32_t(state.range(0));
    auto const& clips = decodedClips();
    engine::BiquadCoeff<double> const c = lowpass();
    double a1 = 0, a2 = 0, b0 = 0, b1 = 0, b2 = 0;
    c.get(a1, a2, b0, b1, b2);
    std::vector<float> master(2 * frames);
    std::vector<double> state1(2 * TRACKS), state2(2 * TRACKS);
    uint64_t position = 0;
    for (auto _ : state) {
        std::fill(master.begin(), master.end(), 0.0f);
        for (int i = 0; i < TRACKS; ++i) {
            engine::SampleData const* clip = clips[size_t(i)].get();
            float const gains[2] = {volumeOf(i) * (1.0f - panOf(i)) * 0.5f, volumeOf(i) * (1.0f + panOf(i)) * 0.5f};
            for (int ch = 0; ch < 2; ++ch) {
                float const* x = clip->data(uint32_t(ch)) + position;
                double s1 = state1[size_t(2 * i + ch)];
                double s2 = state2[size_t(2 * i + ch)];
                for (uint32_t f = 0; f < frames; ++f) {
                    double const in = double(x[f]);
                    double const y = b0 * in + s1;
                    s1 = b1 * in - a1 * y + s2;
                    s2 = b2 * in - a2 * y;
                    master[2 * f + uint32_t(ch)] += gains[ch] * (float(y) * STAGE_GAIN);
                }
                state1[size_t(2 * i + ch)] = s1;
                state2[size_t(2 * i + ch)] = s2;
            }
        }
        position = endPlainChunk(master, position, frames);
    }
    report(state, frames);
}
BENCHMARK(BM_RenderPlainLoops16TracksWithBiquadAndGain)->Arg(64)->Arg(256)->Arg(512)->Arg(2048)->Unit(benchmark::kMicrosecond);

} // namespace
