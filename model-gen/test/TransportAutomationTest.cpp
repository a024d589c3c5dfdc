// The transport's time-signature automation: its automation lanes processor plays a time-signature
// timeline into the transport's time-signature node, the played signature is in force in the chunk's
// context, and the reports of played signatures reach the application reduced to the latest one.
#include "model-gen/mavro_core/EngineSharedMemoryHelperClass.h"
#include "model-gen/mavro_core/TimeSignatureEventClass.h"
#include "model-gen/mavro_core/TimeSignatureTimelineClass.h"
#include "model-gen/mavro_core/TimeSignatureValueAtomClass.h"
#include "model-gen/mavro_core/TransportClass.h"
#include "model-gen/mavro_core/ValueAtomClass.h"
#include "model-gen/test/DocumentTestSupport.h"
#include "model-gen/test/TransportTestSupport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/include/engine/event/Events.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelper.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelperNode.h"
#include "src/main/model-cpp/atoms/values/TimeSignatureValueAtom.h"
#include "src/main/model-cpp/atoms/values/TimeSignatureValueAtomNode.h"
#include "src/main/model-cpp/sequencer/AutomationLaneSequencerChainBase.h"
#include "src/main/model-cpp/sequencer/TrackAutomationLanesProcessor.h"
#include "src/main/model-cpp/timeline/EventTimelineNode.h"
#include "src/main/model-cpp/timeline/TimeSignatureEvent.h"
#include "src/main/model-cpp/timeline/TimeSignatureTimeline.h"
#include "src/main/model-cpp/track/AutomationLaneNode.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace transporttest;
using base::core::SmartPtr;
using engine::ClipEvent;

namespace {

// Test inputs and expected values both go through this one encoding, so the comparisons below
// never depend on how a signature is packed into the integer.
int32_t signature(int numerator, int denominator) {
    return engine::TimeSignature::getTimeSignatureValue(numerator, denominator, 16);
}

// T has to be named by the caller, while the definition's type is deduced from the argument. The
// returned pointer holds a reference, so the object lives as long as the caller keeps it.
template <typename T, typename Definition>
SmartPtr<T> made(Definition* definition) {
    return modeltest::withDefaults<T>(definition);
}

// A time-signature atom that keeps the value of every played signature its node reports.
class JournallingSignature : public mvr::core::TimeSignatureValueAtom {
public:
    // Recording comes before forwarding, and every message is still forwarded, including those not
    // recorded. The base class therefore handles a report as usual, and a test can check both the
    // journal and the shared-memory readout.
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        if (message == mvr::core::TimeSignatureValueAtomNode::REPORT_SIGNATURE && arguments != nullptr)
            played.push_back(arguments->getInt(0));
        TimeSignatureValueAtom::onMessage(message, arguments);
    }
    std::vector<int32_t> played;
};

