#include "base/core/TemporaryAllocator.h"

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
