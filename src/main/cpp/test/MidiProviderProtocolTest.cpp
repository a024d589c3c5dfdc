/*
 * Checks both directions of the MIDI provider protocol byte by byte, without a socket and without
 * the provider's threads. Towards the application, records are written to a memory stream and
 * compared with hand-built bytes. Towards the engine, feed() runs a reader over a byte string on
 * the test's own thread, and the effects are read from the global port tables, the queues or a
 * fake input's dispatcher. As no sender runs, queued records stay until a test takes them or
 * performs the queue itself. That state outlives a test, so the fixtures reset it before and
 * after.
 */
#include "src/main/cpp/midiserver/MidiProviderProtocol.h"
#include "base/core/InputStream.h"
#include "base/core/OutputStream.h"
#include "src/main/cpp/midiserver/AlsaRawMidiInput.h"
#include "src/main/cpp/midiserver/DummyMidiPorts.h"
#include "src/main/cpp/midiserver/MidiEventMatchers.h"
#include "src/main/cpp/midiserver/MidiOutputQueue.h"
#include "src/main/cpp/midiserver/MidiProvider.h"
#include "src/main/cpp/midiserver/MidiProviderConnection.h"
#include "src/main/cpp/midiserver/MidiProviderConnectionReaderThread.h"
#include "src/main/cpp/midiserver/MidiProviderMessage.h"
#include "src/main/cpp/test/MidiProviderTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

using base::core::SmartPtr;
using base::core::String;
using namespace midi_test;

namespace {

// ---- engine to application ----

struct ReceivedCase {
    // Also becomes the last part of the test's name, so it has to be unique in the suite and made
    // of letters, digits or underscores.
    char const* name;
    int32_t kind;
    int32_t port;
    // Packed MIDI bytes, the status lowest: 0x643C93 is status 0x93, data 0x3C and data 0x64. A
    // sysex leaves it 0 and uses the payload.
    int32_t value;
    Bytes payload;
    Bytes expected;
};

// GoogleTest finds this overload by the argument's type and shows the name in its reports instead
// of a dump of the struct's bytes.
void PrintTo(ReceivedCase const& c, std::ostream* out) {
    *out << c.name;
}

class ReceivedMidiTest : public ::testing::TestWithParam<ReceivedCase> {};

// The record is not deleted here, since the helper that writes it also disposes of it. Comparing
// hex text makes a failure readable.
TEST_P(ReceivedMidiTest, ARecordBecomesItsMessage) {
    ReceivedCase const& c = GetParam();
    MidiProviderMessage* record = MidiProviderMessage::create(c.kind, c.port, c.value, c.payload.data(),
                                                              static_cast<int32_t>(c.payload.size()), 0);
    EXPECT_EQ(hex(midi_test::writeAndDeleteReceived(record)), hex(c.expected));
}

// Note and controller kinds are split into int32 fields. 0x643C93 gives channel 3, key 60 and
// velocity 100. 0x403C8F gives channel 15 and key 60, and its 0x40 is not sent. 0xFFFFF5 gives
// channel 0 and twice 0xFF & 0x7F = 0x7F. A short message stays packed in one int32 after a 1, and
// the last kind produces no bytes at all.
INSTANTIATE_TEST_SUITE_P(
    Records, ReceivedMidiTest,
    ::testing::Values(ReceivedCase{"ShortMessage",
                                   MidiProviderMessage::RECEIVED_SHORT,
                                   3,
                                   0x403CB2,
                                   {},
                                   Wire().int32(1).int32(3).int32(1).int32(0x403CB2)},
                      // A system message keeps its full status byte.
                      ReceivedCase{"SongPosition",
                                   MidiProviderMessage::RECEIVED_SHORT,
                                   0,
                                   0x0710F2,
                                   {},
                                   Wire().int32(1).int32(0).int32(1).bytes({0xF2, 0x10, 0x07, 0x00})},
                      ReceivedCase{"Sysex",
                                   MidiProviderMessage::RECEIVED_SYSEX,
                                   1,
                                   0,
                                   {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7},
                                   Wire().int32(2).int32(1).int32(6).bytes({0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7})},
                      ReceivedCase{"NoteOn",
                                   MidiProviderMessage::RECEIVED_NOTE_ON,
                                   4,
                                   0x643C93,
                                   {},
                                   Wire().int32(4).int32(4).int32(3).int32(60).int32(100)},
                      // 16 bytes: no velocity.
                      ReceivedCase{"NoteOff",
                                   MidiProviderMessage::RECEIVED_NOTE_OFF,
                                   4,
                                   0x403C8F,
                                   {},
                                   Wire().int32(5).int32(4).int32(15).int32(60)},
                      ReceivedCase{"ControlChange",
                                   MidiProviderMessage::RECEIVED_CONTROL_CHANGE,
                                   127,
                                   0x7F07BA,
                                   {},
                                   Wire().int32(6).int32(127).int32(10).int32(7).int32(127)},
                      // Data bytes are masked to 7 bits; a system status has channel 0.
                      ReceivedCase{"MaskedSystemStatus",
                                   MidiProviderMessage::RECEIVED_CONTROL_CHANGE,
                                   2,
                                   0xFFFFF5,
                                   {},
                                   Wire().int32(6).int32(2).int32(0).int32(0x7F).int32(0x7F)},
                      ReceivedCase{"OtherKindIsDropped", 5, 1, 0x90, {}, Bytes{}}),
    [](::testing::TestParamInfo<ReceivedCase> const& info) { return std::string(info.param.name); });

TEST(MidiProviderProtocolTest, PortListSendsNonAsciiNamesAsUtf16) {
    Bytes written;
    base::core::VectorOutputStream out(&written, base::core::LITTLE);
    out.allocatedOnStack();
    // U+00DC and U+20AC: above 127, so the count carries bit 31 and the units are big-endian.
    midi_provider_protocol::writePortList(&out, {String("In"), String("\xC3\x9C\xE2\x82\xAC")}, {String("Out")});
    // The count is in UTF-16 units and not in UTF-8 bytes: the five bytes of the second name make
    // two units, hence 0x80000002. The form is chosen name by name, as "In" beside it stays plain.
    // The count itself is little-endian like the other integers.
    Bytes expected = Wire()
                         .int32(3)
                         .int32(2)
                         .ascii("In")
                         .int32(static_cast<int32_t>(0x80000002u))
                         .bytes({0x00, 0xDC, 0x20, 0xAC})
                         .int32(1)
                         .ascii("Out");
    EXPECT_EQ(hex(written), hex(expected));
}

TEST(MidiProviderProtocolTest, DataToHexIsLowerCaseAndBlankSeparated) {
    uint8_t bytes[] = {0xF0, 0x0A, 0x7F, 0xF7};
    // 0x0A keeps its leading zero, and no blank follows the last byte.
    EXPECT_EQ(dataToHex(bytes, 4).getStdString(), "f0 0a 7f f7");
    EXPECT_EQ(dataToHex(bytes, 0).getStdString(), "");
}

// ---- application to engine ----

// Feeds bytes to a reader that is not running as a thread, and collects the sender records its
// messages queue.
class MidiProviderReaderTest : public ::testing::Test {
protected:
    // Use counts, port objects and queued records live in global tables and would carry over from
    // one test to the next.
    void SetUp() override { resetProviderState(); }
    void TearDown() override { resetProviderState(); }

