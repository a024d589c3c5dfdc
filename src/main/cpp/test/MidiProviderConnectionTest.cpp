/*
 * Runs a MidiProvider over a real loopback TCP connection and checks its threads, its shutdown and
 * the exact bytes on the wire. A test plays the application on one end: it sends encoded messages,
 * then compares the bytes that come back or the calls logged by fake port objects. The port
 * tables, the queues and the time of the last device check are global, so the fixture resets the
 * provider's state around a test. The provider's threads are paced by semaphores that audio chunks
 * would post, so a waiting test has to post them itself, through eventually() or a helper thread.
 */
#include "base/core/Socket.h"
#include "base/core/Thread.h"
#include "base/test/HangBound.h"
#include "src/main/cpp/midiserver/MidiClockSlaveBuffer.h"
#include "src/main/cpp/midiserver/MidiProvider.h"
#include "src/main/cpp/midiserver/MidiProviderMessage.h"
#include "src/main/cpp/test/FakeRawMidiLibrary.h"
#include "src/main/cpp/test/MidiProviderTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using base::core::SmartPtr;
using base::core::String;
using namespace midi_test;

namespace {

// Plays the application's end of the MIDI provider connection: a loopback listener that accepts the
// engine's socket, sends the application's messages and reads the engine's. Closed by its destructor,
// also when a test fails.
class StandInApplication {
public:
    // The port stays 0 in the address, so the kernel picks a free one and getsockname() reads it
    // back. Test runs in parallel therefore cannot collide on a fixed port number.
    StandInApplication() {
        mListenFd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(mListenFd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(mListenFd, 1) != 0)
            ADD_FAILURE() << "cannot listen: " << std::strerror(errno);
        ::getsockname(mListenFd, reinterpret_cast<sockaddr*>(&address), &length);
        mPort = ntohs(address.sin_port);
    }
    // The accepted connection and the listener are separate descriptors, so both are closed. A
    // test may have closed the connection already, which close() tolerates.
    ~StandInApplication() {
        close();
        if (mListenFd != -1)
            ::close(mListenFd);
    }

    // The engine's socket, connected to us.
    SmartPtr<base::core::Socket> connect() {
        // One thread can play both ends: the kernel completes the connection in the listener's
        // backlog, so create() need not wait for the accept() that follows.
        SmartPtr<base::core::Socket> socket = base::core::Socket::create(String(), mPort);
        mFd = ::accept(mListenFd, nullptr, nullptr);
        EXPECT_NE(mFd, -1);
        return socket;
    }

    // Loops because a stream socket may take only part of the data. MSG_NOSIGNAL turns a write to
    // a closed peer into an error return instead of a SIGPIPE that would kill the test program.
    // The assertion leaves only this method, not the calling test.
    void send(Bytes const& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::send(mFd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            ASSERT_GT(n, 0) << std::strerror(errno);
            done += static_cast<size_t>(n);
        }
    }

