// A sample file's prime location written on one thread while media work reads it on another, as the media
// thread does: single bits, new sizes and whole rewrites never show the reader a wish that was not made
// (a block always wanted reads as wanted, a block never wanted as not), and no bitmap is freed under it.
#include "src/main/cpp/io/MediaManager.h"
#include "src/main/model-cpp/media/SampleReferencePrimeLocationLocation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using mvr::core::SampleReferencePrimeLocationLocation;

TEST(SamplePrimeLocationStress, WritesNeverShowTheMediaThreadAWishThatWasNotMade) {
    base::core::SmartPtr<SampleReferencePrimeLocationLocation> location(
        new SampleReferencePrimeLocationLocation(nullptr));
    // Block 0 is always wanted, block 1 never.
    location->onInterleavedBlockRangesChanged({0, 0, 4, 6});
    ASSERT_TRUE(location->wantsBlockPrimed(0));

    std::atomic<bool> done{false};
    std::atomic<long> wrong{0};
    std::atomic<long> passes{0};
    std::thread media([&] {
        while (!done.load(std::memory_order_acquire)) {
            // Media work runs under the media mutex, as the queue's jobs do.
            engine::MediaManager::lockMutex();
            for (int i = 0; i < 4; ++i) {
                if (!location->wantsBlockPrimed(0) || location->wantsBlockPrimed(1))
                    wrong.fetch_add(1, std::memory_order_relaxed);
                int const size = location->getSize();
                for (int b = 2; b < size + 2; ++b)
                    (void)location->wantsBlockPrimed(b);
            }
            engine::MediaManager::unlockMutex();
            passes.fetch_add(1, std::memory_order_relaxed);
            std::this_thread::yield();
        }
    });

    for (int round = 0; round < 2000; ++round) {
        int const size = 2 + (round * 7) % 300;
        switch (round % 4) {
        case 0:
            location->allocateBuffer(size);
            break;
        case 1:
            location->onInterleavedBlockRangesChanged({0, 0, 3, 3 + round % 200});
            break;
        default:
            for (int b = 2; b < location->getSize(); b += 3)
                location->setBlockBit(b, (b + round) % 2 == 0);
            location->setBlockBit(0, true);
            location->setBlockBit(1, false);
            break;
        }
    }
    while (passes.load(std::memory_order_relaxed) < 3)
        std::this_thread::yield();
    done.store(true, std::memory_order_release);
    media.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_TRUE(location->wantsBlockPrimed(0));
    EXPECT_FALSE(location->wantsBlockPrimed(1));
}

} // namespace
