// The transport model object: its members, the messages its hooks send to the node, the node's reports
// coming back, and the transport's place in the dummy device and the document's root node.
#include "model-gen/mavro_core/ArrangementTimelineClass.h"
#include "model-gen/test/DocumentRootNodeTestSupport.h"
#include "model-gen/test/DocumentTestSupport.h"
#include "model-gen/test/TransportTestSupport.h"

#include "pindra/core/BoolAttributeDefinition.h"
#include "pindra/core/DoubleAttributeDefinition.h"
#include "pindra/core/EnumAttributeDefinition.h"
#include "pindra/core/EnumValueDefinition.h"
#include "pindra/core/Int32AttributeDefinition.h"
#include "pindra/core/ModelChangeListener.h"
#include "pindra/core/OneToOneRelationship.h"
#include "pindra/core/OperationDefinition.h"
#include "src/main/model-cpp/preferences/dummy/DummyAudioHostApiIoDevice.h"
#include "src/main/model-cpp/timeline/ArrangementTimeline.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {

using mvr::core::NodeManager;
using mvr::core::TransportClass;
using mvr::core::TransportNode;
using transporttest::QUARTER;
using transporttest::Report;
using transporttest::TransportFixture;

// Compares the whole list at once, so a missing, extra, renamed or moved member fails. The order
// is not that of the ids: playback_start_time has 2839, while is_playing, further down, has 536.
TEST(TransportDefinitionTest, TheOwnMembersComeInDefinitionOrderWithTheirIds) {
    modeltest::registeredModel();
    std::vector<std::pair<std::string, int32_t>> const expected{
            {"tempo", 529},
            {"time_signature", 530},
            {"groove", 531},
            {"tonal_space", 532},
            {"current_timeline", 533},
            {"playback_start_time", 2839},
            {"playback_start_time_in_seconds", 4945},
            {"playback_stop_after_duration", 9681},
            {"loop_start_time_in_seconds", 4947},
            {"is_playing", 536},
            {"record", 1088},
            {"punch_in", 2101},
            {"punch_out", 2102},
            {"write_arranger_automation", 2995},
            {"write_clip_launcher_automation", 3392},
            {"automation_write_mode", 2991},
            {"overdub_when_recording", 3373},
            {"overdub_playing_launcher_clips", 3597},
            {"engine_shared_memory_helper", 3604},
            {"queued_arranger_launch_position", 3683},
            {"queued_arranger_launch_position_is_quantized", 9733},
            {"pre_roll_on_transport_start", 4864},
            {"crossfade", 5207},
            {"midi_clock_slave_component", 7051},
            {"ableton_link_component", 7133},
            {"engine_jumped_to_queued_position", 3684},
            {"request_transport_start", 5807},
            {"transport_starting", 5808},
            {"transport_ready_to_start", 5812},
            {"transport_started", 5811},
            {"request_transport_stop", 5809},
            {"transport_stopped", 5810},
            {"request_synchronize_to_host", 6913},
            {"request_synchronize_to_midi_clock_beat", 6914},
            {"request_synchronize_to_ableton_link", 7135},
    };
    auto* definition = TransportClass::getInstance();
    EXPECT_EQ(definition->getId(), 215);
    EXPECT_EQ(modeltest::text(definition->getParentClass()->getName()), "component");
    std::vector<std::pair<std::string, int32_t>> own;
    for (auto const& member : definition->getMemberDefinitions()) {
        // Members declared by another class, such as the parent "component", are left out, so a
        // change there does not disturb this list.
        if (member->getDeclaringClass() == definition)
            own.emplace_back(modeltest::text(member->getName()), member->getId());
    }
    EXPECT_EQ(own, expected);
}

TEST(TransportDefinitionTest, ADefaultTransportIsStoppedWithOverdubOnAndNothingQueued) {
    auto transport = transporttest::newTransport();
    EXPECT_FALSE(transport->getIsPlaying());
    EXPECT_FALSE(transport->getRecord());
    EXPECT_TRUE(transport->getOverdubWhenRecording());
    EXPECT_EQ(transport->getAutomationWriteMode(), mvr::core::AutomationWriteMode::LATCH);
    // For both the stop duration and the queued position, -1.0 is the value that stands for none.
    // Zero would not do for the position, as it is a valid place in the arrangement.
    EXPECT_EQ(transport->getPlaybackStopAfterDuration(), -1.0);
    EXPECT_EQ(transport->getQueuedArrangerLaunchPosition(), -1.0);
    EXPECT_TRUE(transport->getQueuedArrangerLaunchPositionIsQuantized());
    EXPECT_EQ(transport->getPreRollOnTransportStart(), 0);
    // The default enum value has id 0 and reads back as LATCH above; TransportModelTest relies on
    // the same numbering when it expects TOUCH to arrive as 1.
    EXPECT_EQ(TransportClass::getInstance()->getAutomationWriteModeAttributeDefinition()->getDefaultValue()->getId(), 0);
    EXPECT_FALSE(transport->isPreviewPlayerTransport());
}

