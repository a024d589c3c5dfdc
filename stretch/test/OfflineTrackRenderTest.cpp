// A document with tracks bounced offline through the render queue: the bounce's source is the document's
// track group, whose outport is the master track's strip, or the document's output bus that lists the
// master's post-fader source; a track fed a constant signal reaches the WAVE file through its own strip
// and the master's, as sox reads it.
#include "model-gen/mavro_core/AudioBusType.h"
#include "model-gen/mavro_core/EngineHardwareAudioDestinationClass.h"
#include "model-gen/mavro_core/MavroDocumentClass.h"
#include "model-gen/mavro_core/MediaManagerBase.h"
#include "model-gen/mavro_core/MediaManagerClass.h"
#include "model-gen/mavro_core/TrackAudioDestinationClass.h"
#include "model-gen/mavro_core/TrackClass.h"
#include "model-gen/mavro_core/TrackGroupClass.h"
#include "model-gen/mavro_core/TrackMixerModuleClass.h"
#include "model-gen/mavro_core/TrackPostFaderAudioSourceBase.h"
#include "model-gen/mavro_core/TrackPostFaderAudioSourceClass.h"
#include "model-gen/test/MediaTestSupport.h"
#include "src/main/cpp/io/MediaManager.h"
#include "src/main/cpp/test/DspTestSupport.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"
#include "src/main/model-cpp/document/MavroDocumentNode.h"
#include "src/main/model-cpp/routing/EngineHardwareAudioDestination.h"
#include "src/main/model-cpp/routing/SelectableAudioSource.h"
#include "src/main/model-cpp/routing/TrackAudioDestination.h"
#include "src/main/model-cpp/sequencer/NoteLaneSequencerChain.h"
#include "src/main/model-cpp/track/Track.h"
#include "src/main/model-cpp/track/TrackGroup.h"
#include "src/main/model-cpp/track/TrackMixerModule.h"
#include "src/main/model-cpp/track/TrackMixerModuleNode.h"
#include "src/main/model-cpp/track/TrackNodes.h"
#include "src/main/model-cpp/transport/TransportNode.h"
#include "stretch/TimeStretchAudioPlayerProcessor.h"
#include "stretch/test/RenderTestSupport.h"
#include "stretch/test/StretchTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using namespace rendertest;
using mvr::core::Track;
using mvr::core::TrackNode;

std::string output(std::string const& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr)
            text += buffer;
        pclose(pipe);
    }
    return text;
}

void setOne(pindra::core::ModelObject* owner, char const* name, pindra::core::ModelObject* target) {
    initPointer(owner->getDefinition(), name, owner, target);
}

template <typename T>
SmartPtr<T> stereo(pindra::core::ClassDefinition* definition, int32_t id) {
    auto object = newObject<T>(definition, id);
    object->doSetAudioBusType(mvr::core::AudioBusType::STEREO);
    return object;
}

struct TrackParts {
    SmartPtr<Track> track;
    SmartPtr<pindra::core::ModelObject> mixer, input, postFader;
};

TrackParts newTrack(int32_t id) {
    TrackParts parts;
    parts.track = newObject<Track>(mvr::core::TrackClass::getInstance(), id);
    parts.mixer = newObject<pindra::core::ModelObject>(mvr::core::TrackMixerModuleClass::getInstance(), id + 1);
    parts.input = stereo<mvr::core::TrackAudioDestination>(mvr::core::TrackAudioDestinationClass::getInstance(), id + 2);
    parts.postFader =
            stereo<mvr::core::SelectableAudioSource>(mvr::core::TrackPostFaderAudioSourceClass::getInstance(), id + 3);
    setOne(parts.track.get(), "mixer", parts.mixer.get());
    setOne(parts.track.get(), "input_summation_point", parts.input.get());
    setOne(parts.track.get(), "post_fader_source", parts.postFader.get());
    return parts;
}

