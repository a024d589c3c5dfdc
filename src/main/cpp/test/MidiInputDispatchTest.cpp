// Where the dispatcher of an input port sends each incoming message: the clock-slave rings, the
// application (as the bytes the writer loop puts on the connection), the direct-mapping ring.
#include "base/core/InputStream.h"
#include "base/core/OutputStream.h"
#include "base/core/TextEncoding.h"
#include "src/main/cpp/midiserver/MidiEventExpression.h"
#include "src/main/cpp/midiserver/MidiInputDispatcher.h"
#include "src/main/cpp/midiserver/MidiProviderProtocol.h"
#include "src/main/cpp/test/MidiProviderTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace MidiSystem;
using midi_test::Bytes;
using midi_test::hex;
using midi_test::readTree;
using midi_test::Wire;

namespace {

// The messages the writer loop would send for what waits on the receiver queue, one hex string each.
std::vector<std::string> takeApplicationMessages() {
    // Empties the queue and deletes each record after writing it, so a second call returns only
    // what was dispatched in between.
    std::vector<std::string> messages;
    void* entry;
    while (MIDI_RECEIVER_QUEUE.tryPop(entry))
        messages.push_back(hex(midi_test::writeAndDeleteReceived(static_cast<MidiProviderMessage*>(entry))));
    return messages;
}

// Asks for one event at a time until none is returned, which leaves the ring empty. The reset of
// the fixture relies on that.
std::vector<DirectMidiInputMappingEvent> takeMappingEvents() {
    std::vector<DirectMidiInputMappingEvent> events;
    DirectMidiInputMappingEvent event;
    while (getDirectMidiInputMappingEvents(&event, 1) == 1)
        events.push_back(event);
    return events;
}

// The status is the lowest byte: packed(0x91, 0x40, 0x7F) is 0x7F4091.
int packed(int status, int data1, int data2) {
    return status | data1 << 8 | data2 << 16;
}

// Each test gets a new dispatcher, but the receiver queue, the mapping ring and the learning flag
// are shared by the whole process. They are therefore cleared both before and after a test, so
// that nothing left over is counted by the next one.
class MidiInputDispatchTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        midi_test::deleteRecords(MIDI_RECEIVER_QUEUE);
        takeMappingEvents();
        isLearningMappings.store(false);
    }

    // Expression 0 (controller 7 on any channel) made a direct input.
    void addControllerSevenMatcher() {
        // The index 0 below is right only while this is the first expression added to the
        // dispatcher, so call this at most once in a test and before adding others.
        dispatcher.addMidiEventExpression(readTree(midi_test::controllerSevenTree()));
        dispatcher.addDirectMidiInputMatcher(0);
    }

    // Port 5 comes back as the second word of the application's messages and as the port of a
    // mapping event.
    MidiInputDispatcher dispatcher{5};
};

// One message, the settings in force when it arrives, and what must come out at both destinations.
// An empty application list means that nothing may be sent there.
struct RouteCase {
    char const* name;
    bool noteFlag;    // key 40h forwarded as key on channel 1
    bool controlFlag; // controller 7 forwarded as key on channel 0
    bool matcher;     // controller 7 is a direct input
    bool learning;
    int message;
    std::vector<std::string> application;
    int mappingEvents;
};

// Lets a failing case be reported by its name rather than as a dump of the struct's bytes.
std::ostream& operator<<(std::ostream& out, RouteCase const& c) {
    return out << c.name;
}

// The parameter comes from WithParamInterface because the fixture already derives from
// ::testing::Test, which TestWithParam would bring in a second time.
class MidiInputRouteTest : public MidiInputDispatchTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(MidiInputRouteTest, AShortMessageGoesWhereItsFlagsSendIt) {
    RouteCase const& c = GetParam();
    // This is the one note flag in the suite, so the same key on channel 2 must stay a short
    // message. The case with data byte 0xC0 matters because 0xC0 & 0x7F is 0x40: masking the byte
    // would wrongly find this flag.
    if (c.noteFlag)
        dispatcher.setShouldSendKeyPressAndReleaseForNote(0x40, 1, true);
    if (c.controlFlag)
        dispatcher.setShouldSendKeyPressAndReleaseForControlChange(7, 0, true);
    if (c.matcher)
        addControllerSevenMatcher();
    // Set last, just before the dispatch, because learning overrides both the key flags and the
    // matcher.
    isLearningMappings.store(c.learning);

