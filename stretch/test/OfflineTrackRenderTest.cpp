// A document with tracks bounced offline through the render queue: the bounce's source is the document's
// track group, whose outport is the master track's strip, or the document's output bus that lists the
// master's post-fader source; a track fed a constant signal reaches the WAVE file through its own strip
// and the master's, as sox reads it.
#include "model-gen/mavro_core/AudioBusType.h"
#include "model-gen/mavro_core/EngineHardwareAudioDestinationClass.h"
#include "model-gen/mavro_core/TrackAudioDestinationClass.h"
#include "model-gen/mavro_core/TrackClass.h"
#include "model-gen/mavro_core/TrackGroupClass.h"
#include "model-gen/mavro_core/TrackMixerModuleClass.h"
#include "model-gen/mavro_core/TrackPostFaderAudioSourceBase.h"
#include "model-gen/mavro_core/TrackPostFaderAudioSourceClass.h"
#include "src/main/cpp/io/MediaManager.h"
#include "src/main/model-cpp/routing/EngineHardwareAudioDestination.h"
#include "src/main/model-cpp/routing/SelectableAudioSource.h"
#include "src/main/model-cpp/routing/TrackAudioDestination.h"
#include "src/main/model-cpp/sequencer/NoteLaneSequencerChain.h"
#include "src/main/model-cpp/track/Track.h"
#include "src/main/model-cpp/track/TrackGroup.h"
#include "src/main/model-cpp/track/TrackMixerModule.h"
#include "src/main/model-cpp/track/TrackMixerModuleNode.h"
#include "src/main/model-cpp/track/TrackNodes.h"
#include "stretch/TimeStretchAudioPlayerProcessor.h"
#include "stretch/test/RenderTestSupport.h"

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
    BouncedDocument() : device(new rootnodetest::RecordingDevice(2)), engine(device.get()) {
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
        rootnodetest::addSource(*trackNode->getInputSummationPoint(), &input, 0);
        static constexpr uint8_t FIRST_PAIR[2] = {0, 1};
        busNode->setChannelRouting(FIRST_PAIR, 2);
        EXPECT_EQ(busNode->getSourceCount(), 1u);
        EXPECT_EQ(masterNode->getInputSummationPoint()->getSourceCount(), 1u);
        trackNode->getInputSummationPoint()->configureProcessFunc();
        masterNode->getInputSummationPoint()->configureProcessFunc();
        busNode->configureProcessFunc();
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
