// A track's clip launcher inside its track node: launches the model queues reach the launcher, its reports
// reach the model (at once, or once the launched material is audible), the launcher column answers its
// clip choices, and the track's automation lanes run in the track's automation lanes processor.
#include "model-gen/mavro_core/ArrangementAutomationTimelineClass.h"
#include "model-gen/mavro_core/AudioBusType.h"
#include "model-gen/mavro_core/AutomationLaneClass.h"
#include "model-gen/mavro_core/AutomationTimelineClass.h"
#include "model-gen/mavro_core/DecimalValueAtomClass.h"
#include "model-gen/mavro_core/FloatAutomationEventTimelineClass.h"
#include "model-gen/mavro_core/InstrumentNoteClipEventClass.h"
#include "model-gen/mavro_core/LaunchClipFromBeatTimeQueuedMatrixActionClass.h"
#include "model-gen/mavro_core/LaunchClipQuantizedQueuedMatrixActionClass.h"
#include "model-gen/mavro_core/MatrixSlotClass.h"
#include "model-gen/mavro_core/MatrixTrackSlotsClass.h"
#include "model-gen/mavro_core/PermanentAutomationLaneClass.h"
#include "model-gen/mavro_core/StopTrackQueuedMatrixActionClass.h"
#include "model-gen/mavro_core/TimeSignatureValueAtomClass.h"
#include "model-gen/mavro_core/TrackAudioDestinationClass.h"
#include "model-gen/mavro_core/TrackClass.h"
#include "model-gen/mavro_core/TrackFeedbackClass.h"
#include "model-gen/mavro_core/TrackGroupClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/DocumentRootNodeTestSupport.h"
#include "model-gen/test/SequencerTestSupport.h"
#include "model-gen/test/TransportTestSupport.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"
#include "src/main/model-cpp/atoms/values/DecimalValueAtom.h"
#include "src/main/model-cpp/atoms/values/TimeSignatureValueAtom.h"
#include "src/main/model-cpp/atoms/values/TimeSignatureValueAtomNode.h"
#include "src/main/model-cpp/atoms/values/ValueAtomNode.h"
#include "src/main/model-cpp/document/MavroDocument.h"
#include "src/main/model-cpp/document/MavroDocumentNode.h"
#include "src/main/model-cpp/matrix/LaunchClipFromBeatTimeQueuedMatrixAction.h"
#include "src/main/model-cpp/matrix/LaunchClipQuantizedQueuedMatrixAction.h"
#include "src/main/model-cpp/matrix/MatrixSlot.h"
#include "src/main/model-cpp/matrix/MatrixTrackSlots.h"
#include "src/main/model-cpp/matrix/StopTrackQueuedMatrixAction.h"
#include "src/main/model-cpp/routing/TrackAudioDestination.h"
#include "src/main/model-cpp/sequencer/AutomationLaneSequencerChainBase.h"
#include "src/main/model-cpp/sequencer/ClipSequencerProcessor.h"
#include "src/main/model-cpp/sequencer/TrackAutomationLanesProcessor.h"
#include "src/main/model-cpp/sequencer/TrackSequencerProcessor.h"
#include "src/main/model-cpp/timeline/ArrangementAutomationTimeline.h"
#include "src/main/model-cpp/timeline/ArrangementAutomationTimelineNode.h"
#include "src/main/model-cpp/timeline/AutomationEventTimelineNode.h"
#include "src/main/model-cpp/timeline/FloatAutomationEventTimeline.h"
#include "src/main/model-cpp/timeline/InstrumentNoteClipEvent.h"
#include "src/main/model-cpp/timeline/InstrumentNoteClipEventNode.h"
#include "src/main/model-cpp/timeline/NoteClipEventNode.h"
#include "src/main/model-cpp/track/AutomationLaneNode.h"
#include "src/main/model-cpp/track/PermanentAutomationLane.h"
#include "src/main/model-cpp/track/Track.h"
#include "src/main/model-cpp/track/TrackFeedback.h"
#include "src/main/model-cpp/track/TrackFeedbackNode.h"
#include "src/main/model-cpp/track/TrackGroup.h"
#include "src/main/model-cpp/track/TrackNodes.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using modeltest::setOne;

using base::core::SmartPtr;
using componenttest::make;
using mvr::core::ClipEvent;
using mvr::core::NoteClipEventNode;
using mvr::core::TrackNode;
using mvr::core::TrackSequencerProcessor;
using Lines = std::vector<std::string>;
using sequencertest::CHUNK;
using sequencertest::QUARTER;

