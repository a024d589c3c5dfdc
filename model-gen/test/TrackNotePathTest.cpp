// The two small note producers of a track: the preview note player (each operation one event at time 0
// of the next block, values limited, raw MIDI channels from the status) and the MIDI parameter container
// (the parameters' messages delayed by the absolute delay and merged in time order with the notes that
// pass through).
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/include/engine/event/EventBuffer.h"
#include "src/main/include/engine/event/Events.h"
#include "src/main/model-cpp/preview/PreviewNotePlayerNode.h"
#include "src/main/model-cpp/track/MidiParameterContainerNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using engine::NoteEvent;
using mvr::core::MidiParameterContainerNode;
using mvr::core::PreviewNotePlayerNode;

// The casts are unchecked: the port has to be an EventOutport and its records NoteEvents. The
// records are copied out, so the returned events stay usable after a later block clears or refills
// the buffer.
std::vector<NoteEvent> eventsOf(engine::Outport* port) {
    auto const* buffer = static_cast<engine::EventOutport*>(port)->getEventBuffer();
    std::vector<NoteEvent> events;
    for (unsigned i = 0; i < buffer->getCount(); ++i)
        events.push_back(*static_cast<NoteEvent const*>(buffer->getRecord(i)));
    return events;
}

// Arguments are positional: channel, key, value. The unique_ptr frees them when the call is over,
// and the resulting event can be read from outport 0 right away, without running a block.
void send(PreviewNotePlayerNode& node, unsigned int message, int a, int b, float value) {
    std::unique_ptr<engine::Arguments> arguments((new engine::Arguments())->addInt(a)->addInt(b)->addFloat(value));
    node.onMessage(message, arguments.get());
}

void sendMidi(PreviewNotePlayerNode& node, int status, int data1, int data2) {
    std::unique_ptr<engine::Arguments> arguments(
        (new engine::Arguments())->addInt(status)->addInt(data1)->addInt(data2));
    node.onMessage(PreviewNotePlayerNode::SEND_MIDI, arguments.get());
}

// A value past a bound comes out as that bound: a transpose of 200 becomes 128 and one of -300
// becomes -128. The START_NOTE case uses 0.8, which lies inside its range and must pass unchanged.
TEST(PreviewNotePlayerNodeTest, ExpressionValuesAreLimitedToTheirRanges) {
    struct Case {
        unsigned int message;
        float value, expected;
        int32_t type;
    };
    for (Case c : {Case{PreviewNotePlayerNode::TRANSPOSE, 200.0f, 128.0f, NoteEvent::TRANSPOSE},
                   Case{PreviewNotePlayerNode::TRANSPOSE, -300.0f, -128.0f, NoteEvent::TRANSPOSE},
                   Case{PreviewNotePlayerNode::PAN, -3.0f, -1.0f, NoteEvent::PAN},
                   Case{PreviewNotePlayerNode::PRESSURE, 2.0f, 1.0f, NoteEvent::PRESSURE},
                   Case{PreviewNotePlayerNode::AMPLITUDE, 11.0f, 10.0f, NoteEvent::AMPLITUDE},
                   Case{PreviewNotePlayerNode::TIMBRE, -11.0f, -10.0f, NoteEvent::TIMBRE},
                   Case{PreviewNotePlayerNode::START_NOTE, 0.8f, 0.8f, NoteEvent::NOTE_ON}}) {
        // A new node for each case leaves exactly one event in the outport. With a shared node the
        // events of earlier cases would still be waiting there for a block.
        PreviewNotePlayerNode node(nullptr);
        send(node, c.message, 2, 60, c.value);
        auto events = eventsOf(node.getOutport(0));
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].type, c.type);
        EXPECT_EQ(events[0].channel, 2);
        EXPECT_EQ(events[0].key, 60);
        EXPECT_EQ(events[0].time, 0);
        EXPECT_FLOAT_EQ(events[0].transition.value, c.expected);
    }
}

