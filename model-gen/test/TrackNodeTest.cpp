// Tracks in a document: the track's model members and its messages to the node, the track group's
// owned lists, and the signal path a chunk runs: a track's input summation point through its mixer
// strip into the master track, whose mixer is the group's outport.
#include "model-gen/mavro_core/AudioBusType.h"
#include "model-gen/mavro_core/AnalysisAtomClass.h"
#include "model-gen/mavro_core/DeviceChainClass.h"
#include "model-gen/mavro_core/EngineAnalysisHelperClass.h"
#include "model-gen/mavro_core/EngineSharedMemoryHelperClass.h"
#include "model-gen/mavro_core/MidiParameterAtomClass.h"
#include "model-gen/mavro_core/SourceSelectorClass.h"
#include "model-gen/mavro_core/VuMeterAtomClass.h"
#include "model-gen/mavro_core/PreviewNotePlayerClass.h"
#include "model-gen/mavro_core/TrackNoteDestinationClass.h"
#include "model-gen/mavro_core/TrackNoteSourceClass.h"
#include "model-gen/mavro_core/TrackNoteSourceWithCompensationDelayClass.h"
#include "model-gen/mavro_core/TrackAudioDestinationClass.h"
#include "model-gen/mavro_core/TrackClass.h"
#include "model-gen/mavro_core/TrackGroupClass.h"
#include "model-gen/mavro_core/TrackMixerModuleClass.h"
#include "model-gen/mavro_core/TrackPostFaderAudioSourceBase.h"
#include "model-gen/mavro_core/TrackPostFaderAudioSourceClass.h"
#include "model-gen/mavro_core/TrackType.h"
#include "model-gen/mavro_core/TrackTypeDefinition.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/DocumentRootNodeTestSupport.h"
#include "pindra/core/EnumValueDefinition.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/cpp/processor/NoteMuteProcessor.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"
#include "src/main/include/engine/event/EventBuffer.h"
#include "src/main/include/engine/event/Events.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelper.h"
#include "src/main/model-cpp/atoms/values/MidiParameterAtom.h"
#include "src/main/model-cpp/analysis/VuMeterAtom.h"
#include "src/main/model-cpp/analysis/VuMeterNode.h"
#include "src/main/model-cpp/device/DeviceChain.h"
#include "src/main/model-cpp/device/DeviceChainNode.h"
#include "src/main/model-cpp/preview/PreviewNotePlayerNode.h"
#include "src/main/model-cpp/routing/IoBusNodes.h"
#include "model-gen/mavro_core/TrackNoteSourceBase.h"
#include "model-gen/mavro_core/TrackNoteSourceWithCompensationDelayBase.h"
#include "src/main/model-cpp/routing/SelectableNoteSource.h"
#include "src/main/model-cpp/routing/NoteRoutingNodes.h"
#include "src/main/model-cpp/routing/SelectorNodes.h"
#include "src/main/model-cpp/routing/SourceSelector.h"
#include "src/main/model-cpp/routing/TrackNoteDestination.h"
#include "src/main/model-cpp/preview/PreviewNotePlayer.h"
#include "model-gen/mavro_core/SourceSelectorClass.h"
#include "model-gen/mavro_core/TrackRecorderClass.h"
#include "src/main/model-cpp/routing/SelectorNodes.h"
#include "src/main/model-cpp/routing/SourceSelector.h"
#include "src/main/model-cpp/recording/TrackRecorder.h"
#include "src/main/model-cpp/recording/TrackRecorderNode.h"
#include "src/main/model-cpp/routing/SelectableAudioSource.h"
#include "src/main/model-cpp/routing/TrackAudioDestination.h"
#include "src/main/model-cpp/sequencer/TrackSequencerProcessor.h"
#include "src/main/model-cpp/timeline/ClipEvent.h"
#include "src/main/model-cpp/track/MidiParameterContainer.h"
#include "src/main/model-cpp/track/Track.h"
#include "src/main/model-cpp/track/TrackGroup.h"
#include "src/main/model-cpp/track/TrackMixerModule.h"
#include "src/main/model-cpp/track/TrackMixerModuleNode.h"
#include "src/main/model-cpp/track/TrackNodes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using modeltest::setOne;

using mvr::core::MavroDocumentNode;
using mvr::core::Track;
using mvr::core::TrackGroup;
using mvr::core::TrackGroupNode;
using mvr::core::TrackNode;
using rootnodetest::ConstantSource;
using rootnodetest::RecordingDevice;
using rootnodetest::TestEngine;

// Frames in one chunk. Tests that look at a chunk's last frame index the interleaved stereo data
// at 2 * (64 - 1) = 126.
constexpr uint32_t FRAMES = 64;

// A track with a device chain (no devices: it passes its inputs through), a mixer strip, a stereo input
// summation point, a stereo post-fader source, a preview note player, note destinations and the two
// post-FX note sources, a source selector and a source meter (watched, without a readout block).
base::core::SmartPtr<Track> newTrack() {
    modeltest::registeredModel();
    auto track = rootnodetest::stripTrack();
    setOne(track.get(), "device_chain",
           modeltest::withDefaults<mvr::core::DeviceChain>(mvr::core::DeviceChainClass::getInstance()).get());
    setOne(track.get(), "preview_note_player",
           modeltest::withDefaults<mvr::core::PreviewNotePlayer>(mvr::core::PreviewNotePlayerClass::getInstance()).get());
    for (char const* name : {"note_destination", "controller_note_destination"})
        setOne(track.get(), name,
               modeltest::withDefaults<mvr::core::TrackNoteDestination>(
                       mvr::core::TrackNoteDestinationClass::getInstance())
                       .get());
    setOne(track.get(), "post_fx_note_source",
           modeltest::withDefaults<mvr::core::SelectableNoteSource>(mvr::core::TrackNoteSourceClass::getInstance()).get());
    setOne(track.get(), "post_fx_note_source_with_delay",
           modeltest::withDefaults<mvr::core::SelectableNoteSource>(
                   mvr::core::TrackNoteSourceWithCompensationDelayClass::getInstance())
                   .get());
    setOne(track.get(), "track_source",
           modeltest::withDefaults<mvr::core::SourceSelector>(mvr::core::SourceSelectorClass::getInstance()).get());
    auto meter = modeltest::withDefaults<mvr::core::VuMeterAtom>(mvr::core::VuMeterAtomClass::getInstance());
    auto helper = modeltest::withDefaults<mvr::core::EngineSharedMemoryHelper>(
            mvr::core::EngineSharedMemoryHelperClass::getInstance());
    // The flag is set and the helper attached before the meter joins the track, so the meter is
    // already marked as watched when a document builds its nodes.
    mvr::core::EngineAnalysisHelperClass::getInstance()->getShouldBeUpdatedByEngineAttributeDefinition()->initValue(
            helper.get(), true);
    mvr::core::AnalysisAtomClass::getInstance()->getEngineAnalysisHelperRelationshipDefinition()->initValue(
            meter.get(), helper.get());
    setOne(track.get(), "source_vu_meter", meter.get());
    return track;
}

// A bus source a track may monitor.
class LiveSource : public ConstantSource {
public:
    using ConstantSource::ConstantSource;
    // Makes the track count this as a live input once its source selector holds it.
    // Document::input, in contrast, is wired straight into the summation point and leaves
    // hasAudioInput() false.
    bool isLiveInput() const override { return true; }
};