// The launcher operations the application would receive, as lines.
class ReportingTrack : public mvr::core::Track {
public:
    // The overrides append to one log, so the tests can compare the order of reports as well as
    // their content.
    void launchedOnEngine(ClipEvent* clip) override { log.push_back("launched " + name(clip)); }
    void stoppedOnEngine() override { log.push_back("stopped"); }
    void queuedOnEngine(ClipEvent* clip) override { log.push_back("queued " + name(clip)); }
    // A bool turns into 0 or 1 here, so the lines read "stop queued 1" or "stop queued 0".
    void queuedStopOnEngine(bool queued) override { log.push_back("stop queued " + std::to_string(queued)); }
    void queuedReturnToArrangementOnEngine(bool queued) override {
        log.push_back("return queued " + std::to_string(queued));
    }
    void queuedMatrixActionLaunchedOnEngine() override { log.push_back("action launched"); }
    void slotRecordOnEngine() override { log.push_back("slot record"); }
    void returnToArrangementOnEngine() override { log.push_back("returned"); }

    std::string name(ClipEvent const* clip) const {
        // Uses find instead of the index operator, which would insert an entry and could not be
        // used in a const method. A clip that is not registered shows up as "?" in the log.
        auto found = names.find(clip);
        return found == names.end() ? "?" : found->second;
    }

    // Null has an entry from the start, so a report without a clip reads "none" and cannot be
    // mistaken for one with an unknown clip.
    std::map<ClipEvent const*, std::string> names{{nullptr, "none"}};
    Lines log;
};

// A track whose launcher column holds clips A and B in slots 0 and 1 and an empty slot 2, with the
// track's node built from it. A and B loop over four beats and launch without quantisation; A's follow
// action after eight beats is "next in block".
class TrackLauncherTest : public componenttest::NodeChangeFixture {
protected:
    void SetUp() override {
        NodeChangeFixture::SetUp();
        track = componenttest::makeJournaling<ReportingTrack>();
        // Gives every property its default first; the relationships set further down replace those
        // values. Run later, this loop would work against them.
        for (pindra::core::PropertyDefinition* property : track->getDefinition()->getPropertyDefinitions())
            property->initWithDefaultInitialValue(track.get());
        column = make<mvr::core::MatrixTrackSlots>(mvr::core::MatrixTrackSlotsClass::getInstance());
        for (char const* name : {"A", "B", ""}) {
            auto slot = modeltest::withDefaults<mvr::core::MatrixSlot>(mvr::core::MatrixSlotClass::getInstance());
            if (*name != '\0') {
                clips.push_back(
                    make<mvr::core::InstrumentNoteClipEvent>(mvr::core::InstrumentNoteClipEventClass::getInstance()));
                slot->doSetClip(clips.back().get());
                // The log looks clips up by address. The clips vector keeps a reference to each,
                // so an address stays valid for the whole test.
                track->names[clips.back().get()] = name;
            }
            // The current count is the next free index, so the slots end up in the order of the
            // names.
            column->doAddSlot(slot.get(), column->getSlotCount());
        }
        // The column, input, feedback and first lane are put into the model before the node is
        // created, since the node hierarchy is built from what the track holds at that moment.
        mvr::core::TrackClass::getInstance()->getMatrixSlotsRelationshipDefinition()->initValue(track.get(),
                                                                                                column.get());
        auto input = modeltest::withDefaults<mvr::core::TrackAudioDestination>(
            mvr::core::TrackAudioDestinationClass::getInstance());
        input->doSetAudioBusType(mvr::core::AudioBusType::STEREO);
        mvr::core::TrackClass::getInstance()->getInputSummationPointRelationshipDefinition()->initValue(track.get(),
                                                                                                        input.get());
        auto feedback = make<mvr::core::TrackFeedback>(mvr::core::TrackFeedbackClass::getInstance());
        mvr::core::TrackClass::getInstance()->getTrackFeedbackRelationshipDefinition()->initValue(track.get(),
                                                                                                  feedback.get());
        firstLane = newLane();
        track->doAddAutomationLane(firstLane.get(), 0);
        // Creating the hierarchy also creates the nodes of the clips in the column, which the loop
        // below asserts and takes over.
        change([&] { node = static_cast<TrackNode*>(track->createEngineObjectNodeHierarchy()); });
        // A fatal failure in SetUp makes the framework skip the test body but still run TearDown.
        ASSERT_NE(node, nullptr);
        for (auto const& clip : clips) {
            ASSERT_NE(clip->getNode(), nullptr);
            // The fixture owns the clips' nodes from here on and frees them in TearDown; deleting
            // the track's node does not cover them.
            clipNodes.emplace_back(clip->getNode());
            contents.push_back(std::make_unique<sequencertest::ClipContent>(0, 4));
            // The content is attached to the node directly and does not exist in the model. The
            // contents vector owns it, one per clip.
            clipNode(clip.get())->setClipContentTimeline(contents.back()->node.get());
            send(clipNode(clip.get()), mvr::core::ClipEventNode::SET_LAUNCH_QUANTIZATION,
                 engine::Arguments::createWithInt(1));
        }
        // Only A gets a follow action. Launching A therefore makes the launcher queue B as well,
        // which the expected logs below show, whereas launching B queues nothing further.
        send(clipNode(clips[0].get()), mvr::core::ClipEventNode::SET_FOLLOW_ACTION,
             engine::Arguments::createWithInt(3));
        send(clipNode(clips[0].get()), mvr::core::ClipEventNode::SET_FOLLOW_ACTION_DELAY,
             engine::Arguments::createWithDouble(8.0));
    }
    // The track's node goes first (with the lanes it still lists), then the clips' nodes.
    void TearDown() override {
        change([&] { track->deleteEngineObjectNode(); });
        idle();
        // Must happen before the base class tears down. Left to the fixture's destructor, the
        // nodes would go only after that.
        clipNodes.clear();
        NodeChangeFixture::TearDown();
    }

