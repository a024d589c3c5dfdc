/*
 * Checks the cache that keeps released memory blocks per thread: give() stores a block with the
 * calling thread, and a later take() of the same size there returns it. The cases compare
 * addresses and the count of kept bytes, which is meaningful because each body runs on a fresh
 * thread. Where the build has no cache, expectations of reuse are skipped.
 */
#include "base/core/ThreadBlockCache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define BLOCK_CACHE_TEST_ASAN 1
#include <sanitizer/asan_interface.h>
#endif

using base::core::ThreadBlockCache;

namespace {

// Each case runs on a thread of its own, whose cache starts empty; what it keeps at its end is freed
// then (LeakSanitizer reports it otherwise).
template <typename F>
void onNewThread(F f) {
    std::thread thread(f);
    // Joining before the return lets the callers' lambdas capture locals by reference and lets
    // results be read straight afterwards.
    thread.join();
}

TEST(ThreadBlockCacheTest, AGivenBlockServesTheNextTakeOfItsSize) {
    if (!ThreadBlockCache::isEnabled())
        GTEST_SKIP() << "no cache in this build";
    for (size_t size : {size_t{0}, size_t{1}, size_t{16}, size_t{17}, size_t{100}, size_t{280}, size_t{1024}}) {
        onNewThread([size] {
            void* block = ThreadBlockCache::take(size);
            std::memset(block, 0xA5, size); // the whole size is the caller's
            ThreadBlockCache::give(block);
            // The count may exceed the requested size, so only a lower bound is checked.
            EXPECT_GE(ThreadBlockCache::getCachedBytes(), size) << size;
            void* again = ThreadBlockCache::take(size);
            EXPECT_EQ(again, block) << size;
            // A block that is taken leaves the count again; only blocks at rest in the cache are
            // included.
            EXPECT_EQ(ThreadBlockCache::getCachedBytes(), 0u) << size;
            std::memset(again, 0x5A, size);
            ThreadBlockCache::give(again);
        });
    }
}

TEST(ThreadBlockCacheTest, LargeBlocksAndNullAreNotKept) {
    onNewThread([] {
        void* large = ThreadBlockCache::take(4 * ThreadBlockCache::MAX_BLOCK_SIZE);
        std::memset(large, 0, 4 * ThreadBlockCache::MAX_BLOCK_SIZE);
        ThreadBlockCache::give(large);
        ThreadBlockCache::give(nullptr);
        EXPECT_EQ(ThreadBlockCache::getCachedBytes(), 0u);
    });
}

TEST(ThreadBlockCacheTest, AThreadKeepsNoMoreThanItsLimit) {
    onNewThread([] {
        // One hundred blocks more than the limit can hold, so some of them have to be turned away.
        size_t const count = ThreadBlockCache::MAX_CACHED_BYTES / ThreadBlockCache::MAX_BLOCK_SIZE + 100;
        std::vector<void*> blocks;
        // All blocks are taken before the first is given back; otherwise take() could return the
        // same one each time and the limit would not be reached.
        for (size_t i = 0; i < count; ++i)
            blocks.push_back(ThreadBlockCache::take(ThreadBlockCache::MAX_BLOCK_SIZE));
        for (void* block : blocks)
            ThreadBlockCache::give(block);
        EXPECT_LE(ThreadBlockCache::getCachedBytes(), ThreadBlockCache::MAX_CACHED_BYTES);
        if (ThreadBlockCache::isEnabled()) {
            // The upper bound alone would also hold for a cache that kept nothing.
            EXPECT_GT(ThreadBlockCache::getCachedBytes(), ThreadBlockCache::MAX_CACHED_BYTES / 2);
        }
    });
}

TEST(ThreadBlockCacheTest, ABlockTakenOnOneThreadMayBeGivenOnAnother) {
    void* block = nullptr;
    // This thread has ended before the next one starts, so the block must outlive the cache of the
    // thread that took it.
    onNewThread([&block] { block = ThreadBlockCache::take(64); });
    onNewThread([block] {
        ThreadBlockCache::give(block);
        void* again = ThreadBlockCache::take(64);
        if (ThreadBlockCache::isEnabled()) {
            EXPECT_EQ(again, block);
        }
        ThreadBlockCache::give(again);
    });
}

#ifdef BLOCK_CACHE_TEST_ASAN
// A use after the release still shows: the kept block is poisoned until it is taken again.
TEST(ThreadBlockCacheTest, AKeptBlockIsPoisonedUntilTaken) {
    onNewThread([] {
        auto* block = static_cast<char*>(ThreadBlockCache::take(100));
        ThreadBlockCache::give(block);
        // The first and the last of the 100 bytes are checked, here and after the second take.
        EXPECT_TRUE(__asan_address_is_poisoned(block));
        EXPECT_TRUE(__asan_address_is_poisoned(block + 99));
        auto* again = static_cast<char*>(ThreadBlockCache::take(100));
        ASSERT_EQ(again, block);
        EXPECT_FALSE(__asan_address_is_poisoned(again));
        EXPECT_FALSE(__asan_address_is_poisoned(again + 99));
        ThreadBlockCache::give(again);
    });
}
#endif

} // namespace
