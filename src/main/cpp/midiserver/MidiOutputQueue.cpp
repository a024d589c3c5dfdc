/*
 * Holds MIDI messages until their time, then hands them to the wrapped output. A send call takes a
 * record from the free stack, fills it, pushes it on the pending stack and posts the semaphore.
 * The queue thread moves pending records into a sorted list, waits until the first falls due,
 * sends it and gives the record back. Stopping sets a flag and joins the thread, which first sends
 * what is left without waiting.
 */
#include "src/main/cpp/midiserver/MidiOutputQueue.h"

#include "base/core/String.h"
#include "base/core/TemporaryAllocator.h"
#include "base/core/Time.h"

namespace MidiSystem {

namespace {

// A message due within this margin of the last clock reading goes out without a new one.
constexpr int64_t CLOCK_READ_MARGIN_NS = 100000;
// After a fresh reading, the most a message may go out early.
constexpr int64_t EARLY_MARGIN_NS = 500;

int64_t nowNanos() {
    return base::core::getHighResolutionClockTimeNanos(true);
}

} // namespace

void MidiOutputMessage::releaseData() noexcept {
    if (data)
        base::core::TemporaryAllocator::release(static_cast<unsigned long>(length) + 1, data);
    data = nullptr;
    length = 0;
}

void MidiOutputQueue::RecordStack::push(MidiOutputMessage* record) noexcept {
    uint64_t head = mHead.load(std::memory_order_acquire);
    uint64_t next;
    do {
        record->next.store(unpack(head), std::memory_order_relaxed);
        // The upper 32 bits count changes and the lower 32 hold the record's index plus 1, so that
        // 0 can mean empty: with the count at 6, pushing record 0 stores count 7 and position 1.
        next = pack((head >> 32) + 1, record, mRecords);
    } while (!mHead.compare_exchange_weak(head, next, std::memory_order_acq_rel, std::memory_order_acquire));
}

MidiOutputMessage* MidiOutputQueue::RecordStack::pop() noexcept {
    uint64_t head = mHead.load(std::memory_order_acquire);
    MidiOutputMessage* record;
    uint64_t next;
    do {
        record = unpack(head);
        if (!record)
            return nullptr;
        // May read a link that a racing pop has changed meanwhile; the tag then fails the exchange.
        next = pack((head >> 32) + 1, record->next.load(std::memory_order_relaxed), mRecords);
    } while (!mHead.compare_exchange_weak(head, next, std::memory_order_acq_rel, std::memory_order_acquire));
    return record;
}

MidiOutputMessage* MidiOutputQueue::RecordStack::takeAll() noexcept {
    uint64_t head = mHead.load(std::memory_order_acquire);
    while (!mHead.compare_exchange_weak(head, pack((head >> 32) + 1, nullptr, mRecords), std::memory_order_acq_rel,
                                        std::memory_order_acquire)) {
    }
    return unpack(head);
}

MidiOutputQueue::MidiOutputQueue(MidiOutput* output) : MidiOutputQueue(std::unique_ptr<MidiOutput>(output)) {}

MidiOutputQueue::MidiOutputQueue(std::unique_ptr<MidiOutput> output)
    : MidiOutput(base::core::String("queue"), output->getProvider()), mOutput(std::move(output)),
      mRecords(new MidiOutputMessage[NUM_RECORDS]), mFree(mRecords.get()), mPending(mRecords.get()) {
    for (int32_t i = NUM_RECORDS - 1; i >= 0; --i)
        mFree.push(&mRecords[i]);
    if (mOutput->isOpen())
        start();
}

MidiOutputQueue::~MidiOutputQueue() {
    if (mOutput->isOpen()) {
        stopThread();
        mOutput->close();
    }
    // Covers an output that closed by itself: its thread may still run and must end before the
    // records and the semaphore it uses are destroyed.
    stopThread();
}

bool MidiOutputQueue::open() {
    bool opened = mOutput->open();
    if (opened) {
        // A thread left over from an output that closed by itself is ended first.
        stopThread();
        mStop.store(false, std::memory_order_release);
        start();
    }
    return opened;
}

void MidiOutputQueue::close() {
    if (!mOutput->isOpen())
        return;
    stopThread();
    mOutput->close();
}

void MidiOutputQueue::stopThread() {
    if (!mThread)
        return;
    // The exchange lets only the call that sets the flag post; the post wakes a thread waiting for
    // a message or a due time.
    if (!mStop.exchange(true, std::memory_order_acq_rel))
        mSemaphore.release(1);
    mThread->join();
    mThread = nullptr;
}

void MidiOutputQueue::start() {
    mThread = new base::core::LambdaThread([this] { run(); }, "MIDI Output Queue", 0);
    mThread->start();
}

void MidiOutputQueue::sendShortMessage(int32_t message, int64_t time) {
    // The counter values 1, 2, 3 lie far below any present clock time, so these messages sort
    // ahead of clock-stamped ones, in call order, and are due at once.
    if (time == 0)
        time = mAutomaticTime.fetch_add(1, std::memory_order_acq_rel) + 1;
    uint64_t sequence = mSequence.fetch_add(1, std::memory_order_acq_rel);
    MidiOutputMessage* record = mFree.pop();
    if (!record)
        return;
    record->time = time;
    record->sequence = sequence;
    record->message = message;
    record->length = 0;
    record->data = nullptr;
    accept(record);
}

void MidiOutputQueue::sendSysexMessage(uint8_t* data, int32_t length, int64_t time) {
    // Without bytes the record would pass for the short message 0 and go out as three zero bytes.
    if (length <= 0 || !data) {
        if (data)
            base::core::TemporaryAllocator::release(static_cast<unsigned long>(length > 0 ? length : 0) + 1, data);
        return;
    }
    if (time == 0)
        time = mAutomaticTime.fetch_add(1, std::memory_order_acq_rel) + 1;
    uint64_t sequence = mSequence.fetch_add(1, std::memory_order_acq_rel);
    MidiOutputMessage* record = mFree.pop();
    if (!record) {
        base::core::TemporaryAllocator::release(static_cast<unsigned long>(length) + 1, data);
        return;
    }
    record->time = time;
    record->sequence = sequence;
    record->message = 0;
    record->length = length;
    record->data = data;
    accept(record);
}

void MidiOutputQueue::accept(MidiOutputMessage* record) {
    // Counted before the push, because the queue thread may send and release the record at once
    // and its decrement must not come first.
    mRecordsInUse.fetch_add(1, std::memory_order_acq_rel);
    mPending.push(record);
    mSemaphore.release(1);
}

void MidiOutputQueue::releaseRecord(MidiOutputMessage* record) {
    // The payload goes first, since a producer can pop and refill the record as soon as it is back
    // on the free stack.
    record->releaseData();
    mFree.push(record);
    mRecordsInUse.fetch_sub(1, std::memory_order_acq_rel);
}

void MidiOutputQueue::schedulePending() {
    MidiOutputMessage* record = mPending.takeAll();
    while (record) {
        // Read before the insertion below overwrites the link.
        MidiOutputMessage* following = record->next.load(std::memory_order_relaxed);
        MidiOutputMessage* before = nullptr;
        MidiOutputMessage* after = mSchedule;
        // Passing records of equal time and lower sequence keeps arrival order, although the
        // pending list comes newest first: time 20, sequence 5 goes behind time 20, sequence 4 and
        // ahead of time 30.
        while (after && !record->isBefore(*after)) {
            before = after;
            after = after->next.load(std::memory_order_relaxed);
        }
        record->next.store(after, std::memory_order_relaxed);
        if (before)
            before->next.store(record, std::memory_order_relaxed);
        else
            mSchedule = record;
        record = following;
    }
}

void MidiOutputQueue::sendFirst(int64_t time) {
    MidiOutputMessage* record = mSchedule;
    mSchedule = record->next.load(std::memory_order_relaxed);
    if (record->data)
        mOutput->sendSysexMessage(record->data, record->length, time);
    else
        mOutput->sendShortMessage(record->message, time);
    releaseRecord(record);
}

void MidiOutputQueue::run() {
    int64_t now = nowNanos();
    for (;;) {
        schedulePending();
        if (mStop.load(std::memory_order_acquire)) {
            // What the producers left on the pending list before the stop goes out too.
            schedulePending();
            while (mSchedule)
                sendFirst(mSchedule->time);
            return;
        }
        if (!mSchedule) {
            // Each message posts once but one pass takes the whole pending list, so leftover posts
            // can end this wait with nothing to send; the loop then comes back here.
            mSemaphore.wait();
            continue;
        }
        int64_t const due = mSchedule->time;
        // With the last reading at 1,000,000, a message due at 1,080,000 goes out without a clock
        // call; one due at 1,300,000 takes a new reading and waits only if that is still more than
        // 500 ns short.
        if (now + CLOCK_READ_MARGIN_NS < due) {
            now = nowNanos();
            if (now + EARLY_MARGIN_NS < due) {
                // A message given meanwhile may be due earlier; its post also ends the wait.
                if (!mPending.isEmpty() || mSemaphore.timedWaitUntil(due))
                    continue;
                // The wait ran out without a post, so the due time stands in for another clock
                // reading.
                now = due;
            }
        }
        sendFirst(due);
    }
}

} // namespace MidiSystem