    dispatcher.onShortMessage(c.message, 1234);

    // Both destinations are read in every case, so a message that arrives at the wrong one, or at
    // both, fails the test.
    EXPECT_EQ(takeApplicationMessages(), c.application);
    std::vector<DirectMidiInputMappingEvent> events = takeMappingEvents();
    // Stops here on a wrong count, since the loop below would check nothing if the ring were
    // empty.
    ASSERT_EQ(static_cast<int>(events.size()), c.mappingEvents);
    for (auto const& event : events) {
        EXPECT_EQ(event.port, 5);
        EXPECT_EQ(event.message, c.message);
        EXPECT_EQ(event.time, 1234);
    }
}

// The hex strings hold little-endian 32-bit words, first the message number and then the port.
// Number 1 ends with the raw bytes of the short message. Number 4 is a key press with channel, key
// and velocity. Number 5 is a release with channel and key only, so the release velocity 0x10 is
// not passed on. Number 6 carries channel, controller and value. A note-on with velocity 0 gives
// the same bytes as a note-off.
INSTANTIATE_TEST_SUITE_P(
    Routes, MidiInputRouteTest,
    ::testing::Values(
        RouteCase{"PlainNoteOn",
                  false,
                  false,
                  false,
                  false,
                  packed(0x91, 0x40, 0x7F),
                  {"01 00 00 00 05 00 00 00 01 00 00 00 91 40 7f 00"},
                  0},
        RouteCase{"FlaggedNoteOn",
                  true,
                  false,
                  false,
                  false,
                  packed(0x91, 0x40, 0x7F),
                  {"04 00 00 00 05 00 00 00 01 00 00 00 40 00 00 00 7f 00 00 00"},
                  0},
        RouteCase{"FlaggedNoteOnWithVelocityZeroIsANoteOff",
                  true,
                  false,
                  false,
                  false,
                  packed(0x91, 0x40, 0x00),
                  {"05 00 00 00 05 00 00 00 01 00 00 00 40 00 00 00"},
                  0},
        RouteCase{"FlaggedNoteOff",
                  true,
                  false,
                  false,
                  false,
                  packed(0x81, 0x40, 0x10),
                  {"05 00 00 00 05 00 00 00 01 00 00 00 40 00 00 00"},
                  0},
        RouteCase{"FlagIsPerChannel",
                  true,
                  false,
                  false,
                  false,
                  packed(0x92, 0x40, 0x7F),
                  {"01 00 00 00 05 00 00 00 01 00 00 00 92 40 7f 00"},
                  0},
        RouteCase{"FlaggedNoteWhileLearningIsAShortMessage",
                  true,
                  false,
                  false,
                  true,
                  packed(0x91, 0x40, 0x7F),
                  {"01 00 00 00 05 00 00 00 01 00 00 00 91 40 7f 00"},
                  0},
        RouteCase{"FlaggedControlChangeWhileLearning",
                  false,
                  true,
                  false,
                  true,
                  packed(0xB0, 0x07, 0x64),
                  {"01 00 00 00 05 00 00 00 01 00 00 00 b0 07 64 00"},
                  0},
        RouteCase{"FlaggedControlChange",
                  false,
                  true,
                  false,
                  false,
                  packed(0xB0, 0x07, 0x64),
                  {"06 00 00 00 05 00 00 00 00 00 00 00 07 00 00 00 64 00 00 00"},
                  0},
        RouteCase{
            "MatchedControlChangeGoesToTheMappingRing", false, false, true, false, packed(0xB3, 0x07, 0x64), {}, 1},
        RouteCase{"MatchedControlChangeWhileLearningGoesToTheApplication",
                  false,
                  false,
                  true,
                  true,
                  packed(0xB3, 0x07, 0x64),
                  {"01 00 00 00 05 00 00 00 01 00 00 00 b3 07 64 00"},
                  0},
        RouteCase{"UnmatchedControllerGoesToTheApplication",
                  false,
                  false,
                  true,
                  false,
                  packed(0xB0, 0x08, 0x64),
                  {"01 00 00 00 05 00 00 00 01 00 00 00 b0 08 64 00"},
                  0},
        RouteCase{"ADataByteAbove127IsNeverFlagged",
                  true,
                  false,
                  false,
                  false,
                  packed(0x91, 0xC0, 0x7F),
                  {"01 00 00 00 05 00 00 00 01 00 00 00 91 c0 7f 00"},
                  0}),
    [](auto const& info) { return std::string(info.param.name); });