// Beat time is a fixed-point integer with 2^32 units to the quarter, so 1.5 beats become
// 6442450944 units. Converting a NaN or an out-of-range double straight to an integer is undefined
// in C++, which is why those inputs have results of their own: 0 for NaN, and the nearest limit
// for huge values.
TEST(TransportDefinitionTest, BeatsBecomeBeatTimeTruncatedAndSaturated) {
    struct Case {
        double beats;
        engine::BeatTime expected;
    };
    constexpr double QUARTER_AS_DOUBLE = 4294967296.0;
    // Dividing one unit by two gives 0.5 after scaling, which truncates to 0. The negative twin
    // tells truncation from rounding down, which would give -1.
    for (Case c : {Case{1.5, 3 * QUARTER / 2}, Case{-1.0, -QUARTER}, Case{1.0 / QUARTER_AS_DOUBLE / 2.0, 0},
                   Case{-1.0 / QUARTER_AS_DOUBLE / 2.0, 0}, Case{std::nan(""), 0},
                   Case{1e300, std::numeric_limits<engine::BeatTime>::max()},
                   Case{-1e300, std::numeric_limits<engine::BeatTime>::min()}}) {
        EXPECT_EQ(mvr::core::beatsToBeatTime(c.beats), c.expected) << c.beats;
    }
}

// Hears the one-to-one changes announced below the object it is added to.
class OneToOneJournal : public pindra::core::ModelChangeListener {
public:
    struct Entry {
        // Plain pointers, kept for comparing identity only. Holding references here would disturb
        // the reference counts that the timeline test measures.
        pindra::core::OneToOneRelationship* relationship;
        pindra::core::ModelObject* newValue;
        bool deleted;
    };
    // Called before the change takes effect, so the new value has to be taken from the argument,
    // not read back from the relationship.
    void aboutToChangeOneToOneRelationship(pindra::core::OneToOneRelationship* relationship,
                                           pindra::core::ModelObject* newValue, bool deleted) override {
        entries.push_back({relationship, newValue, deleted});
    }
    // Changes to one-to-many relationships are dropped, so the number of entries counts one-to-one
    // changes alone.
    void aboutToInsertItem(pindra::core::OneToManyRelationship*, pindra::core::ModelObject*, unsigned long) override {}
    void aboutToRemoveItem(pindra::core::OneToManyRelationship*, pindra::core::ModelObject*, unsigned long,
                           bool) override {}
    void aboutToRemoveAllItems(pindra::core::OneToManyRelationship*) override {}
    std::vector<Entry> entries;
};

// A transport whose current timeline is `first` (id 40), and another timeline (id 41).
class TransportCurrentTimelineTest : public ::testing::Test {
protected:
    // Runs before a test adds its listener, so this first assignment does not appear in a
    // OneToOneJournal.
    void SetUp() override { definition->doSetValue(transport.get(), first.get()); }

    base::core::SmartPtr<transporttest::JournallingTransport> transport = transporttest::newTransport();
    base::core::SmartPtr<mvr::core::ArrangementTimeline> first =
        modeltest::withDefaults<mvr::core::ArrangementTimeline>(mvr::core::ArrangementTimelineClass::getInstance(), 40);
    base::core::SmartPtr<mvr::core::ArrangementTimeline> second =
        modeltest::withDefaults<mvr::core::ArrangementTimeline>(mvr::core::ArrangementTimelineClass::getInstance(), 41);
    TransportClass::CurrentTimelineRelationshipDefinition* definition =
        TransportClass::getInstance()->getCurrentTimelineRelationshipDefinition();
};

