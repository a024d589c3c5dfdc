#include "base/core/TemporaryAllocator.h"

#include "base/core/Assert.h"

#include <cstdlib>
#include <new>

void* malloc_with_prepost_guard_pages(unsigned long size) {
    void* block = nullptr;
    if (posix_memalign(&block, 32, size == 0 ? 1 : size) != 0)
        throw std::bad_alloc();
    return block;
}

void free_with_prepost_guard_pages(void* block) {
    std::free(block);
}

void initializeHeapEnvironment() {}

namespace base::core {

namespace {

constexpr int NUM_POOLS = 6;
constexpr uint64_t POOL_BLOCK_SIZES[NUM_POOLS] = {8, 16, 32, 64, 128, 256};

// Written only by initializeStaticAllocatorSize, before other threads allocate.
TemporaryAllocator* gPools[NUM_POOLS] = {};

int poolIndexForSize(unsigned long size) {
    if (size <= 8)
        return 0;
    if (size <= 16)
        return 1;
    if (size <= 32)
        return 2;
    if (size <= 64)
        return 3;
    if (size <= 128)
        return 4;
    if (size <= 256)
        return 5;
    return -1;
}

void* heapAllocate(unsigned long size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

} // namespace

TemporaryAllocator::TemporaryAllocator(int blockCount, uint64_t blockSize)
    : mCapacity(blockCount), mBlockSize(blockSize) {
    QUENDA_ASSERT(blockCount > 0 && blockCount % 32 == 0 && ((blockCount / 32) & (blockCount / 32 - 1)) == 0,
                  "The block count must be a multiple of 32 whose quotient by 32 is a power of two");
    int words = blockCount / 32;
    mBlocks = static_cast<unsigned char*>(heapAllocate(static_cast<unsigned long>(blockCount * blockSize)));
    mBitmap = new std::atomic<uint32_t>[static_cast<size_t>(words)];
    for (int i = 0; i < words; ++i)
        mBitmap[i].store(0, std::memory_order_relaxed);
}

TemporaryAllocator::~TemporaryAllocator() {
    delete[] mBitmap;
    std::free(mBlocks);
}

void TemporaryAllocator::initializeStaticAllocatorSize(int count8, int count16, int count32, int count64,
                                                       int count128, int count256) {
    int const counts[NUM_POOLS] = {count8, count16, count32, count64, count128, count256};
    for (int i = 0; i < NUM_POOLS; ++i) {
        TemporaryAllocator* old = gPools[i];
        gPools[i] = new TemporaryAllocator(counts[i], POOL_BLOCK_SIZES[i]);
        delete old;
    }
}

TemporaryAllocator* getAllocatorForSize(unsigned long size) {
    int index = poolIndexForSize(size);
    return index < 0 ? nullptr : gPools[index];
}

void* TemporaryAllocator::allocate(unsigned long size) {
    TemporaryAllocator* pool = getAllocatorForSize(size);
    if (pool == nullptr)
        return heapAllocate(size);
    return pool->allocateBlock();
}

void TemporaryAllocator::release(unsigned long size, void* block) {
    TemporaryAllocator* pool = getAllocatorForSize(size);
    if (pool == nullptr)
        std::free(block);
    else
        pool->releaseBlock(block);
}

void* TemporaryAllocator::heapBlock() const {
    return heapAllocate(static_cast<unsigned long>(mBlockSize));
}

void* TemporaryAllocator::allocateBlock() {
    int32_t used = mBlocksInUse.load(std::memory_order_relaxed);
    do {
        if (used >= mCapacity)
            return heapBlock();
    } while (!mBlocksInUse.compare_exchange_weak(used, used + 1, std::memory_order_acquire,
                                                 std::memory_order_relaxed));

    // The reservation guarantees a clear bit exists somewhere, but concurrent takers may claim the ones
    // this search passes over before it reaches them.
    int32_t const words = mCapacity / 32;
    int32_t word = mStartWord.load(std::memory_order_relaxed);
    for (int32_t n = 0; n < words; ++n, word = (word + 1) & (words - 1)) {
        uint32_t bits = mBitmap[word].load(std::memory_order_relaxed);
        while (bits != 0xFFFFFFFFu) {
            uint32_t bit = 1u << __builtin_ctz(~bits);
            uint32_t previous = mBitmap[word].fetch_or(bit, std::memory_order_acquire);
            if ((previous & bit) == 0)
                return mBlocks + mBlockSize * (32u * static_cast<uint32_t>(word) + static_cast<uint32_t>(__builtin_ctz(bit)));
            bits = previous | bit;
        }
    }
    // Found nothing: give the reservation back, or the pool would lose a block for good.
    mStartWord.store(word, std::memory_order_relaxed);
    mBlocksInUse.fetch_sub(1, std::memory_order_release);
    return heapBlock();
}

void TemporaryAllocator::releaseBlock(void* block) {
    if (!contains(block)) {
        std::free(block);
        return;
    }
    auto index = static_cast<uint64_t>(static_cast<unsigned char*>(block) - mBlocks) / mBlockSize;
    mBitmap[index / 32].fetch_and(~(1u << (index % 32)), std::memory_order_release);
    mBlocksInUse.fetch_sub(1, std::memory_order_release);
}

} // namespace base::core
