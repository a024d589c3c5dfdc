#include "base/core/ThreadBlockCache.h"

#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define QUENDA_BLOCK_CACHE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUENDA_BLOCK_CACHE_ASAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define QUENDA_BLOCK_CACHE_OFF 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUENDA_BLOCK_CACHE_OFF 1
#endif
#endif

#ifdef QUENDA_BLOCK_CACHE_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace base::core {

#ifdef QUENDA_BLOCK_CACHE_OFF

void* ThreadBlockCache::take(size_t size) {
    if (void* block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

void ThreadBlockCache::give(void* block) noexcept {
    std::free(block);
}

size_t ThreadBlockCache::getCachedBytes() noexcept {
    return 0;
}

bool ThreadBlockCache::isEnabled() noexcept {
    return false;
}

#else

namespace {

// Blocks are kept by their usable size in steps of GRANULE: a block of class c has at least c * GRANULE
// usable bytes, and a take of a size asks malloc for that size rounded up to its class, so that the
// block comes back to the same class.
constexpr size_t GRANULE = 16;
constexpr size_t CLASSES = ThreadBlockCache::MAX_BLOCK_SIZE / GRANULE + 1;
constexpr uint32_t FIRST_CAPACITY = 64;

struct Slots {
    void** blocks;
    uint32_t count;
    uint32_t capacity;
};

// Zero-initialised, without a destructor of its own: reached without a guard on every take and give.
struct Cache {
    Slots classes[CLASSES];
    size_t bytes;
    bool armed; // the thread's flusher is registered
    bool gone;  // flushed at the thread's end: blocks given later are freed at once
};

thread_local Cache tCache;

void poison(void* block, size_t size) noexcept {
#ifdef QUENDA_BLOCK_CACHE_ASAN
    ASAN_POISON_MEMORY_REGION(block, size);
#else
    (void)block;
    (void)size;
#endif
}

void unpoison(void* block) noexcept {
#ifdef QUENDA_BLOCK_CACHE_ASAN
    // The whole usable block, as malloc handed it out.
    ASAN_UNPOISON_MEMORY_REGION(block, malloc_usable_size(block));
#else
    (void)block;
#endif
}

// Frees what the thread kept when it ends. The first give of a thread touches it (arm), which registers
// its destructor for that thread.
struct Flusher {
    void arm() noexcept { armed = true; }
    ~Flusher() {
        Cache& cache = tCache;
        for (Slots& slots : cache.classes) {
            for (uint32_t i = 0; i < slots.count; ++i) {
                unpoison(slots.blocks[i]);
                std::free(slots.blocks[i]);
            }
            std::free(slots.blocks);
            slots = Slots{};
        }
        cache.bytes = 0;
        cache.gone = true;
    }
    bool armed = false;
};

thread_local Flusher tFlusher;

} // namespace

void* ThreadBlockCache::take(size_t size) {
    // An empty block is one of the first class, as malloc's block for it is.
    size_t const c = size == 0 ? 1 : (size + GRANULE - 1) / GRANULE;
    if (c < CLASSES) {
        Slots& slots = tCache.classes[c];
        if (slots.count > 0) [[likely]] {
            void* block = slots.blocks[--slots.count];
            unpoison(block);
            tCache.bytes -= c * GRANULE;
            return block;
        }
    }
    size_t const rounded = c < CLASSES ? c * GRANULE : size;
    if (void* block = std::malloc(rounded))
        return block;
    throw std::bad_alloc();
}

void ThreadBlockCache::give(void* block) noexcept {
    if (block == nullptr)
        return;
    size_t const usable = malloc_usable_size(block);
    size_t const c = usable / GRANULE;
    Cache& cache = tCache;
    // Counted at the class's size, the size a take of the class accounts for.
    size_t const counted = c * GRANULE;
    if (c > 0 && c < CLASSES && !cache.gone && cache.bytes + counted <= MAX_CACHED_BYTES) {
        if (!cache.armed) {
            tFlusher.arm();
            cache.armed = true;
        }
        Slots& slots = cache.classes[c];
        if (slots.count == slots.capacity) {
            uint32_t const capacity = slots.capacity == 0 ? FIRST_CAPACITY : slots.capacity * 2;
            auto** grown = static_cast<void**>(std::realloc(slots.blocks, sizeof(void*) * capacity));
            if (grown == nullptr) {
                std::free(block);
                return;
            }
            slots.blocks = grown;
            slots.capacity = capacity;
        }
        slots.blocks[slots.count++] = block;
        cache.bytes += counted;
        poison(block, usable);
        return;
    }
    std::free(block);
}

size_t ThreadBlockCache::getCachedBytes() noexcept {
    return tCache.bytes;
}

bool ThreadBlockCache::isEnabled() noexcept {
    return true;
}

#endif

} // namespace base::core
