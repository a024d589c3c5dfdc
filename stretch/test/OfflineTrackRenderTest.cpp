// A document with tracks bounced offline through the render queue: the bounce's source is the document's
// track group, whose outport is the master track's strip; a track fed a constant signal reaches the
// WAVE file through its own strip and the master's, as sox reads it.
#include "model-gen/mavro_core/AudioBusType.h"
#include "model-gen/mavro_core/TrackAudioDestinationClass.h"
#include "model-gen/mavro_core/TrackClass.h"
#include "model-gen/mavro_core/TrackGroupClass.h"
#include "model-gen/mavro_core/TrackMixerModuleClass.h"
#include "model-gen/mavro_core/TrackPostFaderAudioSourceBase.h"
#include "model-gen/mavro_core/TrackPostFaderAudioSourceClass.h"
#include "src/main/cpp/io/MediaManager.h"
#include "src/main/model-cpp/routing/SelectableAudioSource.h"
#include "src/main/model-cpp/routing/TrackAudioDestination.h"
#include "src/main/model-cpp/track/Track.h"
#include "src/main/model-cpp/track/TrackGroup.h"
#include "src/main/model-cpp/track/TrackMixerModule.h"
#include "src/main/model-cpp/track/TrackMixerModuleNode.h"
#include "src/main/model-cpp/track/TrackNodes.h"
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

TEST(OfflineTrackRender, ATracksSignalIsBouncedThroughItsStripAndTheMasterStrip) {
    modeltest::registeredModel();
    SmartPtr<mvr::core::MavroDocument> document = newDocumentWithTransport();
    auto group = newObject<mvr::core::TrackGroup>(mvr::core::TrackGroupClass::getInstance(), 300);
    TrackParts master = newTrack(310);
    TrackParts track = newTrack(320);
    setOne(group.get(), "master_track", master.track.get());
    group->doAddOwnedMainTrack(track.track.get(), 0);
    setOne(document.get(), "track_group", group.get());

    SmartPtr<rootnodetest::RecordingDevice> device(new rootnodetest::RecordingDevice(2));
    rootnodetest::TestEngine engine(device.get());
    auto* root = static_cast<mvr::core::MavroDocumentNode*>(document->createEngineObjectNode());
    engine.setRootNode(root);
    auto* masterNode = dynamic_cast<TrackNode*>(master.track->getNode());
    auto* trackNode = dynamic_cast<TrackNode*>(track.track->getNode());
    ASSERT_NE(masterNode, nullptr);
    ASSERT_NE(trackNode, nullptr);
    masterNode->getMixer()->getVolumeNode().setCurrentValue(1.0f);
    trackNode->getMixer()->getVolumeNode().setCurrentValue(0.5f);
    rootnodetest::ConstantSource input({0.5f, 0.5f});
    rootnodetest::addSource(*trackNode->getInputSummationPoint(), &input, 0);
    rootnodetest::addSource(*masterNode->getInputSummationPoint(),
                            dynamic_cast<mvr::core::EngineObjectNode*>(track.track->getPostFaderSource()->getNode()), 0);
    trackNode->getInputSummationPoint()->configureProcessFunc();
    masterNode->getInputSummationPoint()->configureProcessFunc();

    TemporaryDirectory directory;
    std::string const file = directory.file("tracks.wav");
    auto task = addTask(document.get(), TaskSpec{}, 100);
    addSubTask(task.get(), {file, 0}, group.get(), 101);
    sentWhile(document.get(), [&] { document->askEngineToProcessRenderQueue(); });
    engine.renderOffline(false);
    engine::MediaManager::setIsRealtime(false);

    EXPECT_TRUE(task->isFinished());
    // Four beats at 120 bpm, 48 kHz; every sample 0.5 through the track's fader at 0.5 and the master's
    // at 1, after the strips' first blocks.
    EXPECT_EQ(output("soxi -s '" + file + "' 2>/dev/null"), "96000\n");
    std::string const stats = output("sox '" + file + "' -n trim 0.1 stats 2>&1");
    EXPECT_NE(stats.find("Max level   0.250000  0.250000"), std::string::npos) << stats;
    EXPECT_NE(stats.find("RMS lev dB    -12.04    -12.04"), std::string::npos) << stats;
}

} // namespace