// The calls build on each other: withSignature() before build(), so that the transport already has
// its atom when the nodes are made, then timelineOf() and setTimeSignatureTimeline(), then
// settle(), and only then automatedChunk().
class TransportAutomationTest : public TransportFixture {
protected:
    // The root node belongs to the base fixture, so by default it would outlive every member of
    // this class. It is released here first because it was handed a raw pointer to the timeline
    // node, which must stay valid until the root node is gone.
    ~TransportAutomationTest() override {
        node.reset();
        timelineNode.reset();
        helperNode.reset();
    }
    // The transport's time-signature atom, holding this value.
    void withSignature(int32_t value) {
        // Each call makes a new atom with an empty journal, so a test can start over halfway
        // through, as the second one does.
        atom = signatureAtom<JournallingSignature>(value);
        mvr::core::TransportClass::getInstance()->getTimeSignatureRelationshipDefinition()->initValue(transport.get(),
                                                                                                      atom.get());
        // Its readout in the application's shared memory.
        helper =
            SmartPtr<pindra::core::ModelObject>(mvr::core::EngineSharedMemoryHelperClass::getInstance()->allocate());
        helper->afterAllocation();
        auto* resolved = dynamic_cast<mvr::core::EngineSharedMemoryHelper*>(helper.get());
        // The node is given the address of the fixture's own buffer, so a test can read the
        // displayed value straight from memory.
        helperNode = std::make_unique<mvr::core::EngineSharedMemoryHelperNode>(resolved, readout, sizeof readout);
        // The node was constructed here by hand, so the model object has to be told which node is
        // its own.
        mvr::core::EngineObject::assignNodeCreatedInPlace(resolved, helperNode.get());
        mvr::core::ValueAtomClass::getInstance()->getEngineSharedMemoryHelperRelationshipDefinition()->initValue(
            atom.get(), helper.get());
    }
    // A timeline of time-signature changes (value at beats), and its node.
    void timelineOf(std::vector<std::pair<double, int32_t>> const& changes) {
        timeline = made<mvr::core::TimeSignatureTimeline>(mvr::core::TimeSignatureTimelineClass::getInstance());
        for (auto [time, value] : changes) {
            events.push_back(made<mvr::core::TimeSignatureEvent>(mvr::core::TimeSignatureEventClass::getInstance()));
            // Times are in beats, and the value is an encoded signature.
            events.back()->doSetTime(time);
            events.back()->doSetValue(value);
            // Passing the current count as the index appends the event, so the changes should be
            // listed in ascending time.
            timeline->doAddEvent(events.back().get(), timeline->getEventCount());
        }
        // The fixture takes ownership of the returned node. The cast is unchecked and relies on
        // this timeline creating an EventTimelineNode.
        timelineNode.reset(static_cast<mvr::core::EventTimelineNode*>(timeline->createEngineObjectNodeHierarchy()));
    }
    // One chunk in the root node's order, with the master track's part played by the lanes processor.
    void automatedChunk(std::vector<ClipEvent> const& arrangement, unsigned len = 256) {
        mvr::core::TransportAutomationLanesProcessor* lanes = node->getAutomationLanesProcessor();
        lanes->connectInport(0, &clips);
        // Port 0 takes clip events and stays empty in these tests; port 1 takes the arrangement
        // commands.
        lanes->connectInport(1, &commands);
        // The outport is kept from chunk to chunk. Without clearing it, a start command from the
        // previous chunk would be played again.
        commands.getEventBuffer()->clear();
        for (ClipEvent const& event : arrangement)
            static_cast<engine::EventBuffer<ClipEvent>*>(commands.getEventBuffer())->addEvent(event);
        device.setLen(len);
        node->processf(&device, 0);
        // The context is filled first, then the lanes play into the signature node, and only then
        // is the played signature carried into the context. Carrying it over before the lanes have
        // run would miss a change played in this chunk.
        node->applyContext(&device, &context, 0);
        lanes->processf(&context);
        node->modifyContextFromAutomationPlayback(&context);
        node->afterProcess(&context);
    }
    // Value initialisation zeroes the remaining fields, so only the type and the arrangement flag
    // distinguish the command.
    static ClipEvent arrangementCommand(int32_t type) {
        ClipEvent event{};
        event.type = type;
        event.isArrangement = 1;
        return event;
    }

    SmartPtr<JournallingSignature> atom;
    alignas(8) unsigned char readout[8] = {};
    SmartPtr<pindra::core::ModelObject> helper;
    std::unique_ptr<mvr::core::EngineSharedMemoryHelperNode> helperNode;
    SmartPtr<mvr::core::TimeSignatureTimeline> timeline;
    std::vector<SmartPtr<mvr::core::TimeSignatureEvent>> events;
    std::unique_ptr<mvr::core::EventTimelineNode> timelineNode;
    engine::EventOutport clips{mvr::core::AutomationLaneSequencerChainBase::CLIP_EVENT_PORT_TYPE, 16};
    engine::EventOutport commands{mvr::core::AutomationLaneSequencerChainBase::CLIP_EVENT_PORT_TYPE, 16};
};

} // namespace

TEST_F(TransportAutomationTest, TheTransportHasALaneOnlyWithATimeSignatureNode) {
    // No signature atom is attached yet: the lanes processor exists with its ports, but it has no
    // lane.
    build();
    ASSERT_NE(node->getAutomationLanesProcessor(), nullptr);
    EXPECT_EQ(node->getAutomationLanesProcessor()->numInports(), 2u);
    EXPECT_EQ(node->getAutomationLanesProcessor()->numOutports(), 0u);
    EXPECT_EQ(node->getTimeSignatureLane(), nullptr);
    // Clearing the timeline has to be accepted even when there is no lane to receive it.
    node->setTimeSignatureTimeline(nullptr);

    withSignature(signature(4, 4));
    build();
    mvr::core::AutomationLaneNode* lane = node->getTimeSignatureLane();
    ASSERT_NE(lane, nullptr);
    EXPECT_EQ(node->getAutomationLanesProcessor()->getAutomationLane(), lane);
    EXPECT_EQ(lane->getValueAtomNode(), node->getTimeSignatureNode());
    ASSERT_NE(lane->getSequencerChain(), nullptr);
    EXPECT_EQ(lane->getSequencerChain()->getKind(), mvr::core::AutomationLaneSequencerChainBase::TIME_SIGNATURE);
    // Lane and signature node must share one sequencer chain object, not merely chains of the same
    // kind.
    EXPECT_EQ(node->getTimeSignatureNode()->getSequencerChain(), lane->getSequencerChain());
}