    // Takes over the arguments and frees them when onMessage has returned, so callers can pass the
    // result of a create function straight in.
    static void send(mvr::core::EngineObjectNode* target, unsigned int message, engine::Arguments* arguments) {
        std::unique_ptr<engine::Arguments> owned(arguments);
        target->onMessage(message, owned.get());
    }
    // Null if the clip has no node or one of another kind. The tests use it for the fixture's own
    // clips, whose nodes SetUp has checked.
    static NoteClipEventNode* clipNode(ClipEvent const* clip) {
        return dynamic_cast<NoteClipEventNode*>(clip->getNode());
    }
    static SmartPtr<mvr::core::PermanentAutomationLane> newLane() {
        return make<mvr::core::PermanentAutomationLane>(mvr::core::PermanentAutomationLaneClass::getInstance());
    }
    // The clip is set on the action before anyone else sees it. The returned pointer takes its own
    // reference before the local one is released, so the action survives the return under its base
    // type.
    SmartPtr<mvr::core::QueuedMatrixAction> launch(ClipEvent* clip) {
        auto* definition = mvr::core::LaunchClipQuantizedQueuedMatrixActionClass::getInstance();
        auto action = make<mvr::core::LaunchClipQuantizedQueuedMatrixAction>(definition);
        definition->getClipRelationshipDefinition()->initValue(action.get(), clip);
        return SmartPtr<mvr::core::QueuedMatrixAction>(action.get());
    }
    // Null empties the queue. The change has reached the launcher when this returns: the tests
    // read getQueuedAction() right after it, without a chunk in between.
    void queue(mvr::core::QueuedMatrixAction* action) {
        change([&] { track->doSetQueuedMatrixAction(action); });
    }

    // One chunk of one quarter note starting at quarter q; with a tick at its start when ticking. The
    // node's reports to the model are delivered after it.
    void chunk(int q, bool playing = true, bool ticking = false) {
        node->processf(prepare(q, playing, ticking));
        // The context would otherwise go on pointing at this chunk's tick.
        clock.context.setBeatTimeTicks(nullptr, 0);
        idle();
    }
    // Separate from chunk() so that the allocation test can set up the context first and then
    // measure processf by itself.
    engine::Context* prepare(int q, bool playing = true, bool ticking = false) {
        // The clock hands out its context as const, but the playing state, delay and tick are set
        // on it per chunk. Widening q before the multiplication keeps the product in 64 bits,
        // which a position in quarters needs.
        auto* ctx = const_cast<engine::Context*>(clock.at(int64_t(q) * QUARTER));
        ctx->setIsPlaying(playing);
        ctx->setTotalProcessingDelay(totalProcessingDelay);
        // Splits the quarter count for 4/4: q = 11 gives 11 / 4 = 2 full bars and beat 11 % 4 = 3,
        // both counted from zero.
        engine::DetailedBeatTime at(int64_t(q) * QUARTER, q / 4, (unsigned short)(q % 4), 0);
        // Kept in a member because the context stores its address and is read after prepare() has
        // returned.
        tick = engine::BeatTimeTick(0, at, 0.0f);
        ctx->setBeatTimeTicks(ticking ? &tick : nullptr, ticking ? 1 : 0);
        return ctx;
    }
    // The launcher's commands of the last chunk: type and position.
    std::vector<std::pair<int32_t, int64_t>> launcherCommands() const {
        // Reads the launcher's first outport. The buffer holds the commands of the latest chunk,
        // so call this before processing another.
        auto const* buffer =
            static_cast<engine::EventOutport*>(node->getTrackSequencer()->getOutport(0))->getEventBuffer();
        std::vector<std::pair<int32_t, int64_t>> commands;
        for (unsigned i = 0; i < buffer->getCount(); ++i) {
            // This is the engine's event record, not the model's ClipEvent that the using
            // declaration above brings in; the qualification is needed to get the right one.
            auto const& event = *static_cast<engine::ClipEvent const*>(buffer->getRecord(i));
            commands.emplace_back(event.type, event.position);
        }
        return commands;
    }

