// The note-to-MPE component's node fed notes chunk by chunk, on the test thread as the audio thread: the
// pass-through while off, the zone configuration, member channels, the value conversions as exact MIDI
// bytes, repeated keys, the re-sent channel state after a note-off, time order, a full pending ring and
// no allocation.
#include "model-gen/mavro_common_atoms/NoteToMpeMidiComponentClass.h"
#include "model-gen/test/AtomTestSupport.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/cpp/test/ProcessorTestSupport.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"
#include "src/main/model-cpp/atoms/events-notes/NoteToMpeMidiComponent.h"
#include "src/main/model-cpp/atoms/events-notes/NoteToMpeMidiComponentNode.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using engine::NoteEvent;
using namespace engine::test;
using mvr::common_atoms::NoteToMpeMidiComponentNode;
using Node = NoteToMpeMidiComponentNode;
using Midi = std::array<int, 4>; // sample, status, data 1, data 2

constexpr unsigned BLOCK = 64;

NoteEvent note(int32_t type, int32_t key, int sample = 0, int channel = 0, float value = 1.0f, int ramp = 0) {
    NoteEvent e;
    e.time = engine::time_fx1616(sample * 256);
    e.type = type;
    e.key = key;
    e.channel = channel;
    e.transition.value = value;
    e.transition.transitionTimeInSamples = ramp;
    return e;
}

// The twelve controllers of the first block with MPE on, for a range.
std::vector<Midi> configuration(int range) {
    return {{0, 0xB0, 100, 6}, {0, 0xB0, 101, 0}, {0, 0xB0, 6, 15},    {0, 0xB0, 38, 0},
            {0, 0xB0, 100, 0}, {0, 0xB0, 101, 0}, {0, 0xB0, 6, range}, {0, 0xB0, 38, 0},
            {0, 0xB1, 100, 0}, {0, 0xB1, 101, 0}, {0, 0xB1, 6, range}, {0, 0xB1, 38, 0}};
}

class MpeTest : public ::testing::Test {
protected:
    TestEngine engine{BLOCK};
    engine::Context context = makeContext(BLOCK);
    std::unique_ptr<Node> node = std::make_unique<Node>(nullptr);
    EventSource<NoteEvent, false> notes{12};
    BoolSource on;
    EventSource<engine::IntEvent> range{24};

    void SetUp() override {
        on.start(true);
        node->connectInport(0, notes.port());
        node->connectInport(1, on.port());
    }
    void setRange(int32_t value) {
        range.nextChunk();
        range.buffer()->clear();
        engine::IntEvent e;
        e.time = INT32_MIN;
        e.value = value;
        range.add(e);
        node->connectInport(2, range.port());
    }
    std::vector<NoteEvent> run(std::vector<NoteEvent> const& in) {
        notes.nextChunk();
        for (NoteEvent const& e : in)
            notes.add(e);
        node->processf(&context);
        return eventsOf<NoteEvent>(node->getOutport(0));
    }
    // The MIDI of a chunk, every record checked to be a wrapped MIDI event as the node writes them.
    std::vector<Midi> midi(std::vector<NoteEvent> const& in) {
        std::vector<Midi> out;
        for (NoteEvent const& e : run(in)) {
            EXPECT_EQ(e.type, NoteEvent::WRAPPED_MIDI);
            int const status = e.midi & 0xFF;
            EXPECT_EQ(e.channel, status >= 0xF0 ? 0 : status & 15);
            EXPECT_EQ(e.key, 0);
            EXPECT_EQ(e.flagA, 1);
            out.push_back({e.time >> 8, status, (e.midi >> 8) & 0xFF, (e.midi >> 16) & 0xFF});
        }
        return out;
    }
    // The chunk's MIDI after the configuration of the first chunk.
    std::vector<Midi> afterConfiguration(std::vector<NoteEvent> const& in, int rangeValue = 48) {
        std::vector<Midi> out = midi(in);
        std::vector<Midi> const config = configuration(rangeValue);
        EXPECT_GE(out.size(), config.size());
        if (out.size() < config.size())
            return {};
        EXPECT_EQ(std::vector<Midi>(out.begin(), out.begin() + long(config.size())), config);
        return std::vector<Midi>(out.begin() + long(config.size()), out.end());
    }
};

} // namespace