    // Reads every message in `bytes`; the stream must end exactly after the last one.
    void feed(Bytes const& bytes) {
        // A test may call this several times: each call makes a new stream and a new reader, while
        // the ports keep what earlier calls did to them.
        mInput = new base::core::MemoryInputStream(bytes.data(), bytes.size());
        MidiProviderConnectionReaderThread* reader =
            new MidiProviderConnectionReaderThread(&mConnection, mInput.get(), nullptr);
        mReader = reader;
        auto* memory = static_cast<base::core::MemoryInputStream*>(mInput.get());
        // Readers do not know how long a message is. One that left a field unread would have its
        // rest taken for the next type byte, and one that read too much would run past the end.
        while (!memory->isEndOfStream())
            mReader->readMessage();
        EXPECT_EQ(memory->getPosition(), bytes.size());
        mData = bytes;
    }

    // A stand-in input object in the table entry of `port`, alive until the fixture ends.
    FakeInput& fakeInputAt(int32_t port) {
        // The objects are held through pointers, so the references handed out stay valid when the
        // vector grows.
        mFakeInputs.push_back(std::make_unique<FakeInput>(port));
        // A use message keeps an object it finds in the table, so the reader works with the fake
        // instead of making a real input.
        MIDI_IN_DEVICES[port].store(mFakeInputs.back().get());
        return *mFakeInputs.back();
    }