// A group of a master track and one main track fed 0.5 on both channels, the track's fader at 0.5, the
// master's at 1; the master's post-fader source is listed by the document's output bus (channels 1-2).
struct BouncedDocument {
    // clip: the main track plays `clipFile` from an arrangement clip (below) instead of the constant input.
    explicit BouncedDocument(std::string const& clipFile = std::string())
        : device(new rootnodetest::RecordingDevice(2)), engine(device.get()) {
        modeltest::registeredModel();
        document = newDocumentWithTransport();
        group = newObject<mvr::core::TrackGroup>(mvr::core::TrackGroupClass::getInstance(), 300);
        master = newTrack(310);
        track = newTrack(320);
        setOne(group.get(), "master_track", master.track.get());
        group->doAddOwnedMainTrack(track.track.get(), 0);
        setOne(document.get(), "track_group", group.get());
        bus = stereo<mvr::core::EngineHardwareAudioDestination>(
                mvr::core::EngineHardwareAudioDestinationClass::getInstance(), 330);
        document->doAddEngineHardwareAudioDestination(bus.get(), 0);
        // The routing as the application lists it: the track into the master, the master into the bus.
        static_cast<mvr::core::TrackAudioDestination*>(master.input.get())
                ->doAddSource(static_cast<mvr::core::SelectableAudioSource*>(track.postFader.get()), 0);
        bus->doAddSource(static_cast<mvr::core::SelectableAudioSource*>(master.postFader.get()), 0);
        if (!clipFile.empty())
            addClip(clipFile);

        auto* root = static_cast<mvr::core::MavroDocumentNode*>(document->createEngineObjectNode());
        engine.setRootNode(root);
        auto* masterNode = dynamic_cast<TrackNode*>(master.track->getNode());
        auto* trackNode = dynamic_cast<TrackNode*>(track.track->getNode());
        auto* busNode = dynamic_cast<mvr::core::EngineHardwareAudioDestinationNode*>(bus->getNode());
        EXPECT_NE(masterNode, nullptr);
        EXPECT_NE(trackNode, nullptr);
        EXPECT_NE(busNode, nullptr);
        if (masterNode == nullptr || trackNode == nullptr || busNode == nullptr)
            return;
        masterNode->getMixer()->getVolumeNode().setCurrentValue(1.0f);
        trackNode->getMixer()->getVolumeNode().setCurrentValue(0.5f);
        if (clipFile.empty())
            rootnodetest::addSource(*trackNode->getInputSummationPoint(), &input, 0);
        static constexpr uint8_t FIRST_PAIR[2] = {0, 1};
        busNode->setChannelRouting(FIRST_PAIR, 2);
        EXPECT_EQ(busNode->getSourceCount(), 1u);
        EXPECT_EQ(masterNode->getInputSummationPoint()->getSourceCount(), 1u);
        trackNode->getInputSummationPoint()->configureProcessFunc();
        masterNode->getInputSummationPoint()->configureProcessFunc();
        busNode->configureProcessFunc();
    }

    // An arrangement audio clip on the main track from beat 1 to 3 whose content plays media 7 (the file,
    // named by the document's media manager) raw from its first frame: the note-on with a stop time of
    // 1.5 s and no fade, the note-off two beats later. The master processes after the track, as the
    // application lists it.
    void addClip(std::string const& file) {
        auto* documentClass = mvr::core::MavroDocumentClass::getInstance();
        media = newObject<mvr::core::MediaManagerBase>(mvr::core::MediaManagerClass::getInstance(), 340);
        initPointer(documentClass, "media_manager", document.get(), media.get());
        reference = mediatest::reference(file, 7);
        media->doAddEngineAudioFileReference(reference.get(), 0);
        clip = addArrangementAudioClip(track.track.get(), 7, 1.0, 2.0, 1.5f, 341);
        appendItem(master.track.get(), "prerequisite_tracks", track.track.get());
    }

    // Bounces beats 0-4 of the source into a WAVE file; the file's path.
    std::string bounce(mvr::core::EngineObject* source) {
        std::string const file = directory.file("tracks.wav");
        auto task = addTask(document.get(), TaskSpec{}, 100);
        addSubTask(task.get(), {file, 0}, source, 101);
        sentWhile(document.get(), [&] { document->askEngineToProcessRenderQueue(); });
        engine.renderOffline(false);
        engine::MediaManager::setIsRealtime(false);
        EXPECT_TRUE(task->isFinished());
        return file;
    }

    SmartPtr<rootnodetest::RecordingDevice> device;
    rootnodetest::TestEngine engine;
    SmartPtr<mvr::core::MavroDocument> document;
    SmartPtr<mvr::core::TrackGroup> group;
    TrackParts master, track;
    SmartPtr<mvr::core::EngineHardwareAudioDestination> bus;
    rootnodetest::ConstantSource input{{0.5f, 0.5f}};
    TemporaryDirectory directory;
    SmartPtr<mvr::core::MediaManagerBase> media;
    SmartPtr<mvr::core::EngineAudioFileReference> reference;
    ArrangementAudioClip clip;
};

TEST(OfflineTrackRender, ATracksSignalIsBouncedThroughItsStripAndTheMasterStripFromTheGroupAndTheOutputBus) {
    for (bool fromBus : {false, true}) {
        BouncedDocument doc;
        mvr::core::EngineObject* source = fromBus ? static_cast<mvr::core::EngineObject*>(doc.bus.get())
                                                  : static_cast<mvr::core::EngineObject*>(doc.group.get());
        std::string const file = doc.bounce(source);
        // Four beats at 120 bpm, 48 kHz; every sample 0.5 through the track's fader at 0.5 and the master's
        // at 1, after the strips' first blocks.
        EXPECT_EQ(output("soxi -s '" + file + "' 2>/dev/null"), "96000\n") << "from the bus " << fromBus;
        std::string const stats = output("sox '" + file + "' -n trim 0.1 stats 2>&1");
        EXPECT_NE(stats.find("Max level   0.250000  0.250000"), std::string::npos) << fromBus << stats;
        EXPECT_NE(stats.find("RMS lev dB    -12.04    -12.04"), std::string::npos) << fromBus << stats;
    }
}