TEST(NoteToMpeMidiComponent, TheComponentMakesItsNodeWithThreeInportsAndOneNoteOutport) {
    componenttest::NodeChangeFixture::SetUpTestSuite();
    auto component = componenttest::make<mvr::common_atoms::NoteToMpeMidiComponent>(
        mvr::common_atoms::NoteToMpeMidiComponentClass::getInstance());
    ASSERT_NE(component, nullptr);
    std::unique_ptr<mvr::core::EngineObjectNode> built(component->createEngineObjectNodeHierarchy());
    auto* node = dynamic_cast<Node*>(built.get());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(node) % 64, 0u);
    EXPECT_EQ(node->getNumInPorts(), 3u);
    EXPECT_EQ(node->getNumOutPorts(), 1u);
    EXPECT_EQ(node->getInPortType(0), 12);
    EXPECT_EQ(node->getInPortType(1), 25);
    EXPECT_EQ(node->getInPortType(2), 24);
    EXPECT_EQ(node->getOutPortType(0), 12);
    EXPECT_NE(node->getOutport(0), nullptr);
    EXPECT_EQ(node->getOutport(1), nullptr);
    EXPECT_EQ(node->getPitchBendRange(), 48);
    EXPECT_FALSE(node->isMpeActive());
    EXPECT_FALSE(node->getProcessFunc().hasFunction()) << "nothing to convert before the notes are connected";
    engine::EventOutport input(12, 8);
    node->connectInport(0, &input);
    EXPECT_TRUE(node->getProcessFunc().hasFunction());
    EXPECT_DEATH(node->getInPortType(3), "Illegal state: Unknown port index 3");
}

TEST_F(MpeTest, OffTheOutputIsTheInputEventForEvent) {
    on.start(false);
    NoteEvent pressure = note(NoteEvent::PRESSURE, 60, 3, 2, 0.25f, 7);
    NoteEvent wrapped = note(NoteEvent::WRAPPED_MIDI, 0, 4);
    wrapped.midi = 0xB5 | (7 << 8) | (100 << 16);
    std::vector<NoteEvent> const in = {note(NoteEvent::NOTE_ON, 60, 0, 2), pressure, wrapped,
                                       note(NoteEvent::AMPLITUDE, 60, 5, 2, 0.5f), note(NoteEvent::NOTE_OFF, 60, 9, 2)};
    for (bool connected : {true, false}) {
        if (!connected)
            node->connectInport(1, nullptr);
        std::vector<NoteEvent> out = run(in);
        ASSERT_EQ(out.size(), in.size());
        for (size_t i = 0; i < in.size(); ++i)
            EXPECT_EQ(std::memcmp(&out[i], &in[i], sizeof(NoteEvent)), 0) << i;
    }
    EXPECT_FALSE(node->isMpeActive());
}

TEST_F(MpeTest, TheFirstBlockOnStartsWithTheTwelveZoneControllersOnce) {
    EXPECT_TRUE(afterConfiguration({}).empty());
    EXPECT_TRUE(node->isMpeActive());
    EXPECT_TRUE(midi({}).empty()) << "sent once";
    // Off and on again sends nothing more; a new range sends it again with the range.
    on.start(false);
    run({});
    on.start(true);
    EXPECT_TRUE(midi({}).empty());
    setRange(24);
    EXPECT_TRUE(afterConfiguration({}, 24).empty());
    EXPECT_EQ(node->getPitchBendRange(), 24);
}

