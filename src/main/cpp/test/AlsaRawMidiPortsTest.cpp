/*
 * Tests the MIDI provider's port lists, its dummy ports and the ALSA raw MIDI inputs and outputs.
 * The fixture installs a fake library with three cards, and its tests change those cards, feed
 * bytes to a stream or read back what was written. Incoming messages are collected from the global
 * MIDI_RECEIVER_QUEUE. The port lists and port objects are global too, so resetProviderState has
 * to come before each test. The last two tests use the machine's own ALSA system and skip where it
 * does not suit them.
 */
#include "base/core/Time.h"
#include "base/test/HangBound.h"
#include "src/main/cpp/midiserver/AlsaRawMidiApi.h"
#include "src/main/cpp/midiserver/AlsaRawMidiInput.h"
#include "src/main/cpp/midiserver/AlsaRawMidiOutput.h"
#include "src/main/cpp/midiserver/DummyMidiPorts.h"
#include "src/main/cpp/midiserver/MidiApi.h"
#include "src/main/cpp/midiserver/MidiOutputQueue.h"
#include "src/main/cpp/midiserver/MidiProvider.h"
#include "src/main/cpp/test/FakeRawMidiLibrary.h"
#include "src/main/cpp/test/MidiProviderTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using base::core::String;
using namespace MidiSystem;
using namespace midi_test;

namespace {

// Joins name and device string in list order, so one comparison checks the count, the order, the
// names and the ids together.
std::vector<std::string> listed(bool inputs) {
    std::vector<std::string> lines;
    int count = inputs ? getNumInputs() : getNumOutputs();
    for (int i = 0; i < count; ++i) {
        String name = inputs ? getInputName(i) : getOutputName(i);
        String id = inputs ? getInputIdString(i) : getOutputIdString(i);
        lines.push_back(name.getStdString() + " = " + id.getStdString());
    }
    return lines;
}

// A copy of a queue entry that tests can keep after the entry itself has been freed.
struct ReceivedRecord {
    int32_t type;
    int32_t port;
    int32_t value;
    Bytes data;
    int64_t time;
};

// Takes what is in the queue now, without waiting. Whoever pops an entry owns it, so the bytes are
// copied first, then the data is released and the entry deleted.
std::vector<ReceivedRecord> takeReceivedRecords() {
    std::vector<ReceivedRecord> records;
    void* entry;
    while (MIDI_RECEIVER_QUEUE.tryPop(entry)) {
        auto* record = static_cast<MidiProviderMessage*>(entry);
        Bytes data;
        if (record->data)
            data.assign(record->data, record->data + record->length);
        records.push_back({record->type, record->port, record->value, data, record->time});
        record->releaseData();
        delete record;
    }
    return records;
}

class AlsaRawMidiPortsTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetProviderState();
        FakeRawMidiLibrary::Card hidden;
        // The control interface of this card does not open, so none of its ports are listed. It
        // still takes card number 0, which is why the expected ids begin with hw:1.
        hidden.controlOpens = false;
        hidden.devices = {{"Hidden", {""}, {""}}};
        FakeRawMidiLibrary::Card first;
        // Each device is its name, the names of its inputs and the names of its outputs. The
        // repeated device names and the empty port names are there to exercise the naming rules.
        first.devices = {{"Y", {"", "", ""}, {""}}, {"Y", {"", ""}, {}}, {"Z", {""}, {}}};
        FakeRawMidiLibrary::Card second;
        second.devices = {{"Single", {""}, {"Port A"}}, {"Single", {""}, {}}, {"Many", {"N", "N", "N"}, {}}};
        library.cards = {hidden, first, second};
        // The order matters: the fake has to be installed before the refresh, or the lists would
        // come from another library.
        AlsaRawMidiApi::_instance.setLibrary(&library);
        refreshDeviceList();
    }
    // Deletes (and so closes) the port objects made through the provider while the library lives.
    void TearDown() override { resetProviderState(); }

    FakeRawMidiLibrary library;
};

