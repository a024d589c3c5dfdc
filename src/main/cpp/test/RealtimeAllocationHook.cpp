/*
 * Counts heap allocations and frees while a gate is open, through sanitizer hooks or through
 * replacements for the C allocator's functions. Both routes end in noteAllocation() and
 * noteFree(), which test the gate and the optional thread filter before adding to a counter. These
 * use only atomics and thread identity, since allocating there would re-enter the hook. A start
 * resets the counters and opens the gate last; the stop closes it before reading.
 */
#include "src/main/cpp/test/RealtimeAllocationHook.h"

#include <atomic>
#include <cstddef>
#include <pthread.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUENDA_TEST_SANITIZER_HOOKS 1
// The sanitizers' allocator interface (declared here: the compiler may not ship its header).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(void const volatile*, size_t),
                                                         void (*freeHook)(void const volatile*));
#endif

namespace {

std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
std::atomic<long> gFrees{0};
std::atomic<bool> gOneThread{false};
// Atomic: a hook on another thread may read it while counting restarts on the counted thread.
std::atomic<pthread_t> gCountedThread{};

void noteAllocation() {
    // The acquire load pairs with the store that opens the gate, so a hook that sees counting on
    // also sees the thread filter set before it.
    if (!gCounting.load(std::memory_order_acquire))
        return;
    if (gOneThread.load(std::memory_order_relaxed) &&
        pthread_equal(pthread_self(), gCountedThread.load(std::memory_order_relaxed)) == 0)
        return;
    gAllocations.fetch_add(1, std::memory_order_relaxed);
}

bool isCountedThread() {
    return !gOneThread.load(std::memory_order_relaxed) ||
           pthread_equal(pthread_self(), gCountedThread.load(std::memory_order_relaxed)) != 0;
}

void noteFree(void const volatile* block) {
    if (block == nullptr || !gCounting.load(std::memory_order_acquire) || !isCountedThread())
        return;
    gFrees.fetch_add(1, std::memory_order_relaxed);
}

#if defined(QUENDA_TEST_SANITIZER_HOOKS)

void onMalloc(void const volatile*, size_t) {
    noteAllocation();
}
void onFree(void const volatile* block) {
    noteFree(block);
}

struct HookInstaller {
    HookInstaller() { __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree); }
} const hookInstaller;

#endif

} // namespace

#if !defined(QUENDA_TEST_SANITIZER_HOOKS)

extern "C" {
// glibc's own entry points; calling malloc or free from the wrappers below would recurse.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t size) {
    noteAllocation();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    noteAllocation();
    return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size) {
    // Counts as one allocation, even if the block is resized in place, and a moved block's old
    // memory is not counted as a free.
    noteAllocation();
    return __libc_realloc(block, size);
}
void* memalign(size_t alignment, size_t size) {
    noteAllocation();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
    noteAllocation();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
    noteAllocation();
    void* block = __libc_memalign(alignment, size);
    // Failure is reported by the return value, and *out is left untouched.
    if (block == nullptr)
        return 12; // ENOMEM
    *out = block;
    return 0;
}
void free(void* block) {
    noteFree(block);
    __libc_free(block);
}
}

#endif

namespace enginetest {

void startCountingAllocations() {
    gAllocations.store(0);
    gFrees.store(0);
    gOneThread.store(false);
    gCounting.store(true);
}

void startCountingAllocationsOnThisThread() {
    gAllocations.store(0);
    gFrees.store(0);
    // The thread is stored before the filter is switched on, and the filter before the gate, so no
    // hook compares against an unset thread.
    gCountedThread.store(pthread_self(), std::memory_order_relaxed);
    gOneThread.store(true);
    gCounting.store(true);
}

long stopCountingAllocations() {
    gCounting.store(false);
    gOneThread.store(false);
    return gAllocations.load();
}

long countedFrees() {
    // Stays readable after the stop, until the next start resets it.
    return gFrees.load();
}

} // namespace enginetest
