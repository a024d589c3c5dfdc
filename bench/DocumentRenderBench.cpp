// A whole document bounced offline: 16 audio tracks, each playing a stereo clip decoded from a WAVE file
// of its own, through its mixer strip (volume and pan) into the master track, chunk after chunk with
// the engine rendering offline. The clips' player is a stand-in: it copies the next frames of the
// decoded samples into the track's input, which is what the clip sequencer's audio playback hands the
// track. Against it, the same reading, gain and sum written as plain loops over the decoded samples.
// Figures: chunks per second and seconds of audio per second ("x_realtime"). Not run by CI.
#include "bench/DocumentClipSupport.h"
#include "model-gen/mavro_core/AudioBusType.h"
#include "model-gen/mavro_core/TrackClass.h"
#include "model-gen/mavro_core/TrackGroupClass.h"
#include "model-gen/mavro_core/TrackPostFaderAudioSourceBase.h"
#include "model-gen/test/DocumentRootNodeTestSupport.h"
#include "src/main/cpp/io/Filename.h"
#include "src/main/cpp/io/SampleData.h"
#include "src/main/cpp/io/WaveSampleFile.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/model-cpp/routing/SelectableAudioSource.h"
#include "src/main/model-cpp/routing/TrackAudioDestination.h"
#include "src/main/model-cpp/track/Track.h"
#include "src/main/model-cpp/track/TrackGroup.h"
#include "src/main/model-cpp/track/TrackMixerModule.h"
#include "src/main/model-cpp/track/TrackMixerModuleNode.h"
#include "src/main/model-cpp/track/TrackNodes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using modeltest::setOne;

using mvr::core::Track;
using mvr::core::TrackNode;

constexpr uint32_t CHUNK = 512;
constexpr int TRACKS = 16;
constexpr uint64_t CLIP_FRAMES = 4 * 48000; // four seconds per clip: 16 clips do not fit in the caches
constexpr double SAMPLE_RATE = 48000.0;

float volumeOf(int track) {
    return 0.5f + 0.03f * float(track);
}
float panOf(int track) {
    return -0.75f + 0.1f * float(track);
}

// A 16-bit stereo WAVE file, written, decoded into memory by the engine's reader, and removed again.
base::core::SmartPtr<engine::SampleData> decodedClip(int track) {
    std::string const path =
            "/tmp/quenda-render-bench-" + std::to_string(getpid()) + "-" + std::to_string(track) + ".wav";
    engine::Filename const name(path.c_str());
    clipbench::writeClipFile(path, CLIP_FRAMES, track);
    base::core::SmartPtr<engine::SampleData> decoded(new engine::SampleData(CLIP_FRAMES, 2));
    engine::WaveSampleFile wave;
    wave.open(&name, 0, engine::SampleFile::READ);
    wave.readRange(engine::SampleRange(0, int64_t(CLIP_FRAMES)), decoded.get());
    wave.close();
    unlink(path.c_str());
    return decoded;
}

// Plays a decoded clip in a loop: each chunk, the next frames interleaved into its outport.
class ClipPlayer : public mvr::core::AudioSourceNode {
public:
    explicit ClipPlayer(base::core::SmartPtr<engine::SampleData> clip)
        : AudioSourceNode(nullptr, 2), mClip(std::move(clip)), mOutport(CHUNK, 2) {}
    void play() {
        float* out = mOutport.getBuffer()->data();
        float const* left = mClip->data(0) + mPosition;
        float const* right = mClip->data(1) + mPosition;
        for (uint32_t f = 0; f < CHUNK; ++f) {
            out[2 * f] = left[f];
            out[2 * f + 1] = right[f];
        }
        mOutport.getBuffer()->afterWrite(false);
        mPosition = (mPosition + CHUNK) % (CLIP_FRAMES - CLIP_FRAMES % CHUNK);
    }
    bool isLiveInput() const override { return false; }
    engine::AudioBuffer const* getBuffer() const override { return mOutport.getBuffer(); }
    engine::AudioOutport* getBusOutport() override { return &mOutport; }
    engine::SampleData const* clip() const { return mClip.get(); }

private:
    base::core::SmartPtr<engine::SampleData> mClip;
    engine::AudioOutport mOutport;
    uint64_t mPosition = 0;
};

std::vector<std::unique_ptr<ClipPlayer>> const& players() {
    static std::vector<std::unique_ptr<ClipPlayer>> const made = [] {
        std::vector<std::unique_ptr<ClipPlayer>> list;
        for (int i = 0; i < TRACKS; ++i)
            list.push_back(std::make_unique<ClipPlayer>(decodedClip(i)));
        return list;
    }();
    return made;
}