// Copies the events out, so a caller can keep them while later chunks rewrite the port's buffer.
// The casts are unchecked: the port must be an event outport whose records are NoteEvents.
std::vector<engine::NoteEvent> notesOf(engine::Outport const* port) {
    auto const* buffer = static_cast<engine::EventOutport const*>(port)->getEventBuffer();
    std::vector<engine::NoteEvent> events;
    for (unsigned i = 0; i < buffer->getCount(); ++i)
        events.push_back(*static_cast<engine::NoteEvent const*>(buffer->getRecord(i)));
    return events;
}

// Takes ownership of the arguments and deletes them once the node has handled the message, so
// callers can pass the result of a create function or of a new Arguments chain directly.
void message(mvr::core::EngineObjectNode* node, unsigned int id, engine::Arguments* arguments) {
    std::unique_ptr<engine::Arguments> owned(arguments);
    node->onMessage(id, owned.get());
}

// Reads the left channel at the end of the chunk. A compressed buffer is read at its first value;
// otherwise the last frame is taken, at index 126, so that a level that starts late within the
// chunk, as behind a delay line, still shows. The port must be an audio outport, as the cast is
// unchecked.
float levelOf(engine::Outport* port) {
    auto const* buffer = static_cast<engine::AudioOutport*>(port)->getBuffer();
    return buffer->isCompressed() ? buffer->data()[0] : buffer->data()[2 * (FRAMES - 1)];
}

// A document whose group has a master track and one main track; the main track's post-fader source
// feeds the master's input summation point, and a constant source feeds the main track's.
struct Document {
    // prepare completes the main track's model before the nodes are built.
    explicit Document(std::function<void(Track*)> const& prepare = {}, bool groupActive = true)
        : device(new RecordingDevice(2)), engine(device.get(), FRAMES), document(rootnodetest::newDocument(true)) {
        group = modeltest::withDefaults<TrackGroup>(mvr::core::TrackGroupClass::getInstance());
        // Must be settled before the nodes are built: a master track node built under an inactive
        // group does not report itself as the master track, which one test below depends on.
        group->doSetActive(groupActive);
        master = newTrack();
        track = newTrack();
        if (prepare)
            prepare(track.get());
        setOne(group.get(), "master_track", master.get());
        group->doAddOwnedMainTrack(track.get(), 0);
        setOne(document.get(), "track_group", group.get());
        // The whole model is assembled before this point; the node tree is built from it, and the
        // track nodes are then fetched from the result.
        root = new MavroDocumentNode(document.get());
        root->init();
        engine.context()->setLen(FRAMES);
        groupNode = root->getTrackGroupNode();
        masterNode = groupNode->getMasterTrack();
        trackNode = dynamic_cast<TrackNode*>(track->getNode());
        // Unity volume on both strips lets the input's 0.25 arrive at the group's outport as 0.25,
        // so tests can compare levels without a gain factor.
        for (TrackNode* node : {masterNode, trackNode})
            node->getMixer()->getVolumeNode().setCurrentValue(1.0f);
        // prepare may have taken the summation point away, in which case the constant input is
        // connected to nothing.
        if (trackNode->getInputSummationPoint() != nullptr) {
            rootnodetest::addSource(*trackNode->getInputSummationPoint(), &input, 0);
            trackNode->getInputSummationPoint()->configureProcessFunc();
        }
        // This connection carries the track into the master: the node of the track's post-fader
        // source becomes an input of the master's sum.
        rootnodetest::addSource(*masterNode->getInputSummationPoint(),
                                dynamic_cast<mvr::core::EngineObjectNode*>(track->getPostFaderSource()->getNode()), 0);
        masterNode->getInputSummationPoint()->configureProcessFunc();
    }
    // Runs before the members are destroyed, so the node tree goes while the model, the engine and
    // the input that it refers to still exist.
    ~Document() { delete root; }
    void chunks(int count) {
        for (int i = 0; i < count; ++i) {
            // Each chunk gets an iteration number of its own, advanced before the tree runs;
            // without this, consecutive chunks would look like repeats of the same one.
            engine.context()->incrementIteration();
            root->processf(engine.context());
        }
    }

    base::core::SmartPtr<RecordingDevice> device;
    TestEngine engine;
    base::core::SmartPtr<mvr::core::MavroDocument> document;
    base::core::SmartPtr<TrackGroup> group;
    base::core::SmartPtr<Track> master;
    base::core::SmartPtr<Track> track;
    ConstantSource input{{0.25f, 0.25f}};
    // Owned by this struct and deleted in the destructor. The three pointers after it are borrowed
    // from the tree below root.
    MavroDocumentNode* root = nullptr;
    TrackGroupNode* groupNode = nullptr;
    TrackNode* masterNode = nullptr;
    TrackNode* trackNode = nullptr;
};

// A master of a large project waits for every track: 1,024 prerequisites are all kept, in order, and a
// removal takes out the one at its index.
TEST(TrackNodeTest, AMasterKeepsAThousandPrerequisiteTracks) {
    struct Prerequisite : mvr::core::ComponentNode {
        Prerequisite() : ComponentNode(nullptr) {}
    };
    Document doc;
    std::vector<std::unique_ptr<Prerequisite>> tracks;
    for (size_t i = 0; i < TrackNode::PREREQUISITE_RESERVE; ++i) {
        tracks.push_back(std::make_unique<Prerequisite>());
        doc.masterNode->addChildNode(TrackNode::PREREQUISITE_TRACKS, tracks.back().get(), i);
    }
    ASSERT_EQ(1024u, doc.masterNode->getPrerequisiteCount());
    int count = 0;
    mvr::core::ComponentNode** listed = doc.masterNode->getPrerequisites(count);
    ASSERT_EQ(1024, count);
    for (size_t i = 0; i < tracks.size(); ++i)
        ASSERT_EQ(tracks[i].get(), listed[i]) << i;
    // Taking out index 300 moves the later entries down by one, so tracks[301] is found at 300 and
    // 1023 remain. The list is fetched again afterwards, because the pointer obtained earlier need
    // not describe the changed list.
    doc.masterNode->removeChildNode(TrackNode::PREREQUISITE_TRACKS, tracks[300].get(), 300);
    listed = doc.masterNode->getPrerequisites(count);
    ASSERT_EQ(1023, count);
    EXPECT_EQ(tracks[301].get(), listed[300]);
    // tracks is declared after doc and so destroyed first. Clearing the list here keeps the master
    // node from holding pointers to deleted nodes while doc is torn down.
    doc.masterNode->clearChildNodes(TrackNode::PREREQUISITE_TRACKS);
}

TEST(TrackNodeTest, ATracksInputReachesTheGroupOutportThroughItsStripAndTheMasterStrip) {
    Document doc;
    ASSERT_NE(doc.trackNode, nullptr);
    EXPECT_TRUE(doc.masterNode->isMasterTrack());
    EXPECT_FALSE(doc.trackNode->isMasterTrack());
    EXPECT_EQ(doc.groupNode->getOutport(0), doc.masterNode->getMixer()->getOutport(0));
    doc.chunks(8);
    EXPECT_FLOAT_EQ(levelOf(doc.trackNode->getOutport(0)), 0.25f);
    EXPECT_FLOAT_EQ(levelOf(doc.groupNode->getOutport(0)), 0.25f);
    // The track's fader scales what the master receives.
    doc.trackNode->getMixer()->getVolumeNode().setCurrentValue(0.5f);
    doc.chunks(8);
    EXPECT_FLOAT_EQ(levelOf(doc.groupNode->getOutport(0)), 0.25f * 0.5f);
}

