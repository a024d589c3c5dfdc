// Freed small malloc blocks kept per thread, by size, for the objects that are made and destroyed in
// large numbers (model objects, string buffers).
//
// A document tree of thousands of objects that is freed and read again would otherwise take and return
// every block through malloc's bins (its own per-thread cache keeps only a few blocks of a size), which
// costs as much as the rest of the object's construction. The blocks are malloc blocks: one taken here
// may be given back on any thread, and any malloc block may be given. A thread keeps at most
// MAX_CACHED_BYTES; beyond that, and once the thread's cache is gone at its end, blocks are freed at
// once. Nothing here locks. Under AddressSanitizer a cached block is poisoned until it is taken again,
// so a use after release is still reported; under ThreadSanitizer the cache is not used.
//
// Threads: any but the audio threads (a take may enter malloc, a give realloc or free). Life: a thread's
// kept blocks and their lists are freed by a thread-exit destructor registered at its first give.
#pragma once

#include <cstddef>

namespace base::core {

class ThreadBlockCache {
public:
    // Blocks up to this size are cached.
    static constexpr size_t MAX_BLOCK_SIZE = 1024;
    static constexpr size_t MAX_CACHED_BYTES = size_t{8} << 20;

    // A block of at least `size` bytes: one this thread kept, or a new malloc block; std::bad_alloc when
    // there is no memory.
    static void* take(size_t size);
    // Keeps a malloc block (null is ignored) for this thread's later takes, or frees it.
    static void give(void* block) noexcept;
    // The bytes this thread keeps now.
    static size_t getCachedBytes() noexcept;
    // False in a ThreadSanitizer build, where blocks always go straight to malloc and free.
    static bool isEnabled() noexcept;
};

} // namespace base::core