TEST_F(TransportAutomationTest, APlayedSignatureIsInForceInTheChunkAndReported) {
    withSignature(signature(4, 4));
    build();
    // The atom holds 4/4 and the timeline 3/4 from beat 0, so a numerator of 3 below can only come
    // from playback.
    timelineOf({{0.0, signature(3, 4)}});
    node->setTimeSignatureTimeline(timelineNode.get());
    settle();
    reports();
    node->transportStarted();
    automatedChunk({arrangementCommand(ClipEvent::START_ARRANGEMENT)});
    EXPECT_EQ(node->getTimeSignatureNode()->getCurrentSignature().getValue(), signature(3, 4));
    EXPECT_EQ(context.getTimeSignatureAt(0)->getNumerator(), 3);
    // Index 255 is the last frame of the default 256-frame chunk, so the signature holds up to the
    // chunk's end.
    EXPECT_EQ(node->getTimeSignatures()[255].getNumerator(), 3);
    reports();
    EXPECT_EQ(atom->played, std::vector<int32_t>{signature(3, 4)});
    int32_t shown = 0;
    // The value occupies the first four bytes of the eight-byte readout; copying them out avoids
    // reading the byte array through an integer pointer.
    std::memcpy(&shown, readout, sizeof shown);
    EXPECT_EQ(shown, signature(3, 4));
    // The same signature played on is not reported again.
    automatedChunk({});
    // The signature stays in force although this chunk carried no command and adds no report.
    EXPECT_EQ(context.getTimeSignatureAt(0)->getNumerator(), 3);
    reports();
    EXPECT_EQ(atom->played, std::vector<int32_t>{signature(3, 4)});

    // Without a timeline the arrangement start plays nothing.
    withSignature(signature(4, 4));
    build();
    settle();
    node->transportStarted();
    automatedChunk({arrangementCommand(ClipEvent::START_ARRANGEMENT)});
    EXPECT_EQ(context.getTimeSignatureAt(0)->getNumerator(), 4);
}

TEST_F(TransportAutomationTest, PlayedSignaturesReachTheApplicationReducedToTheLatest) {
    withSignature(signature(4, 4));
    // The arguments are positional: value, start, measure, ticks, then the launcher flag. The
    // expected string at the end lists them in the same order.
    auto report = [](int32_t value, int64_t start, int32_t measure) {
        auto* arguments = engine::Arguments::createWithInt(value);
        arguments->addBeatTime(start)->addInt(measure)->addInt(0)->addBool(false);
        return std::unique_ptr<engine::Arguments>(arguments);
    };
    auto first = report(signature(3, 4), 0, 1);
    // The position agrees with the first report: two measures of 3/4 last 6 quarters, so the
    // change to 7/8 falls at beat 6, the start of measure 3.
    auto second = report(signature(7, 8), QUARTER * 6, 3);
    pindra::protocol::ProtocolModel::getInstance();
    SmartPtr<documenttest::ReplicaClient> client(new documenttest::ReplicaClient(modeltest::registeredModel()));
    client->install(transport.get());
    std::vector<std::string> sent;
    client->onManagerThread([&] {
        atom->onMessage(mvr::core::TimeSignatureValueAtomNode::REPORT_SIGNATURE, first.get());
        // Both reports arrive before the buffer is emptied, which is what lets the second replace
        // the first. Emptying it in between would give two invocations.
        atom->onMessage(mvr::core::TimeSignatureValueAtomNode::REPORT_SIGNATURE, second.get());
        documenttest::describeInvocations(client->getReductionBuffer()->empty(nullptr).get(), sent);
    });
    client->getObjectManager()->stop();
    // "set_value_from_automation_playback" once, with the second signature: value, start in beats,
    // measure, ticks, played by a launcher clip.
    EXPECT_EQ(sent, std::vector<std::string>{"7397 " + std::to_string(signature(7, 8)) + " 6.0 3 0 false"});
}