TEST_F(MpeTest, NotesGetMemberChannelsAndTheSixteenthGoesOutOnItsOwn) {
    std::vector<Midi> out =
        afterConfiguration({note(NoteEvent::NOTE_ON, 60, 0, 0, 1.0f), note(NoteEvent::NOTE_ON, 64, 0, 0, 0.0f),
                            note(NoteEvent::NOTE_ON, 67, 0, 5, 0.5f)});
    // Input channel 0 takes the first free member channels; input channel 5 its own first.
    EXPECT_EQ(out, (std::vector<Midi>{{0, 0x91, 60, 127}, {0, 0x92, 64, 1}, {0, 0x95, 67, 64}}));
    std::vector<NoteEvent> more;
    for (int k = 0; k < 13; ++k)
        more.push_back(note(NoteEvent::NOTE_ON, 70 + k, 2));
    out = midi(more);
    ASSERT_EQ(out.size(), 13u);
    // 3, 4, 6 ... 15 for twelve of them (5 is taken), and the thirteenth, the sixteenth note, on channel 0.
    int expected[13] = {0x93, 0x94, 0x96, 0x97, 0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F, 0x90};
    for (int k = 0; k < 13; ++k) {
        EXPECT_EQ(out[size_t(k)][1], expected[k]) << k;
        EXPECT_EQ(out[size_t(k)][2], 70 + k);
    }
    // Its note-off follows it to its own channel; a member's note-off to the member channel.
    out = midi({note(NoteEvent::NOTE_OFF, 82, 1, 0, 0.0f), note(NoteEvent::NOTE_OFF, 60, 1, 0, 1.0f)});
    EXPECT_EQ(out, (std::vector<Midi>{{1, 0x80, 82, 1}, {1, 0x81, 60, 127}}));
    EXPECT_EQ(node->getOwnerKey(1), Node::FREE);
}

TEST_F(MpeTest, ValuesConvertAsTheMpeMessagesWantThem) {
    struct Bend {
        float semitones;
        int range, bend;
    } const bends[] = {{1, 48, 8192 + 170},   {1, 2, 8192 + 4095}, {-1, 2, 8192 - 4096}, {0, 48, 8192},
                       {48, 48, 8192 + 8191}, {-200, 48, 0},       {1, 0, 8192},         {1, -3, 8192}};
    for (Bend const& b : bends)
        EXPECT_EQ(Node::pitchBend(Node::transposeValue(b.semitones), b.range), b.bend)
            << b.semitones << " at " << b.range;
    struct Value {
        float value;
        int panOrTimbre, pressure, velocity;
    } const values[] = {
        // halves round down: "nearest" adds 0.49999997{1.0f, 127, 127, 127}, {0.0f, 64, 0, 1},      {0.5f, 95, 63, 64},
        {-1.0f, 0, 0, 1},
        {2.0f, 127, 127, 127},
        {-0.5f, 32, 0, 1}};
    for (Value const& v : values) {
        EXPECT_EQ(Node::panOrTimbre(v.value), v.panOrTimbre) << v.value;
        EXPECT_EQ(Node::pressure(v.value), v.pressure) << v.value;
        EXPECT_EQ(Node::velocityByte(v.value), v.velocity) << v.value;
    }
}

TEST_F(MpeTest, ANotesExpressionsGoToItsMemberChannelAsBytes) {
    setRange(48);
    // A transpose at the note's own sample reaches the channel before its note-on.
    std::vector<Midi> out =
        afterConfiguration({note(NoteEvent::NOTE_ON, 60, 4), note(NoteEvent::TRANSPOSE, 60, 4, 0, 1.0f)});
    EXPECT_EQ(out, (std::vector<Midi>{{4, 0xE1, (8192 + 170) & 0x7F, (8192 + 170) >> 7}, {4, 0x91, 60, 127}}));
    // Later values go out at the start of the next chunk, each only when its byte changes.
    out = midi({note(NoteEvent::PAN, 60, 10, 0, -1.0f), note(NoteEvent::TIMBRE, 60, 10, 0, 1.0f),
                note(NoteEvent::PRESSURE, 60, 10, 0, 0.5f), note(NoteEvent::AMPLITUDE, 60, 10, 0, 0.1f)});
    EXPECT_TRUE(out.empty());
    out = midi({});
    EXPECT_EQ(out, (std::vector<Midi>{{0, 0xB1, 10, 0}, {0, 0xB1, 74, 127}, {0, 0xD1, 63, 0}}));
    EXPECT_TRUE(midi({}).empty());
    // A range of 2 for the next note.
    setRange(2);
    out = afterConfiguration({note(NoteEvent::NOTE_ON, 62, 0, 1), note(NoteEvent::TRANSPOSE, 62, 0, 1, 1.0f)}, 2);
    EXPECT_EQ(out, (std::vector<Midi>{{0, 0xE2, (8192 + 4095) & 0x7F, (8192 + 4095) >> 7}, {0, 0x92, 62, 127}}));
}

