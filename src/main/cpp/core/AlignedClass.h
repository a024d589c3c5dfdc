// Heap placement for real-time objects: instances come from posix_memalign at the class's alignment and go
// back with free, so that processors, event buffers and converters never share a cache line with a
// neighbour and can be released by code that only knows the C allocator.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

namespace engine {

template <size_t Alignment>
class AlignedClass {
public:
    static void* operator new(size_t size) {
        void* block = nullptr;
        if (posix_memalign(&block, Alignment, size == 0 ? 1 : size) != 0 || block == nullptr)
            throw std::bad_alloc();
        return block;
    }
    // GCC 12 takes the class's own operator new for the global one where it inlines a delete expression
    // and reports free() as mismatched; the block does come from posix_memalign above.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
    static void operator delete(void* block) noexcept { std::free(block); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    // Construction into memory the caller owns (pre-allocated processor slots).
    static void* operator new(size_t, void* memory) noexcept { return memory; }
    static void operator delete(void*, void*) noexcept {}
};

} // namespace engine
