// How a track's automation reaches its lanes: the track lane sequencer relays the track sequencer's
// commands; the automation lanes processor merges clip and arrangement commands by time (a clip stop
// first, else the arrangement command), turns them into sequencer commands of each lane's chain and
// honours a chain's restart request only while the arrangement plays; lane nodes attach their chain to
// the value node and detach it before they leave; the lane model tells its node of every change of its
// timeline and atom.
#include "model-gen/mavro_core/ArrangementAutomationTimelineClass.h"
#include "model-gen/mavro_core/AutomationTimelineClass.h"
#include "model-gen/mavro_core/DecimalValueAtomClass.h"
#include "model-gen/mavro_core/FloatAutomationEventTimelineClass.h"
#include "model-gen/mavro_core/PermanentAutomationLaneClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "model-gen/test/SequencerTestSupport.h"
#include "src/main/cpp/core/ProcessorSpecification.h"
#include "src/main/model-cpp/atoms/values/DecimalValueAtom.h"
#include "src/main/model-cpp/atoms/values/DecimalValueAtomNode.h"
#include "src/main/model-cpp/sequencer/AutomationLaneSequencerChainBase.h"
#include "src/main/model-cpp/sequencer/TrackAutomationLanesProcessor.h"
#include "src/main/model-cpp/sequencer/TrackLaneSequencerProcessor.h"
#include "src/main/model-cpp/timeline/ArrangementAutomationTimeline.h"
#include "src/main/model-cpp/timeline/FloatAutomationEventTimeline.h"
#include "src/main/model-cpp/track/AutomationLaneNode.h"
#include "src/main/model-cpp/track/PermanentAutomationLane.h"
#include "src/main/model-cpp/timeline/ClipEventNode.h"
#include "src/main/model-cpp/timeline/ClipEventTimelineNode.h"
#include "src/main/model-cpp/timeline/EventTimelineNode.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using engine::ClipEvent;
using mvr::core::AutomationLaneNode;
using mvr::core::DecimalValueAtomNode;
using namespace sequencertest;

// The order in which the lanes processor hands its commands on.
class Recorder final : public mvr::core::AutomationLanesProcessor {
public:
    // Every override below only appends a line and calls no base version, so the lines show the
    // bare order of the calls that processf() makes on its own overrides. No lane or chain is
    // needed to see it.
    Recorder() : AutomationLanesProcessor(bareSpecification(), engine::ProcessorEnvironment()) {}

    void beforeProcessEvents(engine::Context const*) override { lines.push_back("before"); }
    // Only the type and the sample are kept. The shift by 8 turns a time back into its sample
    // number: what sampleTime(5) gives prints as "@5". Clip node, beats and layer are left out, so
    // a test on those has to ask the getters.
    void processClipInputEvent(engine::time_fx1616 time, engine::BeatTime, mvr::core::ClipContentTimelineNode*,
                               engine::BeatTime, int type, bool) override {
        lines.push_back("clip " + std::to_string(type) + " @" + std::to_string(time >> 8));
    }
    void processLaneInputEvent(engine::time_fx1616 time, engine::BeatTime, engine::BeatTime, int type) override {
        lines.push_back("lane " + std::to_string(type) + " @" + std::to_string(time >> 8));
    }
    void processTimelines(engine::Context const*) override { lines.push_back("timelines"); }

    std::vector<std::string> lines;
};

// Flattens a command buffer into strings such as "0 @4" (type 0 at sample 4), so one comparison
// checks number, order, type and sample together. Node, beat time and position are lost here and
// are checked separately where they matter.
std::vector<std::string> types(engine::EventBuffer<ClipEvent> const* buffer) {
    std::vector<std::string> out;
    for (unsigned i = 0; i < buffer->getCount(); ++i)
        out.push_back(std::to_string(buffer->getEvent(i)->type) + " @" + std::to_string(buffer->getEvent(i)->time >> 8));
    return out;
}

