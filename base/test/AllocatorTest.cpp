#include "base/core/TemporaryAllocator.h"

#include "base/core/ConcurrentQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

using namespace base::core;

// Runs first in this file so that, when the whole binary runs in one process, no pool exists yet.
TEST(TemporaryAllocator, WithoutPoolsEverythingComesFromTheHeap) {
    if (getAllocatorForSize(8) != nullptr)
        GTEST_SKIP() << "pools were set up by an earlier test in this process";
    for (unsigned long size : {0ul, 8ul, 100ul, 256ul, 1000ul}) {
        EXPECT_EQ(getAllocatorForSize(size), nullptr);
        void* block = TemporaryAllocator::allocate(size);
        ASSERT_NE(block, nullptr);
        std::memset(block, 0xAB, size);
        TemporaryAllocator::release(size, block); // a heap free: AddressSanitizer checks it
    }
}

class TemporaryAllocatorPools : public ::testing::Test {
protected:
    void SetUp() override { TemporaryAllocator::initializeStaticAllocatorSize(64, 64, 64, 64, 64, 1024); }
};

TEST_F(TemporaryAllocatorPools, SizeChoosesThePool) {
    struct Case {
        unsigned long size;
        uint64_t blockSize; // 0: heap
    } const cases[] = {{0, 8},    {1, 8},    {8, 8},     {9, 16},    {16, 16},   {17, 32}, {32, 32},
                       {33, 64},  {64, 64},  {65, 128},  {128, 128}, {129, 256}, {200, 256},
                       {256, 256}, {257, 0}, {4096, 0}};
    for (Case const& c : cases) {
        TemporaryAllocator* pool = getAllocatorForSize(c.size);
        void* block = TemporaryAllocator::allocate(c.size);
        ASSERT_NE(block, nullptr);
        if (c.blockSize == 0) {
            EXPECT_EQ(pool, nullptr) << c.size;
        } else {
            ASSERT_NE(pool, nullptr) << c.size;
            EXPECT_EQ(pool->getBlockSize(), c.blockSize) << c.size;
            EXPECT_TRUE(pool->contains(block)) << c.size;
            EXPECT_EQ(pool->getNumBlocksInUse(), 1) << c.size;
        }
        TemporaryAllocator::release(c.size, block);
        if (pool != nullptr) {
            EXPECT_EQ(pool->getNumBlocksInUse(), 0) << c.size;
        }
    }
}

// Every block of a pool is a distinct, fully usable area of the block size.
TEST_F(TemporaryAllocatorPools, BlocksDoNotOverlap) {
    TemporaryAllocator* pool = getAllocatorForSize(64);
    std::vector<unsigned char*> blocks;
    for (int i = 0; i < pool->getCapacity(); ++i) {
        auto* block = static_cast<unsigned char*>(TemporaryAllocator::allocate(64));
        ASSERT_TRUE(pool->contains(block));
        std::memset(block, i, 64);
        blocks.push_back(block);
    }
    std::set<unsigned char*> distinct(blocks.begin(), blocks.end());
    EXPECT_EQ(distinct.size(), blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
        for (int j = 0; j < 64; ++j)
            ASSERT_EQ(blocks[i][j], static_cast<unsigned char>(i));
        TemporaryAllocator::release(64, blocks[i]);
    }
    EXPECT_EQ(pool->getNumBlocksInUse(), 0);
}

TEST_F(TemporaryAllocatorPools, ExhaustedPoolFallsBackToTheHeapAndFreesThere) {
    TemporaryAllocator* pool = getAllocatorForSize(200);
    ASSERT_EQ(pool->getCapacity(), 1024);
    std::vector<void*> blocks;
    for (int i = 0; i < 1024; ++i) {
        blocks.push_back(TemporaryAllocator::allocate(200));
        ASSERT_TRUE(pool->contains(blocks.back()));
    }
    EXPECT_EQ(pool->getNumBlocksInUse(), 1024);

    void* extra = TemporaryAllocator::allocate(200);
    ASSERT_NE(extra, nullptr);
    EXPECT_FALSE(pool->contains(extra));
    std::memset(extra, 0x5A, 256); // a heap block of the pool's block size, not of the request
    EXPECT_EQ(pool->getNumBlocksInUse(), 1024);
    TemporaryAllocator::release(200, extra);
    EXPECT_EQ(pool->getNumBlocksInUse(), 1024);

    // A freed pool block is found again.
    TemporaryAllocator::release(200, blocks[700]);
    void* again = TemporaryAllocator::allocate(200);
    EXPECT_EQ(again, blocks[700]);
    for (void* block : blocks)
        TemporaryAllocator::release(200, block);
    EXPECT_EQ(pool->getNumBlocksInUse(), 0);
}