    // The processors of the track's node are built for it.
    rootnodetest::TestEngine engine{nullptr, CHUNK};
    SmartPtr<ReportingTrack> track;
    SmartPtr<mvr::core::MatrixTrackSlots> column;
    std::vector<SmartPtr<mvr::core::InstrumentNoteClipEvent>> clips;
    SmartPtr<mvr::core::PermanentAutomationLane> firstLane;
    // Not owned here: TearDown deletes it through the track.
    TrackNode* node = nullptr;
    std::vector<std::unique_ptr<mvr::core::EngineObjectNode>> clipNodes;
    std::vector<std::unique_ptr<sequencertest::ClipContent>> contents;
    sequencertest::ChunkClock clock;
    engine::BeatTimeTick tick;
    // Counted like CHUNK and handed to the context by prepare(). It decides how long a launch
    // report is held back; with 0 the report comes with the same chunk.
    int totalProcessingDelay = 0;
};

TEST_F(TrackLauncherTest, TheLauncherStartsFromTheTrackAndAnswersFromItsColumn) {
    TrackSequencerProcessor* launcher = node->getTrackSequencer();
    ASSERT_NE(launcher, nullptr);
    EXPECT_EQ(launcher->getTrack(), node);
    EXPECT_EQ(launcher->getMode(), TrackSequencerProcessor::ARRANGEMENT);
    EXPECT_FALSE(launcher->isArmed());
    // The block is the run of clips in the column: B follows A, and after B the empty slot ends
    // it, so the result is null and does not wrap round to A. For the same reason getLastClip
    // gives B and not slot 2.
    EXPECT_EQ(node->getNextClipInBlock(clipNode(clips[0].get())), clipNode(clips[1].get()));
    EXPECT_EQ(node->getNextClipInBlock(clipNode(clips[1].get())), nullptr);
    EXPECT_EQ(node->getFirstClip(), clipNode(clips[0].get()));
    EXPECT_EQ(node->getLastClip(), clipNode(clips[1].get()));
    // "arm" reaches the launcher as well as the monitoring.
    change([&] { track->doSetArm(true); });
    EXPECT_TRUE(launcher->isArmed());
    EXPECT_TRUE(node->isArmed());
}