TEST_F(AlsaRawMidiPortsTest, PortsAreListedUnderUniqueNamesWithTheirDeviceStrings) {
    // From the second device of a card on, the device number plus one is added to the name, even
    // to a unique one such as Z. Several unnamed ports on a device get /1, /2 and so on. A port's
    // own name replaces the device name, and equal ones are told apart by #2 and #3. The ids give
    // card, device and port counted from 0.
    EXPECT_EQ(listed(true),
              (std::vector<std::string>{"Y/1 = hw:1,0,0", "Y/2 = hw:1,0,1", "Y/3 = hw:1,0,2", "Y 2/1 = hw:1,1,0",
                                        "Y 2/2 = hw:1,1,1", "Z 3 = hw:1,2,0", "Single = hw:2,0,0",
                                        "Single 2 = hw:2,1,0", "N = hw:2,2,0", "N #2 = hw:2,2,1", "N #3 = hw:2,2,2"}));
    // Inputs and outputs are named separately: the first Y device has a single output, so that one
    // carries no /1 although its inputs do.
    EXPECT_EQ(listed(false), (std::vector<std::string>{"Y = hw:1,0,0", "Port A = hw:2,0,0"}));
    EXPECT_EQ(library.controlsOpen, 0) << "every control interface is closed again";

    MidiApi::PortInfo info;
    // Index 9 is the last but one of the eleven inputs. The ALSA ports answer under number 3,
    // while number 2 has no instance.
    ASSERT_TRUE(MidiApi::getInstance(3)->getInputPortInfo(9, &info));
    EXPECT_EQ(info.api, 3);
    EXPECT_TRUE(info.isInput);
    EXPECT_EQ(info.index, 9);
    EXPECT_EQ(MidiApi::getInstance(2), nullptr);
}

TEST_F(AlsaRawMidiPortsTest, LookupsOutsideTheListsAnswerErrorAndMinusOne) {
    // The braces copy the card before the list is replaced, so the list can be assigned from its
    // own element. The next line leaves one device with three inputs and no outputs.
    library.cards = {library.cards[1]};
    library.cards[0].devices = {{"Y", {"", "", ""}, {}}};
    refreshDeviceList();
    ASSERT_EQ(getNumInputs(), 3);
    EXPECT_EQ(getInputName(5), "ERROR");
    EXPECT_EQ(getInputIdString(5), "ERROR");
    EXPECT_EQ(getInputName(-1), "ERROR");
    EXPECT_EQ(getOutputName(0), "ERROR");
    EXPECT_EQ(getOutputIdString(0), "ERROR");
    EXPECT_EQ(MidiInput::getIndexForMidiInDevice(String("Y/2")), 1);
    EXPECT_EQ(MidiInput::getIndexForMidiInDevice(String("Unknown")), -1);
    // Y/2 exists as an input, so this shows that the output lookup does not search the input list.
    EXPECT_EQ(MidiOutput::getIndexForMidiDevice(String("Y/2")), -1);
}

TEST_F(AlsaRawMidiPortsTest, MakingNamesUniqueCountsEachNameInListOrder) {
    std::vector<MidiApi::PortInfo> list(5);
    char const* names[] = {"N", "M", "N", "N", "M"};
    for (size_t i = 0; i < list.size(); ++i)
        list[i].name = String(names[i]);
    MidiApi::makeUniqueNames(list);
    std::vector<std::string> result;
    for (auto const& port : list)
        result.push_back(port.name.getStdString());
    // The first of each name stays as it is. Each name has its own count, so the second M becomes
    // M #2 although N has already reached #3.
    EXPECT_EQ(result, (std::vector<std::string>{"N", "M", "N #2", "N #3", "M #2"}));
}

TEST_F(AlsaRawMidiPortsTest, AChangeOfTheListsIsReportedOnce) {
    // Uses up the change that the refresh in SetUp may have left, whatever the answer, so that the
    // checks below start from a known state.
    hasMidiDevicesChanged();
    EXPECT_FALSE(hasMidiDevicesChanged());
    // The number of ports stays the same and just one name differs, so comparing counts would not
    // notice this change.
    library.cards[2].devices[0].outputs = {"Port B"};
    refreshDeviceList();
    EXPECT_TRUE(hasMidiDevicesChanged());
    EXPECT_FALSE(hasMidiDevicesChanged());
    library.cards.pop_back();
    refreshDeviceList();
    EXPECT_TRUE(hasMidiDevicesChanged());
    // A refresh that finds the same lists again must not count as a change.
    refreshDeviceList();
    EXPECT_FALSE(hasMidiDevicesChanged());
}

