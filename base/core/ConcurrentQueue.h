// Bounded lock-free rings of pointers for real-time threads.
//
// ConcurrentQueue: any number of producers and consumers, any thread. SingleReaderSingleWriterQueue:
// exactly one producing thread and one consuming thread. Neither allocates, locks or enters the kernel
// after construction (the slot array is 32-byte aligned heap memory). Entries are never null.
//
// Both rings count positions with free-running 32-bit counters (slot = position & (capacity - 1)), so a
// full ring (capacity entries held) and an empty one are told apart, and push refuses an entry when the
// ring is full instead of overwriting what it holds. ConcurrentQueue gives every slot its own sequence
// number: a producer publishes a slot with a release store of the sequence only after the entry is in
// it, and a consumer takes a slot only when the sequence says so, so it never reads a half-written slot
// and never hands a slot back before it has read it.
#pragma once

#include "base/core/Assert.h"
#include "base/core/TemporaryAllocator.h"

#include <atomic>
#include <cstdint>
#include <new>

namespace base::core {

namespace detail {

// The smallest power of two >= requested, at least 1.
inline uint32_t roundUpToPowerOfTwo(int requested) {
    uint32_t capacity = 1;
    while (requested > 0 && capacity < static_cast<uint32_t>(requested))
        capacity <<= 1;
    return capacity;
}

inline void cpuRelax() noexcept {
#if defined(__i386__) || defined(__x86_64__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    asm volatile("yield");
#endif
}

} // namespace detail

class ConcurrentQueue : public NonCopyable, public NonMovable {
public:
    explicit ConcurrentQueue(int requestedCapacity) : mCapacity(detail::roundUpToPowerOfTwo(requestedCapacity)) {
        mSlots = static_cast<Slot*>(malloc_with_prepost_guard_pages(sizeof(Slot) * mCapacity));
        for (uint32_t i = 0; i < mCapacity; ++i)
            new (&mSlots[i]) Slot{{2 * i}, {nullptr}};
    }
    ~ConcurrentQueue() { free_with_prepost_guard_pages(mSlots); }

