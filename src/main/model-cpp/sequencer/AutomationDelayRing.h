// The fixed delay ring of an automation lane chain: timed entries (a `time` field in chunk time) wait
// until they are due, and every chunk the pending ones move a block length nearer. Indices run modulo
// its size; nothing allocates. Audio thread.
#pragma once

#include <array>
#include <cstdint>

namespace mvr::core {

template <typename T, uint32_t N>
struct AutomationDelayRing {
    std::array<T, N> entries{};
    uint32_t read = 0;
    uint32_t write = 0;

    bool empty() const { return read == write; }
    bool full() const { return write - read >= N; }
    T& front() { return entries[read % N]; }
    void pop() { ++read; }
    // False (the entry dropped) when the ring is full.
    bool push(T const& entry) {
        if (full())
            return false;
        entries[write % N] = entry;
        ++write;
        return true;
    }
    // Every pending entry becomes due samples later.
    void shift(int32_t samples) {
        for (uint32_t i = read; i != write; ++i)
            entries[i % N].time -= samples << 8;
    }
};

} // namespace mvr::core
