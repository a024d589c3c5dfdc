// Lock-free pools of small fixed-size blocks for real-time threads, and 32-byte aligned heap blocks.
//
// Six process-wide pools serve the sizes up to 8, 16, 32, 64, 128 and 256 bytes. A pool is one heap area
// of equal blocks, a count of blocks in use and an occupancy bitmap of 32-bit words; taking a block is
// one compare-and-swap on the count and one atomic OR on a bitmap word in the common case, returning it
// one atomic AND and one decrement. When a pool is missing, full, or a search races past every free bit,
// the block comes from the heap instead, so a block is always returned; release tells a pool block from
// a heap block by its address. Pools are set up once at start-up (initializeStaticAllocatorSize) before
// any other thread uses them; allocate and release then run on any thread at once.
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
    int getNumBlocksInUse() const noexcept { return mBlocksInUse.load(std::memory_order_relaxed); }
    int getCapacity() const noexcept { return mCapacity; }
    uint64_t getBlockSize() const noexcept { return mBlockSize; }

private:
    void* heapBlock() const;

    std::atomic<int32_t> mBlocksInUse{0};
    int32_t mCapacity;
    uint64_t mBlockSize;
    unsigned char* mBlocks;
    std::atomic<uint32_t>* mBitmap;
    std::atomic<int32_t> mStartWord{0};
};

// The pool that serves `size` (8, 16, 32, 64, 128 or 256 bytes); null above 256 or when that pool was
// not set up.
TemporaryAllocator* getAllocatorForSize(unsigned long size);

} // namespace base::core