// The command ports, the clock and the arrangement timeline are members, while the tests keep
// atoms and processors as locals. The locals are destroyed first, so what the lanes and inports
// point to outlives them.
class AutomationLanesProcessorTest : public componenttest::NodeChangeFixture {
protected:
    void SetUp() override {
        NodeChangeFixture::SetUp();
        clipEvents.outport.getEventBuffer()->clear();
    }
    // A lane on a decimal value node, with the chain the node makes and an arrangement timeline.
    AutomationLaneNode* makeLane(DecimalValueAtomNode* atom, bool withTimeline = true) {
        // The caller gets a raw pointer. Taking a lane out of the processor does not delete it, as
        // the removal test shows by deleting its lanes itself afterwards.
        auto* lane = new AutomationLaneNode(nullptr);
        // The atom node builds the chain itself, so the chain's kind matches its value. The same
        // call also makes the atom node point back to the chain, which tests read through
        // atom.getSequencerChain().
        lane->setValueAtomNode(atom, atom->createCompatibleSequencerChain());
        if (withTimeline)
            lane->setArrangementAutomationTimeline(&timeline);
        return lane;
    }
    // Runs one chunk. Clip commands go in at inport 0 and arrangement commands at inport 1;
    // swapping them would change the merge. Commands must be listed by time. A test that runs
    // several chunks passes a growing start, such as 0, QUARTER, 2 * QUARTER, while the processor
    // keeps its state in between.
    void chunk(mvr::core::AutomationLanesProcessor& processor, std::vector<ClipEvent> const& clips,
               std::vector<ClipEvent> const& lanes, int64_t start = 0) {
        processor.connectInport(0, &clipEvents.outport);
        processor.connectInport(1, &laneEvents.outport);
        // Without clearing, the commands of the previous chunk would be played a second time.
        clipEvents.clear();
        laneEvents.clear();
        for (ClipEvent const& e : clips)
            clipEvents.add(e);
        for (ClipEvent const& e : lanes)
            laneEvents.add(e);
        processor.processf(clock.at(start));
    }

    // Stands in for the arrangement's events. It holds none, since the tests only compare its
    // address.
    mvr::core::EventTimelineNode timeline{nullptr};
    CommandPort clipEvents;
    CommandPort laneEvents;
    ChunkClock clock;
};

} // namespace

// At equal times the clip command wins only if it is a stop; a clip start yields to the
// arrangement command. Thus an ending clip is finished before the arrangement takes over, and a
// starting clip has the last word over an arrangement that starts with it.
TEST_F(AutomationLanesProcessorTest, ClipAndArrangementCommandsAreMergedByTime) {
    struct Case {
        char const* name;
        std::vector<ClipEvent> clips;
        std::vector<ClipEvent> lanes;
        std::vector<std::string> expected;
    };
    // The numbers in the expected lines are command types: 0 START_CLIP, 1 STOP_CLIP, 5
    // START_ARRANGEMENT, 6 STOP_ARRANGEMENT, 12 FADE_IN_END. In the last case samples 2, 4 and 9
    // interleave the two ports as clip, lane, clip.
    std::vector<Case> const cases = {
        {"a clip stop goes before an arrangement start at the same time",
         {command(ClipEvent::STOP_CLIP, sampleTime(5))},
         {command(ClipEvent::START_ARRANGEMENT, sampleTime(5))},
         {"before", "clip 1 @5", "lane 5 @5", "timelines"}},
        {"an arrangement start goes before a clip start at the same time",
         {command(ClipEvent::START_CLIP, sampleTime(5))},
         {command(ClipEvent::START_ARRANGEMENT, sampleTime(5))},
         {"before", "lane 5 @5", "clip 0 @5", "timelines"}},
        {"otherwise by time",
         {command(ClipEvent::START_CLIP, sampleTime(2)), command(ClipEvent::FADE_IN_END, sampleTime(9))},
         {command(ClipEvent::STOP_ARRANGEMENT, sampleTime(4))},
         {"before", "clip 0 @2", "lane 6 @4", "clip 12 @9", "timelines"}},
    };
    for (Case const& c : cases) {
        // A new recorder for each case, because lines is never emptied and clip counts would carry
        // over.
        Recorder recorder;
        chunk(recorder, c.clips, c.lanes);
        EXPECT_EQ(recorder.lines, c.expected) << c.name;
    }
}