    // Declared first and so destroyed last, after the reader and the connection.
    std::vector<std::unique_ptr<FakeInput>> mFakeInputs;
    // Made without a socket, as the messages come from memory and nothing is written back.
    MidiProviderConnection mConnection{nullptr};
    Bytes mData;
    SmartPtr<base::core::InputStream> mInput;
    // Kept after feed() so that a test can ask for the last message type. The next feed() replaces
    // it.
    SmartPtr<MidiProviderConnectionReaderThread> mReader;
};

using R = SenderRecord;
constexpr int32_t OPEN_IN = MidiProviderMessage::OPEN_INPUT;
constexpr int32_t CLOSE_IN = MidiProviderMessage::CLOSE_INPUT;
constexpr int32_t OPEN_OUT = MidiProviderMessage::OPEN_OUTPUT;
constexpr int32_t CLOSE_OUT = MidiProviderMessage::CLOSE_OUTPUT;

struct PortUseCase {
    char const* name;
    Bytes messages;
    // A row holds the kind, port, packed value, payload and time of a record. Time 0 stands for as
    // soon as possible.
    std::vector<SenderRecord> expected;
};

void PrintTo(PortUseCase const& c, std::ostream* out) {
    *out << c.name;
}

// Takes only the parameter interface beside the fixture. TestWithParam would bring in a second
// copy of the Test base class.
class MidiPortUseTest : public MidiProviderReaderTest, public ::testing::WithParamInterface<PortUseCase> {};

TEST_P(MidiPortUseTest, UsesAndReleasesQueueOpeningAndClosing) {
    feed(GetParam().messages);
    // Compares the complete list, so a record too many fails just like a missing one.
    EXPECT_EQ(takeSenderRecords(), GetParam().expected);
}

// Opening is queued when the use count goes from 0 to 1 and closing when it returns to 0. Two uses
// and one release give 1, 2, 1 and so a single opening; the second release adds the closing. Ports
// -1, 128 and 200 lie outside the range. The 8193 bytes of the overlong sysex must all be
// consumed, because a leftover 0x11 would be read as message type 17.
INSTANTIATE_TEST_SUITE_P(
    Messages, MidiPortUseTest,
    ::testing::Values(
        PortUseCase{"TwoUsesOneReleaseKeepTheInputOpen",
                    Wire().byte(2).int32(5).ascii("Keys").byte(2).int32(5).ascii("Keys").byte(4).int32(5),
                    {R{OPEN_IN, 5, 0, {}, 0}}},
        PortUseCase{
            "TheLastReleaseClosesTheInput",
            Wire().byte(2).int32(5).ascii("Keys").byte(2).int32(5).ascii("Keys").byte(4).int32(5).byte(4).int32(5),
            {R{OPEN_IN, 5, 0, {}, 0}, R{CLOSE_IN, 5, 0, {}, 0}}},
        PortUseCase{"OutputsCountTheirOwnUses",
                    Wire().byte(3).int32(5).ascii("Synth").byte(2).int32(5).ascii("Keys").byte(5).int32(5),
                    {R{OPEN_OUT, 5, 0, {}, 0}, R{OPEN_IN, 5, 0, {}, 0}, R{CLOSE_OUT, 5, 0, {}, 0}}},
        PortUseCase{
            "PortsOutsideTheRangeChangeNothing",
            Wire().byte(3).int32(200).ascii("Synth").byte(2).int32(-1).ascii("Keys").byte(5).int32(200).byte(4).int32(
                128),
            {}},
        // A stray release must not leave the count below zero: the next use still opens.
        PortUseCase{"AReleaseWithoutUseIsIgnored",
                    Wire().byte(5).int32(9).byte(3).int32(9).ascii("Synth"),
                    {R{OPEN_OUT, 9, 0, {}, 0}}},
        PortUseCase{"SendShortMessageAsSoonAsPossible",
                    Wire().byte(6).int32(7).int32(0x7F3C90),
                    {R{MidiProviderMessage::SEND_SHORT, 7, 0x7F3C90, {}, 0}}},
        PortUseCase{"SendShortMessageToAPortOutsideTheRange", Wire().byte(6).int32(128).int32(0x7F3C90), {}},
        PortUseCase{"SendSysexCopiesThePayload",
                    Wire().byte(7).int32(2).int32(4).bytes({0xF0, 0x43, 0x10, 0xF7}),
                    {R{MidiProviderMessage::SEND_SYSEX, 2, 0, {0xF0, 0x43, 0x10, 0xF7}, 0}}},
        PortUseCase{
            "EmptySysexHasNoData", Wire().byte(7).int32(2).int32(0), {R{MidiProviderMessage::SEND_SYSEX, 2, 0, {}, 0}}},
        // Too long for the reader's buffer: consumed, dropped, and the next message still reads.
        PortUseCase{"OverlongSysexIsConsumedAndDropped",
                    Wire().byte(7).int32(2).int32(8193).repeat(0x11, 8193).byte(6).int32(2).int32(0x90),
                    {R{MidiProviderMessage::SEND_SHORT, 2, 0x90, {}, 0}}}),
    [](::testing::TestParamInfo<PortUseCase> const& info) { return std::string(info.param.name); });

// The table entry decides and not the name: an occupied port keeps its object and merely counts
// the use, here from 0 to 1.
TEST_F(MidiProviderReaderTest, ASecondUseWithAnotherNameKeepsThePortObject) {
    FakeInput& existing = fakeInputAt(5);
    feed(Wire().byte(2).int32(5).ascii("Other name"));
    EXPECT_EQ(MIDI_IN_DEVICES[5].load(), &existing);
    EXPECT_EQ(MIDI_IN_PORT_USE_COUNTS[5].load(), 1);
}

// Messages whose effects belong to the input dispatch: every field must be consumed, so the send that
// follows each one arrives intact.
struct FramingCase {
    // The message under test is stored without the send that follows it, which the test body
    // appends.
    char const* name;
    Bytes message;
};

void PrintTo(FramingCase const& c, std::ostream* out) {
    *out << c.name;
}

class MidiProviderFramingTest : public MidiProviderReaderTest, public ::testing::WithParamInterface<FramingCase> {};

TEST_P(MidiProviderFramingTest, EveryFieldIsReadAndTheNextMessageArrives) {
    Bytes bytes = GetParam().message;
    // A probe with a known outcome. Were the message before it read one byte short or too far,
    // this type byte would be missed and the record would not match.
    Bytes next = Wire().byte(6).int32(1).int32(0x403C90);
    bytes.insert(bytes.end(), next.begin(), next.end());
    feed(bytes);
    // The probe's record has to be the only one, so the message under test may not queue anything
    // itself.
    EXPECT_EQ(takeSenderRecords(), (std::vector<SenderRecord>{R{MidiProviderMessage::SEND_SHORT, 1, 0x403C90, {}, 0}}));
    EXPECT_EQ(mReader->getLastMessageType(), 6);
}

// The counts inside a message decide how much is read: 3 in message 10 announces three pairs of
// int32, and the maps of 11 and 12 have 128 bytes even when the id, such as 600, is out of range.
// Expressions carry no length at all. They come as an operator followed by its operands, so in the
// leaves case 1 is Or, 2 is Not with operand 19, and 21 is followed by its constant -5. An
// operator read with too few operands would leave the rest in the stream.
INSTANTIATE_TEST_SUITE_P(
    Messages, MidiProviderFramingTest,
    ::testing::Values(FramingCase{"AddNoteInput", Wire().byte(9).int32(3).int32(17).byte(1)},
                      FramingCase{"FilterWithThreePairsForAPortWithoutObject", Wire()
                                                                                   .byte(10)
                                                                                   .int32(3)
                                                                                   .int32(17)
                                                                                   .int32(3)
                                                                                   .int32(0xF0)
                                                                                   .int32(0x90)
                                                                                   .int32(0xF0)
                                                                                   .int32(0x80)
                                                                                   .int32(0xFF)
                                                                                   .int32(0xB0)},
                      FramingCase{"KeyMapForAnIdAbove511", Wire().byte(11).int32(3).int32(600).repeat(0xFF, 128)},
                      FramingCase{"VelocityMap", Wire().byte(12).int32(3).int32(1).repeat(0x40, 128)},
                      FramingCase{"ConsumeEvents", Wire().byte(13).int32(3).int32(1).byte(0)},
                      FramingCase{"RemoveNoteInput", Wire().byte(14).int32(3).int32(1)},
                      FramingCase{"PolyphonicAftertouch", Wire().byte(15).int32(3).int32(1).bytes({0, 2, 1})},
                      FramingCase{"InjectNoteInputEvent", Wire().byte(16).int32(3).int32(1).bytes({0x90, 60, 100})},
                      FramingCase{"ForwardNoteAsKey", Wire().byte(17).int32(3).int32(60).int32(0).byte(1)},
                      FramingCase{"ForwardControlChangeAsKey", Wire().byte(18).int32(3).int32(7).int32(0).byte(0)},
                      FramingCase{"LearningMappings", Wire().byte(19).byte(1)},
                      FramingCase{"ExpressiveMidi", Wire().byte(21).int32(3).int32(1).byte(1).byte(0).byte(48)},
                      FramingCase{"ComputerKeyboardNoteOn", Wire().byte(22).int32(60).float32(0.5f)},
                      FramingCase{"ComputerKeyboardNoteOff", Wire().byte(23).int32(60).float32(0.0f)},
                      FramingCase{"OnScreenKeyboardNoteOn", Wire().byte(24).int32(61).float32(1.0f)},
                      FramingCase{"OnScreenKeyboardNoteOff", Wire().byte(25).int32(61).float32(0.0f)},
                      FramingCase{"OnScreenKeyboardTranspose", Wire().byte(26).int32(61).float32(200.0f)},
                      FramingCase{"OnScreenKeyboardTimbre", Wire().byte(27).int32(61).float32(25.0f)},
                      FramingCase{"OnScreenKeyboardPressure", Wire().byte(28).int32(61).float32(-0.5f)},
                      // And(Equals(BitAnd(Status, 0xF0), 0xB0), Equals(Data1, 7)), for a port without an object.
                      FramingCase{"EventExpressionTree", Wire().byte(29).int32(4).int32(0).add(controllerSevenTree())},
                      // Or(Not(1), Plus(Event, Minus(Channel, -5))).
                      FramingCase{"EventExpressionLeaves",
                                  Wire()
                                      .byte(29)
                                      .int32(4)
                                      .int32(1)
                                      .int32(1)
                                      .int32(2)
                                      .int32(19)
                                      .int32(12)
                                      .int32(22)
                                      .int32(13)
                                      .int32(26)
                                      .int32(21)
                                      .int32(-5)},
                      FramingCase{"DirectInputExpression", Wire().byte(30).int32(4).int32(0)},
                      FramingCase{"PublishMatchers", Wire().byte(31).int32(4)},
                      FramingCase{"AddDummyPortNames", Wire()
                                                           .byte(32)
                                                           .int32(2)
                                                           .ascii("Dummy In")
                                                           .int32(static_cast<int32_t>(0x80000001u))
                                                           .bytes({0x00, 0xDC})
                                                           .int32(1)
                                                           .ascii("Dummy Out")},
                      FramingCase{"RemoveDummyPortNames", Wire().byte(33).int32(0).int32(1).ascii("Dummy Out")},
                      FramingCase{"SimulateInputForAPortWithoutObject",
                                  Wire().byte(34).int32(5).int32(0x190).int32(60).int32(100)}),
    [](::testing::TestParamInfo<FramingCase> const& info) { return std::string(info.param.name); });

class MidiProviderReaderDeathTest : public MidiProviderReaderTest {};

// No message has been read before this one, so the reader reports -1 as the previous type.
TEST_F(MidiProviderReaderDeathTest, AnUndefinedFirstTypeStopsTheEngineNamingBothTypes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(feed(Wire().byte(20)), "Illegal state: Unknown message type 20 last message type: -1");
}

TEST_F(MidiProviderReaderDeathTest, TheReportNamesThePreviousType) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 35 and 0 lie just outside the types in use, above 34 and below 2. The messages before them
    // are complete, so it is the type byte itself that stops the engine.
    EXPECT_DEATH(feed(Wire().byte(19).byte(0).byte(35)), "Unknown message type 35 last message type: 19");
    EXPECT_DEATH(feed(Wire().byte(6).int32(1).int32(0x90).byte(0)), "Unknown message type 0 last message type: 6");
}