TEST(TrackNodeTest, TheDeviceChainIsTheTracksChainNodeAndSleepsWhileItsInputIsSilent) {
    Document doc;
    auto* chain = doc.trackNode->getDeviceChain();
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(doc.track->getDeviceChain()->getNode(), chain);
    // Only the input is silenced; the chain drops its process function by itself while chunks run,
    // and one sounding chunk is enough to get it back.
    doc.input.set({0.0f, 0.0f});
    doc.chunks(2);
    EXPECT_FALSE(chain->getProcessFunc().hasFunction());
    doc.input.set({0.25f, 0.25f});
    doc.chunks(1);
    EXPECT_TRUE(chain->getProcessFunc().hasFunction());
    EXPECT_TRUE(doc.trackNode->getMixer()->hasRelevantAudioInput());
}

TEST(TrackNodeTest, TheInputLatencyCompensationDelaysTheChainInput) {
    struct Case {
        int delay;
        float firstFrame; // of the first chunk, at the track's pre-delay outport
    };
    // With delay 0 the constant input is there from frame 0. With delay 16 the chunk opens with
    // the delay line's empty frames, so frame 0 is 0, but the last frame, 63, lies past the delay
    // and holds 0.25 in both cases.
    for (Case c : {Case{0, 0.25f}, Case{16, 0.0f}}) {
        Document doc;
        message(doc.trackNode, Track::SET_INPUT_LATENCY, engine::Arguments::createWithInt(c.delay));
        doc.chunks(1);
        auto const* buffer = static_cast<engine::AudioOutport*>(doc.trackNode->getOutport(1))->getBuffer();
        ASSERT_FALSE(buffer->isCompressed());
        EXPECT_FLOAT_EQ(buffer->data()[0], c.firstFrame) << "delay " << c.delay;
        EXPECT_FLOAT_EQ(buffer->data()[2 * (FRAMES - 1)], 0.25f) << "delay " << c.delay;
    }
}

TEST(TrackNodeTest, PreviewNotesReachTheChainAndLeaveDelayedUnlessTheStripIsMuted) {
    Document doc;
    TrackNode* node = doc.trackNode;
    // The delay is given in samples and shows up in the event time in 1/256 samples: a note that
    // the chain has at time 0 leaves the delayed source at 10 * 256 = 2560.
    message(node, Track::SET_NOTE_OUTPUT_DELAY, engine::Arguments::createWithInt(10));
    auto* preview = node->getPreviewNoteProcessor();
    ASSERT_NE(preview, nullptr);
    auto* delayed = dynamic_cast<mvr::core::NoteSourceNode*>(doc.track->getPostFxNoteSourceWithDelay()->getNode());
    auto* direct = dynamic_cast<mvr::core::NoteSourceNode*>(doc.track->getPostFxNoteSource()->getNode());
    ASSERT_NE(delayed, nullptr);
    ASSERT_NE(direct, nullptr);
    // The slots are channel, key and a float value, in the order in which
    // PreviewNotePlayer::doStartPlayingNote takes them.
    message(preview, mvr::core::PreviewNotePlayerNode::START_NOTE,
            (new engine::Arguments())->addInt(1)->addInt(60)->addFloat(0.75f));
    doc.chunks(1);
    auto chainNotes = notesOf(node->getDeviceChain()->getOutport(1));
    ASSERT_EQ(chainNotes.size(), 1u);
    EXPECT_EQ(chainNotes[0].type, engine::NoteEvent::NOTE_ON);
    EXPECT_EQ(chainNotes[0].key, 60);
    EXPECT_EQ(chainNotes[0].time, 0);
    EXPECT_EQ(notesOf(direct->getNoteOutport()).size(), 1u);
    auto out = notesOf(delayed->getNoteOutport());
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].time, 10 * 256);
    // Muting the strip ends the note at the delayed output and holds back what follows.
    node->getMixer()->getMuteNode().setBooleanValue(true);
    node->getMixer()->getMuteNode().configureProcessFunc();
    doc.chunks(1);
    message(preview, mvr::core::PreviewNotePlayerNode::START_NOTE,
            (new engine::Arguments())->addInt(1)->addInt(62)->addFloat(0.75f));
    doc.chunks(1);
    EXPECT_FALSE(node->getPostFxNoteMute()->hasPlayingNotes());
    // The mute acts only on the delayed path: the direct source still passes the new note on.
    EXPECT_EQ(notesOf(direct->getNoteOutport()).size(), 1u);
    // Looks at the chunk just run and at the one after it. A delay of 10 samples could push a note
    // over a chunk's end, so checking one chunk alone could miss a late note-on.
    for (int i = 0; i < 2; ++i) {
        for (auto const& event : notesOf(delayed->getNoteOutport()))
            EXPECT_NE(event.type, engine::NoteEvent::NOTE_ON);
        doc.chunks(1);
    }
}

TEST(TrackNodeTest, ALiveAudioInputIsMonitoredAndMeteredWhileTheTrackIsArmed) {
    Document doc;
    TrackNode* node = doc.trackNode;
    auto* meter = node->getSourceMeter();
    ASSERT_NE(meter, nullptr);
    // Silences the constant input, so that a level measured below can come only from the live
    // source.
    doc.input.set({0.0f, 0.0f});
    // Declared after doc, so destroyed before it; the SET_SOURCE with a null node near the end
    // takes it out of the selector first.
    LiveSource live({0.5f, 0.5f});
    message(node->getSourceSelector(), mvr::core::SourceSelectorNode::SET_SOURCE,
            engine::Arguments::createWithNodePointer(&live));
    EXPECT_TRUE(node->hasAudioInput());
    EXPECT_EQ(meter->getInput(), live.getBusOutport());
    // Not armed: auto-monitoring leaves the input unheard and unmetered.
    doc.chunks(4);
    EXPECT_FALSE(node->isMonitoring());
    EXPECT_FLOAT_EQ(levelOf(node->getOutport(0)), 0.0f);
    EXPECT_FLOAT_EQ(meter->getPeak(0), 0.0f);
    // Auto-monitoring is on by default, so arming is enough to start monitoring; no SET_MONITOR is
    // sent. The input then passes at 0.5 and the meter's peak follows it.
    message(node, Track::SET_ARM, engine::Arguments::createWithBool(true));
    doc.chunks(4);
    EXPECT_TRUE(node->isMonitoring());
    EXPECT_FLOAT_EQ(levelOf(node->getOutport(0)), 0.5f);
    EXPECT_FLOAT_EQ(meter->getPeak(0), 0.5f);
    // Without a source the clip audio goes straight to the input sum and the meter measures nothing.
    message(node->getSourceSelector(), mvr::core::SourceSelectorNode::SET_SOURCE,
            engine::Arguments::createWithNodePointer(nullptr));
    EXPECT_FALSE(node->hasAudioInput());
    EXPECT_EQ(meter->getInput(), nullptr);
    doc.chunks(4);
    EXPECT_FLOAT_EQ(levelOf(node->getOutport(0)), 0.0f);
}

// A live note input (a keyboard, say) whose outport the test fills.
class LiveNotes : public mvr::core::NoteSourceNode {
public:
    // The port handed over is a member: the constructor's body runs after mOut is constructed, and
    // the port lives as long as the class's own part of the node.
    LiveNotes() : NoteSourceNode(nullptr) { setNotePortToUse(&mOut); }
    bool isLiveInput() const override { return true; }
    // Replaces what the outport holds, so it has exactly one note-on however often this is called.
    // Call it before the chunk that is to read the note.
    void play(int key) {
        engine::NoteEvent event;
        event.type = engine::NoteEvent::NOTE_ON;
        event.key = key;
        event.transition.value = 0.5f;
        mOut.getEventBuffer()->clear();
        mOut.getEventBuffer()->appendRecord(&event);
    }

private:
    engine::EventOutport mOut{12, 16};
};