// Active clips are counted per layer, while there is one current clip for both. The three chunks
// go from one clip on each layer, to layer 1 alone, to none.
TEST_F(AutomationLanesProcessorTest, OverlappingClipsKeepTheCurrentClipUntilBothStopped) {
    Recorder recorder;
    mvr::core::ClipEventNode clipA(nullptr);
    mvr::core::ClipEventNode clipB(nullptr);
    ClipEvent first = command(ClipEvent::START_CLIP, sampleTime(0));
    // The event holds an untyped pointer, so the clip is first cast to EngineObjectNode. A pointer
    // to a base class can differ from one to the derived object, and the reader has to get back
    // the type that was stored.
    first.node = static_cast<mvr::core::EngineObjectNode*>(&clipA);
    ClipEvent second = command(ClipEvent::START_CLIP, sampleTime(8));
    second.node = static_cast<mvr::core::EngineObjectNode*>(&clipB);
    second.layer = 1;
    chunk(recorder, {first, second}, {});
    EXPECT_EQ(recorder.getActiveClips(0), 1);
    EXPECT_EQ(recorder.getActiveClips(1), 1);
    // Clip B started later, at sample 8 against 0, so it replaces clip A as the current clip
    // although A is still active on layer 0.
    EXPECT_EQ(recorder.getCurrentClip(), &clipB);
    // From the start to the chunk end, then a chunk more.
    EXPECT_EQ(recorder.getCurrentClipBeats(), -56 * STEP + QUARTER);
    // This stop names no clip and keeps the default layer 0. It lowers only that layer's count,
    // and since layer 1 still has a clip, clip B stays current.
    ClipEvent stop = command(ClipEvent::STOP_CLIP, sampleTime(3));
    chunk(recorder, {stop}, {}, QUARTER);
    EXPECT_EQ(recorder.getActiveClips(0), 0);
    EXPECT_EQ(recorder.getActiveClips(1), 1);
    EXPECT_EQ(recorder.getCurrentClip(), &clipB);
    // A stop sets the clip's beats to 0; the chunk then adds its length.
    EXPECT_EQ(recorder.getCurrentClipBeats(), QUARTER);
    // Stops never count below zero.
    ClipEvent stopLayer1 = stop;
    stopLayer1.layer = 1;
    // Layer 0 is already at 0 and stays there; layer 1 goes from 1 to 0. With no clip left, the
    // current clip becomes null and its beats remain 0: unlike in the chunk before, no QUARTER is
    // added.
    chunk(recorder, {stop, stopLayer1}, {}, 2 * QUARTER);
    EXPECT_EQ(recorder.getActiveClips(0), 0);
    EXPECT_EQ(recorder.getActiveClips(1), 0);
    EXPECT_EQ(recorder.getCurrentClip(), nullptr);
    EXPECT_EQ(recorder.getCurrentClipBeats(), 0);
}