TEST_F(MidiProviderReaderDeathTest, AnUndefinedExpressionKindStopsTheEngine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Kind 2 takes an operand, and that operand has the undefined kind 27, so the error arises one
    // level down in the tree. The group in the pattern lets the match run over line breaks up to
    // the source path in the report.
    EXPECT_DEATH(feed(Wire().byte(29).int32(0).int32(0).int32(2).int32(27)),
                 "Illegal state: Invalid MIDI event Expression type(.|\n)*src/main/cpp/midiserver/MidiEventMatcher");
}

// An undefined type ends the process, but a bad value inside a known message is thrown as an
// exception. It reaches the test because feed() reads on the test's own thread.
TEST_F(MidiProviderReaderTest, AnInvalidBoolIsAFailureOfTheStream) {
    EXPECT_THROW(feed(Wire().byte(19).byte(2)), base::core::IOException);
}

// The length has to be refused before it is used as a number of bytes to read.
TEST_F(MidiProviderReaderTest, ANegativeSysexLengthIsAFailureOfTheStream) {
    EXPECT_THROW(feed(Wire().byte(7).int32(1).int32(-4)), base::core::IOException);
}

// Messages 29 to 31: the expressions of an input port, its direct inputs, and their publication.
TEST_F(MidiProviderReaderTest, ExpressionsReachThePortsMatchersAndArePublishedUntilTheLastRelease) {
    FakeInput& keys = fakeInputAt(4);
    // Controller 7, then Data2.
    feed(Wire()
             .byte(2)
             .int32(4)
             .ascii("Keys")
             .byte(31)
             .int32(4) // nothing to publish yet
             .byte(30)
             .int32(4)
             .int32(0) // no matchers yet: ignored
             .byte(29)
             .int32(4)
             .int32(0)
             .add(controllerSevenTree())
             .byte(29)
             .int32(4)
             .int32(7)
             .int32(25) // the index field is not used
             .byte(30)
             .int32(4)
             .int32(5) // no such expression: ignored
             .byte(30)
             .int32(4)
             .int32(0));
    EXPECT_EQ(getDirectMidiInputMatchers(4), nullptr) << "published only by message 31";
    auto matchers = keys.getDispatcher().getDirectMidiEventMatchers();
    ASSERT_NE(matchers, nullptr);
    // The expressions are numbered in the order of arrival. The controller tree is 0, and Data2
    // becomes 1 although its index field says 7.
    EXPECT_EQ(matchers->getNumExpressions(), 2);
    // Of the three messages of type 30 only the last counts. The first came before there were
    // matchers, and the second names expression 5, which does not exist.
    EXPECT_EQ(matchers->getNumDirectInputs(), 1);
    // The tree masks the status, 0xB3 & 0xF0 = 0xB0, so the channel does not matter, and then
    // compares the first data byte with 7. The event in the next line has 8 there.
    EXPECT_TRUE(keys.getDispatcher().isDirectMidiInputMapping(0x4007B3));
    EXPECT_FALSE(keys.getDispatcher().isDirectMidiInputMapping(0x4008B3));

    feed(Wire().byte(31).int32(4));
    auto published = getDirectMidiInputMatchers(4);
    ASSERT_NE(published, nullptr);
    EXPECT_NE(published, matchers) << "a copy is published";
    EXPECT_EQ(published->getNumExpressions(), 2);
    EXPECT_EQ(published->getNumDirectInputs(), 1);
    engine::MidiEvent event;
    event.midi = 0x4007B3;
    // Expression 1 is Data2, the highest of the three packed bytes.
    EXPECT_EQ(published->evaluate(1, event), 0x40);
    // There was a single use of port 4, so this release brings its count to 0.
    feed(Wire().byte(4).int32(4));
    EXPECT_EQ(getDirectMidiInputMatchers(4), nullptr) << "the last release withdraws them";
    EXPECT_EQ(keys.getDispatcher().getDirectMidiEventMatchers(), matchers) << "the port keeps its own";
    // The use and the release also queued records that are of no interest here. Taking them
    // empties the global queue.
    takeSenderRecords();
}