// "current_timeline" is weak: a change is announced only for another timeline, as one whose old target is
// not deleted, and the transport holds no reference to it.
TEST_F(TransportCurrentTimelineTest, OnlyAnotherTimelineIsAnnouncedAndNoReferenceIsTaken) {
    ASSERT_EQ(transport->getCurrentTimeline(), first.get());
    // Both counts are taken while `first` is the current timeline. If the relationship held a
    // reference, the switch below would lower the first count and raise the second.
    int32_t const firstCount = first->getRefCount();
    int32_t const secondCount = second->getRefCount();
    base::core::SmartPtr<OneToOneJournal> journal(new OneToOneJournal);
    transport->addModelChangeListener(journal.get());

    definition->doSetValue(transport.get(), first.get());
    EXPECT_TRUE(journal->entries.empty()) << "the timeline already held";

    definition->doSetValue(transport.get(), second.get());
    // An assertion and not an expectation, because the next lines index entry 0.
    ASSERT_EQ(journal->entries.size(), 1u);
    EXPECT_EQ(journal->entries[0].relationship, transport->getCurrentTimelineRelationship());
    EXPECT_EQ(journal->entries[0].newValue, second.get());
    EXPECT_FALSE(journal->entries[0].deleted) << "the old timeline is not the transport's to delete";
    EXPECT_EQ(transport->getCurrentTimeline(), second.get());
    EXPECT_EQ(first->getRefCount(), firstCount);
    EXPECT_EQ(second->getRefCount(), secondCount);
    // The journal is local to this test while the transport belongs to the fixture and lives
    // longer, so the listener is taken off before the journal is released.
    transport->removeModelChangeListener(journal.get());
}

// The engine asks the application for a new current timeline: one pointer change request, and the stored
// pointer stays until the application's answer comes back as a change.
TEST_F(TransportCurrentTimelineTest, SetCurrentTimelineQueuesOneRequestAndStoresNothing) {
    // Collects, as text, what the transport sends while the lambda runs. The check inside the
    // lambda shows that the pointer is unchanged right after the call, and the one after it that
    // sending the request did not change it either.
    std::vector<std::string> const sent = documenttest::sentBy(transport.get(), [&](pindra::client::Client*) {
        transport->setCurrentTimeline(second.get());
        EXPECT_EQ(transport->getCurrentTimeline(), first.get());
    });
    ASSERT_EQ(sent.size(), 1u);
    // The transport (215), "current_timeline" (533), the new timeline (41).
    EXPECT_EQ(sent, std::vector<std::string>{
                        "set_pointer_value_to_object_change_request object_id=215 property_id=533 to_object_id=41"});
    EXPECT_EQ(transport->getCurrentTimeline(), first.get());
    // The answer.
    definition->doSetValue(transport.get(), second.get());
    EXPECT_EQ(transport->getCurrentTimeline(), second.get());
}

// The model object with its node: changes run through the definitions as the application's would.
class TransportModelTest : public TransportFixture {
protected:
    // The node is created inside a change, with the manager current. The cast gives null if the
    // transport makes another kind of node, which the first test asserts against before it uses
    // the node.
    TransportModelTest() {
        begin();
        node.reset(dynamic_cast<TransportNode*>(transport->createEngineObjectNode()));
        end();
    }
    ~TransportModelTest() override {
        // The object goes first and forgets its node; the fixture then deletes the node.
        transport = nullptr;
    }
    // Opens a change by hand. The manager must be made current before model code runs, because
    // changes are delivered through the current manager.
    void begin() {
        NodeManager::setEnginePresent(true);
        NodeManager::setCurrent(&manager);
        manager.beginChange();
    }
    // Mirrors begin(): the change is closed while the manager is still current, and only then is
    // the manager withdrawn. Code that runs between two changes therefore finds no current
    // manager.
    void end() {
        manager.endChange();
        NodeManager::setCurrent(nullptr);
    }
    // One change from the application, delivered to the node at once (nothing else drains the changes).
    void change(std::function<void()> const& apply) {
        // Since end() delivers the change, a test can inspect the node straight after this call,
        // without processing a chunk first.
        begin();
        apply();
        end();
    }
    TransportClass* definition() const { return TransportClass::getInstance(); }
};