TEST(TrackNodeTest, LiveNotesReachTheChainOnlyWhileMonitored) {
    Document doc;
    TrackNode* node = doc.trackNode;
    LiveNotes keys;
    message(node->getSourceSelector(), mvr::core::SourceSelectorNode::SET_SOURCE,
            engine::Arguments::createWithNodePointer(&keys));
    EXPECT_TRUE(node->hasNoteInput());
    EXPECT_FALSE(node->hasAudioInput());
    // The recorder takes the merged live notes.
    EXPECT_EQ(static_cast<engine::Outport const*>(node->getNoteInputPortToRecord()),
              node->getLiveNoteMute()->getInport(0)->getConnected());
    // With auto-monitoring off, SET_MONITOR alone decides whether the live notes pass, and the arm
    // state plays no part in the two cases below.
    message(node, Track::SET_AUTO_MONITOR, engine::Arguments::createWithBool(false));
    struct Case {
        bool monitor;
        size_t notes;
    };
    for (Case c : {Case{false, 0}, Case{true, 1}}) {
        message(node, Track::SET_MONITOR, engine::Arguments::createWithBool(c.monitor));
        keys.play(60);
        doc.chunks(1);
        std::vector<engine::NoteEvent> seen = notesOf(node->getDeviceChain()->getOutport(1));
        size_t ons = 0;
        // Counts only note-ons of the played key, so other events that the chain may receive when
        // monitoring is switched do not disturb the result.
        for (auto const& event : seen)
            ons += event.type == engine::NoteEvent::NOTE_ON && event.key == 60;
        EXPECT_EQ(ons, c.notes) << "monitor " << c.monitor;
    }
    // Without a note source nothing is recorded from the input.
    message(node->getSourceSelector(), mvr::core::SourceSelectorNode::SET_SOURCE,
            engine::Arguments::createWithNodePointer(nullptr));
    EXPECT_FALSE(node->hasNoteInput());
    EXPECT_EQ(node->getNoteInputPortToRecord(), nullptr);
}

TEST(TrackNodeTest, NotesRoutedToTheTrackReachItsChain) {
    Document doc;
    TrackNode* node = doc.trackNode;
    ASSERT_NE(node->getNoteDestination(), nullptr);
    LiveNotes other;
    // The notes arrive through the note destination rather than the source selector, so they reach
    // the chain although the track is neither armed nor monitored.
    rootnodetest::addSource(*node->getNoteDestination(), &other, 0);
    other.play(67);
    doc.chunks(1);
    auto seen = notesOf(node->getDeviceChain()->getOutport(1));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].key, 67);
    EXPECT_EQ(notesOf(node->getFinalNoteMerge()->getOutport(0)).size(), 1u);
}

TEST(TrackNodeTest, AnInactiveTrackStopsAndItsStripReadsSilence) {
    Document doc;
    doc.chunks(4);
    doc.trackNode->onMessage(Track::SET_ACTIVE, std::unique_ptr<engine::Arguments>(engine::Arguments::createWithBool(false)).get());
    // The node stops at the message itself; no chunk has to run in between. Its buffers are
    // cleared once at that moment, since a stopped strip would otherwise leave its last block
    // standing for the master to read.
    EXPECT_FALSE(doc.trackNode->getProcessFunc().hasFunction());
    EXPECT_EQ(doc.trackNode->getBufferClearCount(), 1);
    doc.chunks(4);
    EXPECT_FLOAT_EQ(levelOf(doc.groupNode->getOutport(0)), 0.0f);
}

// When a track's input falls silent its strip stops working: what its outports hold must then be silence,
// not the last block that sounded, at the track's own outports and down the master's.
TEST(TrackNodeTest, AStripWhoseInputFallsSilentOutputsSilenceNotItsLastBlock) {
    Document doc;
    doc.chunks(4);
    // Makes sure there was sound first; without it the silence checked below would prove nothing.
    ASSERT_NE(levelOf(doc.trackNode->getOutport(1)), 0.0f);
    doc.input.set({0.0f, 0.0f});
    doc.chunks(4);
    for (unsigned int outport : {0u, 1u})
        EXPECT_FLOAT_EQ(levelOf(doc.trackNode->getOutport(outport)), 0.0f) << "track outport " << outport;
    EXPECT_FLOAT_EQ(levelOf(doc.masterNode->getOutport(1)), 0.0f);
    EXPECT_FLOAT_EQ(levelOf(doc.groupNode->getOutport(0)), 0.0f);
    // And it wakes again when the input sounds.
    doc.input.set({0.25f, 0.25f});
    doc.chunks(4);
    EXPECT_NE(levelOf(doc.trackNode->getOutport(1)), 0.0f);
}

// A track the document gives no input summation point still plays what its sequencers and input give.
TEST(TrackNodeTest, ATrackWithoutAnInputSummationPointRunsAndIsSilent) {
    // prepare runs before the nodes are built, so the track node never gets a summation point, and
    // Document skips connecting its constant input. Silence at both ports is therefore the
    // expected result, and the test mainly shows that the chunks run without that node.
    Document doc([](Track* track) { track->doSetInputSummationPoint(nullptr); });
    ASSERT_EQ(doc.trackNode->getInputSummationPoint(), nullptr);
    doc.chunks(4);
    EXPECT_FLOAT_EQ(levelOf(doc.trackNode->getOutport(1)), 0.0f);
    EXPECT_FLOAT_EQ(levelOf(doc.groupNode->getOutport(0)), 0.0f);
}

TEST(TrackNodeTest, TheRecorderTakesTheArmStateAndRunsOnlyWhileTheTrackCanProcess) {
    // Declared before doc and captured by reference: prepare fills it from inside Document's
    // constructor, and it outlives the nodes built for it.
    base::core::SmartPtr<mvr::core::TrackRecorder> recorder;
    Document doc([&](Track* track) {
        recorder = modeltest::withDefaults<mvr::core::TrackRecorder>(mvr::core::TrackRecorderClass::getInstance());
        setOne(track, "track_recorder", recorder.get());
    });
    mvr::core::TrackRecorderNode* node = doc.trackNode->getTrackRecorder();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(doc.masterNode->getTrackRecorder(), nullptr);
    // Hides the free function of the same name; this one sends to the track's node with a bool
    // argument.
    auto message = [&](unsigned int id, bool value) {
        std::unique_ptr<engine::Arguments> arguments(engine::Arguments::createWithBool(value));
        doc.trackNode->onMessage(id, arguments.get());
    };
    message(Track::SET_ARM, true);
    EXPECT_FALSE(node->isArmed()); // from the next chunk on
    doc.chunks(1);
    EXPECT_TRUE(node->isArmed());
    // The arm state is handed to the recorder while the track processes a chunk. The inactive
    // track processes none, so the recorder stays armed over the two chunks, and the first chunk
    // after reactivation brings the waiting false.
    message(Track::SET_ACTIVE, false);
    message(Track::SET_ARM, false);
    doc.chunks(2);
    EXPECT_TRUE(node->isArmed());
    message(Track::SET_ACTIVE, true);
    doc.chunks(1);
    EXPECT_FALSE(node->isArmed());
}