TEST_F(MpeTest, ARepeatedKeySendsANoteOffWithVelocityZeroFirst) {
    std::vector<Midi> out =
        afterConfiguration({note(NoteEvent::NOTE_ON, 60, 0, 0, 1.0f), note(NoteEvent::NOTE_ON, 60, 8, 0, 0.5f)});
    EXPECT_EQ(out, (std::vector<Midi>{{0, 0x91, 60, 127}, {8, 0x81, 60, 0}, {8, 0x91, 60, 64}}));
}

TEST_F(MpeTest, AfterANoteOffTheChannelsStateIsSentAgainEvenWhenNeutral) {
    afterConfiguration({note(NoteEvent::NOTE_ON, 60, 0)});
    std::vector<Midi> out = midi({note(NoteEvent::NOTE_OFF, 60, 2, 0, 0.0f), note(NoteEvent::NOTE_ON, 61, 5)});
    EXPECT_EQ(out, (std::vector<Midi>{{2, 0x81, 60, 1},
                                      {5, 0xE1, 0, 64},
                                      {5, 0xB1, 10, 64},
                                      {5, 0xB1, 74, 64},
                                      {5, 0xD1, 0, 0},
                                      {5, 0x91, 61, 127}}));
}

TEST_F(MpeTest, WrappedMidiTakesItsPassChannelAndTheOutputStaysInTimeOrder) {
    NoteEvent control = note(NoteEvent::WRAPPED_MIDI, 0, 20, 3);
    control.midi = 0xB0 | (1 << 8) | (99 << 16); // channel 0 in the status, on input channel 3
    NoteEvent clock = note(NoteEvent::WRAPPED_MIDI, 0, 30, 3);
    clock.midi = 0xF8;
    std::vector<Midi> out =
        afterConfiguration({note(NoteEvent::NOTE_ON, 60, 10, 0), control, clock, note(NoteEvent::NOTE_ON, 64, 5, 1)});
    // Input channel 0's pass runs first and takes member channel 1; input channel 1's note (its own
    // channel taken) gets 2, and comes out first, at 5, before the note at 10.
    EXPECT_EQ(out, (std::vector<Midi>{{5, 0x92, 64, 127}, {10, 0x91, 60, 127}, {20, 0xB3, 1, 99}, {30, 0xF8, 0, 0}}));
}

TEST_F(MpeTest, AFullPendingRingLosesNoNote) {
    std::vector<NoteEvent> in;
    for (int i = 0; i < 200; ++i) {
        in.push_back(note(NoteEvent::NOTE_ON, i % 128, 7));
        in.push_back(note(NoteEvent::NOTE_OFF, i % 128, 7));
    }
    std::vector<Midi> out = afterConfiguration(in);
    int ons = 0, offs = 0;
    for (Midi const& m : out) {
        EXPECT_EQ(m[0], 7);
        ons += (m[1] & 0xF0) == 0x90;
        offs += (m[1] & 0xF0) == 0x80;
    }
    EXPECT_EQ(ons, 200);
    EXPECT_EQ(offs, 200);
    for (unsigned c = 1; c < Node::CHANNELS; ++c)
        EXPECT_EQ(node->getOwnerKey(c), Node::FREE) << c;
}

TEST_F(MpeTest, ConvertingAllocatesNothing) {
    std::vector<NoteEvent> in;
    for (int k = 0; k < 8; ++k) {
        in.push_back(note(NoteEvent::NOTE_ON, 60 + k, k, k % 3));
        in.push_back(note(NoteEvent::TRANSPOSE, 60 + k, k, k % 3, 0.5f, 16));
        in.push_back(note(NoteEvent::NOTE_OFF, 60 + k, 40 + k, k % 3));
    }
    for (int i = 0; i < 3; ++i)
        run(in);
    notes.nextChunk();
    for (NoteEvent const& e : in)
        notes.add(e);
    enginetest::startCountingAllocations();
    for (int i = 0; i < 20; ++i)
        node->processf(&context);
    EXPECT_EQ(enginetest::stopCountingAllocations(), 0);
}