    // False when the ring already holds `capacity()` entries; the entry is then not queued. Any thread.
    bool push(void* ptr) {
        QUENDA_ASSERT(ptr != nullptr,
                      "adding a null-pointer will be catastrophic for the queue, so we exit if this happens");
        uint32_t position = mWriteIndex.load(std::memory_order_relaxed);
        Slot* slot;
        for (;;) {
            slot = &mSlots[position & (mCapacity - 1)];
            uint32_t sequence = slot->sequence.load(std::memory_order_acquire);
            int32_t difference = static_cast<int32_t>(sequence - 2 * position);
            if (difference == 0) {
                if (mWriteIndex.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
                    break;
            } else if (difference < 0) {
                // The slot still holds the entry of the previous lap.
                return false;
            } else {
                position = mWriteIndex.load(std::memory_order_relaxed);
            }
        }
        slot->entry.store(ptr, std::memory_order_relaxed);
        slot->sequence.store(2 * position + 1, std::memory_order_release);
        return true;
    }

    // False (and `entry` untouched) when the ring is empty. A producer that has reserved the next slot
    // but not yet filled it is waited for, as the ring is not empty then. Any thread.
    bool tryPop(void*& entry) noexcept {
        uint32_t position = mReadIndex.load(std::memory_order_relaxed);
        Slot* slot;
        for (;;) {
            slot = &mSlots[position & (mCapacity - 1)];
            uint32_t sequence = slot->sequence.load(std::memory_order_acquire);
            int32_t difference = static_cast<int32_t>(sequence - (2 * position + 1));
            if (difference == 0) {
                if (mReadIndex.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
                    break;
            } else if (difference < 0) {
                if (mWriteIndex.load(std::memory_order_acquire) == position)
                    return false;
                detail::cpuRelax();
                position = mReadIndex.load(std::memory_order_relaxed);
            } else {
                position = mReadIndex.load(std::memory_order_relaxed);
            }
        }
        entry = slot->entry.load(std::memory_order_relaxed);
        slot->sequence.store(2 * (position + mCapacity), std::memory_order_release);
        return true;
    }

    bool isEmpty() const noexcept {
        return mReadIndex.load(std::memory_order_acquire) == mWriteIndex.load(std::memory_order_acquire);
    }

    // Drops every entry. Only while no other thread uses the queue.
    void clear() noexcept {
        void* ignored;
        while (tryPop(ignored)) {
        }
    }

    int capacity() const noexcept { return static_cast<int>(mCapacity); }

private:
    // The sequence counts two steps per position: 2p when the slot is free for position p, 2p + 1 when
    // it holds the entry of position p. That also works for a ring of one slot.
    struct Slot {
        std::atomic<uint32_t> sequence;
        std::atomic<void*> entry;
    };

    // Read-only after construction; the two indices get cache lines of their own.
    Slot* mSlots;
    uint32_t mCapacity;
    alignas(64) std::atomic<uint32_t> mReadIndex{0};
    alignas(64) std::atomic<uint32_t> mWriteIndex{0};
};

class SingleReaderSingleWriterQueue : public NonCopyable, public NonMovable {
public:
    explicit SingleReaderSingleWriterQueue(int requestedCapacity)
        : mCapacity(detail::roundUpToPowerOfTwo(requestedCapacity)) {
        mSlots = static_cast<std::atomic<void*>*>(malloc_with_prepost_guard_pages(sizeof(std::atomic<void*>) * mCapacity));
        for (uint32_t i = 0; i < mCapacity; ++i)
            new (&mSlots[i]) std::atomic<void*>(nullptr);
    }
    ~SingleReaderSingleWriterQueue() { free_with_prepost_guard_pages(mSlots); }

    // False when the ring already holds `capacity()` entries. Producer thread only.
    bool push(void* entry) noexcept {
        uint32_t write = mWriteIndex.load(std::memory_order_relaxed);
        if (write - mReadIndexSeenByWriter >= mCapacity) {
            // Only a ring that looks full makes the producer fetch the consumer's cache line.
            mReadIndexSeenByWriter = mReadIndex.load(std::memory_order_acquire);
            if (write - mReadIndexSeenByWriter >= mCapacity)
                return false;
        }
        mSlots[write & (mCapacity - 1)].store(entry, std::memory_order_relaxed);
        mWriteIndex.store(write + 1, std::memory_order_release);
        return true;
    }

    // Consumer thread only.
    bool tryPop(void*& entry) noexcept {
        uint32_t read = mReadIndex.load(std::memory_order_relaxed);
        if (read == mWriteIndexSeenByReader) {
            mWriteIndexSeenByReader = mWriteIndex.load(std::memory_order_acquire);
            if (read == mWriteIndexSeenByReader)
                return false;
        }
        std::atomic<void*>& slot = mSlots[read & (mCapacity - 1)];
        entry = slot.load(std::memory_order_relaxed);
        slot.store(nullptr, std::memory_order_relaxed);
        mReadIndex.store(read + 1, std::memory_order_release);
        return true;
    }

    // For diagnostics: whether one of the held entries is `entry`. Consumer thread only.
    bool debugContains(void* entry) const noexcept {
        uint32_t write = mWriteIndex.load(std::memory_order_acquire);
        for (uint32_t i = mReadIndex.load(std::memory_order_relaxed); i != write; ++i) {
            if (mSlots[i & (mCapacity - 1)].load(std::memory_order_relaxed) == entry)
                return true;
        }
        return false;
    }

    bool isEmpty() const noexcept {
        return mReadIndex.load(std::memory_order_acquire) == mWriteIndex.load(std::memory_order_acquire);
    }

    int capacity() const noexcept { return static_cast<int>(mCapacity); }

private:
    // Each side's line holds its own index and its last look at the other side's.
    std::atomic<void*>* mSlots;
    uint32_t mCapacity;
    alignas(64) std::atomic<uint32_t> mReadIndex{0};
    uint32_t mWriteIndexSeenByReader = 0;
    alignas(64) std::atomic<uint32_t> mWriteIndex{0};
    uint32_t mReadIndexSeenByWriter = 0;
};

} // namespace base::core
