#include "base/core/TemporaryAllocator.h"

#include "base/core/Assert.h"

#include <pthread.h>

#include <cstdlib>
#include <cstring>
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

// Thread slots: a thread claims one on its first use of a pool with stacks and gives it back when it
// ends (through the key's destructor, which plain thread_local destructors cannot replace: registering
// one allocates).
constexpr int NO_SLOT_YET = -1;
constexpr int NO_SLOT = -2;
std::atomic<bool> gSlotTaken[TemporaryAllocator::MAX_CACHED_THREADS] = {};
pthread_key_t gThreadEndKey;
bool gThreadEndKeyMade = false; // set at start-up, before other threads allocate
thread_local int tSlot = NO_SLOT_YET;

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

// Real-time safe: a scan of the slot flags and pthread_setspecific of a key created at start-up (a store
// into the thread's descriptor).
int claimThreadSlot() {
    if (!gThreadEndKeyMade) {
        tSlot = NO_SLOT;
        return NO_SLOT;
    }
    for (int i = 0; i < TemporaryAllocator::MAX_CACHED_THREADS; ++i) {
        if (!gSlotTaken[i].load(std::memory_order_relaxed) && !gSlotTaken[i].exchange(true, std::memory_order_acquire)) {
            if (pthread_setspecific(gThreadEndKey, reinterpret_cast<void*>(static_cast<uintptr_t>(i) + 1)) != 0) {
                gSlotTaken[i].store(false, std::memory_order_release);
                break;
            }
            tSlot = i;
            return i;
        }
    }
    tSlot = NO_SLOT;
    return NO_SLOT;
}

inline int threadSlot() {
    int slot = tSlot;
    if (slot == NO_SLOT_YET) [[unlikely]]
        slot = claimThreadSlot();
    return slot;
}

// The `count` lowest set bits of `bits` (all of them when it has no more).
inline uint32_t lowestSetBits(uint32_t bits, int32_t count) {
    if (__builtin_popcount(bits) <= count)
        return bits;
    uint32_t mask = 0;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t lowest = bits & (0u - bits);
        mask |= lowest;
        bits ^= lowest;
    }
    return mask;
}

// Spreads the first searches of the slots over the bitmap: slot 0 at the start, 1 in the middle, 2 and 3
// at the quarters ...
int32_t firstWordOfSlot(int slot, int32_t words) {
    uint32_t reversed = 0;
    for (int bit = 0; bit < 7; ++bit)
        reversed |= ((static_cast<uint32_t>(slot) >> bit) & 1u) << (6 - bit);
    return static_cast<int32_t>((static_cast<uint64_t>(reversed) * static_cast<uint64_t>(words)) >> 7) &
           (words - 1);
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
    if (blockCount >= MIN_BLOCKS_FOR_CACHES) {
        mCacheLimit = MAX_CACHED_BLOCKS;
        mCaches = new ThreadCache[MAX_CACHED_THREADS];
        for (int slot = 0; slot < MAX_CACHED_THREADS; ++slot)
            mCaches[slot].nextWord = firstWordOfSlot(slot, words);
    }
}

TemporaryAllocator::~TemporaryAllocator() {
    delete[] mCaches;
    delete[] mBitmap;
    std::free(mBlocks);
}

