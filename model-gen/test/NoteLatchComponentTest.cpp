// The note latch: the component's defaults and wire form, the messages its changes send to the node, the
// node's latching by mode fed note events in test chunks, and the latched count as the application (a
// python3 process with real shared memory) reads it.
#include "src/main/model-cpp/midi/NoteLatchComponent.h"
#include "model-gen/mavro_core/EngineSharedMemoryHelperClass.h"
#include "model-gen/mavro_core/NoteLatchComponentClass.h"
#include "model-gen/mavro_core/NoteLatchMode.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "model-gen/test/SharedMemoryApplication.h"
#include "pindra/core/WriteOptions.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelper.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelperNode.h"
#include "src/main/model-cpp/midi/NoteLatchComponentNode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using base::core::SmartPtr;
using mvr::core::NoteLatchComponent;
using mvr::core::NoteLatchComponentNode;
using mvr::core::NoteLatchMode;

// The latch is exercised through its component, through its node alone, and through both together.
// The message tests edit a component inside change() while a node subclass journals what arrives;
// the node tests skip the component, deliver messages with send and sendBool, and run text events
// through Chunks; the readout test edits the component, plays chunks and then looks at the shared
// memory record. Latched notes stay in the node from one chunk to the next, so the order of
// messages and play() calls decides each result. Arguments belong to the caller and are freed once
// onMessage has returned.
std::unique_ptr<engine::Arguments> argumentsOf(int value) {
    return std::unique_ptr<engine::Arguments>(engine::Arguments::createWithInt(value));
}

// ---- the model side ----

TEST(NoteLatchModelTest, ANewLatchHoldsItsDefaultsAndWritesOnlyTheMembersOfAComponent) {
    auto latch = modeltest::withDefaults<NoteLatchComponent>(mvr::core::NoteLatchComponentClass::getInstance(), 7);
    ASSERT_NE(latch, nullptr);
    EXPECT_FALSE(latch->getEnabled());
    EXPECT_EQ(latch->getMode(), NoteLatchMode::CHORD);
    EXPECT_EQ(latch->getNotesOn(), 0);
    EXPECT_EQ(latch->getVelocityThreshold(), 64);
    EXPECT_FALSE(latch->getIsMono());
    EXPECT_EQ(latch->getEngineAnalysisHelper(), nullptr);
    // Class 3516, then "settings" (none): the component's only member that is not transient.
    std::vector<unsigned char> const expected = {0x00, 0x00, 0x0D, 0xBC, 0x00, 0x00, 0x00, 0x00};
    // The bytes are two big-endian words: 0x0DBC is 13 * 256 + 188 = 3516, and the second is zero.
    // None of the values checked above shows up in them, so a property that began to be written
    // would make the output longer and fail here.
    EXPECT_EQ(modeltest::bytesOf(latch.get(), pindra::core::WriteOptions::DEFAULT), expected);
}

// A node that writes down the messages it is sent, then handles them.
class JournalingLatchNode : public NoteLatchComponentNode {
public:
    JournalingLatchNode(NoteLatchComponent const* latch, std::vector<std::string>* journal)
        : NoteLatchComponentNode(latch), mJournal(journal) {}
    // An entry is the message number followed by its argument, such as "1 2" for SET_MODE with 2.
    // The argument must be read with the accessor of its kind, getBool for the two switches and
    // getInt for mode and threshold. A message outside these four that carries arguments is marked
    // as such, so a release sent with one would not match a plain "4".
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        std::string entry = std::to_string(message);
        if (message == SET_ENABLED || message == SET_IS_MONO)
            entry += arguments->getBool(0) ? " true" : " false";
        else if (message == SET_MODE || message == SET_VELOCITY_THRESHOLD)
            entry += " " + std::to_string(arguments->getInt(0));
        else if (arguments != nullptr && arguments->getCount() > 0)
            entry += " with arguments";
        mJournal->push_back(entry);
        // Handing the message on keeps the node's real state in step, which lets the tests check
        // the getters as well as the journal.
        NoteLatchComponentNode::onMessage(message, arguments);
    }

