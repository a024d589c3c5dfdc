// The time-ordered queue in front of every MIDI output port. The MIDI provider's sender thread hands it
// short and system-exclusive messages with a time stamp (realtime-clock nanoseconds, 0 for as soon as
// possible); its own thread ("MIDI Output Queue", priority 0) keeps them in (time, arrival) order and
// writes each to the wrapped output when it falls due, so that tracks can send MIDI ahead of time and no
// engine thread ever waits for a device.
//
// Threads: the producers (the sender thread) pop records from the free list and push them on the
// pending list, two lock-free stacks; the queue thread alone takes the pending list, keeps the schedule
// and returns records to the free list. open() and close() belong to the sender thread.
//
// Real-time: nothing is allocated after construction; the 1,024 records are made up front and payload
// blocks come from the TemporaryAllocator. A message that finds all records taken is dropped.
#pragma once

#include "base/core/Semaphore.h"
#include "base/core/Thread.h"
#include "src/main/cpp/midiserver/MidiOutput.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace MidiSystem {

struct MidiOutputMessage {
    MidiOutputMessage() = default;
    MidiOutputMessage(int32_t message, int64_t time, uint64_t sequence)
        : time(time), sequence(sequence), message(message) {}
    MidiOutputMessage(uint8_t* data, int32_t length, int64_t time, uint64_t sequence)
        : time(time), sequence(sequence), length(length), data(data) {}
    ~MidiOutputMessage() { releaseData(); }
    MidiOutputMessage(MidiOutputMessage const&) = delete;
    MidiOutputMessage& operator=(MidiOutputMessage const&) = delete;

    // Returns the payload block (length + 1 bytes) to the TemporaryAllocator.
    void releaseData() noexcept;
    // Orders the schedule: by time, then by arrival.
    bool isBefore(MidiOutputMessage const& other) const {
        return time < other.time || (time == other.time && sequence < other.sequence);
    }

    // Atomic because a producer's pop may read it while the queue thread pushes the record again (the
    // head's change count then fails that pop); relaxed accesses suffice.
    std::atomic<MidiOutputMessage*> next{nullptr};
    int64_t time = 0;
    uint64_t sequence = 0;
    int32_t message = 0;
    int32_t length = 0;
    uint8_t* data = nullptr;
};

class MidiOutputQueue : public MidiOutput {
public:
    static constexpr int32_t NUM_RECORDS = 1024;

    // Takes ownership of `output`; starts the queue thread when it is open already.
    explicit MidiOutputQueue(MidiOutput* output);
    explicit MidiOutputQueue(std::unique_ptr<MidiOutput> output);
    ~MidiOutputQueue() override;

    // Opens the wrapped output and, when that succeeds, starts the queue thread.
    bool open() override;
    // Sends everything still waiting at once, ends the queue thread, then closes the wrapped output.
    void close() override;
    bool isOpen() override { return mOutput->isOpen(); }
    void sendShortMessage(int32_t message, int64_t time) override;
    // Owns `data` from the call on. An empty message (no bytes) is dropped.
    void sendSysexMessage(uint8_t* data, int32_t length, int64_t time) override;
    void flush() override { mOutput->flush(); }
    bool hasRealtimeSystemSequencer() override { return true; }
    void wasClosed() override { mOutput->wasClosed(); }

    // Creates and starts the queue thread.
    void start();

    MidiOutput* getOutput() const { return mOutput.get(); }
    // Records accepted and not yet sent (or still being sent).
    int32_t getNumRecordsInUse() const { return mRecordsInUse.load(std::memory_order_acquire); }

private:
    // A lock-free stack of records; the head carries a change count beside the record's position, so
    // that a pop racing with a pop and a push of the same record (ABA) fails its compare-and-swap.
    class RecordStack {
    public:
        explicit RecordStack(MidiOutputMessage* records) : mRecords(records) {}
        void push(MidiOutputMessage* record) noexcept;
        MidiOutputMessage* pop() noexcept;
        // The whole stack, newest first; the stack is empty afterwards.
        MidiOutputMessage* takeAll() noexcept;
        bool isEmpty() const noexcept { return (mHead.load(std::memory_order_acquire) & 0xFFFFFFFFu) == 0; }

    private:
        static uint64_t pack(uint64_t tag, MidiOutputMessage* record, MidiOutputMessage* records) {
            return tag << 32 | (record ? static_cast<uint64_t>(record - records) + 1 : 0);
        }
        MidiOutputMessage* unpack(uint64_t head) const {
            uint64_t position = head & 0xFFFFFFFFu;
            return position ? mRecords + (position - 1) : nullptr;
        }
        MidiOutputMessage* mRecords;
        std::atomic<uint64_t> mHead{0};
    };

    void accept(MidiOutputMessage* record);
    void run();
    // Moves the pending list into the schedule.
    void schedulePending();
    void sendFirst(int64_t time);
    void releaseRecord(MidiOutputMessage* record);
    void stopThread();

    std::unique_ptr<MidiOutput> mOutput;
    base::core::SmartPtr<base::core::LambdaThread> mThread;
    base::core::Semaphore mSemaphore{0};
    std::atomic<bool> mStop{false};
    std::unique_ptr<MidiOutputMessage[]> mRecords;
    RecordStack mFree;
    RecordStack mPending;
    // Queue thread only.
    MidiOutputMessage* mSchedule = nullptr;
    std::atomic<int64_t> mAutomaticTime{0};
    std::atomic<uint64_t> mSequence{0};
    std::atomic<int32_t> mRecordsInUse{0};
};

} // namespace MidiSystem
