// Note inputs: what each message becomes on the way to its id's ring, the held keys a new key map ends,
// and the keyboards' rings as the provider's reader fills them.
#include "src/main/cpp/midiserver/NoteInput.h"
#include "base/core/Exception.h"
#include "src/main/cpp/midiserver/LiveNoteQueues.h"
#include "src/main/cpp/midiserver/MidiProviderConnection.h"
#include "src/main/cpp/midiserver/MidiProviderConnectionReaderThread.h"
#include "src/main/cpp/test/MidiProviderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace MidiSystem;
using base::core::SmartPtr;
using midi_test::Bytes;
using midi_test::FakeInput;
using midi_test::Wire;
using mvr::core::TimedMidiMessage;

namespace {

constexpr int32_t ID = 7;

int32_t packed(int status, int data1, int data2) {
    return status | data1 << 8 | data2 << 16;
}

std::unique_ptr<int8_t[]> identityMap() {
    std::unique_ptr<int8_t[]> map(new int8_t[128]);
    for (int i = 0; i < 128; ++i)
        map[i] = static_cast<int8_t>(i);
    return map;
}

std::unique_ptr<int8_t[]> keyMap(int from, int to) {
    auto map = identityMap();
    map[from] = static_cast<int8_t>(to);
    return map;
}

std::vector<int32_t> takeRing(int32_t id) {
    std::vector<int32_t> messages;
    TimedMidiMessage record;
    while (getDirectPathMidiEvents(id, &record, 1) == 1)
        messages.push_back(record.message);
    return messages;
}

class NoteInputTest : public ::testing::Test {
protected:
    void SetUp() override { midi_test::resetProviderState(); }
    void TearDown() override { midi_test::resetProviderState(); }
    NoteInput input{ID};
};

struct TransformCase {
    char const* name;
    std::function<void(NoteInput&)> setUp;
    std::vector<int32_t> messages;
    // What reaches the ring, in order; a dropped message leaves nothing.
    std::vector<int32_t> ring;
};

std::ostream& operator<<(std::ostream& out, TransformCase const& c) {
    return out << c.name;
}

class NoteInputTransformTest : public NoteInputTest, public ::testing::WithParamInterface<TransformCase> {};

TEST_P(NoteInputTransformTest, TheRingGetsTheTransformedMessages) {
    TransformCase const& c = GetParam();
    if (c.setUp)
        c.setUp(input);
    for (int32_t message : c.messages)
        input.processEvent(message, 55);
    EXPECT_EQ(takeRing(ID), c.ring);
}

void lowerZone(NoteInput& input) {
    input.setUseExpressiveMidi(true, 0, 48);
}
void upperZone(NoteInput& input) {
    input.setUseExpressiveMidi(true, 15, 48);
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, NoteInputTransformTest,
    ::testing::Values(
        TransformCase{"NoMapsNoMpeUnchanged", nullptr, {packed(0x90, 0x3C, 0x64)}, {0x00643C90}},
        TransformCase{"KeyMapMovesTheKey",
                      [](NoteInput& n) { n.setKeyMap(keyMap(0x3C, 0x40)); },
                      {packed(0x90, 0x3C, 0x64)},
                      {0x00644090}},
        TransformCase{"KeyMapEntryMinusOneDrops",
                      [](NoteInput& n) { n.setKeyMap(keyMap(0x3C, -1)); },
                      {packed(0x90, 0x3C, 0x64), packed(0x80, 0x3C, 0x00)},
                      {}},
        TransformCase{"VelocityMapOnlyChangesNoteOnVelocities",
                      [](NoteInput& n) {
                          auto map = identityMap();
                          map[0] = 99;
                          map[0x64] = 0x20;
                          n.setVelocityMap(std::move(map));
                      },
                      {packed(0x90, 0x3C, 0x64), packed(0x90, 0x3C, 0x00), packed(0x80, 0x3C, 0x64)},
                      {0x00203C90, 0x00003C90, 0x00643C80}},
        TransformCase{"ANegativeVelocityEntryStaysADataByte",
                      [](NoteInput& n) {
                          auto map = identityMap();
                          map[0x64] = -1;
                          map[0x65] = -128;
                          n.setVelocityMap(std::move(map));
                      },
                      {packed(0x90, 0x3C, 0x64), packed(0x90, 0x3C, 0x65)},
                      {0x007F3C90, 0x00003C90}},
        TransformCase{"MapsLeaveControlChangesAlone",
                      [](NoteInput& n) { n.setKeyMap(keyMap(7, 9)); },
                      {packed(0xB0, 7, 1)},
                      {0x000107B0}},
        TransformCase{"LowerZonePitchBend", lowerZone, {packed(0xE1, 0x00, 0x60)}, {0x01180001}},
        TransformCase{"LowerZoneMasterChannelPassesUnchanged", lowerZone, {packed(0xE0, 0x00, 0x60)}, {0x006000E0}},
        TransformCase{"UpperZoneMasterIsChannel15",
                      upperZone,
                      {packed(0xEF, 0x00, 0x60), packed(0xE0, 0x00, 0x60)},
                      {0x006000EF, 0x01180000}},
        TransformCase{"Controller106ThenTimbre",
                      lowerZone,
                      {packed(0xB1, 106, 5), packed(0xB1, 74, 64)},
                      {0x00056AB1, 0x04400501}},
        TransformCase{"ChannelPressure", lowerZone, {packed(0xD2, 0x50, 0)}, {0x05500002}},
        TransformCase{"PolyAftertouchExpression",
                      [](NoteInput& n) { n.assignPolyphonicAftertouchToExpression(0, 1, 7); },
                      {packed(0xA0, 0x3C, 0x20)},
                      {0x07203CA1}},
        TransformCase{"PolyAftertouchExpressionWithoutParameterTakesOne",
                      [](NoteInput& n) { n.assignPolyphonicAftertouchToExpression(0x12, 3, 7); },
                      {packed(0xA2, 0x3C, 0x20)},
                      {0x01203CA3}},
        TransformCase{
            "SystemMessagesKeepTheirStatusUnderMpe", upperZone, {0xF8, packed(0xF2, 0x10, 0x02)}, {0xF8, 0x000210F2}}),
    [](auto const& info) { return std::string(info.param.name); });

TEST_F(NoteInputTest, ANewKeyMapEndsTheHeldKeysItMovesFirst) {
    input.setKeyMap(keyMap(0x3C, 0x40));
    input.processEvent(packed(0x90, 0x3C, 0x64), 1);
    input.processEvent(packed(0x90, 0x50, 0x64), 2);
    EXPECT_TRUE(input.isKeyHeld(0x40));
    input.setKeyMap(nullptr);
    input.processEvent(packed(0x90, 0x3C, 0x64), 3);
    // The note off of 40h (channel 0, velocity 0) comes before anything the new map lets through; 50h
    // maps to itself either way and stays held.
    EXPECT_EQ(takeRing(ID), (std::vector<int32_t>{0x00644090, 0x00645090, 0x00004080, 0x00643C90}));
    EXPECT_FALSE(input.isKeyHeld(0x40));
    EXPECT_TRUE(input.isKeyHeld(0x50));
}

TEST_F(NoteInputTest, AKeyMapEntryBelowMinusOneCountsAsDropWhenHeldNotesEnd) {
    auto map = identityMap();
    map[0x10] = -5;
    input.setKeyMap(std::move(map));
    input.processEvent(packed(0x90, 0x10, 0x64), 1);
    EXPECT_NO_THROW(input.setKeyMap(nullptr));
    EXPECT_TRUE(takeRing(ID).empty());
}

TEST_F(NoteInputTest, FiltersAcceptByMaskAndMatch) {
    EXPECT_FALSE(input.wantsToProcessEvent(packed(0x90, 0x3C, 0x64))) << "an empty filter accepts nothing";
    std::unique_ptr<CheckAndMatchMask[]> pairs(new CheckAndMatchMask[2]{{0xF0, 0x90}, {0xFFFF, 0x07B0}});
    input.setCheckAndMatchMask(2, std::move(pairs));
    EXPECT_TRUE(input.wantsToProcessEvent(packed(0x93, 0x3C, 0x64)));
    EXPECT_TRUE(input.wantsToProcessEvent(packed(0xB0, 0x07, 0x01)));
    EXPECT_FALSE(input.wantsToProcessEvent(packed(0xB1, 0x07, 0x01)));
    EXPECT_FALSE(input.wantsToProcessEvent(packed(0x80, 0x3C, 0x00)));
}

TEST_F(NoteInputTest, RawEventsSkipTheTransformAndTheHeldKeys) {
    input.setKeyMap(keyMap(0x3C, 0x40));
    input.sendRawMidiEvent(0x90, 0x3C, 0x64);
    input.sendRawMidiEvent(0xF8, 0, 0);
    EXPECT_EQ(takeRing(ID), std::vector<int32_t>{0x00643C90});
    EXPECT_FALSE(input.isKeyHeld(0x40));
    EXPECT_FALSE(input.isKeyHeld(0x3C));
}

TEST_F(NoteInputTest, RingsAreTakenOldestFirstUpToTheLimit) {
    for (int i = 0; i < 5; ++i)
        sendUsingDirectPath(ID, i, i);
    sendUsingDirectPath(512, 1, 1);
    sendUsingDirectPath(-1, 1, 1);
    TimedMidiMessage records[5];
    ASSERT_EQ(getDirectPathMidiEvents(ID, records, 2), 2);
    EXPECT_EQ(records[1].message, 1);
    EXPECT_EQ(getDirectPathMidiEvents(ID, records, 5), 3);
    EXPECT_EQ(getDirectPathMidiEvents(512, records, 5), 0);
}

// ---- through the provider's reader and a port's dispatcher ----

class NoteInputReaderTest : public NoteInputTest {
protected:
    void SetUp() override {
        NoteInputTest::SetUp();
        MIDI_IN_DEVICES[5].store(&port);
    }
    void TearDown() override {
        MIDI_IN_DEVICES[5].store(nullptr);
        NoteInputTest::TearDown();
    }
    void feed(Bytes const& bytes) { midi_test::performMessages(connection, bytes); }
    std::vector<int32_t> applicationShortMessages() {
        std::vector<int32_t> values;
        void* entry;
        while (MIDI_RECEIVER_QUEUE.tryPop(entry)) {
            auto* record = static_cast<MidiProviderMessage*>(entry);
            values.push_back(record->type == MidiProviderMessage::RECEIVED_SHORT ? record->value : -record->type);
            record->releaseData();
            delete record;
        }
        return values;
    }
    // Message 9, then a filter of every note message.
    static Wire addNoteInput(int id, bool consume) {
        return Wire()
            .byte(9)
            .int32(5)
            .int32(id)
            .byte(1)
            .byte(10)
            .int32(5)
            .int32(id)
            .int32(1)
            .int32(0xE0)
            .int32(0x80)
            .byte(13)
            .int32(5)
            .int32(id)
            .byte(consume ? 1 : 0);
    }