private:
    // Borrowed from the test fixture, which has to outlive the node.
    std::vector<std::string>* mJournal;
};

class JournalingLatch : public NoteLatchComponent {
public:
    explicit JournalingLatch(std::vector<std::string>* journal) : mJournal(journal) {}
    // Creating the node hierarchy ends up here, which is why the tests can cast the result to
    // JournalingLatchNode. The node gets the same journal pointer as the component.
    mvr::core::EngineObjectNode* doCreateNode() override { return new JournalingLatchNode(this, mJournal); }

private:
    std::vector<std::string>* mJournal;
};

class NoteLatchMessagesTest : public componenttest::NodeChangeFixture {
protected:
    // Runs each property definition of the component's class over the new object, so the subclass
    // starts from the same defaults as a plain latch and the edits begin from known values.
    SmartPtr<JournalingLatch> makeLatch() {
        auto latch = componenttest::makeJournaling<JournalingLatch>(&journal);
        for (pindra::core::PropertyDefinition* property :
             mvr::core::NoteLatchComponentClass::getInstance()->getPropertyDefinitions())
            property->initWithDefaultInitialValue(latch.get());
        return latch;
    }
    // Component and node both write through a pointer to this, so the tests let go of the latch
    // before the fixture ends.
    std::vector<std::string> journal;
};

TEST_F(NoteLatchMessagesTest, EveryChangeReachesTheNodeAlsoWhenTheValueStaysTheSame) {
    auto latch = makeLatch();
    auto* node = dynamic_cast<JournalingLatchNode*>(latch->createEngineObjectNodeHierarchy());
    ASSERT_NE(node, nullptr);
    // The field sent is the whole journal expected after the edit: an extra message fails the step
    // just as a missing one does, and an empty list means that nothing may be sent.
    struct Step {
        char const* what;
        std::function<void()> edit;
        std::vector<std::string> sent;
    };
    std::vector<Step> const steps = {
        {"enabled", [&] { latch->doSetEnabled(true); }, {"0 true"}},
        {"enabled unchanged", [&] { latch->doSetEnabled(true); }, {"0 true"}},
        {"mode", [&] { latch->doSetMode(NoteLatchMode::VELOCITY); }, {"1 2"}},
        {"mode unchanged", [&] { latch->doSetMode(NoteLatchMode::VELOCITY); }, {"1 2"}},
        {"mono", [&] { latch->doSetIsMono(true); }, {"2 true"}},
        {"threshold", [&] { latch->doSetVelocityThreshold(100); }, {"3 100"}},
        {"notes on is only stored", [&] { latch->doSetNotesOn(5); }, {}},
        {"release", [&] { latch->requestReleaseNotes(); }, {"4"}},
        {"the release invoked as the application does",
         [&] {
             mvr::core::NoteLatchComponentClass::getInstance()->getRequestReleaseNotesOperationDefinition()->invoke(
                 latch.get(), {});
         },
         {"4"}},
    };
    // The steps run on one latch and depend on their order: an "unchanged" step repeats a value
    // only because the step before it has set it. Clearing the journal keeps the messages of one
    // step out of the next.
    for (Step const& step : steps) {
        SCOPED_TRACE(step.what);
        journal.clear();
        // The journal is compared right after this call, so the messages of the edit must have
        // been delivered by the time it returns.
        change(step.edit);
        EXPECT_EQ(journal, step.sent);
    }
    // The state after the whole sequence shows that the journaled messages were also acted on. The
    // 5 notes on are found in the component alone, as that edit sent nothing.
    EXPECT_TRUE(node->isEnabled());
    EXPECT_EQ(node->getMode(), NoteLatchComponentNode::VELOCITY);
    EXPECT_TRUE(node->isMono());
    EXPECT_EQ(node->getVelocityThreshold(), 100);
    EXPECT_EQ(latch->getNotesOn(), 5);
    // Letting go of the component is made as a change like the edits before it; node must not be
    // used from here on.
    change([&] { latch = nullptr; });
    idle();
}