    // Up to `count` bytes, as many as arrive before the hang bound.
    Bytes receive(size_t count) {
        Bytes bytes;
        auto deadline = testsupport::hangDeadline();
        while (bytes.size() < count && std::chrono::steady_clock::now() < deadline) {
            // Waits in slices of 100 ms so that the deadline is looked at again even when nothing
            // arrives.
            pollfd p{mFd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            uint8_t buffer[4096];
            // Takes no more than is still missing, so bytes of a following message stay in the
            // socket for the next receive(). One test reads two port lists this way, one after the
            // other.
            ssize_t n = ::recv(mFd, buffer, std::min(sizeof buffer, count - bytes.size()), 0);
            // The stream ended or failed. The short result then differs from what the caller
            // expects, so the test fails at once instead of waiting for the deadline.
            if (n <= 0)
                break;
            bytes.insert(bytes.end(), buffer, buffer + n);
        }
        return bytes;
    }

    // True when the engine's side ends the stream before the hang bound.
    bool seesEndOfStream() {
        auto deadline = testsupport::hangDeadline();
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{mFd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            uint8_t buffer[256];
            // Data still in flight is read and thrown away, because the end of the stream shows up
            // only behind it. A reset (-1) counts as an end just like an orderly close (0).
            ssize_t n = ::recv(mFd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return true;
        }
        return false;
    }

    // Closes with a reset instead of the orderly end of the stream, as a socket does that is closed
    // with data still unread.
    void reset() {
        // Lingering switched on with a time of 0 makes close() drop the connection with a TCP
        // reset.
        linger abort{1, 0};
        ::setsockopt(mFd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        close();
    }

    // May be called repeatedly: the descriptor is set to -1 after closing, so a later call, such
    // as the destructor's, cannot close a number the process has since reused.
    void close() {
        if (mFd != -1)
            ::close(mFd);
        mFd = -1;
    }

private:
    int mListenFd = -1;
    // -1 while there is no connection, that is before connect() and after close().
    int mFd = -1;
    // In host byte order, as read back from the listener.
    unsigned int mPort = 0;
};

// Linux has one directory per thread under /proc/self/task, and its comm file holds the thread's
// name. Threads of equal name fall together in the set, so this tells which names exist and not
// how many threads there are.
std::set<std::string> threadNames() {
    std::set<std::string> names;
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return names;
    while (dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        // A thread can end between the directory read and this open. The name then stays empty and
        // goes into the set as an empty string, which none of the names looked for matches.
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        names.insert(name);
    }
    ::closedir(tasks);
    return names;
}

// The kernel keeps 15 bytes of a thread's name.
std::string const CLIENT_THREAD = "MIDI Client";
// This name and the next are exactly 15 characters long. A longer spelling could never match what
// comm reports.
std::string const READER_THREAD = "MIDI Server Rea";
std::string const SENDER_THREAD = "Midi Sender Thr";

// Reads the thread list anew, so it can serve as a condition that is polled.
bool hasThread(std::string const& name) {
    return threadNames().count(name) != 0;
}

// Waits (bounded only to end a hung test) for the condition, posting the provider's semaphores as the
// engine does after every audio chunk.
bool eventually(std::function<bool()> const& condition) {
    // The condition is tested before the post, so nothing more is posted once it holds. False
    // means that time ran out, and callers have to check for it.
    return testsupport::eventually([&] {
        if (condition())
            return true;
        wakeUpMidiThreads();
        return false;
    });
}

// The port tables hold plain pointers to the fake ports of this fixture, so the provider has to go
// before them. TearDown sees to that, and the declaration order would do the same, since members
// are destroyed from last to first.
class MidiProviderConnectionTest : public ::testing::Test {
protected:
    void SetUp() override { resetProviderState(); }
    void TearDown() override {
        // The provider goes first because deleting it joins its threads. Only then can the tables
        // and queues be reset without a thread still using them.
        provider.reset();
        resetProviderState();
    }

    void startProvider() {
        provider = std::make_unique<MidiProvider>(application.connect());
        // The provider clears the port tables when it is made; the stand-in port objects go in after.
        MIDI_OUT_DEVICES[5].store(&output);
        MIDI_IN_DEVICES[2].store(&input);
        // Started last, so the threads find the fake ports in place. The tests count on output
        // port 5 and input port 2.
        provider->start();
    }

    StandInApplication application;
    FakeOutput output;
    FakeInput input;
    std::unique_ptr<MidiProvider> provider;
};

// The names are polled for, since the threads need not carry them yet when start() returns.
TEST_F(MidiProviderConnectionTest, TheProviderRunsItsThreadsUnderTheirNames) {
    startProvider();
    EXPECT_TRUE(
        eventually([] { return hasThread(CLIENT_THREAD) && hasThread(READER_THREAD) && hasThread(SENDER_THREAD); }));
    EXPECT_EQ(MidiProvider::getInstance(), provider.get());
}

TEST_F(MidiProviderConnectionTest, DeletingTheProviderJoinsItsThreadsAndShutsTheSocketDown) {
    startProvider();
    ASSERT_TRUE(
        eventually([] { return hasThread(CLIENT_THREAD) && hasThread(READER_THREAD) && hasThread(SENDER_THREAD); }));
    // Nobody posts the semaphores now (as at the end of main, after the object manager has quit).
    provider.reset();
    // Read once and without polling: the threads have to be gone when the deletion returns, not
    // some time later. Waiting for all three names beforehand makes sure there were running
    // threads to join.
    std::set<std::string> names = threadNames();
    EXPECT_EQ(names.count(CLIENT_THREAD), 0u);
    EXPECT_EQ(names.count(READER_THREAD), 0u);
    EXPECT_EQ(names.count(SENDER_THREAD), 0u);
    EXPECT_EQ(MidiProvider::getInstance(), nullptr);
    EXPECT_TRUE(application.seesEndOfStream());
}

// With no threads running, the deletion has nothing to wait for, but the application must still
// see its connection end.
TEST_F(MidiProviderConnectionTest, AProviderThatNeverStartedIsDeletedAtOnce) {
    provider = std::make_unique<MidiProvider>(application.connect());
    provider.reset();
    EXPECT_TRUE(application.seesEndOfStream());
}

TEST_F(MidiProviderConnectionTest, ReceivedMidiReachesTheApplicationByteForByte) {
    startProvider();
    uint8_t sysex[] = {0xF0, 0x41, 0x10, 0xF7};
    // The value packs the MIDI bytes with the status lowest: 0x7F3C91 is status 0x91 (note-on,
    // channel 1), key 0x3C = 60 and velocity 0x7F = 127.
    ASSERT_TRUE(MIDI_RECEIVER_QUEUE.push(
        MidiProviderMessage::create(MidiProviderMessage::RECEIVED_NOTE_ON, 2, 0x7F3C91, nullptr, 0, 0)));
    ASSERT_TRUE(
        MIDI_RECEIVER_QUEUE.push(MidiProviderMessage::create(MidiProviderMessage::RECEIVED_SYSEX, 2, 0, sysex, 4, 0)));
    wakeUpMidiThreads();
    // The note-on is type 4, port 2, channel 1, key 60, velocity 127. The sysex is type 2, port 2,
    // a length of 4 and the raw bytes.
    Bytes expected = Wire().int32(4).int32(2).int32(1).int32(60).int32(127).int32(2).int32(2).int32(4).bytes(
        {0xF0, 0x41, 0x10, 0xF7});
    EXPECT_EQ(hex(application.receive(expected.size())), hex(expected));
}

TEST_F(MidiProviderConnectionTest, TheApplicationsMessagesReachThePortObjectsInOrder) {
    startProvider();
    // A message is a type byte followed by its fields: 3 uses an output, 6 sends a short message,
    // 7 sends a sysex with its length, 2 uses an input. The port comes first in each of them, and
    // ascii() puts the length before the characters.
    application.send(Wire()
                         .byte(3)
                         .int32(5)
                         .ascii("Synth")
                         .byte(6)
                         .int32(5)
                         .int32(0x643C90)
                         .byte(7)
                         .int32(5)
                         .int32(3)
                         .bytes({0xF0, 0x01, 0xF7})
                         .byte(2)
                         .int32(2)
                         .ascii("Keys"));
    // Both logs are waited for, because three entries at the output say nothing about the input,
    // whose message comes last.
    ASSERT_TRUE(eventually([&] { return output.log.get().size() == 3 && input.log.get().size() == 1; }));
    EXPECT_EQ(output.log.get(), (std::vector<std::string>{"open", "short 643c90 at 0", "sysex f0 01 f7 at 0"}));
    EXPECT_EQ(input.log.get(), std::vector<std::string>{"open"});
}

TEST_F(MidiProviderConnectionTest, TheApplicationClosingEndsReaderAndWriterButNotTheSender) {
    startProvider();
    application.send(Wire().byte(3).int32(5).ascii("Synth").byte(2).int32(2).ascii("Keys"));
    ASSERT_TRUE(eventually([&] { return output.isOpen() && input.isOpen(); }));

    application.close();
    // The reader ends and closes the open inputs itself.
    EXPECT_TRUE(eventually([&] { return !input.isOpen() && !hasThread(READER_THREAD); }));
    EXPECT_EQ(input.log.get(), (std::vector<std::string>{"open", "close"}));
    // The writer ends at a write that fails.
    EXPECT_TRUE(eventually([] {
        // One record would not do. The first write after the peer has closed is usually still
        // accepted by the kernel, and only a write after the peer's reset has come back fails, so
        // another record is queued at each poll.
        MIDI_RECEIVER_QUEUE.push(
            MidiProviderMessage::create(MidiProviderMessage::RECEIVED_SHORT, 2, 0xF8, nullptr, 0, 0));
        return !hasThread(CLIENT_THREAD);
    }));
    // The engine's own MIDI still goes out.
    midiSendMessage(5, 0x403C80, 0);
    EXPECT_TRUE(eventually([&] { return output.log.get().size() == 2; }));
    EXPECT_EQ(output.log.get(), (std::vector<std::string>{"open", "short 403c80 at 0"}));
    EXPECT_TRUE(hasThread(SENDER_THREAD));

    provider.reset();
    EXPECT_FALSE(hasThread(SENDER_THREAD));
    // The sender closes the outputs it leaves open.
    EXPECT_FALSE(output.isOpen());
}

// After a reset a read fails with an error instead of returning 0. The reader has to close the
// inputs and end in both cases.
TEST_F(MidiProviderConnectionTest, AResetConnectionEndsTheReaderLikeAClose) {
    startProvider();
    application.send(Wire().byte(2).int32(2).ascii("Keys"));
    ASSERT_TRUE(eventually([&] { return input.isOpen(); }));
    application.reset();
    EXPECT_TRUE(eventually([&] { return !input.isOpen() && !hasThread(READER_THREAD); }));
}

TEST_F(MidiProviderConnectionTest, PortListsNameTheDummyPortsFirstAndOnlyWhenTheyChanged) {
    FakeRawMidiLibrary library;
    library.cards.resize(1);
    library.cards[0].devices = {{"Keys", {""}, {""}}};
    MidiSystem::AlsaRawMidiApi::_instance.setLibrary(&library);
    MidiSystem::addDummyInputAndOutputNames({String("Dummy In")}, {String("Dummy Out")});
    // A last check at time 0 makes the next one due at once. Other tests store a time far ahead to
    // keep port lists out of the stream.
    lastMidiDeviceCheckTime.store(0);
    startProvider();
    // The audio chunks that pace the writer loop.
    std::atomic<bool> done{false};
    // receive() waits without posting anything, so the posts have to come from another thread
    // while the test reads.
    std::thread chunks([&] {
        while (!done) {
            wakeUpMidiThreads();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    // Type 3, then two inputs and two outputs, each group with its count in front and the dummy
    // name before the ALSA name.
    Bytes first = Wire().int32(3).int32(2).ascii("Dummy In").ascii("Keys").int32(2).ascii("Dummy Out").ascii("Keys");
    EXPECT_EQ(hex(application.receive(first.size())), hex(first));

    // Only an ALSA name changes: the next list holds the ALSA names alone.
    // Under the back-end's lock, which the writer loop's listing takes.
    MidiSystem::AlsaRawMidiApi::_instance.lock();
    // With a second input the device name alone no longer tells them apart, so they are listed as
    // "Keys/1" and "Keys/2". The single output stays "Keys".
    library.cards[0].devices[0].inputs = {"", ""};
    MidiSystem::AlsaRawMidiApi::_instance.unlock();
    lastMidiDeviceCheckTime.store(0);
    Bytes second = Wire().int32(3).int32(2).ascii("Keys/1").ascii("Keys/2").int32(1).ascii("Keys");
    EXPECT_EQ(hex(application.receive(second.size())), hex(second));
    done = true;
    chunks.join();
    // Deleted here and not left to TearDown: the writer loop lists ports through the library, a
    // local object that is gone when this function returns.
    provider.reset();
}

TEST_F(MidiProviderConnectionTest, APortListOfDummyNamesGoesOutOnceAndNotAgainWhileNothingChanges) {
    FakeRawMidiLibrary library; // no cards
    MidiSystem::AlsaRawMidiApi::_instance.setLibrary(&library);
    // Keeps the first check away until message 32 has been read, otherwise a list could be made
    // before the dummy names are known.
    lastMidiDeviceCheckTime.store(INT64_MAX / 2);
    startProvider();
    // Dummy input "D" and output "O"; the use of port 7 as "D" shows that message 32 has been read.
    application.send(Wire().byte(32).int32(1).ascii("D").int32(1).ascii("O").byte(2).int32(7).ascii("D"));
    ASSERT_TRUE(eventually([] { return MIDI_IN_DEVICES[7].load() != nullptr; }));
    std::atomic<bool> done{false};
    std::thread chunks([&] {
        while (!done) {
            wakeUpMidiThreads();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    lastMidiDeviceCheckTime.store(0);
    // Written out byte by byte, which also pins the little-endian layout: type 3, one input of
    // length 1, "D" (0x44), one output of length 1, "O" (0x4F).
    Bytes const list = {0x03, 0, 0, 0, 0x01, 0, 0, 0, 0x01, 0, 0, 0, 0x44, 0x01, 0, 0, 0, 0x01, 0, 0, 0, 0x4F};
    EXPECT_EQ(hex(application.receive(list.size())), hex(list));

    // A check with nothing changed sends nothing: the next bytes are those of the input that follows it.
    lastMidiDeviceCheckTime.store(0);
    // The writer loop replaces the 0 with a new time when it checks, so a value other than 0 shows
    // that a check has taken place.
    ASSERT_TRUE(eventually([] { return lastMidiDeviceCheckTime.load() != 0; }));
    application.send(Wire().byte(34).int32(7).int32(0x91).int32(0x40).int32(0x7F));
    // An unwanted second list would start with 3 where this message starts with 1. The packed
    // value 0x7F4091 goes out lowest byte first.
    Bytes const shortMessage = Wire().int32(1).int32(7).int32(1).bytes({0x91, 0x40, 0x7F, 0x00});
    EXPECT_EQ(hex(application.receive(shortMessage.size())), hex(shortMessage));
    done = true;
    chunks.join();
    provider.reset();
}

TEST_F(MidiProviderConnectionTest, SimulatedInputIsRoutedAndReachesTheApplicationByteForByte) {
    // No port list in between: the next check lies far ahead.
    lastMidiDeviceCheckTime.store(INT64_MAX / 2);
    startProvider();
    auto simulate = [](int status, int data1, int data2) {
        return Wire().byte(34).int32(5).int32(status).int32(data1).int32(data2);
    };
    // The same note-on is sent before and after message 17, which flags key 0x40: first it goes
    // out as a plain short message, then as a note message. The note-on with velocity 0 comes out
    // as a note-off.
    application.send(Wire()
                         .byte(32)
                         .int32(1)
                         .ascii("D")
                         .int32(0)
                         .byte(2)
                         .int32(5)
                         .ascii("D")
                         .add(simulate(0x91, 0x40, 0x7F))
                         .byte(17)
                         .int32(5)
                         .int32(0x40)
                         .int32(1)
                         .byte(1)
                         .add(simulate(0x91, 0x40, 0x7F))
                         .add(simulate(0x91, 0x40, 0x00))
                         .add(simulate(0xF2, 0x10, 0x02))
                         .add(simulate(0xF8, 0, 0))
                         .byte(19)
                         .byte(1)
                         .add(simulate(0xB0, 0x07, 0x64)));
    // The song position is forwarded as a short message too, but the clock byte 0xF8 leaves no
    // bytes here: after 0xF2 the next message is the controller.
    Bytes expected = Wire()
                         .int32(1)
                         .int32(5)
                         .int32(1)
                         .bytes({0x91, 0x40, 0x7F, 0x00})
                         .int32(4)
                         .int32(5)
                         .int32(1)
                         .int32(0x40)
                         .int32(0x7F)
                         .int32(5)
                         .int32(5)
                         .int32(1)
                         .int32(0x40)
                         .int32(1)
                         .int32(5)
                         .int32(1)
                         .bytes({0xF2, 0x10, 0x02, 0x00})
                         .int32(1)
                         .int32(5)
                         .int32(1)
                         .bytes({0xB0, 0x07, 0x64, 0x00});
    // The audio chunks that would post the writer's semaphore meanwhile.
    std::atomic<bool> received{false};
    std::thread chunks([&] {
        while (!received.load()) {
            wakeUpMidiThreads();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    Bytes bytes = application.receive(expected.size());
    received.store(true);
    chunks.join();
    EXPECT_EQ(hex(bytes), hex(expected));

    // The controller was sent last, so its arrival proves that the reader has already dealt with
    // the song position and the clock byte before it.
    MidiSystem::MidiClockSlaveBuffer* clock = getMidiClockSlave(5);
    ASSERT_NE(clock, nullptr);
    MidiSystem::MidiClockSlaveBuffer::Event event;
    ASSERT_TRUE(clock->readTransportEvent(event));
    EXPECT_EQ(event.type, MidiSystem::MidiClockSlaveBuffer::SONG_POSITION);
    // The position has 7 bits per data byte, low part first: 0x02 * 128 + 0x10 = 272.
    EXPECT_EQ(event.value, 272);
    ASSERT_TRUE(clock->readTickEvent(event));
    // A single 0xF8 was sent, so there is exactly one tick to read.
    EXPECT_FALSE(clock->readTickEvent(event));
    EXPECT_EQ(getMidiClockSlave(6), nullptr);
    lastMidiDeviceCheckTime.store(0);
}

// GoogleTest runs suites whose names end in DeathTest before the others, when fewer threads exist
// that could upset the child process.
class MidiProviderConnectionDeathTest : public MidiProviderConnectionTest {};

TEST_F(MidiProviderConnectionDeathTest, AProtocolErrorOnTheReaderStopsTheEngine) {
    // This style starts the test program afresh for the child. A plain fork would copy only the
    // calling thread of a process that may have several.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            startProvider();
            application.send(Wire().byte(19).byte(1).byte(20));
            eventually([] { return false; });
        },
        "Unknown message type 20 last message type: 19");
    EXPECT_DEATH(
        {
            startProvider();
            application.send(Wire().byte(13).int32(1).int32(2).byte(7));
            eventually([] { return false; });
        },
        "Unexpected value for bool");
}

} // namespace