// The document: its group's master track and 16 main tracks; each main track hears its clip and feeds
// the master's input summation point with its post-fader source.
struct Document {
    Document() : device(new rootnodetest::RecordingDevice(2)), engine(device.get(), CHUNK),
                 document(rootnodetest::newDocument(true)) {
        group = modeltest::withDefaults<mvr::core::TrackGroup>(mvr::core::TrackGroupClass::getInstance());
        master = rootnodetest::stripTrack();
        setOne(group.get(), "master_track", master.get());
        for (int i = 0; i < TRACKS; ++i) {
            tracks.push_back(rootnodetest::stripTrack());
            group->doAddOwnedMainTrack(tracks.back().get(), static_cast<unsigned long>(i));
        }
        setOne(document.get(), "track_group", group.get());
        root = new mvr::core::MavroDocumentNode(document.get());
        root->init();
        engine.context()->setLen(CHUNK);
        engine.renderOffline(true);
        groupNode = root->getTrackGroupNode();
        TrackNode* masterNode = groupNode->getMasterTrack();
        masterNode->getMixer()->getVolumeNode().setCurrentValue(0.8f);
        for (int i = 0; i < TRACKS; ++i) {
            Track* track = tracks[size_t(i)].get();
            auto* node = dynamic_cast<TrackNode*>(track->getNode());
            node->getMixer()->getVolumeNode().setCurrentValue(volumeOf(i));
            node->getMixer()->getPanNode().setCurrentValue(panOf(i));
            rootnodetest::addSource(*node->getInputSummationPoint(), players()[size_t(i)].get(), 0);
            node->getInputSummationPoint()->configureProcessFunc();
            rootnodetest::addSource(*masterNode->getInputSummationPoint(),
                                    dynamic_cast<mvr::core::EngineObjectNode*>(track->getPostFaderSource()->getNode()),
                                    i);
        }
        masterNode->getInputSummationPoint()->configureProcessFunc();
    }
    ~Document() {
        engine.renderOffline(false);
        delete root;
    }

    base::core::SmartPtr<rootnodetest::RecordingDevice> device;
    rootnodetest::TestEngine engine;
    base::core::SmartPtr<mvr::core::MavroDocument> document;
    base::core::SmartPtr<mvr::core::TrackGroup> group;
    base::core::SmartPtr<Track> master;
    std::vector<base::core::SmartPtr<Track>> tracks;
    mvr::core::MavroDocumentNode* root = nullptr;
    mvr::core::TrackGroupNode* groupNode = nullptr;
};

void report(benchmark::State& state) {
    state.counters["chunks_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["x_realtime"] =
            benchmark::Counter(double(state.iterations()) * CHUNK / SAMPLE_RATE, benchmark::Counter::kIsRate);
}

void BM_RenderDocument16Tracks(benchmark::State& state) {
    modeltest::registeredModel();
    players();
    Document doc;
    engine::Context* context = doc.engine.context();
    for (auto _ : state) {
        for (auto const& player : players())
            player->play();
        context->incrementIteration();
        doc.root->processf(context);
        benchmark::DoNotOptimize(doc.groupNode->getOutport(0));
    }
    report(state);
    // Whether the master heard the tracks (a signal path still being completed may stay silent).
    auto const* out = static_cast<engine::AudioOutport*>(doc.groupNode->getOutport(0))->getBuffer();
    float peak = 0.0f;
    for (uint32_t i = 0; i < (out->isCompressed() ? 2u : 2u * CHUNK); ++i)
        peak = std::max(peak, std::abs(out->data()[i]));
    state.counters["master_peak"] = peak;
}
BENCHMARK(BM_RenderDocument16Tracks)->Unit(benchmark::kMicrosecond);

// The same clips as arrangement audio clips, played raw by the tracks' players; the transport starts over
// at the clips' end, as the stand-in player loops.
void BM_RenderDocument16ArrangementClips(benchmark::State& state) {
    modeltest::registeredModel();
    static clipbench::ClipFiles const files(TRACKS, CLIP_FRAMES);
    clipbench::ClipDocument doc(TRACKS, CHUNK, files.paths, 10000.0);
    // The stand-in row's strip settings.
    for (int i = 0; i < TRACKS; ++i) {
        auto* node = static_cast<TrackNode*>(doc.tracks[size_t(i)]->getNode());
        node->getMixer()->getVolumeNode().setCurrentValue(volumeOf(i));
        node->getMixer()->getPanNode().setCurrentValue(panOf(i));
    }
    doc.startTransport();
    // The first chunks start the voices (workers, reader buffers, the files' first blocks loaded).
    for (int i = 0; i < 8; ++i)
        doc.chunk();
    float const peak = doc.masterPeak();
    uint64_t const chunksPerClip = CLIP_FRAMES / CHUNK;
    uint64_t chunks = 8;
    for (auto _ : state) {
        if (++chunks % chunksPerClip == 0)
            doc.startTransport();
        doc.chunk();
        benchmark::DoNotOptimize(doc.groupNode->getOutport(0));
    }
    report(state);
    state.counters["master_peak"] = peak;
}
BENCHMARK(BM_RenderDocument16ArrangementClips)->Unit(benchmark::kMicrosecond);

// The limit: the same samples read, scaled by each track's volume and a linear pan law, summed, scaled by the
// master's volume, as plain loops into one interleaved chunk.
void BM_RenderPlainLoops16Tracks(benchmark::State& state) {
    players();
    std::vector<float> master(2 * CHUNK);
    uint64_t position = 0;
    for (auto _ : state) {
        std::fill(master.begin(), master.end(), 0.0f);
        for (int i = 0; i < TRACKS; ++i) {
            engine::SampleData const* clip = players()[size_t(i)]->clip();
            float const gainLeft = volumeOf(i) * (1.0f - panOf(i)) * 0.5f;
            float const gainRight = volumeOf(i) * (1.0f + panOf(i)) * 0.5f;
            float const* left = clip->data(0) + position;
            float const* right = clip->data(1) + position;
            for (uint32_t f = 0; f < CHUNK; ++f) {
                master[2 * f] += gainLeft * left[f];
                master[2 * f + 1] += gainRight * right[f];
            }
        }
        for (float& sample : master)
            sample *= 0.8f;
        benchmark::DoNotOptimize(master.data());
        position = (position + CHUNK) % (CLIP_FRAMES - CLIP_FRAMES % CHUNK);
    }
    report(state);
}
BENCHMARK(BM_RenderPlainLoops16Tracks)->Unit(benchmark::kMicrosecond);

} // namespace