TEST_F(TrackLauncherTest, AQueuedLaunchReportsAtOnceAndTheLaunchOnceItIsAudible) {
    // 1.5 chunks of processing delay: the launch report comes with the end of the next chunk.
    totalProcessingDelay = int(CHUNK) * 3 / 2;
    SmartPtr<mvr::core::QueuedMatrixAction> action = launch(clips[0].get());
    queue(action.get());
    chunk(0);
    EXPECT_EQ(launcherCommands().back().first, engine::ClipEvent::START_CLIP);
    // The launcher already plays A here although the model has not been told: its own state runs
    // ahead of the report by the processing delay.
    EXPECT_EQ(node->getTrackSequencer()->getCurrentClip(), clipNode(clips[0].get()));
    // The launch clears the queued clip, A's follow action queues B (the next clip of its block), and the
    // queued action was launched.
    EXPECT_EQ(track->log, (Lines{"queued none", "queued B", "action launched"}));
    chunk(1);
    EXPECT_EQ(track->log, (Lines{"queued none", "queued B", "action launched", "launched A"}));

    // A stop while the transport is stopped goes at once; its report names no clip.
    track->log.clear();
    // With no delay left the stop is reported within its own chunk, so a single chunk is enough
    // below.
    totalProcessingDelay = 0;
    SmartPtr<mvr::core::StopTrackQueuedMatrixAction> stop =
        make<mvr::core::StopTrackQueuedMatrixAction>(mvr::core::StopTrackQueuedMatrixActionClass::getInstance());
    queue(stop.get());
    chunk(2, false);
    EXPECT_EQ(node->getTrackSequencer()->getMode(), TrackSequencerProcessor::STOPPED);
    // The first line clears B, which A's follow action had left queued. The stop thus cancels the
    // pending follow-up as well.
    EXPECT_EQ(track->log, (Lines{"queued none", "action launched", "stopped"}));

    // Emptying the queue aborts the launch that waited in it.
    track->log.clear();
    SmartPtr<mvr::core::QueuedMatrixAction> next = launch(clips[1].get());
    // Both changes are made before a chunk runs, so the launcher has no chance to act on the
    // launch. The log stays empty, which means that neither queueing nor emptying is reported by
    // itself.
    queue(next.get());
    queue(nullptr);
    EXPECT_EQ(node->getTrackSequencer()->getQueuedAction(), nullptr);
    chunk(3);
    EXPECT_EQ(node->getTrackSequencer()->getCurrentClip(), nullptr);
    EXPECT_TRUE(track->log.empty());
}

TEST_F(TrackLauncherTest, AClipRemovedWhileItsLaunchReportWaitsIsNeverReported) {
    // 2.5 chunks make the report due at the end of the third chunk, which leaves time to remove
    // the clip while it waits.
    totalProcessingDelay = int(CHUNK) * 5 / 2;
    SmartPtr<mvr::core::QueuedMatrixAction> action = launch(clips[1].get());
    queue(action.get());
    chunk(0);
    // Makes sure a report is really waiting; otherwise the later count of 0 would prove nothing.
    EXPECT_EQ(node->getPendingFeedbackCount(), 1u);
    // The launcher forgets the playing clip (its queue is cleared) and stops it with the next chunk.
    change([&] { track->aboutToRemoveLauncherClip(clips[1].get()); });
    // With chunk 0 this makes four chunks, one past the point where the report would have been
    // due, so its absence is not a matter of being early.
    for (int q = 1; q < 4; ++q)
        chunk(q);
    EXPECT_EQ(node->getPendingFeedbackCount(), 0u);
    EXPECT_EQ(node->getTrackSequencer()->getCurrentClip(), nullptr);
    EXPECT_EQ(node->getTrackSequencer()->getMode(), TrackSequencerProcessor::STOPPED);
    // The second "queued none" comes from the removal. There is neither "launched B" nor
    // "stopped".
    EXPECT_EQ(track->log, (Lines{"queued none", "action launched", "queued none"}));
}

// The launcher's state and the clip's loop passes reach the feedback record; a chunk publishes the loop
// count of the chunk before.
TEST_F(TrackLauncherTest, TheFeedbackRecordFollowsTheLaunchedClipAndItsLoops) {
    // The node writes into this array directly, so it has to stay in scope for all the chunks
    // below. Byte 0 is the state, bytes 1 to 4 the loop count.
    unsigned char record[mvr::core::TrackFeedbackNode::RECORD_SIZE] = {};
    ASSERT_NE(node->getTrackFeedback(), nullptr);
    node->getTrackFeedback()->attachRecord(record);
    // A chunk before the launch, to see the stopped state being written.
    chunk(0);
    EXPECT_EQ(record[0], mvr::core::TrackFeedbackNode::STOPPED);
    SmartPtr<mvr::core::QueuedMatrixAction> action = launch(clips[1].get());
    queue(action.get());
    // The count is stored low byte first at an odd offset, so it is put together byte by byte. The
    // top byte is widened to unsigned first, as shifting it by 24 in an int could run into the
    // sign bit.
    auto loopCount = [&] { return int32_t(record[1] | record[2] << 8 | record[3] << 16 | uint32_t(record[4]) << 24); };
    // Holds the sequencer's count after the latest chunk. The loop compares the record with it
    // before refreshing it, which is what pins down the delay of one chunk.
    int32_t before = node->getClipSequencer()->getLoopCount();
    for (int q = 1; q < 12; ++q) {
        chunk(q);
        EXPECT_EQ(record[0], mvr::core::TrackFeedbackNode::PLAYING) << q;
        EXPECT_EQ(loopCount(), before) << q;
        before = node->getClipSequencer()->getLoopCount();
    }
    // B loops every four beats: two passes by beat 11.
    EXPECT_EQ(before, 2);
}