// Sequencer 0 of the chain is the one that plays the arrangement. An arrangement start reaches it
// as type 0 and a stop as type 1, the same numbers as START_CLIP and STOP_CLIP, with the sample
// unchanged.
TEST_F(AutomationLanesProcessorTest, ArrangementCommandsStartAndStopTheAbsoluteSequencer) {
    DecimalValueAtomNode atom(nullptr, 0.5f);
    mvr::core::TrackAutomationLanesProcessor lanes(bareSpecification(), engine::ProcessorEnvironment());
    AutomationLaneNode* lane = makeLane(&atom);
    lanes.addAutomationLane(lane, 0);
    auto* chain = lane->getSequencerChain();
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(atom.getSequencerChain(), chain);

    ClipEvent start = command(ClipEvent::START_ARRANGEMENT, sampleTime(4));
    chunk(lanes, {}, {start});
    EXPECT_EQ(types(chain->getCommands(0)), std::vector<std::string>{"0 @4"});
    // The incoming command named no node. The lanes processor fills in the lane's own arrangement
    // timeline, cast to EngineObjectNode as the stored pointer requires.
    EXPECT_EQ(chain->getCommands(0)->getEvent(0)->node, static_cast<void*>(static_cast<mvr::core::EngineObjectNode*>(&timeline)));
    EXPECT_TRUE(chain->isStarted(0));
    EXPECT_TRUE(lanes.isPlayingArrangement());

    // A stop and a start at one time: the stop goes first.
    chain->setStarted(0, true);
    // Three commands at sample 6 leave only two in sequencer 0: a single stop, then the start. If
    // the start came first, the stop would end it at once and the arrangement would fall silent.
    chunk(lanes, {command(ClipEvent::STOP_CLIP, sampleTime(6))},
          {command(ClipEvent::STOP_ARRANGEMENT, sampleTime(6)), command(ClipEvent::START_ARRANGEMENT, sampleTime(6))},
          QUARTER);
    EXPECT_EQ(types(chain->getCommands(0)), (std::vector<std::string>{"1 @6", "0 @6"}));

    // Commands the lanes know nothing of pass without effect.
    chunk(lanes, {command(ClipEvent::CLIP_LOOPED, sampleTime(1))}, {command(ClipEvent::START_SLOT_RECORDING, 0)},
          2 * QUARTER);
    // Empty also means that the "1 @6" and "0 @6" of the previous chunk are gone: a chain's
    // commands last for one chunk.
    EXPECT_TRUE(types(chain->getCommands(0)).empty());
}

// The first chunk decides whether the arrangement plays; the request is made between the chunks
// and handled in the second, which itself has no commands.
TEST_F(AutomationLanesProcessorTest, ARestartRequestAppliesOnlyWhileTheArrangementPlays) {
    for (bool playing : {false, true}) {
        DecimalValueAtomNode atom(nullptr, 0.5f);
        mvr::core::TrackAutomationLanesProcessor lanes(bareSpecification(), engine::ProcessorEnvironment());
        AutomationLaneNode* lane = makeLane(&atom);
        lanes.addAutomationLane(lane, 0);
        chunk(lanes, {}, playing ? std::vector<ClipEvent>{command(ClipEvent::START_ARRANGEMENT, 0)}
                                 : std::vector<ClipEvent>{});
        auto* chain = lane->getSequencerChain();
        chain->requestRestart();
        chunk(lanes, {}, {}, 3 * QUARTER);
        // While playing, the request becomes one start at sample 0 of the chunk; otherwise nothing
        // is expected.
        std::vector<std::string> expected;
        if (playing)
            expected.push_back("0 @0");
        EXPECT_EQ(types(chain->getCommands(0)), expected) << playing;
        if (playing) {
            // Beat time and position both equal the start of the chunk, 3 * QUARTER, so the
            // sequencer resumes at the place the arrangement has reached and not at its beginning.
            EXPECT_EQ(chain->getCommands(0)->getEvent(0)->beatTime, 3 * QUARTER);
            EXPECT_EQ(chain->getCommands(0)->getEvent(0)->position, 3 * QUARTER);
        }
        // The request is used up in both cases. If it stayed set while stopped, it would cause an
        // extra start once the arrangement plays.
        EXPECT_FALSE(chain->isRestartRequested());
    }
}