// The main track's arrangement audio clip (a sox-made stereo sine at the engine's 48 kHz, played raw) is
// in the bounce from the clip's first frame, beat 1, through the track's fader at 0.5 and the master's at
// 1, with no read underrun; at its note-off, beat 3,
// the voice stops: it has no processing delay to play out.
TEST(OfflineTrackRender, AnArrangementAudioClipIsBouncedFromItsFirstFrame) {
    // An underrun that an earlier test provoked on purpose must not count against this bounce.
    stretchtest::settleReadUnderrunIndicator();
    TemporaryDirectory sources;
    std::string const sine = sources.file("sine.wav");
    ASSERT_EQ(output("sox -n -r 48000 -c 2 -e floating-point -b 32 '" + sine +
                     "' synth 2 sine 440 sine 660 gain -3 && echo made"),
              "made\n");
    ASSERT_EQ(output("sox '" + sine + "' -t f32 '" + sources.file("sine.f32") + "' && echo made"), "made\n");
    std::vector<float> const source = engine::test::readRaw<float>(sources.file("sine.f32"));
    ASSERT_EQ(source.size(), 2u * 96000u);
    BouncedDocument doc(sine);
    std::string const file = doc.bounce(doc.group.get());
    ASSERT_EQ(output("sox '" + file + "' -t f32 '" + sources.file("bounce.f32") + "' && echo made"), "made\n");
    std::vector<float> const bounced = engine::test::readRaw<float>(sources.file("bounce.f32"));
    ASSERT_EQ(bounced.size(), 2u * 96000u);
    double const gain = 0.5;
    constexpr size_t START = 24000, END = 72000; // beats 1 and 3 at 120 beats per minute
    for (size_t f = 0; f < 96000; ++f)
        for (size_t c = 0; c < 2; ++c) {
            double const expected = f >= START && f < END ? double(source[2 * (f - START) + c]) * gain : 0.0;
            ASSERT_NEAR(expected, bounced[2 * f + c], 1e-6) << "frame " << f << " channel " << c;
        }
    EXPECT_FALSE(engine::MediaManager::statisticsIsReadUnderrun());
}

// The document's chunks while the clip plays (its voice started, its stream loading, the stretch tasks
// running inside the chunk offline), with the launcher, sequencers, automation lanes and meters idle,
// take nothing from the heap.
TEST(OfflineTrackRender, ChunksWithAPlayingClipTakeNothingFromTheHeap) {
    stretchtest::settleReadUnderrunIndicator();
    TemporaryDirectory sources;
    std::string const sine = sources.file("sine.wav");
    ASSERT_EQ(output("sox -n -r 48000 -c 2 -b 16 '" + sine + "' synth 2 sine 440 gain -3 && echo made"), "made\n");
    BouncedDocument doc(sine);
    auto* root = static_cast<mvr::core::MavroDocumentNode*>(doc.engine.getRootNode());
    ASSERT_NE(root, nullptr);
    engine::Context* context = doc.engine.context();
    doc.engine.renderOffline(true);
    root->getTransport()->beginRendering(0);
    auto chunk = [&] {
        context->incrementIteration();
        root->processf(context);
    };
    // Beat 1 (frame 24000) starts the clip; a few hundred chunks later its voice is in full flow.
    for (int i = 0; i < 600; ++i)
        chunk();
    enginetest::startCountingAllocations();
    for (int i = 0; i < 200; ++i)
        chunk();
    EXPECT_EQ(enginetest::stopCountingAllocations(), 0);
    doc.engine.renderOffline(false);
}

// With an engine, every note sequencer of a track's note-lane chain gets two time-stretching voices.
TEST(OfflineTrackRender, EveryNoteSequencerOfATrackHasTwoTimeStretchingPlayers) {
    BouncedDocument doc;
    for (TrackParts const* parts : {&doc.track, &doc.master}) {
        auto* node = dynamic_cast<TrackNode*>(parts->track->getNode());
        ASSERT_NE(node, nullptr);
        ASSERT_NE(node->getNoteLanes(), nullptr);
        for (int layer = 0; layer < 2; ++layer)
            for (int slot = 0; slot < 2; ++slot)
                for (size_t player = 0; player < 2; ++player) {
                    auto* voice = node->getNoteLanes()->getSequencer(layer, slot).getAudioPlayer(player);
                    EXPECT_NE(dynamic_cast<mvr::core::TimeStretchAudioPlayerProcessor*>(voice), nullptr)
                            << layer << slot << player;
                }
    }
}

} // namespace