TEST_F(NoteLatchMessagesTest, BeforeTheNodeChangesAreStoredAndTheNodeStartsWithThem) {
    auto latch = makeLatch();
    change([&] {
        latch->doSetEnabled(true);
        latch->doSetMode(NoteLatchMode::TOGGLE);
        latch->doSetIsMono(true);
        latch->doSetVelocityThreshold(90);
        // Without a node this takes nothing from the message pool and sends nothing.
        latch->requestReleaseNotes();
    });
    expectPoolsBack();
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(latch->getMode(), NoteLatchMode::TOGGLE);
    // None of the edits was sent as a message, so the node has to pick the four values up from the
    // component while the hierarchy is created.
    auto* node = dynamic_cast<JournalingLatchNode*>(latch->createEngineObjectNodeHierarchy());
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->isEnabled());
    EXPECT_EQ(node->getMode(), NoteLatchComponentNode::TOGGLE);
    EXPECT_TRUE(node->isMono());
    EXPECT_EQ(node->getVelocityThreshold(), 90);
    // No helper, no readout.
    EXPECT_EQ(node->getAnalysisNode(), nullptr);
    change([&] { latch = nullptr; });
    idle();
}

// ---- the node's latching ----

// Chunks of note events in a compact text: "on <channel> <key> [velocity]", "off <channel> <key>",
// "pressure <channel> <key>"; the n-th event of a chunk comes at sample n. The latch's output is written
// the same way, with "@<sample>" after each event.
class Chunks {
public:
    // Connects an input of 64 events to the node. The input is a member, so the node must not
    // process another chunk after this object is gone.
    explicit Chunks(NoteLatchComponentNode& node) : mNode(node), mInput(mvr::core::NOTE_EVENT_PORT_TYPE, 64) {
        mNode.connectInport(0, &mInput);
    }

    // One chunk with the given input; the events that leave through outport 0.
    std::vector<std::string> play(std::vector<std::string> const& events, bool playing = false) {
        // The input is refilled from scratch for each chunk. An empty list is valid and still runs
        // the node, which is how the tests let a pending release take place without new notes.
        auto* in = mvr::core::noteBufferOf(&mInput);
        in->clear();
        for (size_t i = 0; i < events.size(); ++i)
            in->addEvent(parse(events[i], int(i)));
        // The context is new for each chunk and carries only the playing flag, so the node itself
        // has to remember the flag of the chunk before to notice that the transport stopped.
        engine::Context context;
        context.setIsPlaying(playing);
        mNode.processf(&context);
        std::vector<std::string> out;
        // Looked up again after each chunk, since the source behind outport 0 changes: the latch's
        // own buffer while it latches, the connected input while it is disabled.
        auto const* port = static_cast<engine::EventOutport const*>(mNode.getOutport(0));
        auto const* buffer = mvr::core::noteBufferOf(port);
        for (unsigned int i = 0; buffer != nullptr && i < buffer->getCount(); ++i)
            out.push_back(describe(*buffer->getEvent(i)));
        return out;
    }
    engine::EventOutport const* input() const { return &mInput; }

private:
    static engine::NoteEvent parse(std::string const& text, int sample) {
        std::istringstream words(text);
        std::string kind;
        engine::NoteEvent event;
        float velocity = 1.0f;
        words >> kind >> event.channel >> event.key;
        // When the text has no third number, the stream is at its end after the key. The read then
        // fails before it touches the variable, and the velocity stays 1.0.
        words >> velocity;
        // A word other than "on" or "off" becomes a pressure event, so a mistyped kind is not
        // reported here.
        event.type = kind == "on"    ? engine::NoteEvent::NOTE_ON
                     : kind == "off" ? engine::NoteEvent::NOTE_OFF
                                     : engine::NoteEvent::PRESSURE;
        event.transition.value = velocity;
        // Event times count in 256ths of a sample: the third event of a chunk gets 2 * 256 = 512,
        // and describe divides by 256 to print it as "@2".
        event.time = sample * 256;
        return event;
    }
    // Leaves the velocity out, so the expected lines say nothing about it. Kinds other than the
    // three that parse knows come out as "other", which makes an unexpected event visible in the
    // comparison.
    static std::string describe(engine::NoteEvent const& event) {
        char const* kind = event.type == engine::NoteEvent::NOTE_ON    ? "on"
                           : event.type == engine::NoteEvent::NOTE_OFF ? "off"
                           : event.type == engine::NoteEvent::PRESSURE ? "pressure"
                                                                       : "other";
        return std::string(kind) + " " + std::to_string(event.channel) + " " + std::to_string(event.key) + " @" +
               std::to_string(event.time / 256);
    }