TEST_F(AutomationLanesProcessorTest, RemovingALaneDetachesItsChainFirst) {
    DecimalValueAtomNode atom(nullptr, 0.5f);
    DecimalValueAtomNode other(nullptr, 0.5f);
    mvr::core::TrackAutomationLanesProcessor lanes(bareSpecification(), engine::ProcessorEnvironment());
    AutomationLaneNode* lane = makeLane(&atom);
    AutomationLaneNode* second = makeLane(&other, false);
    lanes.addAutomationLane(lane, 0);
    lanes.addAutomationLane(second, 1);
    // A try block is used because the message is compared too. Index 2 is one past the end, as the
    // two lanes are 0 and 1.
    try {
        lanes.removeAutomationLane(2);
        ADD_FAILURE() << "no exception";
    } catch (std::out_of_range const& e) {
        // This is the wording of vector::at in libstdc++; with another standard library the text
        // would differ.
        EXPECT_STREQ(e.what(), "vector::_M_range_check: __n (which is 2) >= this->size() (which is 2)");
    }
    // The later lane moves up, so second goes from index 1 to 0. Indexes held from before a
    // removal are no longer valid.
    lanes.removeAutomationLane(0);
    EXPECT_EQ(atom.getSequencerChain(), nullptr);
    EXPECT_EQ(lanes.getAutomationLaneCount(), 1u);
    EXPECT_EQ(lanes.getAutomationLane(0), second);
    // Deleted only after its removal; before that, the processor would be left with a dangling
    // pointer.
    delete lane;
    // Clearing detaches the chains just as a single removal does, and likewise leaves the lanes to
    // the caller.
    lanes.clearAutomationLanes();
    EXPECT_EQ(other.getSequencerChain(), nullptr);
    delete second;
}

namespace {
// The lookup is a plain function without state of its own, so the atom to be found is passed
// through this variable.
DecimalValueAtomNode* lateAtom = nullptr;
mvr::core::ValueAtomNode* lookUpLateAtom(mvr::core::EngineObject const*) {
    return lateAtom;
}
} // namespace

TEST_F(AutomationLanesProcessorTest, ALaneWithoutAnAtomNodeConnectsOnceTheDocumentIsBuilt) {
    // Both atom nodes are declared before the lanes and so are destroyed after them, which keeps
    // them alive while the lanes let go of their chains.
    DecimalValueAtomNode atom(nullptr, 0.5f);
    DecimalValueAtomNode held(nullptr, 0.5f);
    lateAtom = &atom;
    AutomationLaneNode::setAtomLookup(&lookUpLateAtom);
    AutomationLaneNode waiting(nullptr);
    // There is no chain yet to receive the timeline. The lane remembers it and passes it on when
    // the chain is made, as the last check of this block shows.
    waiting.setArrangementAutomationTimeline(&timeline);
    EXPECT_EQ(waiting.getSequencerChain(), nullptr);
    waiting.afterDocumentNodeCreated(nullptr);
    ASSERT_NE(waiting.getSequencerChain(), nullptr);
    EXPECT_EQ(waiting.getValueAtomNode(), &atom);
    EXPECT_EQ(atom.getSequencerChain(), waiting.getSequencerChain());
    EXPECT_EQ(waiting.getSequencerChain()->getArrangementAutomationTimeline(), &timeline);

    // A lane that holds its atom node already stays as it is.
    AutomationLaneNode connected(nullptr);
    connected.setValueAtomNode(&held, held.createCompatibleSequencerChain());
    auto* chain = connected.getSequencerChain();
    // The lookup would still return atom here, so keeping held and the same chain shows that an
    // existing link is not replaced.
    connected.afterDocumentNodeCreated(nullptr);
    EXPECT_EQ(connected.getValueAtomNode(), &held);
    EXPECT_EQ(connected.getSequencerChain(), chain);

    // No timeline: the chain lets go of the old one's events and stays attached.
    waiting.setArrangementAutomationTimeline(nullptr);
    EXPECT_EQ(waiting.getSequencerChain()->getArrangementAutomationTimeline(), nullptr);
    EXPECT_EQ(atom.getSequencerChain(), waiting.getSequencerChain());
    // The lookup is static and would outlast this test, leading later lanes to an atom node that
    // no longer exists.
    AutomationLaneNode::setAtomLookup(nullptr);
    lateAtom = nullptr;
}