// Launches, their reports to the model and the delayed launch reports: the node's chunks allocate nothing.
TEST_F(TrackLauncherTest, LaunchingThroughTheNodeAllocatesNothing) {
    totalProcessingDelay = int(CHUNK) / 2;
    chunk(0);
    // Made before counting starts, because creating an action allocates. Queueing and idle() stay
    // outside the counted stretch for the same reason, leaving just processf in it.
    SmartPtr<mvr::core::QueuedMatrixAction> actions[] = {launch(clips[0].get()), launch(clips[1].get())};
    long allocations = 0;
    for (int q = 1; q < 9; ++q) {
        // Queues on odd quarters and alternates the clips: q = 1 and 5 give index 0, clip A; q = 3
        // and 7 give index 1, clip B.
        if (q % 2 != 0)
            queue(actions[(q / 2) % 2].get());
        engine::Context* ctx = prepare(q);
        enginetest::startCountingAllocations();
        node->processf(ctx);
        allocations += enginetest::stopCountingAllocations();
        idle();
    }
    EXPECT_EQ(allocations, 0);
    // Shows that launches did take place, so the zero above is not that of idle chunks. B is last
    // since it was queued at q = 7, and the half chunk of delay has run out by q = 8.
    EXPECT_EQ(track->log.back(), "launched B");
}

TEST_F(TrackLauncherTest, ALaunchFromABeatTimeStartsTheClipThere) {
    struct Case {
        double beats;
        int64_t position; // beats × 2^32, truncated toward zero
    };
    // 0.1 × 2^32 is 429496729.6. The negative case tells truncation from rounding down: it must
    // give -429496729 and not -429496730.
    for (Case c : {Case{2.5, 10737418240}, Case{0.1, 429496729}, Case{-0.1, -429496729}}) {
        auto* definition = mvr::core::LaunchClipFromBeatTimeQueuedMatrixActionClass::getInstance();
        auto action = make<mvr::core::LaunchClipFromBeatTimeQueuedMatrixAction>(definition);
        definition->getClipRelationshipDefinition()->initValue(action.get(), clips[1].get());
        definition->getBeatTimeAttributeDefinition()->initValue(action.get(), c.beats);
        // Without quantisation the launch happens in the chunk that follows, so one chunk per case
        // is enough.
        definition->getShouldQuantizeAttributeDefinition()->initValue(action.get(), false);
        queue(action.get());
        // Starts at quarter 0 each time, with a tick at the start of the chunk, so the expected
        // position comes from the action's beats alone.
        chunk(0, true, true);
        auto const commands = launcherCommands();
        ASSERT_FALSE(commands.empty()) << c.beats;
        EXPECT_EQ(commands.back(), std::make_pair(int32_t(engine::ClipEvent::START_CLIP), c.position)) << c.beats;
        // Empties the queue so that the next case starts without this action.
        queue(nullptr);
    }
}