void TemporaryAllocator::initializeStaticAllocatorSize(int count8, int count16, int count32, int count64,
                                                       int count128, int count256) {
    if (!gThreadEndKeyMade)
        gThreadEndKeyMade = pthread_key_create(&gThreadEndKey, &TemporaryAllocator::onThreadEnd) == 0;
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

int TemporaryAllocator::getNumBlocksCached() const noexcept {
    int cached = 0;
    if (mCaches != nullptr) {
        for (int slot = 0; slot < MAX_CACHED_THREADS; ++slot)
            cached += mCaches[slot].count.load(std::memory_order_relaxed);
    }
    return cached;
}

int TemporaryAllocator::getNumBlocksInUse() const noexcept {
    return mBlocksInUse.load(std::memory_order_relaxed) - getNumBlocksCached();
}

void* TemporaryAllocator::heapBlock() const {
    return heapAllocate(static_cast<unsigned long>(mBlockSize));
}

void* TemporaryAllocator::allocateBlock() {
    if (mCaches != nullptr) {
        int slot = threadSlot();
        if (slot >= 0) [[likely]] {
            ThreadCache& cache = mCaches[slot];
            int32_t count = cache.count.load(std::memory_order_relaxed);
            if (count == 0) [[unlikely]] {
                count = refillCache(cache);
                if (count == 0)
                    return heapBlock();
            }
            --count;
            cache.count.store(count, std::memory_order_relaxed);
            return cache.blocks[count];
        }
    }
    return takeSharedBlock();
}

void TemporaryAllocator::releaseBlock(void* block) {
    if (!contains(block)) {
        std::free(block);
        return;
    }
    if (mCaches != nullptr) {
        int slot = threadSlot();
        if (slot >= 0) [[likely]] {
            ThreadCache& cache = mCaches[slot];
            int32_t count = cache.count.load(std::memory_order_relaxed);
            if (count == mCacheLimit) [[unlikely]] {
                // The older half goes back to the bitmap; the blocks returned last stay, warm in the cache.
                int32_t const flushed = mCacheLimit / 2;
                flushCache(cache, flushed);
                count -= flushed;
            }
            cache.blocks[count] = block;
            cache.count.store(count + 1, std::memory_order_relaxed);
            return;
        }
    }
    releaseSharedBlock(block);
}

void* TemporaryAllocator::takeSharedBlock() {
    int32_t used = mBlocksInUse.load(std::memory_order_relaxed);
    do {
        if (used >= mCapacity)
            return heapBlock();
    } while (!mBlocksInUse.compare_exchange_weak(used, used + 1, std::memory_order_acquire,
                                                 std::memory_order_relaxed));

    // The reservation guarantees a clear bit exists somewhere, but concurrent takers may claim the ones
    // this search passes over before it reaches them. The search starts where the last one found a block.
    int32_t const words = mCapacity / 32;
    int32_t const start = mStartWord.load(std::memory_order_relaxed);
    int32_t word = start;
    for (int32_t n = 0; n < words; ++n, word = (word + 1) & (words - 1)) {
        uint32_t bits = mBitmap[word].load(std::memory_order_relaxed);
        while (bits != 0xFFFFFFFFu) {
            uint32_t bit = 1u << __builtin_ctz(~bits);
            uint32_t previous = mBitmap[word].fetch_or(bit, std::memory_order_acquire);
            if ((previous & bit) == 0) {
                if (word != start)
                    mStartWord.store(word, std::memory_order_relaxed);
                return mBlocks + mBlockSize * (32u * static_cast<uint32_t>(word) + static_cast<uint32_t>(__builtin_ctz(bit)));
            }
            bits = previous | bit;
        }
    }
    // Found nothing: give the reservation back, or the pool would lose a block for good.
    mStartWord.store(word, std::memory_order_relaxed);
    mBlocksInUse.fetch_sub(1, std::memory_order_release);
    return heapBlock();
}

void TemporaryAllocator::releaseSharedBlock(void* block) {
    auto index = static_cast<uint64_t>(static_cast<unsigned char*>(block) - mBlocks) / mBlockSize;
    mBitmap[index / 32].fetch_and(~(1u << (index % 32)), std::memory_order_release);
    mBlocksInUse.fetch_sub(1, std::memory_order_release);
}

// Takes up to half a stack of blocks from the bitmap into the (empty) stack: one reservation on the count
// for all of them, then one atomic OR per bitmap word for the clear bits it claims there.
int32_t TemporaryAllocator::refillCache(ThreadCache& cache) {
    int32_t const wanted = mCacheLimit / 2;
    int32_t used = mBlocksInUse.load(std::memory_order_relaxed);
    int32_t reserved;
    do {
        reserved = mCapacity - used < wanted ? mCapacity - used : wanted;
        if (reserved <= 0)
            return 0;
    } while (!mBlocksInUse.compare_exchange_weak(used, used + reserved, std::memory_order_acquire,
                                                 std::memory_order_relaxed));

    int32_t const words = mCapacity / 32;
    int32_t word = cache.nextWord;
    int32_t got = 0;
    for (int32_t n = 0; n < words && got < reserved; ++n, word = (word + 1) & (words - 1)) {
        uint32_t bits = mBitmap[word].load(std::memory_order_relaxed);
        while (bits != 0xFFFFFFFFu && got < reserved) {
            uint32_t const claim = lowestSetBits(~bits, reserved - got);
            uint32_t const previous = mBitmap[word].fetch_or(claim, std::memory_order_acquire);
            uint32_t mine = claim & ~previous;
            while (mine != 0) {
                uint32_t const bit = static_cast<uint32_t>(__builtin_ctz(mine));
                mine &= mine - 1;
                // Highest addresses first into the stack, so that the lowest is taken first.
                cache.blocks[reserved - 1 - got] = mBlocks + mBlockSize * (32u * static_cast<uint32_t>(word) + bit);
                ++got;
            }
            bits = previous | claim;
        }
        if (got == reserved)
            break;
    }
    cache.nextWord = word;
    if (got < reserved) {
        // Concurrent takers got to the rest first: the stack holds blocks at the top end only.
        std::memmove(cache.blocks, cache.blocks + (reserved - got), static_cast<size_t>(got) * sizeof(void*));
        mBlocksInUse.fetch_sub(reserved - got, std::memory_order_release);
    }
    cache.count.store(got, std::memory_order_relaxed);
    return got;
}

// Returns the `count` oldest blocks of the stack to the bitmap (one atomic AND per run of blocks in one
// word), then lowers the count by as many.
void TemporaryAllocator::flushCache(ThreadCache& cache, int32_t count) {
    int32_t const held = cache.count.load(std::memory_order_relaxed);
    int32_t word = -1;
    uint32_t mask = 0;
    for (int32_t i = 0; i < count; ++i) {
        auto const index = static_cast<uint64_t>(static_cast<unsigned char*>(cache.blocks[i]) - mBlocks) / mBlockSize;
        auto const blockWord = static_cast<int32_t>(index / 32);
        if (blockWord != word) {
            if (mask != 0)
                mBitmap[word].fetch_and(~mask, std::memory_order_release);
            word = blockWord;
            mask = 0;
        }
        mask |= 1u << (index % 32);
    }
    if (mask != 0) {
        mBitmap[word].fetch_and(~mask, std::memory_order_release);
        // The next search starts where blocks were just returned, so that the thread keeps reusing them.
        cache.nextWord = word;
    }
    std::memmove(cache.blocks, cache.blocks + count, static_cast<size_t>(held - count) * sizeof(void*));
    cache.count.store(held - count, std::memory_order_relaxed);
    mBlocksInUse.fetch_sub(count, std::memory_order_release);
}

void TemporaryAllocator::flushThreadCache(int slot) {
    if (mCaches == nullptr)
        return;
    ThreadCache& cache = mCaches[slot];
    int32_t const count = cache.count.load(std::memory_order_relaxed);
    if (count > 0)
        flushCache(cache, count);
}

void TemporaryAllocator::onThreadEnd(void* slotValue) {
    auto const slot = static_cast<int>(reinterpret_cast<uintptr_t>(slotValue) - 1);
    for (TemporaryAllocator* pool : gPools) {
        if (pool != nullptr)
            pool->flushThreadCache(slot);
    }
    // Whatever this thread still allocates or releases (in later destructors) goes to the bitmaps.
    tSlot = NO_SLOT;
    gSlotTaken[slot].store(false, std::memory_order_release);
}

} // namespace base::core