// Six commands go in and five come out, as CLIP_LOOPED is not passed on. From there the indexes
// shift: STOP_ARRANGEMENT is fifth in the input but has index 3 in the output.
TEST(TrackLaneSequencerTest, CommandsAreRelayedAndArrangementStartsNameTheClipTimeline) {
    mvr::core::TrackLaneSequencerProcessor relay(bareSpecification(), engine::ProcessorEnvironment());
    mvr::core::ClipEventTimelineNode clips(nullptr);
    relay.setArrangerClipTimeline(&clips);
    CommandPort in;
    relay.connectInport(0, &in.outport);
    ClipEvent start = command(ClipEvent::START_CLIP, sampleTime(1), 7);
    start.position = 3;
    start.fadeLength = 9;
    // Auxiliary position and layer are given values other than 0 so that their reset by the relay
    // can be seen.
    start.auxPosition = 5;
    start.layer = 1;
    // Any address will do as the node, since the relay only has to hand it on and the test
    // compares nothing but the pointer.
    start.node = &in;
    ClipEvent stop = command(ClipEvent::STOP_CLIP, sampleTime(2));
    stop.node = &in;
    for (ClipEvent const& e : {start, stop, command(ClipEvent::START_ARRANGEMENT, sampleTime(3), 11),
                               command(ClipEvent::CLIP_LOOPED, sampleTime(4)),
                               command(ClipEvent::STOP_ARRANGEMENT, sampleTime(5)),
                               command(ClipEvent::JUMP_ARRANGEMENT_WHILE_STOPPED, sampleTime(6))})
        in.add(e);
    ChunkClock clock;
    relay.processf(clock.at(0));
    auto const* out = static_cast<engine::EventBuffer<ClipEvent> const*>(relay.getOutport(0)->getEffectiveBuffer());
    ASSERT_EQ(out->getCount(), 5u);
    ClipEvent const& s = *out->getEvent(0);
    EXPECT_EQ(s.beatTime, 7);
    EXPECT_EQ(s.position, 3);
    EXPECT_EQ(s.fadeLength, 9);
    // Beat time, position, fade length and node of a clip start pass unchanged, whereas 5 and 1
    // come out as 0 here and the time signature is marked invalid.
    EXPECT_EQ(s.auxPosition, 0);
    EXPECT_EQ(s.layer, 0);
    EXPECT_EQ(s.node, &in);
    EXPECT_EQ(s.timeSignature.getValue(), engine::TimeSignature::INVALID_VALUE);
    // The stop went in with a node and comes out without one, so a receiver cannot rely on a stop
    // to tell which clip ends.
    EXPECT_EQ(out->getEvent(1)->node, nullptr);
    EXPECT_EQ(out->getEvent(2)->type, ClipEvent::START_ARRANGEMENT);
    // An arrangement start gets the clip timeline set above as its node, so
    // setArrangerClipTimeline() has to be called before the chunk.
    EXPECT_EQ(out->getEvent(2)->node, static_cast<void*>(static_cast<mvr::core::EngineObjectNode*>(&clips)));
    EXPECT_EQ(out->getEvent(2)->isArrangement, 1);
    EXPECT_EQ(out->getEvent(3)->type, ClipEvent::STOP_ARRANGEMENT);
    EXPECT_EQ(out->getEvent(4)->type, ClipEvent::JUMP_ARRANGEMENT_WHILE_STOPPED);
    EXPECT_EQ(out->getEvent(4)->isArrangement, 1);
}