TEST_F(AlsaRawMidiPortsTest, DummyNamesAreKeptOnceInOrderAndListedOncePerChange) {
    std::vector<String> ins, outs;
    addDummyInputAndOutputNames({String("D"), String("E"), String("D")}, {String("O")});
    // D and O are known already, so only F is new. Together with the repeated D in the call above,
    // this covers duplicates within one call and across calls.
    addDummyInputAndOutputNames({String("D"), String("F")}, {String("O")});
    // One listing answers for both additions. The next one returns false until a name is really
    // added or removed.
    EXPECT_TRUE(listDummyInputsAndOutputNames(ins, outs));
    EXPECT_EQ(ins, (std::vector<String>{String("D"), String("E"), String("F")}));
    EXPECT_EQ(outs, std::vector<String>{String("O")});
    ins.clear();
    outs.clear();
    EXPECT_FALSE(listDummyInputsAndOutputNames(ins, outs));
    addDummyInputAndOutputNames({String("E")}, {});
    EXPECT_FALSE(listDummyInputsAndOutputNames(ins, outs)) << "nothing was added";

    MidiInput* input = createMidiInputDevice(String("E"), 4, nullptr);
    ASSERT_NE(dynamic_cast<DummyMidiInput*>(input), nullptr);
    // X was never added, and removing it has no effect. Removing E does count as a change.
    removeDummyInputAndOutputNames({String("E"), String("X")}, {});
    EXPECT_TRUE(listDummyInputsAndOutputNames(ins, outs));
    EXPECT_EQ(ins, (std::vector<String>{String("D"), String("F")}));
    EXPECT_EQ(MIDI_IN_DEVICES[4].load(), input) << "the port object made for a removed name stays";
    // Once the name is gone no further dummy can be made for it, even though the earlier object
    // still holds port 4.
    EXPECT_EQ(createDummyMidiInput(String("E"), 4, nullptr), nullptr);
    // The names live in global lists, so the test takes out the ones it added.
    removeDummyInputAndOutputNames({String("D"), String("F")}, {String("O")});
}

TEST_F(AlsaRawMidiPortsTest, ADummyInputDeliversOnlySimulatedInput) {
    // Both names also belong to ports of the fake cards, so the object types below show which list
    // is asked first.
    addDummyInputAndOutputNames({String("Y/1")}, {String("Port A")});
    MidiInput* input = createMidiInputDevice(String("Y/1"), 6, nullptr);
    ASSERT_NE(dynamic_cast<DummyMidiInput*>(input), nullptr) << "dummy names come before the ALSA ones";
    EXPECT_FALSE(input->isOpen());
    EXPECT_TRUE(input->open());
    EXPECT_TRUE(input->isOpen());
    EXPECT_EQ(library.getNumStreams(), 0u) << "no device is opened";
    int64_t before = base::core::getHighResolutionClockTimeNanos(true);
    // Only the low byte of each argument counts: 0x190, 0x13C and 0x264 become 90, 3C and 64. The
    // status sits in the lowest byte of the packed value, which gives 0x643C90.
    input->simulateMidiInput(0x190, 0x13C, 0x264);
    std::vector<ReceivedRecord> records = takeReceivedRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].type, MidiProviderMessage::RECEIVED_SHORT);
    EXPECT_EQ(records[0].port, 6);
    EXPECT_EQ(records[0].value, 0x643C90);
    EXPECT_GE(records[0].time, before);
    input->close();
    EXPECT_FALSE(input->isOpen());

    MidiOutput* output = createMidiOutputDevice(String("Port A"), 3, nullptr);
    auto* queue = dynamic_cast<MidiOutputQueue*>(output);
    ASSERT_NE(queue, nullptr) << "every output goes through a queue";
    EXPECT_NE(dynamic_cast<DummyMidiOutput*>(queue->getOutput()), nullptr);
    EXPECT_TRUE(output->open());
    output->sendShortMessage(0x643C90, 0);
    // The block holds the three message bytes and a final zero that is not part of the length
    // passed on. It is handed to the queue and not used here again.
    auto* block = static_cast<uint8_t*>(base::core::TemporaryAllocator::allocate(4));
    block[0] = 0xF0, block[1] = 0x01, block[2] = 0xF7, block[3] = 0;
    output->sendSysexMessage(block, 3, 0);
    // Closing comes before the checks because the queue has to be done with both messages by then,
    // with no record left in use.
    output->close();
    EXPECT_FALSE(output->isOpen());
    EXPECT_EQ(library.getNumStreams(), 0u) << "nothing is written anywhere";
    EXPECT_EQ(queue->getNumRecordsInUse(), 0);
    removeDummyInputAndOutputNames({String("Y/1")}, {String("Port A")});
}