TEST_F(MidiProviderReaderTest, APublishedCopyIsUnchangedByLaterExpressionsAndTheNextPublication) {
    FakeInput& keys = fakeInputAt(4);
    feed(Wire()
             .byte(2)
             .int32(4)
             .ascii("Keys")
             .byte(29)
             .int32(4)
             .int32(0)
             .add(controllerSevenTree())
             .byte(30)
             .int32(4)
             .int32(0)
             .byte(31)
             .int32(4));
    // This reference stands for a reader that still works with the old copy while a new one is
    // published.
    SmartPtr<MidiSystem::MidiEventMatchers> first = getDirectMidiInputMatchers(4);
    ASSERT_NE(first, nullptr);

    // Data2, made a second direct input, then published again.
    feed(Wire().byte(29).int32(4).int32(1).int32(25).byte(30).int32(4).int32(1).byte(31).int32(4));
    // The port's own matchers grow with each message, while the published copy checked below must
    // stay as it was.
    EXPECT_EQ(keys.getDispatcher().getDirectMidiEventMatchers()->getNumDirectInputs(), 2);
    EXPECT_EQ(first->getNumExpressions(), 1);
    EXPECT_EQ(first->getNumDirectInputs(), 1);
    engine::MidiEvent event;
    // Controller 8 fails the controller 7 tree, but its Data2 is 0x40 and not zero. Only a copy
    // that has Data2 as a direct input can therefore accept this event.
    event.midi = 0x4008B3;
    EXPECT_FALSE(first->isDirectInputEvent(event));
    // The first copy has no expression 1, and evaluating a missing one gives 0.
    EXPECT_EQ(first->evaluate(1, event), 0);
    SmartPtr<MidiSystem::MidiEventMatchers> second = getDirectMidiInputMatchers(4);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->getNumDirectInputs(), 2);
    EXPECT_TRUE(second->isDirectInputEvent(event));

    // Returns how many replaced copies it freed. A copy that someone else still refers to is left
    // for a later call.
    EXPECT_EQ(releaseRetiredDirectMidiInputMatchers(), 0) << "the first copy is still held here";
    first = nullptr;
    EXPECT_EQ(releaseRetiredDirectMidiInputMatchers(), 1);
    takeSenderRecords();
}