// The same message is sent with the flag set and then cleared. Taking the application's messages
// in between empties the queue, so the second comparison sees the second dispatch alone.
TEST_F(MidiInputDispatchTest, AClearedControlChangeFlagSendsTheControllerAsAShortMessageAgain) {
    dispatcher.setShouldSendKeyPressAndReleaseForControlChange(0x15, 9, true);
    dispatcher.onShortMessage(packed(0xB9, 0x15, 0x7F), 0);
    EXPECT_EQ(takeApplicationMessages(),
              std::vector<std::string>{"06 00 00 00 05 00 00 00 09 00 00 00 15 00 00 00 7f 00 00 00"});
    dispatcher.setShouldSendKeyPressAndReleaseForControlChange(0x15, 9, false);
    dispatcher.onShortMessage(packed(0xB9, 0x15, 0x7F), 0);
    EXPECT_EQ(takeApplicationMessages(), std::vector<std::string>{"01 00 00 00 05 00 00 00 01 00 00 00 b9 15 7f 00"});
}

TEST_F(MidiInputDispatchTest, FlagsOutsideTheirRangesAreRefusedWithoutTouchingOtherPorts) {
    // A channel outside 0 to 15 is ignored, and so is a key or controller outside 0 to 127 (the
    // application's bytes must not end the reader, and with it the engine).
    dispatcher.setShouldSendKeyPressAndReleaseForNote(0x40, 16, true);
    dispatcher.setShouldSendKeyPressAndReleaseForNote(0x40, -1, true);
    dispatcher.setShouldSendKeyPressAndReleaseForControlChange(7, 99, true);
    EXPECT_NO_THROW(dispatcher.setShouldSendKeyPressAndReleaseForNote(128, 0, true));
    // 0x40 + 0x10000 has the same low byte as key 0x40, so a range check made after narrowing the
    // number would let it through.
    EXPECT_NO_THROW(dispatcher.setShouldSendKeyPressAndReleaseForNote(0x40 + 0x10000, 0, true));
    EXPECT_NO_THROW(dispatcher.setShouldSendKeyPressAndReleaseForControlChange(-1, 0, true));
    // Tries key 0x40 on all 16 channels, which would reveal a refused channel that had been
    // wrapped or clamped to a valid one: 16 & 15, for example, is channel 0.
    for (int channel = 0; channel < 16; ++channel)
        dispatcher.onShortMessage(packed(0x90 | channel, 0x40, 0x7F), 0);
    std::vector<std::string> messages = takeApplicationMessages();
    EXPECT_EQ(messages.size(), 16u);
    // The first two hex digits are the low byte of the message number: 01 is a short message,
    // while a flagged key would give 04.
    for (auto const& message : messages)
        EXPECT_EQ(message.substr(0, 2), "01") << message;
}

// The song position is the value expected in every transport event of the case, and is 0 for
// start, continue and stop.
struct ClockCase {
    char const* name;
    int message;
    int ticks;
    std::vector<int> transportTypes;
    int songPosition;
    bool reachesApplication;
};

std::ostream& operator<<(std::ostream& out, ClockCase const& c) {
    return out << c.name;
}

class MidiClockRouteTest : public MidiInputDispatchTest, public ::testing::WithParamInterface<ClockCase> {};

// The dispatcher is new, so whatever its rings hold comes from this single message. Both rings are
// drained completely, which also catches an event that lands in the wrong one.
TEST_P(MidiClockRouteTest, ClockAndTransportGoToTheClockSlaveRings) {
    ClockCase const& c = GetParam();
    dispatcher.onShortMessage(c.message, 777);
    MidiClockSlaveBuffer& buffer = dispatcher.getClockSlave();
    MidiClockSlaveBuffer::Event event;
    int ticks = 0;
    while (buffer.readTickEvent(event)) {
        EXPECT_EQ(event.type, MidiClockSlaveBuffer::TICK);
        EXPECT_EQ(event.time, 777);
        ++ticks;
    }
    EXPECT_EQ(ticks, c.ticks);
    std::vector<int> types;
    while (buffer.readTransportEvent(event)) {
        types.push_back(event.type);
        EXPECT_EQ(event.value, c.songPosition);
        EXPECT_EQ(event.time, 777);
    }
    EXPECT_EQ(types, c.transportTypes);
    EXPECT_EQ(takeApplicationMessages().size(), c.reachesApplication ? 1u : 0u);
    // Holds for ticks and transport messages alike: either kind updates the last time.
    EXPECT_EQ(buffer.getLastTime(), 777);
}