// For a channel message the low four bits of the status are the channel, so 0x93 gives 3. 0xF8 is
// a system message without a channel and gives 0 rather than 8. 0x1B0 is cut to 0xB0 and gives 0.
TEST(PreviewNotePlayerNodeTest, RawMidiTakesItsChannelFromTheStatus) {
    struct Case {
        int status, channel;
    };
    for (Case c : {Case{0xF8, 0}, Case{0x93, 3}, Case{0x1B0, 0}}) {
        PreviewNotePlayerNode node(nullptr);
        sendMidi(node, c.status, 0x140, 0x7F);
        auto events = eventsOf(node.getOutport(0));
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].type, NoteEvent::WRAPPED_MIDI);
        EXPECT_EQ(events[0].channel, c.channel);
        // Each byte cut to its low eight bits.
        EXPECT_EQ(events[0].midi, (c.status & 0xFF) | (0x40 << 8) | (0x7F << 16));
    }
}

// The outport keeps its events after processf(), because readers look at it once the block has
// run. They go when the next message arrives or the next block runs, whichever comes first.
TEST(PreviewNotePlayerNodeTest, EventsAreDeliveredInOneBlockAndNeverTwice) {
    engine::test::TestEngine engine(128);
    PreviewNotePlayerNode node(nullptr);
    send(node, PreviewNotePlayerNode::START_NOTE, 0, 60, 1.0f);
    send(node, PreviewNotePlayerNode::START_NOTE, 0, 64, 1.0f);
    node.processf(engine.context());
    auto events = eventsOf(node.getOutport(0));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].key, 60);
    EXPECT_EQ(events[1].key, 64);
    // A message after the block that carried them starts a fresh outport.
    send(node, PreviewNotePlayerNode::STOP_NOTE, 0, 60, 0.0f);
    events = eventsOf(node.getOutport(0));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, NoteEvent::NOTE_OFF);
    // The first of these blocks delivers the note off. The second has nothing new, so it leaves
    // the outport empty and the node no longer counts as processing.
    node.processf(engine.context());
    node.processf(engine.context());
    EXPECT_TRUE(eventsOf(node.getOutport(0)).empty());
    EXPECT_FALSE(node.isProcessing());
}

// A parameter atom's node that emits the queued messages at their times when it runs.
class EmittingParameter : public mvr::core::EngineObjectNode {
public:
    EmittingParameter(MidiParameterContainerNode* container) : EngineObjectNode(nullptr), mContainer(container) {}
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &EmittingParameter::processf);
    }
    // Hands the events over while the container's block is running. Their times are relative to
    // the start of that block and do not yet include the delay.
    void processf(engine::Context const*) {
        for (engine::MidiEvent const& event : pending)
            mContainer->addEventFromChild(event);
        // Without the clear the same messages would be emitted again in every later block.
        pending.clear();
    }
    std::vector<engine::MidiEvent> pending;

private:
    MidiParameterContainerNode* mContainer;
};

// Wires a container node with one input, a delay of 100 frames and one parameter. Members are
// destroyed in reverse order, so the node goes before the input it is connected to.
struct Container {
    Container() {
        node.init();
        node.afterInit();
        node.connectInport(0, &input);
        node.setAbsoluteDelay(100);
        parameter = new EmittingParameter(&node);
        node.addChildNode(MidiParameterContainerNode::PARAMETERS, parameter, 0);
    }
    void passNote(int sample, int key) {
        NoteEvent note;
        // Event times count 1/256 of a frame, so frame 5 is time 1280.
        note.time = sample * 256;
        note.key = key;
        input.getEventBuffer()->appendRecord(&note);
    }
    // The input is cleared after the run because the fixture fills it by hand. Left alone, its
    // notes would pass through again in the next block.
    std::vector<NoteEvent> block() {
        node.processf(engine.context());
        input.getEventBuffer()->clear();
        return eventsOf(node.getOutport(0));
    }

    engine::test::TestEngine engine{128};
    engine::EventOutport input{12, 64};
    MidiParameterContainerNode node{nullptr};
    EmittingParameter* parameter = nullptr;
};