// Each row applies one attribute through its definition, then checks the model and the node
// separately, so a failure tells a value that was not stored from a message that was not
// delivered. The rows share one transport and run in order, so values set by earlier rows are
// still in place.
TEST_F(TransportModelTest, EachChangeFromTheApplicationIsStoredAndReachesTheNode) {
    ASSERT_NE(node, nullptr);
    auto* d = definition();
    struct Case {
        char const* what;
        std::function<void()> apply;
        std::function<bool()> stored;
        std::function<bool()> reached;
    };
    // Positions and durations in beats reach the node as beat time, so 2.25 becomes 9 * QUARTER /
    // 4, while values in seconds arrive as the same double. As the transport is stopped, a new
    // start position also moves the node's current time.
    std::vector<Case> const cases{
            {"playback_start_time", [&] { d->getPlaybackStartTimeAttributeDefinition()->doSetValue(transport.get(), 2.25); },
             [&] { return transport->getPlaybackStartTime() == 2.25; },
             [&] { return node->getPlaybackStartPosition() == 9 * QUARTER / 4 && node->getBeatTime() == 9 * QUARTER / 4; }},
            {"playback_start_time_in_seconds",
             [&] { d->getPlaybackStartTimeInSecondsAttributeDefinition()->doSetValue(transport.get(), 4.5); },
             [&] { return transport->getPlaybackStartTimeInSeconds() == 4.5; },
             [&] { return node->getPlaybackStartTime() == 4.5 && node->getTimeInSeconds() == 4.5; }},
            {"playback_stop_after_duration",
             [&] { d->getPlaybackStopAfterDurationAttributeDefinition()->doSetValue(transport.get(), 3.0); },
             [&] { return transport->getPlaybackStopAfterDuration() == 3.0; },
             [&] { return node->getStopAfterDuration() == 3 * QUARTER; }},
            {"loop_start_time_in_seconds",
             [&] { d->getLoopStartTimeInSecondsAttributeDefinition()->doSetValue(transport.get(), 1.5); },
             [&] { return transport->getLoopStartTimeInSeconds() == 1.5; }, [&] { return node->getLoopStartTime() == 1.5; }},
            {"record", [&] { d->getRecordAttributeDefinition()->doSetValue(transport.get(), true); },
             [&] { return transport->getRecord(); }, [&] { return node->isRecordArmed(); }},
            {"pre_roll_on_transport_start",
             [&] { d->getPreRollOnTransportStartAttributeDefinition()->doSetValue(transport.get(), 2); },
             [&] { return transport->getPreRollOnTransportStart() == 2; }, [&] { return node->getPreRoll() == 2; }},
            {"automation_write_mode",
             [&] {
                 // The model holds an enum value, but the node gets its number: TOUCH is expected
                 // as 1.
                 d->getAutomationWriteModeAttributeDefinition()->doSetValue(transport.get(),
                                                                           mvr::core::AutomationWriteMode::TOUCH);
             },
             [&] { return transport->getAutomationWriteMode() == mvr::core::AutomationWriteMode::TOUCH; },
             [&] { return node->getAutomationWriteMode() == 1; }},
            {"queued_arranger_launch_position",
             [&] { d->getQueuedArrangerLaunchPositionAttributeDefinition()->doSetValue(transport.get(), 12.0); },
             [&] { return transport->getQueuedArrangerLaunchPosition() == 12.0; },
             [&] { return node->getQueuedLaunchPosition() == 12 * QUARTER && node->isQueuedLaunchQuantized(); }},
    };
    for (Case const& c : cases) {
        change(c.apply);
        EXPECT_TRUE(c.stored()) << c.what << " was not stored";
        EXPECT_TRUE(c.reached()) << c.what << " did not reach the node";
    }
}

TEST_F(TransportModelTest, TheSwitchesReachTheContextThroughTheNode) {
    auto* d = definition();
    change([&] {
        // This switch is on by default, so turning it off is what makes its arrival visible; the
        // others are turned on.
        d->getOverdubWhenRecordingAttributeDefinition()->doSetValue(transport.get(), false);
        d->getOverdubPlayingLauncherClipsAttributeDefinition()->doSetValue(transport.get(), true);
        d->getWriteArrangerAutomationAttributeDefinition()->doSetValue(transport.get(), true);
        d->getWriteClipLauncherAutomationAttributeDefinition()->doSetValue(transport.get(), true);
    });
    // The context is read only after a chunk has been processed with the transport started, not
    // straight after the change.
    settle();
    node->transportStarted();
    chunk(64);
    EXPECT_FALSE(context.isOverdubbingWhenRecording());
    EXPECT_TRUE(context.isOverdubbingPlayingLauncherClips());
    EXPECT_TRUE(context.getWriteArrangerAutomation());
    EXPECT_TRUE(context.getWriteClipLauncherAutomation());
}