// The transport types are 1 for start, 2 for continue, 3 for stop and 4 for song position. The
// position joins two seven-bit halves, low half first: 0x10 + (0x02 << 7) is 16 + 256 = 272. It is
// the only one of these messages that also goes to the application.
INSTANTIATE_TEST_SUITE_P(
    Clock, MidiClockRouteTest,
    ::testing::Values(ClockCase{"Tick", 0xF8, 1, {}, 0, false}, ClockCase{"Start", 0xFA, 0, {1}, 0, false},
                      ClockCase{"Continue", 0xFB, 0, {2}, 0, false}, ClockCase{"Stop", 0xFC, 0, {3}, 0, false},
                      ClockCase{"SongPositionAlsoGoesOn", packed(0xF2, 0x10, 0x02), 0, {4}, 272, true}),
    [](auto const& info) { return std::string(info.param.name); });

// 0xFE and 0xFF must leave no trace in either ring. The other five bytes give two ticks and three
// transport events, the latter in the order of arrival.
TEST_F(MidiInputDispatchTest, RealtimeBytesFromTheParserReachOnlyTheClockRings) {
    for (uint8_t byte : {0xF8, 0xF8, 0xFA, 0xFB, 0xFC, 0xFE, 0xFF})
        dispatcher.onRealtimeMessage(byte, 9);
    MidiClockSlaveBuffer::Event event;
    int ticks = 0;
    while (dispatcher.getClockSlave().readTickEvent(event))
        ++ticks;
    std::vector<int> types;
    while (dispatcher.getClockSlave().readTransportEvent(event))
        types.push_back(event.type);
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(types, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(takeApplicationMessages().empty());
}

// Of 300 ticks the ring keeps 256 and counts the other 44 as dropped. A full ring turns away the
// new tick and does not overwrite an old one.
TEST_F(MidiInputDispatchTest, AFullTickRingKeepsTheUnreadTicksAndCountsTheRest) {
    for (int i = 0; i < 300; ++i)
        dispatcher.onRealtimeMessage(0xF8, i);
    MidiClockSlaveBuffer::Event event;
    int ticks = 0;
    while (dispatcher.getClockSlave().readTickEvent(event)) {
        // Tick i was sent with time i, so the running count is also the expected time. Reading 0
        // to 255 shows that the oldest ticks were the ones kept.
        EXPECT_EQ(event.time, ticks);
        ++ticks;
    }
    EXPECT_EQ(ticks, 256);
    EXPECT_EQ(dispatcher.getClockSlave().getDroppedTicks(), 44u);
}

// The loop index goes into both data2 and the time, so every event can be told apart and its place
// in the order checked.
TEST_F(MidiInputDispatchTest, MappingEventsAreTakenOldestFirstUpToTheLimit) {
    addControllerSevenMatcher();
    for (int i = 0; i < 5; ++i)
        dispatcher.onShortMessage(packed(0xB0, 0x07, i), 100 + i);
    DirectMidiInputMappingEvent events[5];
    ASSERT_EQ(getDirectMidiInputMappingEvents(events, 2), 2);
    EXPECT_EQ(events[0].message, packed(0xB0, 0x07, 0));
    EXPECT_EQ(events[1].message, packed(0xB0, 0x07, 1));
    EXPECT_EQ(events[1].time, 101);
    // Three of the five events remain, so a limit of 5 returns 3 without waiting for more. They
    // are written from the start of the array again, which is why events[0] is now the third
    // message and events[2] the fifth, with time 104.
    ASSERT_EQ(getDirectMidiInputMappingEvents(events, 5), 3);
    EXPECT_EQ(events[0].message, packed(0xB0, 0x07, 2));
    EXPECT_EQ(events[2].time, 104);
    EXPECT_EQ(getDirectMidiInputMappingEvents(events, 5), 0);
}

} // namespace