// Records the thread that frees it.
class WatchedMatchers : public MidiSystem::MidiEventMatchers {
public:
    explicit WatchedMatchers(std::thread::id& freedOn) : mFreedOn(freedOn) {}
    // Runs on whichever thread drops the last reference, which is what the test wants to learn.
    ~WatchedMatchers() override { mFreedOn = std::this_thread::get_id(); }

private:
    // Refers to a variable of the test, which has to outlive this object.
    std::thread::id& mFreedOn;
};

TEST(DirectMidiInputMatchersTest, AReplacedCopyIsFreedByTheProviderNotByItsLastReader) {
    // The copy can go out of use in two ways, by a successor or by publishing null. Both have to
    // leave the freeing to the provider.
    for (bool withdrawn : {false, true}) {
        SCOPED_TRACE(withdrawn ? "withdrawn" : "replaced");
        std::thread::id freedOn;
        publishDirectMidiInputMatchers(6, SmartPtr<MidiSystem::MidiEventMatchers>(new WatchedMatchers(freedOn)));
        // The two semaphores fix the order: the reader takes its reference, the copy is replaced,
        // and only then does the reader let go. Without them the reader might come too late to get
        // the old copy.
        std::binary_semaphore taken{0};
        std::binary_semaphore replaced{0};
        std::thread audio([&] {
            SmartPtr<MidiSystem::MidiEventMatchers> held = getDirectMidiInputMatchers(6);
            taken.release();
            replaced.acquire();
            held = nullptr;
        });
        taken.acquire();
        publishDirectMidiInputMatchers(
            6, withdrawn ? nullptr : SmartPtr<MidiSystem::MidiEventMatchers>(new MidiSystem::MidiEventMatchers()));
        EXPECT_EQ(releaseRetiredDirectMidiInputMatchers(), 0) << "held on the reading thread";
        replaced.release();
        audio.join();
        // A default thread id stands for no thread, so the destructor has not run yet, although
        // the reader has dropped its reference.
        EXPECT_EQ(freedOn, std::thread::id()) << "the reader's release never frees";
        EXPECT_EQ(releaseRetiredDirectMidiInputMatchers(), 1);
        EXPECT_EQ(freedOn, std::this_thread::get_id());
        // Clears port 6 for the next round. A copy left over here would be counted by that round's
        // calls and spoil the expected 0 and 1.
        publishDirectMidiInputMatchers(6, nullptr);
        releaseRetiredDirectMidiInputMatchers();
    }
}

TEST_F(MidiProviderReaderTest, SimulatedInputReachesThePortsDispatcherMaskedToBytes) {
    fakeInputAt(3);
    // The fields arrive as int32 and are cut to their low bytes: 0x190 becomes 0x90, 0x13C becomes
    // 0x3C and 0x264 becomes 0x64, packed as 0x643C90.
    feed(Wire().byte(34).int32(3).int32(0x190).int32(0x13C).int32(0x264).byte(34).int32(9).int32(0x90).int32(1).int32(
        2));
    void* entry;
    // The queue holds untyped pointers. A popped record belongs to the caller, who has to delete
    // it.
    ASSERT_TRUE(MIDI_RECEIVER_QUEUE.tryPop(entry));
    auto* record = static_cast<MidiProviderMessage*>(entry);
    EXPECT_EQ(record->type, MidiProviderMessage::RECEIVED_SHORT);
    EXPECT_EQ(record->port, 3);
    EXPECT_EQ(record->value, 0x643C90);
    // Input is stamped with the time of its arrival, unlike the records that tests make by hand
    // with a fixed time.
    EXPECT_GT(record->time, 0);
    delete record;
    EXPECT_FALSE(MIDI_RECEIVER_QUEUE.tryPop(entry)) << "port 9 has no port object";
}

