// The allocation hook counts frees beside allocations: a block freed between start and stop counts, a
// null pointer does not, and in the one-thread form another thread's free is left out.
#include "src/main/cpp/test/RealtimeAllocationHook.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace {

// Kept out of the optimiser's reach, so that the pair of calls is made.
void* volatile gBlock = nullptr;

} // namespace

TEST(RealtimeAllocationHook, FreesOfRealBlocksOnTheCountedThreadsAreCounted) {
    void* early = std::malloc(32);
    enginetest::startCountingAllocations();
    gBlock = std::malloc(16);
    std::free(gBlock);
    std::free(early);
    std::free(nullptr);
    EXPECT_EQ(enginetest::stopCountingAllocations(), 1);
    EXPECT_EQ(enginetest::countedFrees(), 2);

    void* elsewhere = std::malloc(16);
    std::atomic<bool> go{false};
    std::thread other([&] {
        while (!go.load())
            std::this_thread::yield();
        std::free(elsewhere);
    });
    enginetest::startCountingAllocationsOnThisThread();
    go.store(true);
    other.join();
    enginetest::stopCountingAllocations();
    EXPECT_EQ(enginetest::countedFrees(), 0);
}