// Blocks have 128 frames and the delay is 100. The message at frame 10 leaves at 110, still in the
// first block. The one at frame 50 is due at 150, so it waits and leaves at frame 150 - 128 = 22
// of the second.
TEST(MidiParameterContainerNodeTest, MessagesLeaveTheAbsoluteDelayLater) {
    Container container;
    container.parameter->pending = {{10 * 256, 0xB0 | (7 << 8) | (100 << 16)}, {50 * 256, 0xE1}};
    auto first = container.block();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].time, 110 * 256);
    EXPECT_EQ(first[0].type, NoteEvent::WRAPPED_MIDI);
    EXPECT_EQ(first[0].channel, 0);
    auto second = container.block();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].time, 22 * 256);
    EXPECT_EQ(second[0].channel, 1);
    EXPECT_EQ(container.node.getPendingCount(), 0u);
}

// The message from frame 0 is delayed to frame 100, exactly where the note stands, so the order
// here rests on the tie rule alone.
TEST(MidiParameterContainerNodeTest, AtEqualTimesThePassingNoteComesFirst) {
    Container container;
    container.parameter->pending = {{0, 0xB0}};
    container.passNote(100, 60);
    auto events = container.block();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, NoteEvent::NOTE_ON);
    EXPECT_EQ(events[1].type, NoteEvent::WRAPPED_MIDI);
    EXPECT_EQ(events[1].time, 100 * 256);
}

// Without parameters the container runs nothing of theirs; a parameter that comes runs from its first
// block on, and a message still waiting when the last parameter goes leaves on time.
TEST(MidiParameterContainerNodeTest, AContainerWithoutParametersWakesForTheFirstAndDrainsAfterTheLast) {
    Container container;
    container.node.removeChildNode(MidiParameterContainerNode::PARAMETERS, container.parameter, 0);
    // Once removed, the parameter belongs to the test. It has to be out of the container again
    // before this pointer frees it, or the node would keep a dangling child.
    std::unique_ptr<EmittingParameter> parameter(container.parameter);
    container.passNote(5, 60);
    auto alone = container.block();
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(alone[0].key, 60);
    EXPECT_TRUE(container.block().empty());

    parameter->pending = {{50 * 256, 0xB0 | (7 << 8) | (64 << 16)}};
    container.node.addChildNode(MidiParameterContainerNode::PARAMETERS, parameter.get(), 0);
    // 50 + 100 = 150 lies past the block's 128 frames, so the message stays pending.
    EXPECT_TRUE(container.block().empty());
    EXPECT_EQ(container.node.getPendingCount(), 1u);
    // The waiting message is held by the container itself, so it outlives the removal of the
    // parameter that sent it.
    container.node.removeChildNode(MidiParameterContainerNode::PARAMETERS, parameter.get(), 0);
    auto late = container.block();
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].type, NoteEvent::WRAPPED_MIDI);
    EXPECT_EQ(late[0].midi, 0xB0 | (7 << 8) | (64 << 16));
    EXPECT_EQ(late[0].time, (50 + 100 - 128) * 256);
    EXPECT_EQ(container.node.getPendingCount(), 0u);
    EXPECT_TRUE(container.block().empty());
}

// Neither a delay nor a parameter is set here, so the notes at frames 60, 62 and 64 leave in the
// order they came in.
TEST(MidiParameterContainerNodeTest, WithoutChildrenTheOutputEqualsTheInput) {
    engine::test::TestEngine engine(128);
    engine::EventOutport input(12, 64);
    MidiParameterContainerNode node(nullptr);
    node.init();
    node.connectInport(0, &input);
    for (int key : {60, 62, 64}) {
        NoteEvent note;
        note.time = key * 256;
        note.key = key;
        input.getEventBuffer()->appendRecord(&note);
    }
    node.processf(engine.context());
    auto events = eventsOf(node.getOutport(0));
    ASSERT_EQ(events.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(events[i].key, 60 + 2 * int(i));
}

} // namespace