TEST_F(TemporaryAllocatorPools, ReinitialisingReplacesThePools) {
    TemporaryAllocator::initializeStaticAllocatorSize(32, 32, 32, 32, 128, 32);
    EXPECT_EQ(getAllocatorForSize(8)->getCapacity(), 32);
    EXPECT_EQ(getAllocatorForSize(100)->getCapacity(), 128);
    void* block = TemporaryAllocator::allocate(100);
    EXPECT_TRUE(getAllocatorForSize(100)->contains(block));
    TemporaryAllocator::release(100, block);
}

TEST(TemporaryAllocator, AlignedBlocksAreAlignedTo32Bytes) {
    for (unsigned long size : {1ul, 31ul, 32ul, 33ul, 1000ul, 65536ul}) {
        void* block = malloc_with_prepost_guard_pages(size);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 32, 0u) << size;
        std::memset(block, 1, size);
        free_with_prepost_guard_pages(block);
    }
}

// More demand than blocks: each thread keeps up to 12 blocks of a 64-block pool, stamps them with its
// own mark and checks the mark before giving them back, so a block handed to two owners at once shows.
TEST(TemporaryAllocator, ConcurrentAllocationStress) {
    TemporaryAllocator::initializeStaticAllocatorSize(32, 32, 64, 32, 32, 32);
    TemporaryAllocator* pool = getAllocatorForSize(32);
    constexpr int THREADS = 8, ROUNDS = 4000, HELD = 12;
    std::atomic<int> corrupted{0}, fromHeap{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            std::vector<std::pair<unsigned char*, unsigned char>> held;
            for (int round = 0; round < ROUNDS; ++round) {
                unsigned char mark = static_cast<unsigned char>(t * 31 + round);
                auto* block = static_cast<unsigned char*>(TemporaryAllocator::allocate(32));
                if (!pool->contains(block))
                    fromHeap.fetch_add(1, std::memory_order_relaxed);
                std::memset(block, mark, 32);
                held.emplace_back(block, mark);
                if (static_cast<int>(held.size()) == HELD || round == ROUNDS - 1) {
                    for (auto [h, expected] : held) {
                        for (int j = 0; j < 32; ++j) {
                            if (h[j] != expected) {
                                corrupted.fetch_add(1);
                                break;
                            }
                        }
                        TemporaryAllocator::release(32, h);
                    }
                    held.clear();
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(corrupted.load(), 0);
    EXPECT_EQ(pool->getNumBlocksInUse(), 0);
    RecordProperty("heapFallbacks", fromHeap.load());
}

// Pools of 8,192 blocks and more keep a stack of free blocks per thread in front of the bitmap.
class TemporaryAllocatorThreadStacks : public ::testing::Test {
protected:
    static constexpr int BLOCKS = TemporaryAllocator::MIN_BLOCKS_FOR_CACHES;
    void SetUp() override { TemporaryAllocator::initializeStaticAllocatorSize(32, 32, 32, BLOCKS, 32, 32); }
    static TemporaryAllocator* pool() { return getAllocatorForSize(64); }
};

// With stacks in front of it a pool still hands out each of its blocks once before it falls back to the
// heap, counts exactly what callers hold, and finds a returned block again.
TEST_F(TemporaryAllocatorThreadStacks, EveryBlockIsHandedOutOnceThenTheHeapServes) {
    std::vector<void*> blocks;
    for (int i = 0; i < BLOCKS; ++i) {
        blocks.push_back(TemporaryAllocator::allocate(64));
        ASSERT_TRUE(pool()->contains(blocks.back())) << i;
    }
    EXPECT_EQ(std::set<void*>(blocks.begin(), blocks.end()).size(), blocks.size());
    EXPECT_EQ(pool()->getNumBlocksInUse(), BLOCKS);
    EXPECT_EQ(pool()->getNumBlocksCached(), 0);

    void* extra = TemporaryAllocator::allocate(64);
    EXPECT_FALSE(pool()->contains(extra));
    TemporaryAllocator::release(64, extra);
    EXPECT_EQ(pool()->getNumBlocksInUse(), BLOCKS);

    TemporaryAllocator::release(64, blocks[5000]);
    EXPECT_EQ(pool()->getNumBlocksInUse(), BLOCKS - 1);
    EXPECT_EQ(TemporaryAllocator::allocate(64), blocks[5000]);

    for (void* block : blocks)
        TemporaryAllocator::release(64, block);
    EXPECT_EQ(pool()->getNumBlocksInUse(), 0);
    EXPECT_LE(pool()->getNumBlocksCached(), TemporaryAllocator::MAX_CACHED_BLOCKS);
}

// The blocks a thread keeps for itself go back to the bitmap when it ends: afterwards another thread can
// take every block of the pool.
TEST_F(TemporaryAllocatorThreadStacks, EndingThreadReturnsItsCachedBlocks) {
    std::thread([] {
        std::vector<void*> blocks;
        for (int i = 0; i < 100; ++i)
            blocks.push_back(TemporaryAllocator::allocate(64));
        for (void* block : blocks)
            TemporaryAllocator::release(64, block);
        EXPECT_GT(pool()->getNumBlocksCached(), 0);
    }).join();
    EXPECT_EQ(pool()->getNumBlocksCached(), 0);
    EXPECT_EQ(pool()->getNumBlocksInUse(), 0);

    std::vector<void*> blocks;
    for (int i = 0; i < BLOCKS; ++i) {
        blocks.push_back(TemporaryAllocator::allocate(64));
        ASSERT_TRUE(pool()->contains(blocks.back())) << i;
    }
    for (void* block : blocks)
        TemporaryAllocator::release(64, block);
}

// Producers take blocks (from their own stacks, refilled from the bitmap), stamp them and hand them over
// a lock-free ring to consumers, who check the stamp and return them (into their stacks, flushed to the
// bitmap when full). Three waves of threads, so that slots freed by ended threads are claimed again; a
// block owned twice at once shows as a broken stamp (and as a race under ThreadSanitizer).
TEST_F(TemporaryAllocatorThreadStacks, HandOverBetweenThreadsStress) {
    constexpr int WAVES = 3, PRODUCERS = 4, CONSUMERS = 4, PER_PRODUCER = 3000;
    std::atomic<int> corrupted{0}, fromHeap{0};
    for (int wave = 0; wave < WAVES; ++wave) {
        ConcurrentQueue ring(PRODUCERS * PER_PRODUCER + 1);
        std::atomic<int> consumed{0};
        std::vector<std::thread> threads;
        for (int p = 0; p < PRODUCERS; ++p) {
            threads.emplace_back([&, p] {
                for (int i = 0; i < PER_PRODUCER; ++i) {
                    auto* block = static_cast<uint32_t*>(TemporaryAllocator::allocate(64));
                    if (!pool()->contains(block))
                        fromHeap.fetch_add(1, std::memory_order_relaxed);
                    uint32_t const stamp = static_cast<uint32_t>((wave * PRODUCERS + p) * PER_PRODUCER + i);
                    for (int j = 0; j < 16; ++j)
                        block[j] = stamp * 16 + static_cast<uint32_t>(j);
                    // A short-lived block of the producer's own, as the model thread's requests are.
                    TemporaryAllocator::release(64, TemporaryAllocator::allocate(64));
                    EXPECT_TRUE(ring.push(block));
                }
            });
        }
        for (int c = 0; c < CONSUMERS; ++c) {
            threads.emplace_back([&] {
                while (consumed.load(std::memory_order_relaxed) < PRODUCERS * PER_PRODUCER) {
                    void* entry = nullptr;
                    if (!ring.tryPop(entry)) {
                        std::this_thread::yield();
                        continue;
                    }
                    consumed.fetch_add(1, std::memory_order_relaxed);
                    auto* block = static_cast<uint32_t*>(entry);
                    for (int j = 1; j < 16; ++j) {
                        if (block[j] != block[0] + static_cast<uint32_t>(j)) {
                            corrupted.fetch_add(1, std::memory_order_relaxed);
                            break;
                        }
                    }
                    TemporaryAllocator::release(64, block);
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(pool()->getNumBlocksCached(), 0) << wave;
        EXPECT_EQ(pool()->getNumBlocksInUse(), 0) << wave;
    }
    EXPECT_EQ(corrupted.load(), 0);
    RecordProperty("heapFallbacks", fromHeap.load());
}
