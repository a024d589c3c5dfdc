// One chunk (256 frames) of 1, 64 and 256 track nodes, each with its mixer strip, input summation point
// and post-fader source, once silent (the strips asleep) and once with a stereo signal summed into every
// track's input; and the document's chunk with 1 to 1,024 tracks each playing one raw arrangement audio
// clip (a 16-bit stereo file of four seconds; 16 files shared round) through its time-stretching player
// into the master, rendered offline. Not run by CI.
#include "bench/DocumentBenchSupport.h"
#include "bench/DocumentClipSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "model-gen/mavro_core/AudioBusType.h"
#include "model-gen/mavro_core/TrackAudioDestinationClass.h"
#include "model-gen/mavro_core/TrackClass.h"
#include "model-gen/mavro_core/TrackMixerModuleClass.h"
#include "pindra/core/OneToOneRelationshipDefinition.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/model-cpp/routing/TrackAudioDestination.h"
#include "src/main/model-cpp/track/Track.h"
#include "src/main/model-cpp/track/TrackMixerModule.h"
#include "src/main/model-cpp/track/TrackMixerModuleNode.h"
#include "src/main/model-cpp/track/TrackNodes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using modeltest::setOne;

constexpr uint32_t FRAMES = 256;

template <typename T>
base::core::SmartPtr<T> withDefaults(pindra::core::ClassDefinition* definition) {
    base::core::SmartPtr<pindra::core::ModelObject> object = documentbench::withDefaults(definition);
    return base::core::SmartPtr<T>(dynamic_cast<T*>(object.get()));
}

struct Tracks {
    Tracks(int count, bool withInput) {
        documentbench::model();
        for (int i = 0; i < count; ++i) {
            auto track = withDefaults<mvr::core::Track>(mvr::core::TrackClass::getInstance());
            auto mixer = withDefaults<mvr::core::TrackMixerModule>(mvr::core::TrackMixerModuleClass::getInstance());
            auto input = withDefaults<mvr::core::TrackAudioDestination>(
                    mvr::core::TrackAudioDestinationClass::getInstance());
            input->doSetAudioBusType(mvr::core::AudioBusType::STEREO);
            setOne(track.get(), "mixer", mixer.get());
            setOne(track.get(), "input_summation_point", input.get());
            auto* node = static_cast<mvr::core::TrackNode*>(track->createEngineObjectNodeHierarchy());
            node->getMixer()->getVolumeNode().setCurrentValue(0.7f);
            if (withInput) {
                sources.push_back(std::make_unique<documentbench::NoiseSource>(0.1f * float(i % 7 + 1)));
                std::unique_ptr<engine::Arguments> add((new engine::Arguments())->addInt(0)->addNodePointer(sources.back().get()));
                node->getInputSummationPoint()->onMessage(mvr::core::DestinationIoBusNode::ADD_SOURCE, add.get());
                node->getInputSummationPoint()->configureProcessFunc();
            }
            models.push_back(track);
            keep.push_back(mixer);
            keep.push_back(input);
            nodes.push_back(node);
        }
    }
    ~Tracks() {
        for (size_t i = 0; i < nodes.size(); ++i) {
            models[i]->deleteEngineObjectNode();
            delete nodes[i];
        }
    }

    std::vector<base::core::SmartPtr<mvr::core::Track>> models;
    std::vector<base::core::SmartPtr<pindra::core::ModelObject>> keep;
    std::vector<std::unique_ptr<documentbench::NoiseSource>> sources;
    std::vector<mvr::core::TrackNode*> nodes;
};

void runTracks(benchmark::State& state, bool withInput) {
    engine::test::TestEngine engine{FRAMES};
    Tracks tracks(int(state.range(0)), withInput);
    engine::Context* context = engine.context();
    for (auto _ : state) {
        context->incrementIteration();
        for (mvr::core::TrackNode* node : tracks.nodes)
            node->processf(context);
        benchmark::DoNotOptimize(tracks.nodes.back()->getOutport(0));
    }
}

void BM_TrackChunk_Silent(benchmark::State& state) {
    runTracks(state, false);
}

void BM_TrackChunk_WithInput(benchmark::State& state) {
    runTracks(state, true);
}

void BM_TrackChunk_WithPlayingClip(benchmark::State& state) {
    constexpr uint64_t CLIP_FRAMES = 4 * 48000;
    constexpr uint64_t LOOP_CHUNKS = CLIP_FRAMES / FRAMES;
    static clipbench::ClipFiles const files(16, CLIP_FRAMES);
    clipbench::ClipDocument doc(int(state.range(0)), FRAMES, files.paths, 10000.0);
    // One whole loop of the clips untimed starts the voices (workers, reader buffers, every stream's first
    // blocks, first touches of memory); the timed chunks then cover whole loops (the iteration counts are
    // multiples of the loop), so each row averages the same steady state whatever the track count.
    doc.startTransport();
    for (uint64_t i = 0; i < LOOP_CHUNKS; ++i)
        doc.chunk();
    float const peak = doc.masterPeak();
    uint64_t chunks = 0;
    for (auto _ : state) {
        // The transport starts over at the clips' end, as a new bounce: stopped first (begun again while
        // it plays, the clips stay silent and the rows would time silence).
        if (chunks++ % LOOP_CHUNKS == 0)
            doc.restartTransport();
        doc.chunk();
        benchmark::DoNotOptimize(doc.groupNode->getOutport(0));
    }
    state.counters["master_peak"] = peak;
}

// Whole loops of the clips (750 chunks of 256 frames each), more of them for the short rows.
bool const playingClipRows = [] {
    for (int tracks : {1, 16, 64, 256, 1024})
        benchmark::RegisterBenchmark("BM_TrackChunk_WithPlayingClip", BM_TrackChunk_WithPlayingClip)
                ->Arg(tracks)
                ->Iterations(750 * std::max(1, 64 / tracks))
                ->Unit(benchmark::kMicrosecond);
    return true;
}();

BENCHMARK(BM_TrackChunk_Silent)->Arg(1)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrackChunk_WithInput)->Arg(1)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

} // namespace
