// An array that grows in chunks and never moves what it holds: the first chunk is part of the array,
// further chunks are allocated as it grows. Readers on other threads may walk it while one thread grows
// it: a chunk is linked in (release) only once its elements are made. Never shrinks.
#pragma once

#include <atomic>
#include <cstdint>
#include <stdexcept>

namespace engine {

template <typename T, unsigned N>
class GrowableChunkedArray {
public:
    GrowableChunkedArray() = default;
    GrowableChunkedArray(GrowableChunkedArray const&) = delete;
    GrowableChunkedArray& operator=(GrowableChunkedArray const&) = delete;
    ~GrowableChunkedArray() {
        Chunk* chunk = mFirst.next.load(std::memory_order_acquire);
        while (chunk) {
            Chunk* next = chunk->next.load(std::memory_order_acquire);
            delete chunk;
            chunk = next;
        }
    }

    // The one growing thread: makes room for at least count elements.
    void reserve(uint32_t count) {
        Chunk* last = &mFirst;
        while (last->firstIndex + N < count) {
            Chunk* next = last->next.load(std::memory_order_acquire);
            if (next == nullptr) {
                next = new Chunk;
                next->firstIndex = last->firstIndex + N;
                last->next.store(next, std::memory_order_release);
            }
            last = next;
        }
    }

    // Throws std::out_of_range beyond the chunks made so far.
    T& get(uint32_t index) {
        Chunk* chunk = &mFirst;
        while (index >= chunk->firstIndex + N) {
            chunk = chunk->next.load(std::memory_order_acquire);
            if (chunk == nullptr)
                throw std::out_of_range("GrowableChunkedArray get out of range");
        }
        return chunk->elements[index - chunk->firstIndex];
    }

private:
    struct Chunk {
        T elements[N];
        uint32_t firstIndex = 0;
        std::atomic<Chunk*> next{nullptr};
    };

    Chunk mFirst;
};

} // namespace engine