// A live note input with one note at frame 5 in every chunk.
TEST(TrackNodeTest, TheRecorderFollowsTheSelectedSourceAndCapturesItsNotes) {
    base::core::SmartPtr<mvr::core::TrackRecorder> recorder;
    base::core::SmartPtr<mvr::core::SourceSelector> selector;
    Document doc([&](Track* track) {
        recorder = modeltest::withDefaults<mvr::core::TrackRecorder>(mvr::core::TrackRecorderClass::getInstance());
        setOne(track, "track_recorder", recorder.get());
        // Takes the place of the selector that newTrack installed; it must be in the model before
        // the nodes are built.
        selector = modeltest::withDefaults<mvr::core::SourceSelector>(mvr::core::SourceSelectorClass::getInstance());
        setOne(track, "track_source", selector.get());
    });
    mvr::core::TrackRecorderNode* node = doc.trackNode->getTrackRecorder();
    ASSERT_NE(node, nullptr);
    ASSERT_NE(doc.trackNode->getSourceSelector(), nullptr);
    LiveNotes notes;
    notes.play(60);
    // The selector's source is set first, because sourceChanged() takes it from there and hands it
    // to the recorder as the pending input.
    doc.trackNode->getSourceSelector()->updateSource(&notes, true);
    doc.trackNode->sourceChanged();
    EXPECT_EQ(node->getPendingInput(), &notes);
    // Told once: the same source again changes nothing.
    doc.chunks(1);
    // The pending input becomes the recorder's input when the chunk runs, not when it is
    // announced.
    EXPECT_EQ(node->getNoteInput(), &notes);
    doc.trackNode->sourceChanged();
    EXPECT_FALSE(node->isInputChangePending());
    // Each chunk's notes wait in the recorder's ring until a recording takes them or they age out.
    EXPECT_EQ(node->getNoteEventsWaiting(), 1);
    // A new note for the next chunk brings the count from 1 to 2, as nothing has taken the first
    // out of the ring.
    notes.play(62);
    doc.chunks(1);
    EXPECT_EQ(node->getNoteEventsWaiting(), 2);
}

TEST(TrackNodeTest, TheSequencerDelaysFollowMessageTwenty) {
    struct Case {
        int input, sequencer, clipAudio;
    };
    // The clip audio delay is what the input delay exceeds the sequencer delay by, and at least 0:
    // 100 - 30 = 70, while 30 - 100 would be negative and gives 0. Equal delays cancel out.
    for (Case c : {Case{100, 30, 70}, Case{30, 100, 0}, Case{50, 50, 0}}) {
        Document doc;
        // Slot 0 is the input delay and slot 1 the sequencer delay; the message carries both,
        // since the clip audio delay depends on the pair.
        std::unique_ptr<engine::Arguments> arguments(engine::Arguments::createWithInt(c.input, c.sequencer));
        doc.trackNode->onMessage(Track::SET_SEQUENCER_DELAYS, arguments.get());
        EXPECT_EQ(doc.trackNode->getClipAudioDelay()->getDelay(), c.clipAudio);
        EXPECT_EQ(doc.trackNode->getClipNoteDelay(), c.input);
        EXPECT_EQ(doc.trackNode->getMidiParameterDelay(), c.input);
        EXPECT_EQ(doc.trackNode->getSequencerAudioDelay(), c.sequencer);
        // The playing-audio flag stays aligned with the clip audio and notes.
        EXPECT_EQ(doc.trackNode->getClipPlayingFlagDelay(), c.input);
        EXPECT_EQ(doc.trackNode->getClipNoteDelayProcessor()->getDelay(), c.input);
        EXPECT_EQ(doc.trackNode->getClipPlayingFlagDelayProcessor()->getDelay(), c.input);
    }
}

// The delay messages as the track sends them, applied by the node manager as the audio thread would: the
// lines travel in the messages and the replaced ones go back, so neither a change nor its return to 0
// allocates where it is applied.
TEST(TrackNodeTest, DelayChangesFromTheTrackAllocateNothingWhereTheyAreApplied) {
    nodetest::ensurePools();
    Document doc;
    mvr::core::NodeManager manager{nullptr, nullptr};
    // A static setting, not one of this manager alone, so it is taken back at the end of the test
    // to leave later tests unaffected.
    mvr::core::NodeManager::setEnginePresent(true);
    manager.setAudioThreadDrains(true);
    struct Case {
        int input, sequencer, latency, noteOutput;
        float firstFrame; // of the next chunk, at the track's pre-delay outport
    };
    // The cases go from no delay to some, from one length to another, and back to 0, so lines are
    // added, replaced and removed. The clip audio delay becomes 100 - 30 = 70, then 40 - 0 = 40,
    // then 0.
    for (Case c : {Case{100, 30, 16, 10, 0.0f}, Case{40, 0, 24, 3, 0.0f}, Case{0, 0, 0, 0, 0.25f}}) {
        // The setters post to the current manager, so it is in place only while the model changes;
        // the messages wait in its queue until processQueue() applies them.
        mvr::core::NodeManager::setCurrent(&manager);
        manager.beginChange();
        doc.track->doSetDelayAtInputRelativeToSequencer(c.input);
        doc.track->doSetTrackSequencerDelay(c.sequencer);
        doc.track->doSetCompensationLatencyInSamples(c.latency);
        doc.track->doSetNoteOutputCompensationDelay(c.noteOutput);
        // The strip's output alignment delay brings its line the same way.
        static_cast<mvr::core::MixerModule*>(doc.track->getMixer())->doSetOutputAlignmentCompensationDelay(c.latency);
        manager.endChange();
        mvr::core::NodeManager::setCurrent(nullptr);
        // Only processQueue() is counted. Building the messages before it and handling what comes
        // back after it may allocate.
        enginetest::startCountingAllocations();
        manager.processQueue();
        EXPECT_EQ(enginetest::stopCountingAllocations(), 0) << "input delay " << c.input;
        manager.processNodeToComponentQueue();

        TrackNode* node = doc.trackNode;
        EXPECT_EQ(node->getClipAudioDelay()->getDelay(), c.input - c.sequencer);
        EXPECT_EQ(node->getClipNoteDelayProcessor()->getDelay(), c.input);
        EXPECT_EQ(node->getClipPlayingFlagDelayProcessor()->getDelay(), c.input);
        EXPECT_EQ(node->getSequencerAudioDelay(), c.sequencer);
        EXPECT_EQ(node->getNoteOutputDelayProcessor()->getDelay(), c.noteOutput);
        EXPECT_EQ(node->getInputLatencyCompensation(), c.latency);
        EXPECT_EQ(node->getMixer()->getOutputDelay().getDelay(), c.latency);
        EXPECT_EQ(node->getMixer()->getOutputDelay().hasDelayLine(), c.latency > 0);
        // The replacement line starts empty: even after a chunk has passed through the 16-sample
        // line, the first chunk through the 24-sample one begins with 0. Without a line the input
        // is there at frame 0.
        doc.chunks(1);
        auto const* buffer = static_cast<engine::AudioOutport*>(node->getOutport(1))->getBuffer();
        ASSERT_FALSE(buffer->isCompressed());
        EXPECT_FLOAT_EQ(buffer->data()[0], c.firstFrame) << "latency " << c.latency;
    }
    mvr::core::NodeManager::setEnginePresent(false);
}