// Keys and controllers outside MIDI's range name nothing a message could carry: ignored (they once ended
// the engine), and what comes after is read and performed.
TEST_F(MidiProviderReaderTest, AKeyOrControllerOutsideMidisRangeIsIgnoredByTheForwardingMessages) {
    fakeInputAt(3);
    auto simulate = [](int status, int data1, int data2) {
        return Wire().byte(34).int32(3).int32(status).int32(data1).int32(data2);
    };
    // Masking instead of refusing would hit real keys: 200 & 0x7F is 72 (0x48), and the low byte
    // of 0x10007 is 7. Both are played afterwards and must come out as plain short messages.
    feed(Wire()
             .byte(17).int32(3).int32(200).int32(1).byte(1)
             .byte(17).int32(3).int32(-1).int32(1).byte(1)
             .byte(18).int32(3).int32(128).int32(1).byte(1)
             .byte(18).int32(3).int32(0x10007).int32(1).byte(1)
             .byte(17).int32(3).int32(0x40).int32(1).byte(1)
             // 200 and 0x10007 must not have flagged key 72 or controller 7.
             .add(simulate(0x91, 0x48, 0x7F))
             .add(simulate(0xB1, 0x07, 0x10))
             .add(simulate(0x91, 0x40, 0x7F)));
    std::vector<std::pair<int32_t, int32_t>> records;
    void* entry;
    // Takes the queue down to empty, so that a record too many shows up in the comparison as well.
    while (MIDI_RECEIVER_QUEUE.tryPop(entry)) {
        auto* record = static_cast<MidiProviderMessage*>(entry);
        records.emplace_back(record->type, record->value);
        record->releaseData();
        delete record;
    }
    // Only the last message of type 17 was in range, so key 0x40 alone arrives as a note-on
    // record.
    EXPECT_EQ(records, (std::vector<std::pair<int32_t, int32_t>>{{MidiProviderMessage::RECEIVED_SHORT, 0x7F4891},
                                                                  {MidiProviderMessage::RECEIVED_SHORT, 0x1007B1},
                                                                  {MidiProviderMessage::RECEIVED_NOTE_ON, 0x7F4091}}));
    EXPECT_EQ(mReader->getLastMessageType(), 34);
}

TEST_F(MidiProviderReaderTest, DummyPortNamesMakeDummyPortObjects) {
    // The order matters: port 6 uses "Dummy In" while it is a dummy name, message 33 then removes
    // the name, and port 7 uses the same name afterwards.
    feed(Wire()
             .byte(32)
             .int32(2)
             .ascii("Dummy In")
             .ascii("Other In")
             .int32(1)
             .ascii("Dummy Out")
             .byte(2)
             .int32(6)
             .ascii("Dummy In")
             .byte(3)
             .int32(6)
             .ascii("Dummy Out")
             .byte(33)
             .int32(1)
             .ascii("Dummy In")
             .int32(0)
             .byte(2)
             .int32(7)
             .ascii("Dummy In"));
    EXPECT_NE(dynamic_cast<MidiSystem::DummyMidiInput*>(MIDI_IN_DEVICES[6].load()), nullptr);
    // An output port is wrapped in a queue, so the dummy has to be looked for inside it. The input
    // stands in the table directly.
    auto* queue = dynamic_cast<MidiSystem::MidiOutputQueue*>(MIDI_OUT_DEVICES[6].load());
    ASSERT_NE(queue, nullptr);
    EXPECT_NE(dynamic_cast<MidiSystem::DummyMidiOutput*>(queue->getOutput()), nullptr);
    // The object is chosen when the port is used. An unknown dummy name leads to an ALSA input,
    // while port 6 keeps the dummy it already has.
    EXPECT_NE(dynamic_cast<MidiSystem::AlsaRawMidiInput*>(MIDI_IN_DEVICES[7].load()), nullptr)
        << "no longer a dummy name";
    std::vector<String> inputs, outputs;
    // Only the removed name is gone. The other input and the output are still listed.
    EXPECT_TRUE(MidiSystem::listDummyInputsAndOutputNames(inputs, outputs));
    EXPECT_EQ(inputs, std::vector<String>{String("Other In")});
    EXPECT_EQ(outputs, std::vector<String>{String("Dummy Out")});
    takeSenderRecords();
}

// ---- the sender's and the writer's turns ----

class MidiProviderQueueTest : public ::testing::Test {
protected:
    void SetUp() override { resetProviderState(); }
    void TearDown() override { resetProviderState(); }