TEST_F(AlsaRawMidiPortsTest, AnInputParsesEachReadIntoMessagesStampedAfterTheRead) {
    MidiInput* input = createMidiInputDevice(String("N #3"), 9, nullptr);
    ASSERT_NE(dynamic_cast<AlsaRawMidiInput*>(input), nullptr);
    ASSERT_TRUE(input->open());
    ASSERT_EQ(library.getNumStreams(), 1u);
    EXPECT_EQ(library.getStream(0).id, "hw:2,2,2");
    EXPECT_TRUE(input->open()) << "already open";
    EXPECT_EQ(library.getNumStreams(), 1u);

    int64_t before = base::core::getHighResolutionClockTimeNanos(true);
    // One read holds a system exclusive message, a full note-on, a clock byte and two data bytes
    // without a status. These last two take over 0x90 from the note-on across the clock byte,
    // which makes 0x003C90.
    library.feed(0, {0xF0, 0x7D, 0x01, 0xF7, 0x90, 0x3C, 0x64, 0xF8, 0x3C, 0x00});
    std::vector<ReceivedRecord> records;
    // The input's reader delivers at its own pace, so the records are gathered over several polls.
    // Waiting for at least three leaves it to the exact check below to catch a surplus message.
    ASSERT_TRUE(waitUntil([&] {
        for (auto& record : takeReceivedRecords())
            records.push_back(record);
        return records.size() >= 3;
    }));
    ASSERT_EQ(records.size(), 3u) << "the clock tick does not reach the application";
    EXPECT_EQ(records[0].type, MidiProviderMessage::RECEIVED_SYSEX);
    EXPECT_EQ(hex(records[0].data), "f0 7d 01 f7");
    EXPECT_EQ(records[1].type, MidiProviderMessage::RECEIVED_SHORT);
    EXPECT_EQ(records[1].value, 0x643C90);
    EXPECT_EQ(records[2].value, 0x003C90);
    for (auto const& record : records) {
        EXPECT_EQ(record.port, 9);
        EXPECT_GE(record.time, before);
        // Equal times show that the stamp belongs to the read and not to the single message.
        EXPECT_EQ(record.time, records[0].time) << "one time per read";
    }

    // The reader waits in its blocking read; closing ends it there.
    input->close();
    EXPECT_FALSE(input->isOpen());
    EXPECT_TRUE(library.isClosed(0));

    // Reopened on a new stream; the parser went on where it was (running status 0x90).
    ASSERT_TRUE(input->open());
    // The new stream has index 1. Its two bytes carry no status, so the result 0x403E90 is
    // possible only if the parser still remembers 0x90.
    library.feed(1, {0x3E, 0x40});
    records.clear();
    ASSERT_TRUE(waitUntil([&] {
        records = takeReceivedRecords();
        return !records.empty();
    }));
    EXPECT_EQ(records[0].value, 0x403E90);
}

TEST_F(AlsaRawMidiPortsTest, AnInputWhoseDeviceFailsClosesItself) {
    MidiInput* input = createMidiInputDevice(String("Y/1"), 1, nullptr);
    ASSERT_TRUE(input->open());
    // Makes the stream fail while the reader is using it, so the input has to close without a call
    // from the test.
    library.unplug(0);
    // The reader lets go of the handle first (the input reads closed), then closes the device.
    EXPECT_TRUE(waitUntil([&] { return !input->isOpen() && library.isClosed(0); }));
    // Closing an input that has already closed itself must return normally.
    input->close();
}

TEST_F(AlsaRawMidiPortsTest, OpeningFailsForANameNoLongerListed) {
    MidiInput* input = createMidiInputDevice(String("Z 3"), 1, nullptr);
    MidiOutput* output = createMidiOutputDevice(String("Port A"), 1, nullptr);
    // Removes the card with Port A. The line after it removes device Z from the card that is now
    // last, so both names are gone while their port objects remain.
    library.cards.pop_back();
    library.cards[1].devices.pop_back();
    refreshDeviceList();
    // open looks the name up again in the current lists, so it fails before any stream is made.
    EXPECT_FALSE(input->open());
    EXPECT_FALSE(output->open());
    EXPECT_FALSE(input->isOpen());
    EXPECT_FALSE(output->isOpen());
    EXPECT_EQ(library.getNumStreams(), 0u);
}

// One parameter set: short messages packed with the status in the lowest byte, and the hex text of
// all bytes expected on the stream. For example 0x643C90 stands for 90 3c 64.
struct OutputCase {
    char const* name;
    std::vector<int32_t> messages;
    std::string written;
};