TEST(TrackNodeTest, WithoutALiveSourceTheTrackHasNoAudioInput) {
    Document doc;
    // The constant input does sound in this document, but it is wired into the summation point and
    // is not the selector's source, which is what counts here.
    EXPECT_FALSE(doc.trackNode->hasAudioInput());
    EXPECT_FALSE(doc.trackNode->hasNoteInput());
}

TEST(TrackNodeTest, LaunchFeedbackArrivesOneTotalProcessingDelayLater) {
    struct Case {
        int delay;       // total processing delay in samples
        int blocksLater; // blocks after the one it was queued in
    };
    // The block is the total delay divided by the block length, rounded down: 32 / 64 gives 0, 96
    // / 64 gives 1 and 160 / 64 gives 2.
    for (Case c : {Case{FRAMES / 2, 0}, Case{FRAMES * 3 / 2, 1}, Case{FRAMES * 5 / 2, 2}}) {
        TrackNode node(nullptr, true, true);
        TestEngine engine(nullptr, FRAMES);
        engine.context()->setTotalProcessingDelay(c.delay);
        ASSERT_TRUE(node.queueFeedback(TrackNode::FEEDBACK_SLOT_RECORD, nullptr));
        int block = 0;
        // The count is raised after the pass that empties the queue, so one is taken off below:
        // with a delay of 96, passes 0 and 1 run, block ends at 2 and the result is 1. The limit
        // of 5 ends the loop if an entry is never delivered.
        for (; block < 5 && node.getPendingFeedbackCount() != 0; ++block)
            node.processGuiFeedbackQueue(engine.context());
        EXPECT_EQ(block - 1, c.blocksLater) << "delay " << c.delay;
    }
}

TEST(TrackNodeTest, AFullFeedbackQueueDropsAndCounts) {
    TrackNode node(nullptr, true, true);
    // The queue accepts one entry fewer than FEEDBACK_QUEUE_SIZE, hence the i + 1 in the
    // condition. The next one is refused with false, counted as dropped and not stored, which
    // leaves the pending count as it was.
    for (size_t i = 0; i + 1 < TrackNode::FEEDBACK_QUEUE_SIZE; ++i)
        ASSERT_TRUE(node.queueFeedback(TrackNode::FEEDBACK_BACK_TO_ARRANGEMENT, nullptr));
    EXPECT_FALSE(node.queueFeedback(TrackNode::FEEDBACK_BACK_TO_ARRANGEMENT, nullptr));
    EXPECT_EQ(node.getDroppedFeedbackCount(), 1u);
    EXPECT_EQ(node.getPendingFeedbackCount(), TrackNode::FEEDBACK_QUEUE_SIZE - 1);
}

TEST(TrackNodeTest, TheMasterTracksSequencersRunOncePerChunk) {
    Document doc;
    doc.engine.context()->setIsPlaying(true);
    doc.chunks(1);
    // The launchers' first playing chunk starts the arrangement; a second run in the same chunk would
    // have emptied the command outport again before the track and its recorder read it.
    for (TrackNode* node : {doc.masterNode, doc.trackNode}) {
        auto const* commands =
                static_cast<engine::EventOutport*>(node->getTrackSequencer()->getOutport(0))->getEventBuffer();
        ASSERT_EQ(commands->getCount(), 1u) << (node == doc.masterNode ? "master" : "track");
        EXPECT_EQ(static_cast<engine::ClipEvent const*>(commands->getRecord(0))->type,
                  engine::ClipEvent::START_ARRANGEMENT);
    }
}

TEST(TrackNodeTest, AMasterTrackWhoseGroupWasInactiveAtFirstRunsItsSequencersOncePerChunk) {
    // The nodes are built under an inactive group, so this node sits in the group's master place
    // without having been marked as the master. Activating the group later must not lead to a
    // second sequencer run in the same chunk, which would leave the command outport empty.
    Document doc({}, false);
    EXPECT_FALSE(doc.masterNode->isMasterTrack()) << "its group was inactive when it was built";
    message(doc.groupNode, TrackGroupNode::SET_ACTIVE, engine::Arguments::createWithBool(true));
    ASSERT_TRUE(doc.masterNode->canProcess());
    doc.engine.context()->setIsPlaying(true);
    doc.chunks(1);
    auto const* commands =
        static_cast<engine::EventOutport*>(doc.masterNode->getTrackSequencer()->getOutport(0))->getEventBuffer();
    ASSERT_EQ(commands->getCount(), 1u) << "run in the track's own pass only";
    EXPECT_EQ(static_cast<engine::ClipEvent const*>(commands->getRecord(0))->type,
              engine::ClipEvent::START_ARRANGEMENT);
}

// ---- model ----

TEST(TrackModelTest, ANewTrackHasItsDefaults) {
    modeltest::registeredModel();
    auto track = modeltest::withDefaults<Track>(mvr::core::TrackClass::getInstance());
    EXPECT_FALSE(track->getIsFrozen());
    EXPECT_EQ(track->getTrackType(), mvr::core::TrackType::INSTRUMENT);
    EXPECT_TRUE(track->getIsArrangementActive());
    EXPECT_FALSE(track->getArm());
    EXPECT_FALSE(track->getMonitor());
    EXPECT_TRUE(track->getAutoMonitor());
    EXPECT_TRUE(track->getConvertPitchBendToPitchExpressions());
    EXPECT_EQ(track->getPitchBendRangeUp(), 2);
    EXPECT_EQ(track->getPitchBendRangeDown(), -2);
    EXPECT_EQ(track->getDefaultNoteLength(), -1.0);
    EXPECT_EQ(track->getDefaultNoteOnVelocity(), -1.0);
}

TEST(TrackModelTest, TheFortyNineMembersInDefinitionOrder) {
    modeltest::registeredModel();
    auto* definition = mvr::core::TrackClass::getInstance();
    auto* parent = mvr::core::TrackOrTrackGroupClass::getInstance();
    // Each entry is a member's id and name. The order is that of the definition, not of the ids,
    // and memberList leaves out the members that the parent class contributes, given their count.
    // An added, removed or moved member has to be changed here too.
    std::vector<std::string> const expected = {
            "6816 is_frozen", "2343 track_type", "349 timeline", "2198 track_source", "1210 automation_lanes",
            "350 matrix_slots", "351 active_matrix_clip", "6732 queued_matrix_clip", "352 queued_matrix_action",
            "353 is_arrangement_active", "356 device_chain", "357 mixer", "361 input_summation_point",
            "10626 controller_note_destination", "5063 note_destination", "2195 pre_fader_source",
            "2196 post_fader_source", "6297 post_fader_source_with_delay", "5065 post_fx_note_source",
            "6298 post_fx_note_source_with_delay", "242 arm", "2726 monitor", "2727 auto_monitor",
            "1087 track_recorder", "1769 preview_note_player", "2055 prerequisite_tracks", "2431 note_observer",
            "3069 midi_parameter_container", "3070 convert_pitch_bend_to_pitch_expressions",
            "4803 pitch_bend_range_up", "4804 pitch_bend_range_down", "400 transport", "4980 default_note_length",
            "4981 default_note_on_velocity", "5320 delay_at_input_relative_to_sequencer",
            "7537 track_sequencer_delay", "5326 note_output_compensation_delay", "7189 note_output_trigger_led",
            "5372 source_vu_meter", "10357 track_feedback", "365 launched_on_engine",
            "10664 queued_matrix_action_launched_on_engine", "6733 queued_on_engine", "6756 queued_stop_on_engine",
            "6757 queued_return_to_arrangement_on_engine", "3599 slot_record_on_engine", "366 stopped_on_engine",
            "367 return_to_arrangement_on_engine", "4819 about_to_remove_launcher_clip"};
    EXPECT_EQ(modeltest::memberList(definition, parent->getMemberDefinitions().size()), expected);
    EXPECT_EQ(expected.size(), 49u);
}