    FakeInput port{5};
    MidiProviderConnection connection{nullptr};
};

struct DispatchCase {
    char const* name;
    std::vector<bool> consume; // one note input per entry, ids 1, 2, ...
    bool reachesApplication;
};

std::ostream& operator<<(std::ostream& out, DispatchCase const& c) {
    return out << c.name;
}

class NoteInputDispatchTest : public NoteInputReaderTest, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(NoteInputDispatchTest, AMessageGoesOnUnlessEveryAcceptingInputConsumesIt) {
    DispatchCase const& c = GetParam();
    Wire wire;
    for (size_t i = 0; i < c.consume.size(); ++i)
        wire.add(addNoteInput(int(i) + 1, c.consume[i]));
    feed(wire);
    port.getDispatcher().onShortMessage(packed(0x90, 0x3C, 0x64), 9);
    for (size_t i = 0; i < c.consume.size(); ++i) {
        EXPECT_EQ(takeRing(int32_t(i) + 1), std::vector<int32_t>{0x00643C90});
        EXPECT_TRUE(shouldNoteSourceBePartOfOMNI(int32_t(i) + 1));
    }
    EXPECT_EQ(applicationShortMessages(),
              c.reachesApplication ? std::vector<int32_t>{0x00643C90} : std::vector<int32_t>{});
}

INSTANTIATE_TEST_SUITE_P(Inputs, NoteInputDispatchTest,
                         ::testing::Values(DispatchCase{"NoNoteInput", {}, true},
                                           DispatchCase{"OneConsuming", {true}, false},
                                           DispatchCase{"OneNotConsuming", {false}, true},
                                           DispatchCase{"ConsumingAndNotConsuming", {true, false}, true},
                                           DispatchCase{"TwoConsuming", {true, true}, false}),
                         [](auto const& info) { return std::string(info.param.name); });

TEST_F(NoteInputReaderTest, LearningSendsNotesAConsumingInputTakesAsKeyPresses) {
    feed(addNoteInput(1, true).byte(19).byte(1));
    port.getDispatcher().onShortMessage(packed(0x90, 0x3C, 0x64), 0);
    port.getDispatcher().onShortMessage(packed(0x90, 0x3C, 0x00), 0);
    port.getDispatcher().onShortMessage(packed(0xB0, 0x07, 0x64), 0);
    EXPECT_EQ(applicationShortMessages(), (std::vector<int32_t>{-MidiProviderMessage::RECEIVED_NOTE_ON,
                                                                -MidiProviderMessage::RECEIVED_NOTE_OFF, 0x006407B0}));
    EXPECT_TRUE(takeRing(1).empty());
}

TEST_F(NoteInputReaderTest, TheReaderShapesTheNoteInputs) {
    Bytes map(128);
    for (int i = 0; i < 128; ++i)
        map[size_t(i)] = uint8_t(i);
    map[0x3C] = 0x40;
    Wire wire = addNoteInput(3, true);
    wire.byte(11).int32(5).int32(3).add(map);
    wire.byte(21).int32(5).int32(3).byte(1).byte(0).byte(48);
    wire.byte(15).int32(5).int32(3).bytes({0, 1, 7});
    wire.byte(16).int32(5).int32(3).bytes({0x91, 0x3C, 0x10});
    feed(wire);
    NoteInput& input = port.getDispatcher().getNoteInput(3);
    input.processEvent(packed(0x90, 0x3C, 0x64), 0);
    input.processEvent(packed(0xE1, 0x00, 0x60), 0);
    input.processEvent(packed(0xA0, 0x3C, 0x20), 0);
    EXPECT_EQ(takeRing(3), (std::vector<int32_t>{0x00103C91, 0x00644090, 0x01180001, 0x072040A1}));
    // Removed, the id is gone; a second removal is ignored.
    feed(Wire().byte(14).int32(5).int32(3).byte(14).int32(5).int32(3));
    EXPECT_THROW(port.getDispatcher().getNoteInput(3), base::core::IOException);
}

TEST_F(NoteInputReaderTest, NoteInputIdsOutsideTheRangeAreIgnoredAndAMissingOneFails) {
    feed(Wire().byte(9).int32(5).int32(-1).byte(1).byte(11).int32(5).int32(-3).repeat(0, 128));
    feed(Wire().byte(9).int32(5).int32(512).byte(1).byte(16).int32(5).int32(600).bytes({0x90, 1, 1}));
    EXPECT_FALSE(shouldNoteSourceBePartOfOMNI(-1));
    EXPECT_THROW(port.getDispatcher().getNoteInput(-1), base::core::IOException);
    EXPECT_THROW(feed(Wire().byte(13).int32(5).int32(4).byte(1)), base::core::IOException);
}

struct KeyboardCase {
    char const* name;
    int type;
    float value;
    bool virtualKeyboard;
    int32_t eventType;
    float stored;
};

std::ostream& operator<<(std::ostream& out, KeyboardCase const& c) {
    return out << c.name;
}

class KeyboardRingTest : public NoteInputReaderTest, public ::testing::WithParamInterface<KeyboardCase> {};

TEST_P(KeyboardRingTest, AKeyboardMessageWritesOneNoteEvent) {
    KeyboardCase const& c = GetParam();
    feed(Wire().byte(c.type).int32(61).float32(c.value));
    engine::NoteEvent events[2];
    int32_t onScreen = getOnscreenKeyboardNoteEvents(events, 2);
    int32_t computer = getVirtualKeyboardNoteEvents(events + onScreen, 2);
    ASSERT_EQ(onScreen + computer, 1);
    EXPECT_EQ(computer, c.virtualKeyboard ? 1 : 0);
    EXPECT_EQ(events[0].type, c.eventType);
    EXPECT_EQ(events[0].key, 61);
    EXPECT_EQ(events[0].channel, 0);
    EXPECT_EQ(events[0].time, 0);
    EXPECT_EQ(events[0].transition.value, c.stored);
    EXPECT_EQ(events[0].flagA, 1);
}

INSTANTIATE_TEST_SUITE_P(Keyboards, KeyboardRingTest,
                         ::testing::Values(KeyboardCase{"ComputerNoteOn", 22, 0.5f, true, 0, 0.5f},
                                           KeyboardCase{"ComputerNoteOff", 23, 0.25f, true, 1, 0.25f},
                                           KeyboardCase{"OnScreenNoteOn", 24, 1.0f, false, 0, 1.0f},
                                           KeyboardCase{"OnScreenNoteOff", 25, 0.0f, false, 1, 0.0f},
                                           KeyboardCase{"TransposeHeldTo128", 26, 200.0f, false, 2, 128.0f},
                                           KeyboardCase{"TransposeHeldToMinus128", 26, -300.0f, false, 2, -128.0f},
                                           KeyboardCase{"TimbreHeldTo10", 27, 12.5f, false, 5, 10.0f},
                                           KeyboardCase{"TimbreHeldToMinus10", 27, -25.0f, false, 5, -10.0f},
                                           KeyboardCase{"PressureHeldTo0", 28, -0.5f, false, 6, 0.0f},
                                           KeyboardCase{"PressureHeldTo1", 28, 1.5f, false, 6, 1.0f},
                                           // A NaN would pass the limits: it counts as 0.
                                           KeyboardCase{"NaNPressureIsZero", 28, std::nanf(""), false, 6, 0.0f},
                                           KeyboardCase{"NaNTransposeIsZero", 26, std::nanf(""), false, 2, 0.0f},
                                           KeyboardCase{"NaNVelocityIsZero", 22, std::nanf(""), true, 0, 0.0f}),
                         [](auto const& info) { return std::string(info.param.name); });

TEST_F(NoteInputReaderTest, TheVirtualKeyboardRingIsTakenUpToTheLimit) {
    Wire wire;
    for (int key = 60; key < 65; ++key)
        wire.byte(22).int32(key).float32(1.0f);
    feed(wire);
    engine::NoteEvent events[5];
    ASSERT_EQ(getVirtualKeyboardNoteEvents(events, 2), 2);
    EXPECT_EQ(events[1].key, 61);
    EXPECT_EQ(getVirtualKeyboardNoteEvents(events, 5), 3);
    EXPECT_EQ(events[0].key, 62);
}

} // namespace
