// A ring of fixed room with one writer and one reader, the hand-over of the MIDI input threads to the
// audio thread. The write index is published with release order after the slot is written and read with
// acquire order, so the reader never waits and never sees a half-written slot. A full ring drops the
// newest entry and counts it: an old record the reader has not seen yet is never overwritten.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace MidiSystem {

// A single-writer single-reader ring of fixed room.
template <typename T, size_t ROOM>
class SpscRing {
public:
    bool push(T const& value) {
        size_t const write = mWrite.load(std::memory_order_relaxed);
        if (write - mRead.load(std::memory_order_acquire) >= ROOM) {
            mDropped.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        mSlots[write % ROOM] = value;
        mWrite.store(write + 1, std::memory_order_release);
        return true;
    }
    bool pop(T& value) {
        size_t const read = mRead.load(std::memory_order_relaxed);
        if (read == mWrite.load(std::memory_order_acquire))
            return false;
        value = mSlots[read % ROOM];
        mRead.store(read + 1, std::memory_order_release);
        return true;
    }
    // Reader side: the oldest entry without taking it; dropFront takes it.
    bool peek(T& value) const {
        size_t const read = mRead.load(std::memory_order_relaxed);
        if (read == mWrite.load(std::memory_order_acquire))
            return false;
        value = mSlots[read % ROOM];
        return true;
    }
    void dropFront() {
        size_t const read = mRead.load(std::memory_order_relaxed);
        if (read != mWrite.load(std::memory_order_acquire))
            mRead.store(read + 1, std::memory_order_release);
    }
    bool isEmpty() const { return mRead.load(std::memory_order_acquire) == mWrite.load(std::memory_order_acquire); }
    size_t size() const { return mWrite.load(std::memory_order_acquire) - mRead.load(std::memory_order_acquire); }
    uint64_t getDropped() const { return mDropped.load(std::memory_order_relaxed); }
    void countRefused() { mDropped.fetch_add(1, std::memory_order_relaxed); }
    // Reader side: forgets what waits.
    void drain() { mRead.store(mWrite.load(std::memory_order_acquire), std::memory_order_release); }

private:
    std::array<T, ROOM> mSlots{};
    std::atomic<size_t> mWrite{0};
    std::atomic<size_t> mRead{0};
    std::atomic<uint64_t> mDropped{0};
};

} // namespace MidiSystem