TEST(TrackModelTest, TrackTypeValuesById) {
    modeltest::registeredModel();
    auto* definition = mvr::core::TrackTypeDefinition::getInstance();
    // Id 2 is asserted to exist before its name is read; id 3 finds nothing and yields a null
    // pointer, not an error.
    ASSERT_NE(definition->getValueDefinitionWithId(2), nullptr);
    EXPECT_EQ(modeltest::text(definition->getValueDefinitionWithId(2)->getName()), "hybrid");
    EXPECT_EQ(definition->getValueDefinitionWithId(3), nullptr);
}

// The track's messages as a node receives them.
class JournalingTrackNode : public mvr::core::ComponentNodeWithChildren {
public:
    JournalingTrackNode(mvr::core::EngineObject const* object, componenttest::Journal* journal)
        : ComponentNodeWithChildren(object), mJournal(journal) {}
    // Writes a message as its id in upper-case hexadecimal, without prefix, followed by its slots.
    // A slot that is not BOOL is read with getInt(), so the float 0.0 of a preview note appears as
    // 0. Null arguments add nothing to the line.
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        char id[16];
        std::snprintf(id, sizeof id, "%X", message);
        std::string line = std::string("message ") + id;
        for (int i = 0; arguments != nullptr && i < arguments->getCount(); ++i)
            line += arguments->getSlotType(size_t(i)) == engine::Arguments::BOOL
                            ? (arguments->getBool(size_t(i)) ? " true" : " false")
                            : " " + std::to_string(arguments->getInt(size_t(i)));
        mJournal->push_back(line);
    }
    // Records the index but does not adopt the child, so a test that adds children has to delete
    // their nodes itself.
    void doAddChildNode(unsigned int type, EngineObjectNode*, size_t index) override {
        mJournal->push_back("add " + std::to_string(type) + " at " + std::to_string(index));
    }
    void doRemoveChildNode(unsigned int type, EngineObjectNode*, size_t index) override {
        mJournal->push_back("remove " + std::to_string(type) + " at " + std::to_string(index));
    }
    void doClearChildNodes(unsigned int type) override { mJournal->push_back("clear " + std::to_string(type)); }

private:
    componenttest::Journal* mJournal;
};

class JournalingTrack : public Track {
public:
    explicit JournalingTrack(componenttest::Journal* journal) : mJournal(journal) {}
    // The hook by which the track gets the recording node in place of a TrackNode; the journal has
    // to outlive both.
    mvr::core::EngineObjectNode* doCreateNode() override { return new JournalingTrackNode(this, mJournal); }

private:
    componenttest::Journal* mJournal;
};

class TrackMessages : public componenttest::NodeChangeFixture {
protected:
    // The base fixture is set up first, since change() works on what it prepares, and the
    // properties receive their defaults before the node is created from them.
    void SetUp() override {
        NodeChangeFixture::SetUp();
        track = componenttest::makeJournaling<JournalingTrack>(&journal);
        for (pindra::core::PropertyDefinition* property : track->getDefinition()->getPropertyDefinitions())
            property->initWithDefaultInitialValue(track.get());
        change([&] { track->createEngineObjectNodeHierarchy(); });
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the node is deleted inside a change, and idle() runs before the
        // base fixture goes.
        change([&] { track->deleteEngineObjectNode(); });
        idle();
        NodeChangeFixture::TearDown();
    }

    componenttest::Journal journal;
    base::core::SmartPtr<JournalingTrack> track;
};

TEST_F(TrackMessages, ArmMonitorAndAutoMonitorSendTheirAttributeMessagesOnlyOnAChange) {
    // The new track has arm and monitor off and auto-monitoring on, so the first call of each pair
    // is a change and the second repeats it: six calls, three messages.
    change([&] {
        track->doSetArm(true);
        track->doSetArm(true);
        track->doSetMonitor(true);
        track->doSetMonitor(true);
        track->doSetAutoMonitor(false);
        track->doSetAutoMonitor(false);
    });
    // The ids are 0x40000000 plus the member's id: arm is 242, or F2 in hexadecimal, monitor 2726
    // is AA6 and auto_monitor 2727 is AA7.
    EXPECT_EQ(journal, (componenttest::Journal{"message 400000F2 true", "message 40000AA6 true",
                                               "message 40000AA7 false"}));
}

TEST_F(TrackMessages, DelaysAndSettingsAreSentAlsoWhenUnchanged) {
    change([&] {
        // Both sequencer delays travel together in one message, so setting either sends the pair.
        // The second call sets 0 where 0 already stood and still sends 100 and 0 again.
        track->doSetDelayAtInputRelativeToSequencer(100);
        track->doSetTrackSequencerDelay(0);
        track->doSetPitchBendRangeUp(12);
        track->doSetActive(true);
        track->doSetNoteOutputCompensationDelay(5);
    });
    // The ids are hexadecimal here: 14 is message 20, D is 13, 12 is 18 and 15 is 21.
    EXPECT_EQ(journal, (componenttest::Journal{"message 14 100 0", "message 14 100 0", "message D 12",
                                               "message 12 true", "message 15 5"}));
}

TEST_F(TrackMessages, ArrangementActiveTrueAlwaysReturnsToTheArrangementAndFalseSendsNothing) {
    change([&] {
        // The member is already true by default, yet setting it to true is sent as message 6, with
        // no arguments. Three calls therefore give two messages.
        track->doSetIsArrangementActive(true);
        track->doSetIsArrangementActive(false);
        track->doSetIsArrangementActive(true);
    });
    EXPECT_EQ(journal, (componenttest::Journal{"message 6", "message 6"}));
}

TEST_F(TrackMessages, LauncherReportsBecomeTheirOperations) {
    // Overrides the handlers so that the mapping from message to handler can be seen without what
    // the handlers do.
    struct ReportingTrack : Track {
        std::vector<std::string> sent;
        void launchedOnEngine(mvr::core::ClipEvent*) override { sent.push_back("launched"); }
        void stoppedOnEngine() override { sent.push_back("stopped"); }
        void slotRecordOnEngine() override { sent.push_back("slot record"); }
        void returnToArrangementOnEngine() override { sent.push_back("returned"); }
        void queuedStopOnEngine(bool queued) override { sent.push_back(queued ? "stop queued" : "stop not queued"); }
        void queuedMatrixActionLaunchedOnEngine() override { sent.push_back("action launched"); }
    };
    base::core::SmartPtr<ReportingTrack> reporting(new ReportingTrack);
    reporting->afterAllocation();
    std::unique_ptr<engine::Arguments> none(new engine::Arguments());
    std::unique_ptr<engine::Arguments> no(engine::Arguments::createWithBool(false));
    // A launch report without a clip event, whether its arguments are empty or missing, means that
    // the launcher stopped, so both calls end in stoppedOnEngine().
    reporting->onMessage(Track::CLIP_LAUNCHED, none.get());
    reporting->onMessage(Track::CLIP_LAUNCHED, nullptr);
    reporting->onMessage(Track::SLOT_RECORD_STARTED, nullptr);
    // The false in the arguments makes no difference to this report, whereas for STOP_QUEUED it is
    // the value passed on.
    reporting->onMessage(Track::RETURNED_TO_ARRANGEMENT, no.get());
    reporting->onMessage(Track::STOP_QUEUED, no.get());
    reporting->onMessage(Track::QUEUED_ACTION_LAUNCHED, nullptr);
    // This id reaches none of the overridden handlers: seven messages give six entries.
    reporting->onMessage(9, nullptr);
    EXPECT_EQ(reporting->sent, (std::vector<std::string>{"stopped", "stopped", "slot record", "returned",
                                                         "stop not queued", "action launched"}));
}