TEST_F(TrackLauncherTest, AutomationLanesRunInTheAutomationLanesProcessorAndLetGoOfTheirAtoms) {
    mvr::core::TrackAutomationLanesProcessor* lanes = node->getAutomationLanesProcessor();
    ASSERT_NE(lanes, nullptr);
    // The lane the track had when its node was built.
    ASSERT_EQ(lanes->getAutomationLaneCount(), 1u);
    EXPECT_EQ(lanes->getAutomationLane(0), firstLane->getNode());
    EXPECT_EQ(node->getChildContainer(TrackNode::AUTOMATION_LANES)->getChildCount(), 1u);

    auto atom = modeltest::withDefaults<mvr::core::DecimalValueAtom>(mvr::core::DecimalValueAtomClass::getInstance());
    auto* atomNode = static_cast<mvr::core::ValueAtomNode*>(atom->createEngineObjectNodeHierarchy());
    auto second = newLane();
    auto third = newLane();
    change([&] {
        // Inserting at 0 pushes the first lane to 1, and the third is added behind it at 2. The
        // processor has to keep the track's order, not the order of arrival: second, first, third.
        track->doAddAutomationLane(second.get(), 0);
        track->doAddAutomationLane(third.get(), 2);
        // Set in the same change as the lane's insertion, so the lane's node has to connect an
        // atom that arrives right after it was created.
        second->doSetValueAtom(atom.get());
    });
    ASSERT_EQ(lanes->getAutomationLaneCount(), 3u);
    EXPECT_EQ(lanes->getAutomationLane(0), second->getNode());
    EXPECT_EQ(lanes->getAutomationLane(1), firstLane->getNode());
    EXPECT_EQ(lanes->getAutomationLane(2), third->getNode());
    auto* secondNode = static_cast<mvr::core::AutomationLaneNode*>(second->getNode());
    ASSERT_NE(secondNode->getSequencerChain(), nullptr);
    // The link has two ends: the lane's node owns up to the same chain that the atom's node reads
    // from. The checks below watch the atom's end.
    EXPECT_EQ(atomNode->getSequencerChain(), secondNode->getSequencerChain());
    chunk(0);

    // A removed lane no longer plays into its atom.
    change([&] { track->doRemoveAutomationLane(second.get(), 0, false); });
    ASSERT_EQ(lanes->getAutomationLaneCount(), 2u);
    EXPECT_EQ(lanes->getAutomationLane(0), firstLane->getNode());
    EXPECT_EQ(atomNode->getSequencerChain(), nullptr);

    // Clearing lets go of every atom as well.
    change([&] { third->doSetValueAtom(atom.get()); });
    idle();
    EXPECT_NE(atomNode->getSequencerChain(), nullptr);
    change([&] { track->doClearAutomationLanes(); });
    EXPECT_EQ(lanes->getAutomationLaneCount(), 0u);
    EXPECT_EQ(atomNode->getSequencerChain(), nullptr);
    // Runs a chunk with the lanes gone, so anything still trying to play one would show up.
    chunk(1);

    // The lanes' nodes are nobody's now: they go, then the atom's.
    change([&] {
        for (auto* lane : {firstLane.get(), second.get(), third.get()})
            lane->deleteEngineObjectNode();
    });
    idle();
    change([&] { atom->deleteEngineObjectNode(); });
    idle();
}

// A lane read with the document has its timeline and atom set before any node exists, so no message told
// its node of them: once the document's node is built, the lane's node takes both from its model and its
// chain plays that timeline's events into that atom.
TEST_F(TrackLauncherTest, ALaneReadWithTheDocumentTakesItsTimelineAndAtomFromItsModel) {
    auto atom = modeltest::withDefaults<mvr::core::DecimalValueAtom>(mvr::core::DecimalValueAtomClass::getInstance());
    auto* atomNode = static_cast<mvr::core::ValueAtomNode*>(atom->createEngineObjectNodeHierarchy());
    auto timeline =
        make<mvr::core::ArrangementAutomationTimeline>(mvr::core::ArrangementAutomationTimelineClass::getInstance());
    auto events =
        make<mvr::core::FloatAutomationEventTimeline>(mvr::core::FloatAutomationEventTimelineClass::getInstance());
    // Set through initValue, as when a document is read: it puts the value in place without the
    // change messages that the doSet methods in the test above rely on.
    mvr::core::AutomationTimelineClass::getInstance()->getAutomationEventTimelineRelationshipDefinition()->initValue(
        timeline.get(), events.get());
    auto lane = newLane();
    mvr::core::PermanentAutomationLaneClass::getInstance()
        ->getArrangementTrackAutomationTimelineRelationshipDefinition()
        ->initValue(lane.get(), timeline.get());
    mvr::core::AutomationLaneClass::getInstance()->getValueAtomRelationshipDefinition()->initValue(lane.get(),
                                                                                                   atom.get());
    // This lane is not added to the fixture's track, so TearDown will not delete its node; the end
    // of this test has to.
    auto* laneNode = static_cast<mvr::core::AutomationLaneNode*>(lane->createEngineObjectNodeHierarchy());
    ASSERT_NE(laneNode, nullptr);
    // Creating the node does not yet connect the timeline. That is left to the second step,
    // afterDocumentNodeCreated, and this check keeps the two apart.
    EXPECT_EQ(laneNode->getArrangementAutomationTimeline(), nullptr);

    laneNode->afterDocumentNodeCreated(lane.get());
    // The test does not create a node for the timeline itself, so it must have come about in the
    // steps above. Null is ruled out before it is used.
    auto const* timelineNode = dynamic_cast<mvr::core::ArrangementAutomationTimelineNode*>(timeline->getNode());
    ASSERT_NE(timelineNode, nullptr);
    ASSERT_NE(timelineNode->getAutomationEventTimeline(), nullptr);
    EXPECT_EQ(laneNode->getArrangementAutomationTimeline(), timelineNode->getAutomationEventTimeline());
    EXPECT_EQ(laneNode->getValueAtomNode(), atomNode);
    ASSERT_NE(laneNode->getSequencerChain(), nullptr);
    EXPECT_EQ(atomNode->getSequencerChain(), laneNode->getSequencerChain());
    // The node knowing its timeline is not enough; the chain that plays the events must have been
    // given the same one.
    EXPECT_EQ(laneNode->getSequencerChain()->getArrangementAutomationTimeline(),
              timelineNode->getAutomationEventTimeline());

    // The lane's node goes first, with idle() in between, because it refers to the nodes of the
    // timeline and the atom that are deleted next.
    change([&] { lane->deleteEngineObjectNode(); });
    idle();
    change([&] {
        timeline->deleteEngineObjectNode();
        atom->deleteEngineObjectNode();
    });
    idle();
}