// The flag is stored in the model at once, but the node keeps its old value, true, until a
// position message carries the new one. Code that changes both must therefore set the flag before
// the position.
TEST_F(TransportModelTest, TheQuantizedFlagAloneSendsNothingAndTravelsWithTheNextPosition) {
    auto* d = definition();
    change([&] { d->getQueuedArrangerLaunchPositionIsQuantizedAttributeDefinition()->doSetValue(transport.get(), false); });
    EXPECT_FALSE(transport->getQueuedArrangerLaunchPositionIsQuantized());
    EXPECT_TRUE(node->isQueuedLaunchQuantized());
    // This one message brings both the position, 4 * QUARTER, and the flag stored earlier.
    change([&] { d->getQueuedArrangerLaunchPositionAttributeDefinition()->doSetValue(transport.get(), 4.0); });
    EXPECT_FALSE(node->isQueuedLaunchQuantized());
    EXPECT_EQ(node->getQueuedLaunchPosition(), 4 * QUARTER);
}

TEST_F(TransportModelTest, AHookSendsItsMessageEvenWhenTheValueDidNotChange) {
    auto* d = definition();
    // Stopped, a start position re-sent is a new jump: the node shows it again.
    change([&] { d->getPlaybackStartTimeAttributeDefinition()->doSetValue(transport.get(), 0.0); });
    // The first chunk uses up the jump caused by the change above; by the second the flag must be
    // down, so that the flag seen later can only come from the re-sent position.
    chunk(64);
    chunk(64);
    EXPECT_FALSE(context.hasTransportJumped());
    // The value is 0.0 again, so the model has nothing to store, and the jump in the next chunk
    // can come only from the message.
    change([&] { d->getPlaybackStartTimeAttributeDefinition()->doSetValue(transport.get(), 0.0); });
    chunk(64);
    EXPECT_TRUE(context.hasTransportJumped());
    // A double is stored only when the two compare as ordered and unequal.
    change([&] { d->getPlaybackStartTimeAttributeDefinition()->doSetValue(transport.get(), std::nan("")); });
    // NaN is unordered against 0.0, so the old value stays. A plain != test would have been true
    // here and stored the NaN.
    EXPECT_EQ(transport->getPlaybackStartTime(), 0.0);
}

// The setters used here write the model's value without running the hook that doSetValue runs, so
// model and node end up different: the model says 8.0 and armed, the node 0 and not armed. This
// holds even inside a change.
TEST_F(TransportModelTest, EngineSideSettersStoreWithoutTellingTheNode) {
    change([&] {
        transport->setRecord(true);
        transport->setPlaybackStartTime(8.0);
    });
    EXPECT_TRUE(transport->getRecord());
    EXPECT_EQ(transport->getPlaybackStartTime(), 8.0);
    EXPECT_FALSE(node->isRecordArmed());
    EXPECT_EQ(node->getPlaybackStartPosition(), 0);
}

// The same attribute change has two outcomes. On the document's transport it is only stored, while
// on a preview transport it starts and stops the node directly, without the request and ready
// steps.
TEST_F(TransportModelTest, IsPlayingStartsAndStopsOnlyAPreviewPlayersTransport) {
    auto* d = definition();
    change([&] { d->getIsPlayingAttributeDefinition()->doSetValue(transport.get(), true); });
    EXPECT_TRUE(transport->getIsPlaying());
    EXPECT_FALSE(node->isPlaying()) << "the document's transport starts through the device";

    auto preview = transporttest::newTransport();
    // The mark has to be set before the node is created, as the node is expected to know it is a
    // preview transport as soon as it exists.
    preview->markAsPreviewPlayerTransport();
    std::unique_ptr<TransportNode> previewNode;
    change([&] { previewNode.reset(dynamic_cast<TransportNode*>(preview->createEngineObjectNode())); });
    ASSERT_NE(previewNode, nullptr);
    EXPECT_TRUE(previewNode->isPreviewTransport());
    change([&] { d->getIsPlayingAttributeDefinition()->doSetValue(preview.get(), true); });
    EXPECT_TRUE(previewNode->isPlaying());
    change([&] { d->getIsPlayingAttributeDefinition()->doSetValue(preview.get(), false); });
    EXPECT_FALSE(previewNode->isPlaying());
    // Reports wait in the manager's queue. Without emptying it, the list below would be empty even
    // if the node had reported something.
    manager.processNodeToComponentQueue();
    EXPECT_TRUE(preview->reports.empty()) << "a preview transport reports neither start nor stop";
    // Locals are destroyed in reverse order, which would delete the node before its model object.
    // Releasing the object here keeps the order used by the fixture's destructor: the object
    // first, then its node.
    preview = nullptr;
}

