/*
 * Checks the order, timing and record use of MidiOutputQueue by putting a recording output behind
 * it. The tests send from their own thread while the queue's thread writes, so the results are
 * read by polling with waitUntil() or after close(). To build up a known backlog, a test calls
 * hold(), sends one message, waits until that message is stuck in its write, sends the rest and
 * then calls letGo(). Times are nanoseconds of the clock behind now(), and a time of 0 marks an
 * untimed message.
 */
#include "src/main/cpp/midiserver/MidiOutputQueue.h"
#include "base/core/TemporaryAllocator.h"
#include "base/core/Time.h"
#include "src/main/cpp/test/MidiProviderTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using base::core::String;
using midi_test::Bytes;
using midi_test::CallLog;
using midi_test::hex;
using midi_test::waitUntil;
using MidiSystem::MidiOutputQueue;

namespace {

// The output a queue wraps: records what reaches it, in order. Like the ALSA output it borrows a
// system-exclusive block (the queue returns it), and it can be held in its first write so that messages
// pile up behind it.
class RecordingOutput : public MidiSystem::MidiOutput {
public:
    // Records into `external` when given (a log that outlives the output), else into `log`.
    explicit RecordingOutput(CallLog* external = nullptr)
        : MidiOutput(String("recording"), nullptr), mLog(external ? external : &log) {}
    bool open() override {
        mOpen = true;
        mLog->add("open");
        return true;
    }
    void close() override {
        mOpen = false;
        mLog->add("close");
    }
    bool isOpen() override { return mOpen; }
    // The wait comes before the log entry, so a held message is not in the log until letGo().
    void sendShortMessage(int32_t message, int64_t) override {
        waitWhileHeld();
        char text[32];
        std::snprintf(text, sizeof text, "short %06x", static_cast<unsigned>(message));
        mLog->add(text);
    }
    void sendSysexMessage(uint8_t* data, int32_t length, int64_t) override {
        waitWhileHeld();
        mLog->add("sysex " + hex(Bytes(data, data + length)));
    }
    void flush() override {}
    bool hasRealtimeSystemSequencer() override { return false; }
    void wasClosed() override { mOpen = false; }

    void hold() { mHeld = true; }
    void letGo() { mHeld = false; }
    bool isWaitingInAWrite() const { return mWaiting; }

    CallLog log;

private:
    // mWaiting is raised before mHeld is looked at, so a test that called hold() before sending
    // can take it as proof that the queue thread has picked the message up. Without a hold it is
    // true just for a moment.
    void waitWhileHeld() {
        mWaiting = true;
        while (mHeld)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        mWaiting = false;
    }

    // Points to the output's own log or to the caller's. A queue that owns the output destroys it
    // together with its own log, so a test that reads the calls afterwards must pass one in.
    CallLog* mLog;
    std::atomic<bool> mOpen{false};
    std::atomic<bool> mHeld{false};
    std::atomic<bool> mWaiting{false};
};

// The block comes from TemporaryAllocator because the queue gives it back there, so the caller
// must not free or reuse it after sending. The extra zero byte is not part of the length passed to
// the queue, and it keeps the allocation from being zero bytes long when there is no data.
uint8_t* sysexBlock(Bytes const& bytes) {
    auto* block = static_cast<uint8_t*>(base::core::TemporaryAllocator::allocate(bytes.size() + 1));
    std::copy(bytes.begin(), bytes.end(), block);
    block[bytes.size()] = 0;
    return block;
}

int64_t now() {
    return base::core::getHighResolutionClockTimeNanos(true);
}

constexpr int64_t MS = 1000000;

class MidiOutputQueueTest : public ::testing::Test {
protected:
    MidiOutputQueueTest() : output(new RecordingOutput()), queue(output) {}

    // Drops the leading "open", so it may be called only once the queue has been opened: erasing
    // from an empty list is undefined. A "close" at the end stays in.
    std::vector<std::string> sent() {
        std::vector<std::string> calls = output->log.get();
        calls.erase(calls.begin());
        return calls;
    }