namespace {

// Works on model objects instead of bare nodes: a test changes the lane inside change() and then
// looks at what has reached the nodes. The smart pointers hold the objects; node and atomNode are
// plain pointers that are valid only as long as lane and atom.
class PermanentAutomationLaneTest : public componenttest::NodeChangeFixture {
protected:
    void SetUp() override {
        NodeChangeFixture::SetUp();
        lane = componenttest::make<mvr::core::PermanentAutomationLane>(
            mvr::core::PermanentAutomationLaneClass::getInstance());
        node = static_cast<AutomationLaneNode*>(lane->createEngineObjectNodeHierarchy());
        automation = componenttest::make<mvr::core::ArrangementAutomationTimeline>(
            mvr::core::ArrangementAutomationTimelineClass::getInstance());
        events = componenttest::make<mvr::core::FloatAutomationEventTimeline>(
            mvr::core::FloatAutomationEventTimelineClass::getInstance());
        // Puts the events into the automation timeline. The lane is given the outer timeline, but
        // its node has to end up with the node of these inner events.
        mvr::core::AutomationTimelineClass::getInstance()->getAutomationEventTimelineRelationshipDefinition()->initValue(
            automation.get(), events.get());
        atom = modeltest::withDefaults<mvr::core::DecimalValueAtom>(mvr::core::DecimalValueAtomClass::getInstance());
        atomNode = static_cast<DecimalValueAtomNode*>(atom->createEngineObjectNodeHierarchy());
    }
    // The objects go, and their nodes with them: the lane's before the atom's.
    void TearDown() override {
        // The atom goes in a later step because the lane's node still has to detach its chain from
        // the atom's node, which must exist until then.
        change([&] {
            lane = nullptr;
            automation = nullptr;
            events = nullptr;
        });
        idle();
        change([&] { atom = nullptr; });
        idle();
        NodeChangeFixture::TearDown();
    }
    // Asked anew each time: SetUp creates nodes explicitly for the lane and the atom only, so a
    // pointer stored there could be null.
    mvr::core::EventTimelineNode* eventsNode() const {
        return static_cast<mvr::core::EventTimelineNode*>(events->getNode());
    }

    base::core::SmartPtr<mvr::core::PermanentAutomationLane> lane;
    AutomationLaneNode* node = nullptr;
    base::core::SmartPtr<mvr::core::ArrangementAutomationTimeline> automation;
    base::core::SmartPtr<mvr::core::FloatAutomationEventTimeline> events;
    base::core::SmartPtr<mvr::core::DecimalValueAtom> atom;
    DecimalValueAtomNode* atomNode = nullptr;
};

} // namespace

TEST_F(PermanentAutomationLaneTest, TheLaneNodeFollowsItsTimelineAndAtom) {
    change([&] { lane->doSetValueAtom(atom.get()); });
    // The atom alone is enough for a chain; a timeline may follow later or be taken away again.
    ASSERT_NE(node->getSequencerChain(), nullptr);
    EXPECT_EQ(node->getValueAtomNode(), atomNode);
    EXPECT_EQ(atomNode->getSequencerChain(), node->getSequencerChain());
    EXPECT_EQ(node->getSequencerChain()->getKind(), mvr::core::AutomationLaneSequencerChainBase::FLOAT_DECIMAL);

    change([&] { lane->doSetArrangementTrackAutomationTimeline(automation.get()); });
    ASSERT_NE(eventsNode(), nullptr);
    EXPECT_EQ(node->getArrangementAutomationTimeline(), eventsNode());
    EXPECT_EQ(node->getSequencerChain()->getArrangementAutomationTimeline(), eventsNode());

    // The same timeline again: the chain is handed the same events again.
    node->getSequencerChain()->setArrangementAutomationTimeline(nullptr);
    // The chain was emptied by hand just before, so finding the events there again shows that
    // setting an unchanged timeline is not skipped.
    change([&] { lane->doSetArrangementTrackAutomationTimeline(automation.get()); });
    EXPECT_EQ(node->getSequencerChain()->getArrangementAutomationTimeline(), eventsNode());

    // "is_enabled" is only stored.
    change([&] { lane->doSetIsEnabled(false); });
    EXPECT_EQ(node->getArrangementAutomationTimeline(), eventsNode());

    // None: the chain drops the events and stays attached to the atom.
    change([&] { lane->doSetArrangementTrackAutomationTimeline(nullptr); });
    EXPECT_EQ(node->getArrangementAutomationTimeline(), nullptr);
    EXPECT_EQ(node->getSequencerChain()->getArrangementAutomationTimeline(), nullptr);
    EXPECT_EQ(atomNode->getSequencerChain(), node->getSequencerChain());

    // The same atom again builds a fresh chain; the old one is let go by the atom first.
    change([&] { lane->doSetValueAtom(atom.get()); });
    idle();
    // Lane and atom have to agree on the new chain. If the old one were detached after the new one
    // was attached, the atom could be left with none.
    EXPECT_NE(node->getSequencerChain(), nullptr);
    EXPECT_EQ(atomNode->getSequencerChain(), node->getSequencerChain());
}