// Starting takes two steps: the request alone leaves the node stopped, and only the ready
// operation sets it playing. Stopping takes one. The whole round must leave one started and one
// stopped report, in that order.
TEST_F(TransportModelTest, TheStartAndStopOperationsRunTheHandshake) {
    auto* d = definition();
    // Runs an operation by its definition, with no arguments, as one change. These operations have
    // no result, so a null return is expected.
    auto invoke = [&](pindra::core::OperationDefinition* operation) {
        change([&] { EXPECT_EQ(operation->invoke(transport.get(), {}), nullptr); });
    };
    invoke(d->getRequestTransportStartOperationDefinition());
    EXPECT_FALSE(node->isPlaying());
    invoke(d->getTransportReadyToStartOperationDefinition());
    EXPECT_TRUE(node->isPlaying());
    invoke(d->getRequestTransportStopOperationDefinition());
    EXPECT_FALSE(node->isPlaying());
    EXPECT_EQ(reports(), (std::vector<Report>{{TransportNode::REPORT_TRANSPORT_STARTED, 0},
                                              {TransportNode::REPORT_TRANSPORT_STOPPED, 0}}));
    struct Case {
        pindra::core::OperationDefinition* operation;
        int32_t source;
    };
    // The host comes last, after two other sources, so its check cannot pass on a value that was
    // there before.
    for (Case c : {Case{d->getRequestSynchronizeToAbletonLinkOperationDefinition(), TransportNode::SYNC_ABLETON_LINK},
                   Case{d->getRequestSynchronizeToMidiClockBeatOperationDefinition(), TransportNode::SYNC_MIDI_CLOCK},
                   Case{d->getRequestSynchronizeToHostOperationDefinition(), TransportNode::SYNC_HOST}}) {
        invoke(c.operation);
        EXPECT_EQ(node->getSyncSource(), c.source);
    }
}

// Follows reports from the node to the model, first through the queue and then by calling
// onMessage directly with hand-made arguments.
TEST_F(TransportModelTest, TheNodesReportsBecomeAttributeValuesOfTheModel) {
    node->beginRendering(6 * QUARTER);
    chunk(64);
    // The start position reaches the model only when the queue is processed; 6 * QUARTER of beat
    // time comes back as 6.0 beats.
    manager.processNodeToComponentQueue();
    EXPECT_EQ(transport->getPlaybackStartTime(), 6.0);
    EXPECT_EQ(node->getPlaybackStartPosition(), 6 * QUARTER);

    // The temporary unique_ptr lives until the end of the full expression, so the pointer from
    // get() stays valid for the whole onMessage call and the arguments are freed right after it.
    transport->onMessage(TransportNode::REPORT_RECORD, std::unique_ptr<engine::Arguments>(
                                                               engine::Arguments::createWithBool(false)).get());
    transport->onMessage(TransportNode::REPORT_WRITE_ARRANGER_AUTOMATION,
                         std::unique_ptr<engine::Arguments>(engine::Arguments::createWithBool(true)).get());
    EXPECT_FALSE(transport->getRecord());
    EXPECT_TRUE(transport->getWriteArrangerAutomation());
    EXPECT_FALSE(node->isRecordArmed()) << "a report never travels back to the node";
    // Ids the model does not know change nothing.
    for (unsigned int id : {1u, 4u, 8u, 12u, 99u})
        transport->onMessage(id, std::unique_ptr<engine::Arguments>(engine::Arguments::createWithBool(false)).get());
    // The unknown ids carried false while this flag was true, so an id mistaken for the flag's
    // would have cleared it.
    EXPECT_TRUE(transport->getWriteArrangerAutomation());
}