    NoteLatchComponentNode& mNode;
    engine::EventOutport mInput;
};

using Lines = std::vector<std::string>;

// Delivers the message directly on the calling thread. The argument object is destroyed at the end
// of the statement, so the node has to take the value out during the call.
void send(NoteLatchComponentNode& node, unsigned int message, int value) {
    node.onMessage(message, argumentsOf(value).get());
}

// Kept apart from send because the switch messages are read with getBool and need an argument
// created as a bool.
void sendBool(NoteLatchComponentNode& node, unsigned int message, bool value) {
    std::unique_ptr<engine::Arguments> arguments(engine::Arguments::createWithBool(value));
    node.onMessage(message, arguments.get());
}

TEST(NoteLatchNodeTest, NotesLatchByTheirMode) {
    struct Chunk {
        Lines in;
        Lines out;
    };
    // The chunks of a case run through one node in order, and latched is the count after the last
    // of them.
    struct Case {
        char const* what;
        int mode;
        bool mono;
        std::vector<Chunk> chunks;
        unsigned int latched;
    };
    // In the second case the releases of 64 and 67 are swallowed while root 60 is still down, so
    // 69 joins and 60, 64, 67 and 69 make 4. In the third, the release on channel 1 does not touch
    // the root on channel 0, so the chord stays open and 62 joins it, which makes 2. In the last,
    // the second press of 62 ends the only note left, hence 0.
    std::vector<Case> const cases = {
        {"chord: the released root closes the chord, the next note-on ends it first",
         NoteLatchComponentNode::CHORD,
         false,
         {{{"on 0 60", "on 0 64", "on 0 67"}, {"on 0 60 @0", "on 0 64 @1", "on 0 67 @2"}},
          {{"off 0 60", "off 0 64", "off 0 67"}, {}},
          {{"pressure 0 65", "on 0 65"},
           {"pressure 0 65 @0", "off 0 60 @1", "off 0 64 @1", "off 0 67 @1", "on 0 65 @1"}}},
         1},
        {"chord: while the root is held, new notes join the chord",
         NoteLatchComponentNode::CHORD,
         false,
         {{{"on 0 60", "on 0 64", "on 0 67"}, {"on 0 60 @0", "on 0 64 @1", "on 0 67 @2"}},
          {{"off 0 64", "off 0 67", "on 0 69"}, {"on 0 69 @2"}}},
         4},
        {"chord: the root on another channel is another key",
         NoteLatchComponentNode::CHORD,
         false,
         {{{"on 0 60", "off 1 60", "on 1 62"}, {"on 0 60 @0", "on 1 62 @2"}}},
         2},
        {"chord: a key struck again inside the chord ends and restarts its note",
         NoteLatchComponentNode::CHORD,
         false,
         {{{"on 0 60", "on 0 64", "on 0 64"}, {"on 0 60 @0", "on 0 64 @1", "off 0 64 @2", "on 0 64 @2"}}},
         2},
        {"toggle: the first press latches, the second ends; key releases never pass",
         NoteLatchComponentNode::TOGGLE,
         false,
         {{{"on 0 60", "off 0 60"}, {"on 0 60 @0"}},
          {{"on 0 60", "off 0 60", "on 0 62"}, {"off 0 60 @0", "on 0 62 @2"}}},
         1},
        {"velocity: 0.51 (64.77) latches, 0.5 (63.5) ends without passing, a soft unlatched key does nothing",
         NoteLatchComponentNode::VELOCITY,
         false,
         {{{"on 0 60 0.51", "off 0 60", "on 0 62 0.5"}, {"on 0 60 @0"}}, {{"on 0 60 0.5"}, {"off 0 60 @0"}}},
         0},
        {"mono chord: a second key ends the first before it latches",
         NoteLatchComponentNode::CHORD,
         true,
         {{{"on 0 60", "on 0 62"}, {"on 0 60 @0", "off 0 60 @1", "on 0 62 @1"}}},
         1},
        {"mono toggle: latching ends every other note",
         NoteLatchComponentNode::TOGGLE,
         true,
         {{{"on 0 60", "on 0 62", "on 0 62"}, {"on 0 60 @0", "off 0 60 @1", "on 0 62 @1", "off 0 62 @2"}}},
         0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // A node without a component gets its settings from messages alone. No threshold is sent,
        // so the velocity case depends on the node's own default lying above 63.5 and not above
        // 64.77.
        NoteLatchComponentNode node(nullptr);
        sendBool(node, NoteLatchComponentNode::SET_ENABLED, true);
        send(node, NoteLatchComponentNode::SET_MODE, c.mode);
        // Sent before the first note, because switching mono on with notes latched would release
        // them.
        sendBool(node, NoteLatchComponentNode::SET_IS_MONO, c.mono);
        Chunks chunks(node);
        for (size_t i = 0; i < c.chunks.size(); ++i)
            EXPECT_EQ(chunks.play(c.chunks[i].in), c.chunks[i].out) << "chunk " << i;
        EXPECT_EQ(node.getLatchedCount(), c.latched);
    }
}

TEST(NoteLatchNodeTest, AVelocityThatReachesTheThresholdExactlyLatches) {
    NoteLatchComponentNode node(nullptr);
    sendBool(node, NoteLatchComponentNode::SET_ENABLED, true);
    send(node, NoteLatchComponentNode::SET_MODE, NoteLatchComponentNode::VELOCITY);
    send(node, NoteLatchComponentNode::SET_VELOCITY_THRESHOLD, 127);
    Chunks chunks(node);
    // 1.0 * 127 is exactly the threshold of 127 and latches, while 0.99 * 127 = 125.73 falls
    // short, so the comparison must include equality.
    EXPECT_EQ(chunks.play({"on 0 60 1.0", "on 0 62 0.99"}), (Lines{"on 0 60 @0"}));
    EXPECT_EQ(node.getLatchedCount(), 1u);
}

TEST(NoteLatchNodeTest, AtMostThirtyTwoNotesAreLatchedAndTheRestAreDropped) {
    NoteLatchComponentNode node(nullptr);
    sendBool(node, NoteLatchComponentNode::SET_ENABLED, true);
    send(node, NoteLatchComponentNode::SET_MODE, NoteLatchComponentNode::TOGGLE);
    Chunks chunks(node);
    Lines in, out;
    // Keys 0 to 31 fill the 32 places. Key 32 is pressed last, is not latched and must not appear
    // in the output either, since a note-on passed without being latched would have nothing to end
    // it.
    for (int key = 0; key < 33; ++key) {
        in.push_back("on 0 " + std::to_string(key));
        if (key < 32)
            out.push_back("on 0 " + std::to_string(key) + " @" + std::to_string(key));
    }
    EXPECT_EQ(chunks.play(in), out);
    EXPECT_EQ(node.getLatchedCount(), 32u);
    EXPECT_FALSE(node.isLatched(0, 32));
    // Ending one makes room again.
    EXPECT_EQ(chunks.play({"on 0 5", "on 0 40"}), (Lines{"off 0 5 @0", "on 0 40 @1"}));
    // In toggle mode the second press of key 5 ends it, which leaves 31, and key 40 takes the free
    // place.
    EXPECT_EQ(node.getLatchedCount(), 32u);
    EXPECT_TRUE(node.isLatched(0, 40));
}

// The outport is sized when the input is connected: a chunk that ends and latches again a note for each
// of the input's 64 events does not grow it on the audio thread.
TEST(NoteLatchNodeTest, AFullChunkOfNotesLatchedAgainFitsTheOutportWithoutAllocating) {
    NoteLatchComponentNode node(nullptr);
    // No mode is sent: the test relies on such a node starting in chord mode, where a key struck
    // again is restarted. In toggle mode the second round would only end the notes.
    sendBool(node, NoteLatchComponentNode::SET_ENABLED, true);
    // The input is driven by hand because Chunks::play builds strings and vectors, whose
    // allocations would be counted along with those of the node.
    engine::EventOutport input(mvr::core::NOTE_EVENT_PORT_TYPE, 64);
    node.connectInport(0, &input);
    auto& in = *mvr::core::noteBufferOf(&input);
    engine::Context context;
    // 32 keys, the first held: the chord stays open.
    for (int key = 0; key < 32; ++key) {
        // Type and channel stay as constructed; the 32 latched notes asserted below show that a
        // new event is a note-on.
        engine::NoteEvent on;
        on.key = key;
        on.transition.value = 1.0f;
        in.addEvent(on);
    }
    node.processf(&context);
    ASSERT_EQ(node.getLatchedCount(), 32u);
    // The input is not cleared, so the same 32 events are now in it twice, 64 in all, which is the
    // size it was made with.
    for (int key = 0; key < 32; ++key)
        in.addEvent(*in.getEvent(unsigned(key)));
    mvr::core::NoteEventBuffer const& out = *mvr::core::noteBufferOf(node.getOwnOutport());
    unsigned const capacity = out.getCapacity();
    // Started after the input is filled and the references are taken, so that only the work of
    // processf is measured.
    enginetest::startCountingAllocationsOnThisThread();
    node.processf(&context);
    EXPECT_EQ(0, enginetest::stopCountingAllocations());
    // Each of the 64 events finds its key latched and yields a note-off and a note-on: 64 * 2 =
    // 128.
    EXPECT_EQ(out.getCount(), 128u) << "each key ended and latched anew";
    EXPECT_EQ(out.getCapacity(), capacity);
}

TEST(NoteLatchNodeTest, ReleasesComeAtTheStartOfTheNextChunk) {
    // The step called between runs after the first chunk and before the second. The first chunk
    // plays with playingBefore and the two later ones with playingAfter, so true followed by false
    // makes one stop and equal flags make none.
    struct Case {
        char const* what;
        std::function<void(NoteLatchComponentNode&)> between;
        bool playingBefore;
        bool playingAfter;
        Lines next;
        // A further chunk, played as the one before: the release happens once.
        Lines then = {"on 0 69 @0"};
    };
    // Toggle mode latches 60 and 64 in the first chunk. Their releases come at sample 0 and ahead
    // of key 67, which is struck at that same sample; the other order would let the release take
    // the new note as well. In the mono case the third chunk also begins with a note-off, but that
    // is key 69 replacing key 67, not a second release.
    std::vector<Case> const cases = {
        {"a release request",
         [](NoteLatchComponentNode& node) { node.onMessage(NoteLatchComponentNode::RELEASE_NOTES, nullptr); },
         false,
         false,
         {"off 0 60 @0", "off 0 64 @0", "on 0 67 @0"}},
        {"the transport stopping",
         [](NoteLatchComponentNode&) {},
         true,
         false,
         {"off 0 60 @0", "off 0 64 @0", "on 0 67 @0"}},
        {"the transport still playing", [](NoteLatchComponentNode&) {}, true, true, {"on 0 67 @0"}},
        {"mono switched on with two notes latched",
         [](NoteLatchComponentNode& node) { sendBool(node, NoteLatchComponentNode::SET_IS_MONO, true); },
         false,
         false,
         {"off 0 60 @0", "off 0 64 @0", "on 0 67 @0"},
         {"off 0 67 @0", "on 0 69 @0"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        NoteLatchComponentNode node(nullptr);
        sendBool(node, NoteLatchComponentNode::SET_ENABLED, true);
        send(node, NoteLatchComponentNode::SET_MODE, NoteLatchComponentNode::TOGGLE);
        Chunks chunks(node);
        chunks.play({"on 0 60", "on 0 64"}, c.playingBefore);
        c.between(node);
        EXPECT_EQ(chunks.play({"on 0 67"}, c.playingAfter), c.next);
        // The playing flag is the same as in the chunk before, so the node sees no further stop
        // and the notes stay latched.
        EXPECT_EQ(chunks.play({"on 0 69"}, c.playingAfter), c.then);
    }
}

TEST(NoteLatchNodeTest, DisablingEndsTheLatchedNotesThenHandsTheOutportToTheInput) {
    NoteLatchComponentNode node(nullptr);
    Chunks chunks(node);
    // Disabled from the start with nothing latched: the outport is the input.
    EXPECT_EQ(node.getProxyOutportTarget(), chunks.input());
    EXPECT_EQ(chunks.play({"on 0 60", "off 0 60"}), (Lines{"on 0 60 @0", "off 0 60 @1"}));

    sendBool(node, NoteLatchComponentNode::SET_ENABLED, true);
    // The message alone moves the outport; no chunk has to be processed first.
    EXPECT_EQ(node.getProxyOutportTarget(), node.getOwnOutport());
    // The release of key 62 is held back, which leaves a latched note for the next step.
    EXPECT_EQ(chunks.play({"on 0 62", "off 0 62"}), (Lines{"on 0 62 @0"}));

    // Disabled while a note is latched: the latch keeps the outport for one chunk, ends the note and lets
    // the chunk's events through after it.
    sendBool(node, NoteLatchComponentNode::SET_ENABLED, false);
    // The move back to the input has to wait, because the note-off for key 62 is the latch's own
    // event and could not leave through the input's buffer.
    EXPECT_EQ(node.getProxyOutportTarget(), node.getOwnOutport());
    // The end of key 62 comes before the new note at the same sample. The release of key 64 passes
    // this time, as the latch no longer holds notes.
    EXPECT_EQ(chunks.play({"on 0 64", "off 0 64"}), (Lines{"off 0 62 @0", "on 0 64 @0", "off 0 64 @1"}));
    EXPECT_EQ(node.getLatchedCount(), 0u);
    EXPECT_EQ(chunks.play({"on 0 65"}), (Lines{"on 0 65 @0"}));
    EXPECT_EQ(node.getProxyOutportTarget(), chunks.input());
}

// ---- the latched count in the application's shared memory ----

class NoteLatchReadoutTest : public componenttest::NodeChangeFixture {
protected:
    static constexpr int BLOCK_SIZE = 256, BLOCKS = 4;
    // A block of 256 bytes with the application's in-use marks above the size.
    static constexpr uint64_t IN_USE_256 = 0xFFFFFFFFFF000100ull;
    // The helper's id: chunk 1, the block header at 0x10; the record follows the header.
    static constexpr int32_t SHARED_MEMORY_ID = (1 << 24) | 0x10;
    // The header is one 64-bit word at 0x10, so the record begins at 0x10 + 8 = 0x18.
    static constexpr uint64_t RECORD_OFFSET = 0x18;

    // The process id keeps test processes that run at the same time from opening each other's
    // memory.
    std::string const name = "quenda-note-latch-" + std::to_string(getpid());
    std::unique_ptr<sharedmemorytest::ApplicationWithClient> shared;
    // Points into shared and is valid only between SetUp and TearDown.
    sharedmemorytest::Application* application = nullptr;

    void SetUp() override {
        NodeChangeFixture::SetUp();
        shared = std::make_unique<sharedmemorytest::ApplicationWithClient>(name, BLOCK_SIZE, BLOCKS);
        application = &shared->application;
        // The test acts as the application and marks the block as in use beforehand, so the id
        // later given to the helper names a block that is already there.
        application->put(1, 0x10, IN_USE_256);
        // Something the engine must overwrite.
        application->put(1, RECORD_OFFSET, 0xAAAAAAAA5555AAAAull);
    }
    // Goes backwards through SetUp. The borrowed pointer is cleared before the object it points
    // into is destroyed.
    void TearDown() override {
        application = nullptr;
        shared.reset();
        NodeChangeFixture::TearDown();
    }
    // The int32 the application reads from the record; its upper neighbour stays as it was.
    int32_t seenByApplication() {
        uint64_t const word = application->get(1, RECORD_OFFSET);
        EXPECT_EQ(word >> 32, 0xAAAAAAAAull) << "the count took more than its four bytes";
        return int32_t(uint32_t(word));
    }
};

TEST_F(NoteLatchReadoutTest, TheApplicationReadsTheLatchedCountWheneverAChunkChangesIt) {
    auto helperObject = componenttest::make<mvr::core::EngineSharedMemoryHelper>(
        mvr::core::EngineSharedMemoryHelperClass::getInstance());
    // The id is in place before the node hierarchy is created, so the helper's node has it from
    // the start.
    mvr::core::EngineSharedMemoryHelperClass::getInstance()->getSharedMemoryIdAttributeDefinition()->initValue(
        helperObject.get(), SHARED_MEMORY_ID);
    auto latch = modeltest::withDefaults<NoteLatchComponent>(mvr::core::NoteLatchComponentClass::getInstance());
    ASSERT_NE(latch, nullptr);
    // Has to come before the hierarchy is created, as that is when the latch's node gets the
    // helper's node for its readout.
    modeltest::setOne(latch.get(), "engine_analysis_helper", helperObject.get());
    // There is no node yet, so these two edits are only stored, and the node starts out enabled
    // and in toggle mode.
    latch->doSetEnabled(true);
    latch->doSetMode(NoteLatchMode::TOGGLE);

    auto* node = dynamic_cast<NoteLatchComponentNode*>(latch->createEngineObjectNodeHierarchy());
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->getAnalysisNode(), nullptr);
    EXPECT_EQ(helperObject->getNode(), node->getAnalysisNode()) << "the helper's node is the latch's";
    Chunks chunks(*node);
    struct Step {
        char const* what;
        Lines in;
        int32_t seen;
    };
    // The empty first chunk leaves the count at 0, so nothing is written and the low half of the
    // mark, 0x5555AAAA, is still there. Keys 60 and 64 on channel 0 and 67 on channel 1 then make
    // 3, and pressing 64 again ends it, which leaves 2.
    std::vector<Step> const steps = {
        {"nothing changed yet: the record is untouched", {}, int32_t(0x5555AAAA)},
        {"three latched", {"on 0 60", "on 0 64", "on 1 67"}, 3},
        {"one ended", {"on 0 64"}, 2},
    };
    for (Step const& step : steps) {
        SCOPED_TRACE(step.what);
        chunks.play(step.in);
        EXPECT_EQ(seenByApplication(), step.seen);
    }
    // A chunk that leaves the count as it is writes nothing: the application's own mark stays.
    application->put(1, RECORD_OFFSET, 0xAAAAAAAA00000009ull);
    // In toggle mode the release of key 60 does nothing and pressure latches nothing. The count
    // stays 2, so the 9 put there by hand must survive.
    chunks.play({"off 0 60", "pressure 0 60"});
    EXPECT_EQ(seenByApplication(), 9);
    change([&] { latch->requestReleaseNotes(); });
    // The request only reaches the node; the notes end and the count is written in the next chunk,
    // so an empty one has to run before the record is read.
    chunks.play({});
    EXPECT_EQ(seenByApplication(), 0) << "released on request";
    // Latches one note again. Without it the count would already be 0 and the check after
    // disabling would prove nothing.
    chunks.play({"on 0 70"});
    change([&] { latch->doSetEnabled(false); });
    // The node still works through one chunk after being disabled, to end the latched note, and it
    // is this chunk that brings the record back to 0.
    chunks.play({});
    EXPECT_EQ(seenByApplication(), 0) << "released by disabling";

    // The node goes with its component, so chunks, which holds a reference to it, must not play
    // again. The test's own reference keeps the helper object itself alive for the check below.
    change([&] { latch = nullptr; });
    idle();
    EXPECT_FALSE(helperObject->hasNode()) << "the helper's node went with the latch's";
}

} // namespace