class AlsaRawMidiOutputTest : public AlsaRawMidiPortsTest, public ::testing::WithParamInterface<OutputCase> {};

// A channel message with the same status as the one before leaves that byte out. The output is
// built directly, without the queue that the provider puts around it, so the bytes can be compared
// without waiting.
TEST_P(AlsaRawMidiOutputTest, WritesWithRunningStatus) {
    AlsaRawMidiOutput output(String("Port A"), nullptr);
    ASSERT_TRUE(output.open());
    for (int32_t message : GetParam().messages)
        output.sendShortMessage(message, 0);
    EXPECT_EQ(hex(library.getWritten(0)), GetParam().written);
}

// The cases cover each message length as well as what ends a running status: a new status, a clock
// byte or a system common message. After any of these the status is written again, even if it
// equals the earlier one. The case names become part of the test names, so they may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Messages, AlsaRawMidiOutputTest,
    ::testing::Values(
        OutputCase{"RepeatedNoteOnsShareTheStatus", {0x643C90, 0x403C90}, "90 3c 64 3c 40"},
        OutputCase{"AClockInBetweenEndsTheRunningStatus", {0x643C90, 0xF8, 0x403C90}, "90 3c 64 f8 90 3c 40"},
        OutputCase{"AnotherStatusIsWritten", {0x643C90, 0x403C80, 0x403D80}, "90 3c 64 80 3c 40 3d 40"},
        OutputCase{"TwoByteMessages", {0x05C0, 0x07C0, 0x20D1, 0x15F1, 0x01F3}, "c0 05 07 d1 20 f1 15 f3 01"},
        OutputCase{"OneByteMessages", {0xF6, 0xF8, 0xFA, 0xFF}, "f6 f8 fa ff"},
        OutputCase{"SystemCommonEndsTheRunningStatus", {0x643C90, 0x15F1, 0x403C90}, "90 3c 64 f1 15 90 3c 40"},
        OutputCase{"SongPositionIsThreeBytes", {0x0210F2}, "f2 10 02"}),
    [](auto const& info) { return std::string(info.param.name); });

TEST_F(AlsaRawMidiPortsTest, ASystemExclusiveMessageEndsTheRunningStatus) {
    AlsaRawMidiOutput output(String("Y"), nullptr);
    // This message must leave no trace: had it set the running status, the first one sent after
    // opening would lack its 90.
    output.sendShortMessage(0x643C90, 0);
    EXPECT_EQ(library.getNumStreams(), 0u) << "a closed output writes nothing";
    ASSERT_TRUE(output.open());
    uint8_t sysex[] = {0xF0, 0x7D, 0x01, 0xF7, 0};
    output.sendShortMessage(0x643C90, 0);
    // The length 4 leaves out the zero at the end of the array. After the F7 the next note-on
    // needs its 90 again, although the status has not changed since the last short message.
    output.sendSysexMessage(sysex, 4, 0);
    output.sendShortMessage(0x403C90, 0);
    EXPECT_EQ(hex(library.getWritten(0)), "90 3c 64 f0 7d 01 f7 90 3c 40");
    output.close();
    EXPECT_TRUE(library.isClosed(0));
    EXPECT_EQ(library.getStream(0).drains, 1) << "closing waits until everything is sent";
}

TEST_F(AlsaRawMidiPortsTest, AFailedWriteIsReportedOnStandardErrorAndTheOutputGoesOn) {
    AlsaRawMidiOutput output(String("Y"), nullptr);
    ASSERT_TRUE(output.open());
    // From here on the fake's writes fail with this error code, whose system text appears in the
    // expected message.
    library.writeError = -EIO;
    ::testing::internal::CaptureStderr();
    output.sendShortMessage(0x643C90, 0);
    std::string error = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(error, "MIDI out error: Input/output error\n");
    library.writeError = 0;
    output.sendShortMessage(0x403C90, 0);
    // Had the failed note-on counted as sent, this one would have gone out as 3c 40 and the
    // receiver would have had no status for it.
    EXPECT_EQ(hex(library.getWritten(0)), "90 3c 40") << "the failed message did not set the running status";
    EXPECT_TRUE(output.isOpen());
}