// Runs the same start and stop sequence through the device instead of the operations. The start is
// requested with the model object, while the ready and stop calls take the node. The device's own
// play state has to agree with the node's after each step that changes it.
TEST_F(TransportModelTest, TheDummyDeviceStartsAndStopsTheNodeAndFollowsItsPlayState) {
    base::core::SmartPtr<mvr::preferences::DummyAudioHostApiIoDevice> device(
            new mvr::preferences::DummyAudioHostApiIoDevice(48000, 256));
    device->requestTransportStart(transport.get());
    EXPECT_FALSE(node->isPlaying());
    device->transportReadyToStart(node.get());
    EXPECT_TRUE(node->isPlaying());
    EXPECT_TRUE(device->isTransportPlaying());
    device->requestTransportStop(node.get());
    EXPECT_FALSE(node->isPlaying());
    EXPECT_FALSE(device->isTransportPlaying());
    EXPECT_EQ(reports(), (std::vector<Report>{{TransportNode::REPORT_TRANSPORT_STARTED, 0},
                                              {TransportNode::REPORT_TRANSPORT_STOPPED, 0}}));
}

TEST(TransportRootNodeTest, TheRootNodeRunsTheDocumentsTransportAndPublishesItsTime) {
    base::core::SmartPtr<rootnodetest::RecordingDevice> device(new rootnodetest::RecordingDevice(2));
    rootnodetest::TestEngine engine(device.get());
    auto document = rootnodetest::newDocument(false);
    auto transport = transporttest::newTransport();
    // The definition is looked up by name and comes back as a more general type. The cast is
    // unchecked, so "transport" must remain a one-to-one relationship of the document.
    static_cast<pindra::core::OneToOneRelationshipDefinition*>(
            mvr::core::MavroDocumentClass::getInstance()->getPropertyDefinition(base::core::String("transport")))
            ->initValue(document.get(), transport.get());
    std::unique_ptr<mvr::core::MavroDocumentNode> root(new mvr::core::MavroDocumentNode(document.get()));
    // The transport is attached to the document before the root node is built and initialised, so
    // that the root has a transport node to offer afterwards.
    root->init();
    TransportNode* node = root->getTransport();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getDelayCapacity(), 96000);

    // One chunk runs before the start, which shows that the root processes while stopped and does
    // not report playing by itself.
    root->processf(engine.context());
    EXPECT_FALSE(root->isPlaying());
    node->transportStarted();
    // One second of 64-sample chunks at 120 bpm.
    for (int k = 0; k < 750; ++k)
        root->processf(engine.context());
    EXPECT_TRUE(root->isPlaying());
    // 750 chunks of 64 samples are 48000 samples, one second at 48 kHz. At 120 beats a minute that
    // is exactly two quarters, so the beat time is compared without a tolerance.
    EXPECT_EQ(root->getBeatTime(), 2 * QUARTER);
    EXPECT_EQ(root->getDocumentContext().getTempoAt(0), 120.0);
    // The next chunk begins on the ninth sixteenth.
    root->processf(engine.context());
    // A sixteenth lasts 6000 samples at this tempo, so the 48000 samples played hold eight of them
    // and the ninth starts at sample 0 of this chunk. The count is asserted first because the next
    // lines index tick 0.
    ASSERT_EQ(root->getDocumentContext().getBeatTimeTickCount(), 1u);
    EXPECT_EQ(root->getDocumentContext().getBeatTimeTickAt(0)->getBeatTime(), 2 * QUARTER);
    EXPECT_EQ(root->getDocumentContext().getBeatTimeTickAt(0)->getSampleTime(), 0);
    // Here the node goes before the model objects, while the document it was built on is still
    // alive.
    root.reset();
    transport = nullptr;
}

// The transport is optional: without one the root returns null for it, yet it must still process a
// chunk, and it reports not playing. Code that uses getTransport() has to allow for the null.
TEST(TransportRootNodeTest, ADocumentWithoutATransportRunsOnTheDevicesTimeline) {
    base::core::SmartPtr<rootnodetest::RecordingDevice> device(new rootnodetest::RecordingDevice(2));
    rootnodetest::TestEngine engine(device.get());
    auto document = rootnodetest::newDocument(false);
    std::unique_ptr<mvr::core::MavroDocumentNode> root(new mvr::core::MavroDocumentNode(document.get()));
    root->init();
    EXPECT_EQ(root->getTransport(), nullptr);
    root->processf(engine.context());
    EXPECT_FALSE(root->isPlaying());
}

} // namespace