    // Must stay declared before queue: members are initialised in this order, and the queue is
    // constructed from this pointer.
    RecordingOutput* output;
    MidiOutputQueue queue;
};

TEST_F(MidiOutputQueueTest, UntimedMessagesGoOutInCallOrderBeforeTimedOnes) {
    ASSERT_TRUE(queue.open());
    output->hold();
    queue.sendShortMessage(0x000001, 0);
    ASSERT_TRUE(waitUntil([&] { return output->isWaitingInAWrite(); }));
    // Scheduled while the first is being written: a timed one due at once, then two untimed ones.
    queue.sendShortMessage(0x0000A0, now() - MS);
    queue.sendShortMessage(0x000002, 0);
    queue.sendSysexMessage(sysexBlock({0xF0, 0x03, 0xF7}), 3, 0);
    output->letGo();
    ASSERT_TRUE(waitUntil([&] { return sent().size() == 4; }));
    // The timed message was sent second and was already due, yet it goes out after both untimed
    // ones.
    EXPECT_EQ(sent(), (std::vector<std::string>{"short 000001", "short 000002", "sysex f0 03 f7", "short 0000a0"}));
    // The log entry is made during the write, while the record may be given back a little later,
    // so this has to be waited for as well.
    EXPECT_TRUE(waitUntil([&] { return queue.getNumRecordsInUse() == 0; }));
}

TEST_F(MidiOutputQueueTest, EqualTimesGoOutInTheOrderGiven) {
    ASSERT_TRUE(queue.open());
    // Twenty milliseconds leave time to get all four messages in before the first is due.
    int64_t due = now() + 20 * MS;
    for (int32_t message : {0x11, 0x12, 0x13})
        queue.sendShortMessage(message, due);
    // Given last but due one nanosecond earlier, so it must overtake the three others.
    queue.sendShortMessage(0x10, due - 1);
    ASSERT_TRUE(waitUntil([&] { return sent().size() == 4; }));
    EXPECT_EQ(sent(), (std::vector<std::string>{"short 000010", "short 000011", "short 000012", "short 000013"}));
}

TEST_F(MidiOutputQueueTest, ALaterMessageDueEarlierEndsTheWaitAndGoesFirst) {
    ASSERT_TRUE(queue.open());
    queue.sendShortMessage(0x000B0B, now() + 1000 * MS);
    // Let the queue thread settle into its wait for the first one.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // This message belongs ahead of the one the thread is waiting for, so the queue has to cut
    // that wait short.
    queue.sendShortMessage(0x000A0A, now() + 1 * MS);
    ASSERT_TRUE(waitUntil([&] { return !sent().empty(); }));
    EXPECT_EQ(sent()[0], "short 000a0a");
    ASSERT_TRUE(waitUntil([&] { return sent().size() == 2; }));
    EXPECT_EQ(sent()[1], "short 000b0b");
}

TEST_F(MidiOutputQueueTest, ClosingSendsWhatIsScheduledAheadThenCloses) {
    ASSERT_TRUE(queue.open());
    queue.sendShortMessage(0x000C0C, now() + 1000 * MS);
    queue.sendSysexMessage(sysexBlock({0xF0, 0x7E, 0xF7}), 3, now() + 2000 * MS);
    queue.close();
    // The log is read without polling: both messages and the output's close must be in it by the
    // time close() returns.
    EXPECT_EQ(output->log.get(), (std::vector<std::string>{"open", "short 000c0c", "sysex f0 7e f7", "close"}));
    EXPECT_FALSE(queue.isOpen());
    EXPECT_EQ(queue.getNumRecordsInUse(), 0);
}

TEST_F(MidiOutputQueueTest, WhatIsStillPendingAtCloseIsSentToo) {
    ASSERT_TRUE(queue.open());
    output->hold();
    queue.sendShortMessage(0x01, 0);
    ASSERT_TRUE(waitUntil([&] { return output->isWaitingInAWrite(); }));
    queue.sendShortMessage(0x02, now() + 5000 * MS);
    // close() has to wait for the write that is being held, so it runs on a second thread. Called
    // here, it would block this one before letGo() could be reached.
    std::thread closer([&] { queue.close(); });
    // Gives close() time to begin while the write is still held and the second message is pending.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    output->letGo();
    closer.join();
    EXPECT_EQ(output->log.get(), (std::vector<std::string>{"open", "short 000001", "short 000002", "close"}));
    EXPECT_EQ(queue.getNumRecordsInUse(), 0);
}

TEST_F(MidiOutputQueueTest, TheMessageAfterAllRecordsAreTakenIsDropped) {
    ASSERT_TRUE(queue.open());
    output->hold();
    queue.sendShortMessage(0x01, 0);
    ASSERT_TRUE(waitUntil([&] { return output->isWaitingInAWrite(); }));
    // Starts at 1 because the message held in its write still occupies a record: 1 + 1,023 fills
    // all 1,024.
    for (int32_t i = 1; i < MidiOutputQueue::NUM_RECORDS; ++i)
        queue.sendShortMessage(0x02, 0);
    EXPECT_EQ(queue.getNumRecordsInUse(), MidiOutputQueue::NUM_RECORDS);
    // The 1,025th, short or system-exclusive (its block goes back to the allocator), is dropped.
    queue.sendShortMessage(0x03, 0);
    queue.sendSysexMessage(sysexBlock(Bytes(300, 0x11)), 300, 0);
    EXPECT_EQ(queue.getNumRecordsInUse(), MidiOutputQueue::NUM_RECORDS);
    output->letGo();
    ASSERT_TRUE(waitUntil([&] { return queue.getNumRecordsInUse() == 0; }));
    std::vector<std::string> calls = sent();
    EXPECT_EQ(calls.size(), static_cast<size_t>(MidiOutputQueue::NUM_RECORDS));
    // The last one sent is a 0x02, so neither the 0x03 nor the system-exclusive message got
    // through.
    EXPECT_EQ(calls.back(), "short 000002");
    // Every record is free again: another 1,024 are taken.
    output->hold();
    queue.sendShortMessage(0x04, 0);
    ASSERT_TRUE(waitUntil([&] { return output->isWaitingInAWrite(); }));
    for (int32_t i = 1; i < MidiOutputQueue::NUM_RECORDS; ++i)
        queue.sendShortMessage(0x05, 0);
    EXPECT_EQ(queue.getNumRecordsInUse(), MidiOutputQueue::NUM_RECORDS);
    output->letGo();
    queue.close();
    EXPECT_EQ(queue.getNumRecordsInUse(), 0);
}

TEST_F(MidiOutputQueueTest, AnEmptySystemExclusiveMessageIsDropped) {
    ASSERT_TRUE(queue.open());
    // Both forms of empty are tried: no block at all, and a real block with length 0. The short
    // message behind them shows that the queue carries on.
    queue.sendSysexMessage(nullptr, 0, 0);
    queue.sendSysexMessage(sysexBlock({}), 0, 0);
    queue.sendShortMessage(0x07, 0);
    queue.close();
    EXPECT_EQ(output->log.get(), (std::vector<std::string>{"open", "short 000007", "close"}));
}

TEST_F(MidiOutputQueueTest, TheQueueForwardsToItsOutputAndCanBeReopened) {
    // The wrapped output answers false here, so this answer is the queue's own, as is the name
    // "queue" below.
    EXPECT_TRUE(queue.hasRealtimeSystemSequencer());
    EXPECT_FALSE(queue.isOpen());
    EXPECT_EQ(queue.getName(), "queue");
    queue.close();
    EXPECT_EQ(output->log.get(), std::vector<std::string>{}) << "closing a closed queue does nothing";
    ASSERT_TRUE(queue.open());
    queue.sendShortMessage(0x21, 0);
    queue.close();
    ASSERT_TRUE(queue.open());
    queue.sendShortMessage(0x22, 0);
    queue.close();
    EXPECT_EQ(output->log.get(),
              (std::vector<std::string>{"open", "short 000021", "close", "open", "short 000022", "close"}));
}

// The free list and the pending list take producers on several threads (the sender thread is the only
// one in the engine): every message arrives once, and each producer's in the order given.
TEST_F(MidiOutputQueueTest, ManyProducersStress) {
    ASSERT_TRUE(queue.open());
    constexpr int PRODUCERS = 4;
    constexpr int MESSAGES = 3000;
    std::vector<std::thread> producers;
    for (int p = 0; p < PRODUCERS; ++p)
        producers.emplace_back([&, p] {
            for (int i = 0; i < MESSAGES; ++i) {
                // Producers hold back so that no message is dropped for lack of a record. They go
                // on at 1,016 or fewer in use, and even if all four pass the check at once, that
                // makes at most 1,020 of 1,024.
                while (queue.getNumRecordsInUse() > MidiOutputQueue::NUM_RECORDS - 2 * PRODUCERS)
                    std::this_thread::yield();
                // The producer is in the upper 16 bits and its running number in the lower:
                // producer 3, message 5 is 0x030005. The numbers stay below 3,000, so they never
                // spill into the producer's bits.
                queue.sendShortMessage(p << 16 | i, 0);
            }
        });
    for (auto& producer : producers)
        producer.join();
    queue.close();
    std::vector<std::string> calls = sent();
    // The additional entry is the "close", which the loop below leaves out.
    ASSERT_EQ(calls.size(), static_cast<size_t>(PRODUCERS * MESSAGES + 1));
    std::vector<int> next(PRODUCERS, 0);
    for (size_t i = 0; i + 1 < calls.size(); ++i) {
        unsigned message = 0;
        ASSERT_EQ(std::sscanf(calls[i].c_str(), "short %x", &message), 1) << calls[i];
        int producer = static_cast<int>(message >> 16);
        // Each producer has its own counter, so a lost, doubled or swapped message shows up at
        // once, while the mixing of different producers is left free.
        ASSERT_EQ(static_cast<int>(message & 0xFFFF), next[static_cast<size_t>(producer)]++) << "producer " << producer;
    }
    EXPECT_EQ(calls.back(), "close");
    EXPECT_EQ(queue.getNumRecordsInUse(), 0);
}

TEST(MidiOutputQueueLifeTest, AQueueAroundAnOpenOutputStartsAtOnceAndItsDestructorClosesIt) {
    // Declared outside the block because the output is gone once the queue is destroyed, and the
    // log is read after that.
    CallLog log;
    auto* output = new RecordingOutput(&log);
    output->open();
    {
        MidiOutputQueue queue{std::unique_ptr<MidiSystem::MidiOutput>(output)};
        queue.sendShortMessage(0x31, 0);
        // Two entries are the "open" made directly on the output and the first message.
        ASSERT_TRUE(waitUntil([&] { return log.get().size() == 2; })) << "the queue thread runs without open()";
        // Due three seconds ahead, so it is still pending when the block ends. The destructor must
        // send it before it closes the output.
        queue.sendShortMessage(0x32, now() + 3000 * MS);
    }
    EXPECT_EQ(log.get(), (std::vector<std::string>{"open", "short 000031", "short 000032", "close"}));
}

} // namespace