// libasound itself on this machine: no sound cards, so empty lists, opens that fail, nothing worse.
TEST(AlsaRawMidiSystemTest, WithoutSoundCardsTheListsAreEmptyAndOpensFail) {
    resetProviderState();
    // The shell command gives 0 when the file exists. The test is skipped only if ports are listed
    // as well, so a machine whose cards have no raw MIDI still runs it.
    if (std::system("test -e /proc/asound/cards") == 0 && getNumInputs() + getNumOutputs() > 0)
        GTEST_SKIP() << "this machine has raw MIDI ports";
    refreshDeviceList();
    EXPECT_EQ(getNumInputs(), 0);
    EXPECT_EQ(getNumOutputs(), 0);
    // The lists were empty before and after the refresh, so there is no change to report.
    EXPECT_FALSE(hasMidiDevicesChanged());
    AlsaRawMidiInput input(String("Any"), nullptr, 0);
    EXPECT_FALSE(input.open());
    AlsaRawMidiOutput output(String("Any"), nullptr);
    EXPECT_FALSE(output.open());
    snd_rawmidi_t* handle = nullptr;
    // Asks the system library directly, with either value of the flag. ALSA calls report failure
    // as a negative number.
    EXPECT_LT(AlsaRawMidiLibrary::getSystemLibrary()->rawmidiOpen(&handle, "hw:0,0,0", true), 0);
    EXPECT_LT(AlsaRawMidiLibrary::getSystemLibrary()->rawmidiOpen(&handle, "hw:0,0,0", false), 0);
}

// Runs a shell command line; true when it exits with status 0.
bool run(std::string const& command) {
    // A command that fails, or a shell that cannot be started, gives a value other than 0.
    return std::system(command.c_str()) == 0;
}

// The real thing, where the virtual raw MIDI driver (snd-virmidi) gives the machine a card: bytes that
// amidi sends to the card's port reach our input as messages, and bytes our output writes reach amidi.
TEST(AlsaRawMidiVirtualCardTest, AmidiAndOurPortsExchangeBytes) {
    resetProviderState();
    if (!run("command -v amidi > /dev/null"))
        GTEST_SKIP() << "amidi (alsa-utils) is not installed";
    std::string id;
    int inputIndex = -1, outputIndex = -1;
    // Looks for the first device string that is both an input and an output, because amidi is
    // given one port for both directions. The break leaves the inner loop, and the filled id then
    // ends the outer one.
    for (int i = 0; i < getNumInputs() && id.empty(); ++i)
        for (int o = 0; o < getNumOutputs(); ++o)
            if (getInputIdString(i) == getOutputIdString(o)) {
                id = getInputIdString(i).getStdString();
                inputIndex = i;
                outputIndex = o;
                break;
            }
    if (id.empty())
        GTEST_SKIP() << "no sound card with a raw MIDI port both ways (this machine has no sound kernel; "
                        "snd-virmidi gives one)";

    MidiInput* input = createMidiInputDevice(getInputName(inputIndex), 0, nullptr);
    ASSERT_TRUE(input->open());
    // Five data bytes around a clock byte make two messages: the second note-on takes its status
    // from the first, and the clock is not delivered.
    ASSERT_TRUE(run("amidi -p " + id + " -S '90 3C 64 F8 3C 00'"));
    std::vector<ReceivedRecord> records;
    EXPECT_TRUE(waitUntil([&] {
        for (auto& record : takeReceivedRecords())
            records.push_back(record);
        return records.size() >= 2;
    }));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].value, 0x643C90);
    EXPECT_EQ(records[1].value, 0x003C90);
    // The input lets go of the port before amidi opens the same one for reading below.
    input->close();

    std::string dump = ::testing::TempDir() + "amidi-dump.txt";
    // The ampersand inside the parentheses puts amidi in the background, so this call returns at
    // once and the test can send while amidi listens. The option -t 2 makes it end after two
    // seconds of silence.
    ASSERT_TRUE(run("(amidi -p " + id + " -d -t 2 > " + dump + " 2>&1 &)"));
    // Gives amidi time to open the port, as bytes sent earlier would not be in its dump.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    MidiOutput* output = createMidiOutputDevice(getOutputName(outputIndex), 0, nullptr);
    ASSERT_TRUE(output->open());
    output->sendShortMessage(0x643C90, 0);
    // Has the same status as the message before, so only 3C 40 goes over the wire. That is why the
    // search below looks for these two bytes without a 90.
    output->sendShortMessage(0x403C90, 0);
    output->close();
    // amidi writes what it took by the time it ends, two seconds after the last byte.
    EXPECT_TRUE(
        testsupport::eventually([&] { return run("grep -qi '90 3C 64' " + dump + " && grep -qi '3C 40' " + dump); },
                                std::chrono::milliseconds(50)));
}

} // namespace