    // Stand-ins that outlive TearDown's look at the tables.
    FakeOutput output;
    // Tests enter these in the global tables by address, so the tables must not be used once the
    // fixture is gone.
    FakeInput input;
};

TEST_F(MidiProviderQueueTest, TheSenderPerformsRecordsOnThePortObjectsInOrder) {
    MIDI_OUT_DEVICES[3].store(&output);
    MIDI_IN_DEVICES[3].store(&input);
    // The port already has an object, so the use keeps it and queues its opening. The matching
    // release below queues the closing.
    midiOutPortIncRef(String("Synth"), 3);
    midiInPortIncRef(String("Keys"), 3);
    midiSendMessage(3, 0x643C90, 0);
    // The time does not fit into 32 bits, so a value cut short anywhere on the way would show in
    // the log.
    midiSendMessage(3, 0x003C80, 1234567890123);
    uint8_t sysex[] = {0xF0, 0x7D, 0x01, 0xF7};
    midiSysexMessage(3, sysex, 4, 42);
    midiOutPortDecRef(3);
    midiInPortDecRef(3);
    // Works off the queue on this thread, so the logs are complete when it returns and need no
    // waiting.
    MidiProviderConnection::performSenderQueue();

    EXPECT_EQ(output.log.get(), (std::vector<std::string>{"open", "short 643c90 at 0", "short 003c80 at 1234567890123",
                                                          "sysex f0 7d 01 f7 at 42", "close"}));
    EXPECT_EQ(input.log.get(), (std::vector<std::string>{"open", "close"}));
    EXPECT_TRUE(MIDI_SENDER_QUEUE.isEmpty());
}

TEST_F(MidiProviderQueueTest, RecordsForPortsWithoutObjectsAreDropped) {
    MIDI_OUT_DEVICES[4].store(&output);
    uint8_t sysex[] = {0xF0, 0x01, 0xF7};
    midiSysexMessage(5, sysex, 3, 0); // port 5 has no object: its block must still go back
    midiSendMessage(5, 0x90, 0);
    // Queued behind the records for port 5, to show that dropping those does not stop the rest.
    midiSendMessage(4, 0x80, 0);
    // Port 4 has an object, but kind 6 is not one the sender performs, so the record and its
    // payload must go without a call.
    MidiProviderMessage* odd = MidiProviderMessage::create(6, 4, 0, sysex, 3, 0);
    ASSERT_TRUE(MIDI_SENDER_QUEUE.push(odd));
    MidiProviderConnection::performSenderQueue();
    EXPECT_EQ(output.log.get(), std::vector<std::string>{"short 000080 at 0"});
}

TEST_F(MidiProviderQueueTest, TheWriterSendsEveryQueuedRecordAndFreesIt) {
    uint8_t sysex[] = {0xF0, 0x7E, 0xF7};
    // The time 5 is not part of the message: the expected bytes below have no field for it.
    ASSERT_TRUE(MIDI_RECEIVER_QUEUE.push(
        MidiProviderMessage::create(MidiProviderMessage::RECEIVED_NOTE_ON, 1, 0x7F3090, nullptr, 0, 5)));
    ASSERT_TRUE(MIDI_RECEIVER_QUEUE.push(MidiProviderMessage::create(3, 1, 0x90, sysex, 3, 0))); // no message
    ASSERT_TRUE(
        MIDI_RECEIVER_QUEUE.push(MidiProviderMessage::create(MidiProviderMessage::RECEIVED_SYSEX, 2, 0, sysex, 3, 0)));
    Bytes written;
    base::core::VectorOutputStream out(&written, base::core::LITTLE);
    out.allocatedOnStack();
    // One call has to empty the queue, passing over the record in the middle that has no message.
    MidiProviderConnection::sendReceivedMidi(&out);
    // 0x7F3090 becomes type 4, port 1, channel 0, key 0x30 and velocity 0x7F. The sysex follows
    // directly with type 2, port 2 and length 3.
    Bytes expected =
        Wire().int32(4).int32(1).int32(0).int32(0x30).int32(0x7F).int32(2).int32(2).int32(3).bytes({0xF0, 0x7E, 0xF7});
    EXPECT_EQ(hex(written), hex(expected));
    EXPECT_TRUE(MIDI_RECEIVER_QUEUE.isEmpty());
}

TEST_F(MidiProviderQueueTest, AFullSenderQueueDropsTheNewestRecord) {
    // The loop variable serves as the value, which numbers the records and shows afterwards which
    // of them were kept.
    for (int i = 0; i < MIDI_SENDER_QUEUE.capacity(); ++i)
        midiSendMessage(1, i, 0);
    uint8_t sysex[] = {0xF0, 0xF7};
    midiSysexMessage(1, sysex, 2, 0); // refused: its copy must not leak
    std::vector<SenderRecord> records = takeSenderRecords();
    ASSERT_EQ(records.size(), static_cast<size_t>(MIDI_SENDER_QUEUE.capacity()));
    // The last record kept is the last one of the loop, so the refused sysex has not pushed out an
    // older record.
    EXPECT_EQ(records.back().value, MIDI_SENDER_QUEUE.capacity() - 1);
}

} // namespace