// The master track of a document with a transport in 4/4: a clip it launches in 3/4 sets the transport's
// time signature from the launch tick on.
TEST(MasterTrackLauncherTest, ALaunchedClipsTimeSignatureReachesTheTransport) {
    // There is no fixture here, so the test registers the model and sets up the engine itself
    // before anything is built on them.
    modeltest::registeredModel();
    rootnodetest::TestEngine engine(nullptr, CHUNK);
    auto document = rootnodetest::newDocument(true);
    auto transport = transporttest::newTransport();
    auto atom = make<mvr::core::TimeSignatureValueAtom>(mvr::core::TimeSignatureValueAtomClass::getInstance());
    // The value attribute holds the whole signature in one integer, made by the same helper that
    // later makes 3/4 for the clip.
    mvr::core::TimeSignatureValueAtomClass::getInstance()->getValueAttributeDefinition()->initValue(
        atom.get(), engine::TimeSignature::getTimeSignatureValue(4, 4, 16));
    setOne(transport.get(), "time_signature", atom.get());
    setOne(document.get(), "transport", transport.get());
    auto group = modeltest::withDefaults<mvr::core::TrackGroup>(mvr::core::TrackGroupClass::getInstance());
    auto master = modeltest::withDefaults<mvr::core::Track>(mvr::core::TrackClass::getInstance());
    setOne(group.get(), "master_track", master.get());
    setOne(document.get(), "track_group", group.get());
    std::unique_ptr<mvr::core::MavroDocumentNode> root(new mvr::core::MavroDocumentNode(document.get()));
    // The nodes are built from the document here, so the transport with its signature and the
    // group with its master must be linked by now.
    root->init();
    TrackNode* masterNode = root->getTrackGroupNode()->getMasterTrack();
    mvr::core::TimeSignatureValueAtomNode* signature = root->getTransport()->getTimeSignatureNode();
    ASSERT_NE(signature, nullptr);
    // The master's node holds the transport's own signature node and not a copy, so what a launch
    // writes through it is seen by the transport.
    EXPECT_EQ(masterNode->getTimeSignature(), signature);

    sequencertest::ClipContent content(0, 4);
    std::unique_ptr<engine::Arguments> threeFour(
        engine::Arguments::createWithInt(engine::TimeSignature::getTimeSignatureValue(3, 4, 16)));
    // The signature is sent to the clip's content, where the master finds it at launch.
    content.node->onMessage(mvr::core::ClipContentTimelineNode::SET_TIME_SIGNATURE, threeFour.get());
    // Has no model object, as the launch needs just the node and its content. Declared after the
    // content so that it is destroyed first.
    mvr::core::InstrumentNoteClipEventNode clip(nullptr);
    clip.setClipContentTimeline(content.node.get());
    sequencertest::ChunkClock clock;
    // Eight quarters are bar 2, beat 0 in 4/4. A position other than zero makes the start time
    // checked below distinguishable from an untouched one.
    engine::BeatTimeTick tick(0, engine::DetailedBeatTime(8 * QUARTER, 2, 0, 0), 0.0f);
    // Calls the node's launch callback directly, with the clock, the tick and the clip, and so
    // leaves out the launcher's queue.
    masterNode->onLaunchClip(clock.at(8 * QUARTER), 0, &tick, &clip);
    EXPECT_EQ(signature->getCurrentSignature().getNumerator(), 3);
    EXPECT_EQ(signature->getCurrentSignature().getStartTime(), 8 * QUARTER);
}

} // namespace
