// Lock-free pools of small fixed-size blocks for real-time threads, and 32-byte aligned heap blocks.
//
// Six process-wide pools serve the sizes up to 8, 16, 32, 64, 128 and 256 bytes. A pool is one heap area
// of equal blocks, a count of blocks taken from it and an occupancy bitmap of 32-bit words. When a pool
// is missing, full, or a search races past every free bit, the block comes from the heap instead, so a
// block is always returned; release tells a pool block from a heap block by its address.
//
// Pools of 8,192 blocks or more keep, for each thread, a small stack of free blocks in front of the
// shared bitmap: a thread takes from and returns to its own stack with no atomic read-modify-write, and
// only a stack that runs empty or full goes to the bitmap, for half a stack of blocks at a time (one
// compare-and-swap on the count, one atomic OR or AND per bitmap word). Each thread's searches start where
// its last one stopped, so threads work in different parts of the bitmap. A thread's stacks live in the
// pools, in one of MAX_CACHED_THREADS slots the thread claims on its first use of a pool (no system call,
// no heap); when the thread ends, its stacks in the six process-wide pools go back to the bitmaps and the
// slot becomes free (the stack of a pool made directly stays for the next thread in that slot). Threads
// beyond that many, and smaller pools, take every block from the bitmap directly.
//
// Pools are set up once at start-up (initializeStaticAllocatorSize) before any other thread uses them;
// allocate and release then run on any thread at once. Real-time safe: nothing here takes a lock or calls
// the system while a pool has blocks.
#pragma once

#include "base/core/Object.h"

#include <atomic>
#include <cstdint>

// A block of `size` bytes aligned to 32 bytes; throws std::bad_alloc when none can be had.
void* malloc_with_prepost_guard_pages(unsigned long size);
void free_with_prepost_guard_pages(void* block);
void initializeHeapEnvironment();

namespace base::core {

class TemporaryAllocator : public NonCopyable, public NonMovable {
public:
    // Threads that can have a stack of free blocks at once; further threads use the bitmap directly.
    static constexpr int MAX_CACHED_THREADS = 128;
    // The most free blocks one thread keeps per pool.
    static constexpr int MAX_CACHED_BLOCKS = 64;
    // Pools with fewer blocks have no per-thread stacks.
    static constexpr int MIN_BLOCKS_FOR_CACHES = 8192;

    // blockCount: a multiple of 32 whose quotient by 32 is a power of two.
    TemporaryAllocator(int blockCount, uint64_t blockSize);
    ~TemporaryAllocator();

    // One count per block size 8, 16, 32, 64, 128, 256; replaces (and destroys) the pools installed
    // before. Start-up only, while no other thread allocates.
    static void initializeStaticAllocatorSize(int count8, int count16, int count32, int count64, int count128,
                                              int count256);
    // A block of at least `size` bytes: from the pool for that size, else from the heap. Never null
    // (throws std::bad_alloc when the heap has nothing either).
    static void* allocate(unsigned long size);
    // `size` must be the one the block was allocated with.
    static void release(unsigned long size, void* block);

    // The same on this pool: a block of getBlockSize() bytes, from the pool or else from the heap.
    void* allocateBlock();
    void releaseBlock(void* block);

    bool contains(void const* block) const noexcept {
        auto address = reinterpret_cast<uintptr_t>(block);
        auto start = reinterpret_cast<uintptr_t>(mBlocks);
        return address >= start && address < start + static_cast<uintptr_t>(mCapacity) * mBlockSize;
    }
    // Blocks of the pool that callers hold: those taken from the bitmap less those waiting in threads'
    // stacks. Exact while no other thread uses the pool; a diagnostic, not for real-time code.
    int getNumBlocksInUse() const noexcept;
    // Free blocks waiting in threads' stacks (same caveat).
    int getNumBlocksCached() const noexcept;
    int getCapacity() const noexcept { return mCapacity; }
    uint64_t getBlockSize() const noexcept { return mBlockSize; }

private:
    // One thread's stack of free blocks. Only its thread touches the blocks; the count is atomic so that
    // the diagnostics above can read it from elsewhere.
    struct alignas(64) ThreadCache {
        std::atomic<int32_t> count{0};
        int32_t nextWord = 0; // where this thread's next bitmap search starts
        void* blocks[MAX_CACHED_BLOCKS];
    };

    void* heapBlock() const;
    void* takeSharedBlock();
    void releaseSharedBlock(void* block);
    int32_t refillCache(ThreadCache& cache);
    void flushCache(ThreadCache& cache, int32_t count);
    void flushThreadCache(int slot);
    static void onThreadEnd(void* slotValue);

    // The count is changed by every thread, the search hint by threads without a stack: each on its own
    // cache line, apart from the fields that are only read.
    alignas(64) std::atomic<int32_t> mBlocksInUse{0}; // taken from the bitmap, stacks included
    alignas(64) std::atomic<int32_t> mStartWord{0};
    alignas(64) int32_t mCapacity;
    int32_t mCacheLimit = 0; // 0: no stacks
    uint64_t mBlockSize;
    unsigned char* mBlocks;
    std::atomic<uint32_t>* mBitmap;
    ThreadCache* mCaches = nullptr; // MAX_CACHED_THREADS, when mCacheLimit > 0
};

// The pool that serves `size` (8, 16, 32, 64, 128 or 256 bytes); null above 256 or when that pool was
// not set up.
TemporaryAllocator* getAllocatorForSize(unsigned long size);

} // namespace base::core