class JournalingContainer : public mvr::core::MidiParameterContainer {
public:
    explicit JournalingContainer(componenttest::Journal* journal) : mJournal(journal) {}
    mvr::core::EngineObjectNode* doCreateNode() override { return new JournalingTrackNode(this, mJournal); }

private:
    componenttest::Journal* mJournal;
};

TEST_F(TrackMessages, ClearingAMidiParameterContainerQueuesOneClearAlsoWhenEmpty) {
    auto container = componenttest::makeJournaling<JournalingContainer>(&journal);
    change([&] { container->createEngineObjectNodeHierarchy(); });
    // The container was never filled; the clear is queued all the same, for child type 0.
    change([&] { container->doClearParameters(); });
    EXPECT_EQ(journal, (componenttest::Journal{"clear 0"}));
    change([&] { container->deleteEngineObjectNode(); });
}

TEST_F(TrackMessages, AMidiParameterGetsItsNodeWhenAddedAndLeavesTheContainersNodeWhenRemoved) {
    auto* atomClass = mvr::core::MidiParameterAtomClass::getInstance();
    auto container = componenttest::makeJournaling<JournalingContainer>(&journal);
    change([&] { container->createEngineObjectNodeHierarchy(); });
    auto first = modeltest::withDefaults<mvr::core::MidiParameterAtom>(atomClass, 5);
    auto second = modeltest::withDefaults<mvr::core::MidiParameterAtom>(atomClass, 6);
    ASSERT_TRUE(first && second);
    // Shows that the node checked for below is created by adding the parameter, not together with
    // the atom.
    ASSERT_FALSE(first->hasNode());
    change([&] {
        container->doAddParameter(first.get(), 0);
        container->doAddParameter(second.get(), 1);
    });
    EXPECT_TRUE(first->hasNode());
    EXPECT_TRUE(second->hasNode());
    EXPECT_EQ(container->getParameterCount(), 2u);
    // Removing index 0 moves the second parameter down to that index.
    change([&] { container->doRemoveParameter(first.get(), 0, false); });
    EXPECT_EQ(container->getParameterCount(), 1u);
    EXPECT_EQ(container->getParameterAt(0), second.get());
    EXPECT_EQ(journal, (componenttest::Journal{"add 0 at 0", "add 0 at 1", "remove 0 at 0"}));
    // The journaling node only records its children, so the parameters' nodes are deleted here.
    change([&] {
        first->deleteEngineObjectNode();
        second->deleteEngineObjectNode();
        container->doClearParameters();
        container->deleteEngineObjectNode();
    });
}

class JournalingGroup : public TrackGroup {
public:
    explicit JournalingGroup(componenttest::Journal* journal) : mJournal(journal) {}
    mvr::core::EngineObjectNode* doCreateNode() override { return new JournalingTrackNode(this, mJournal); }

private:
    componenttest::Journal* mJournal;
};

TEST_F(TrackMessages, AGroupMirrorsActiveAndItsOwnedListsIntoItsNode) {
    auto group = componenttest::makeJournaling<JournalingGroup>(&journal);
    for (pindra::core::PropertyDefinition* property : group->getDefinition()->getPropertyDefinitions())
        property->initWithDefaultInitialValue(group.get());
    change([&] { group->createEngineObjectNodeHierarchy(); });
    auto owned = componenttest::makeJournaling<JournalingTrack>(&journal);
    auto listed = componenttest::makeJournaling<JournalingTrack>(&journal);
    change([&] {
        group->doSetActive(true);
        group->doAddOwnedMainTrack(owned.get(), 0);
        group->doAddTrack(listed.get(), 0);
    });
    // "tracks" only lists; the owned list makes the group the parent.
    EXPECT_EQ(owned->getParent(), group.get());
    EXPECT_EQ(listed->getParent(), nullptr);
    change([&] {
        group->doRemoveOwnedMainTrack(owned.get(), 0, false);
        group->doClearOwnedEffectTracks();
    });
    EXPECT_EQ(owned->getParent(), nullptr);
    // Child type 0 is the owned main tracks and 1 the owned effect tracks. Adding to the plain
    // track list sends nothing, and clearing the empty effect list is sent all the same.
    EXPECT_EQ(journal, (componenttest::Journal{"message 0 true", "add 0 at 0", "remove 0 at 0", "clear 1"}));
    change([&] {
        // The group's node only recorded the addition, so the track's node is still there and is
        // deleted here, before the group's own.
        owned->deleteEngineObjectNode();
        group->doClearTracks();
        group->deleteEngineObjectNode();
    });
}

TEST_F(TrackMessages, APrerequisiteTrackWithoutANodeGetsOneBeforeItsAdditionIsQueued) {
    auto other = componenttest::makeJournaling<JournalingTrack>(&journal);
    ASSERT_FALSE(other->hasNode());
    change([&] { track->doAddPrerequisiteTrack(other.get(), 0); });
    EXPECT_TRUE(other->hasNode());
    EXPECT_EQ(journal, (componenttest::Journal{"add 1 at 0"}));
    // A weak list: the other track keeps no parent.
    EXPECT_EQ(other->getParent(), nullptr);
    change([&] {
        // The entry is removed before the other track's node is deleted, so the list does not keep
        // a reference to a deleted node.
        track->doRemovePrerequisiteTrack(other.get(), 0, false);
        other->deleteEngineObjectNode();
    });
    EXPECT_EQ(journal, (componenttest::Journal{"add 1 at 0", "remove 1 at 0"}));
}

class JournalingPreviewPlayer : public mvr::core::PreviewNotePlayer {
public:
    explicit JournalingPreviewPlayer(componenttest::Journal* journal) : mJournal(journal) {}
    mvr::core::EngineObjectNode* doCreateNode() override { return new JournalingTrackNode(this, mJournal); }

private:
    componenttest::Journal* mJournal;
};

TEST_F(TrackMessages, PreviewNotesOutsideTheKeyAndChannelRangesAreDropped) {
    auto player = componenttest::makeJournaling<JournalingPreviewPlayer>(&journal);
    change([&] { player->createEngineObjectNodeHierarchy(); });
    change([&] {
        // Channels run from 0 to 15 and keys from 0 to 127. The first four calls each break one
        // limit (channel 16, channel -1, key 128, key -1) and send nothing; the last two use the
        // outermost allowed values and are sent. The limits apply to a pan update as well as to a
        // start.
        player->doStartPlayingNote(16, 60, 0.0f);
        player->doStartPlayingNote(-1, 60, 0.0f);
        player->doStartPlayingNote(0, 128, 0.0f);
        player->doUpdateNotePan(0, -1, 0.0f);
        player->doStartPlayingNote(15, 127, 0.0f);
        player->doStopPlayingNote(0, 0, 0.0f);
    });
    EXPECT_EQ(journal, (componenttest::Journal{"message 0 15 127 0", "message 1 0 0 0"}));
    change([&] { player->deleteEngineObjectNode(); });
}

} // namespace
