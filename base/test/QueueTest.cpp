/*
 * Exercises two ring queues of void pointers with plain integers cast to pointers, so that order
 * and loss can be checked by value. The typed suite runs the same capacity, full, empty and
 * wrap-around checks on both queue types, while clearing, the null assertion and debugContains are
 * tested on one type each. Two stress tests then use real threads: eight producers and eight
 * consumers on ConcurrentQueue, one of each on SingleReaderSingleWriterQueue. There a refused push
 * or pop is retried after a yield, and the results are judged once the threads are joined.
 */
#include "base/core/Assert.h"
#include "base/core/ConcurrentQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

using namespace base::core;

namespace {

// The result is a number in pointer form and must not be dereferenced. Zero would become a null
// pointer, which push() asserts against, so the tests count from 1.
void* entryFor(uintptr_t value) {
    return reinterpret_cast<void*>(value);
}

uintptr_t valueOf(void* entry) {
    return reinterpret_cast<uintptr_t>(entry);
}

template <typename Queue>
class BothQueues : public ::testing::Test {};

using QueueTypes = ::testing::Types<ConcurrentQueue, SingleReaderSingleWriterQueue>;
TYPED_TEST_SUITE(BothQueues, QueueTypes);

} // namespace

TYPED_TEST(BothQueues, CapacityIsTheNextPowerOfTwo) {
    // Exact powers of two stay as they are and other sizes round up: 5 gives 8, and 65537 gives
    // 131072. A request of 0 still yields one slot.
    struct Case {
        int requested;
        int capacity;
    } const cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {4, 4}, {5, 8}, {65536, 65536}, {65537, 131072}};
    for (Case const& c : cases) {
        TypeParam queue(c.requested);
        EXPECT_EQ(queue.capacity(), c.capacity) << c.requested;
    }
}

TYPED_TEST(BothQueues, FullRingRefusesThePushAndKeepsWhatItHolds) {
    TypeParam queue(3);
    ASSERT_EQ(queue.capacity(), 4);
    for (uintptr_t i = 1; i <= 4; ++i)
        EXPECT_TRUE(queue.push(entryFor(i)));
    // All four slots are in use here, so the ring keeps no slot free to tell full from empty. Two
    // refusals in a row show that a failed push does not move the write position either.
    EXPECT_FALSE(queue.push(entryFor(5)));
    EXPECT_FALSE(queue.push(entryFor(6)));
    for (uintptr_t i = 1; i <= 4; ++i) {
        void* entry = nullptr;
        ASSERT_TRUE(queue.tryPop(entry));
        EXPECT_EQ(valueOf(entry), i);
    }
    EXPECT_TRUE(queue.isEmpty());
}

TYPED_TEST(BothQueues, PopOnEmptyLeavesTheArgumentAlone) {
    TypeParam queue(4);
    // 77 is a marker that is not pushed in this test, so finding it afterwards proves that the
    // failed pop wrote nothing.
    void* entry = entryFor(77);
    EXPECT_FALSE(queue.tryPop(entry));
    EXPECT_EQ(valueOf(entry), 77u);
    ASSERT_TRUE(queue.push(entryFor(1)));
    ASSERT_TRUE(queue.tryPop(entry));
    EXPECT_FALSE(queue.tryPop(entry));
    EXPECT_EQ(valueOf(entry), 1u);
}

// Many laps over a small ring: the slot reuse and the full/empty tests hold on every lap.
TYPED_TEST(BothQueues, ManyLapsKeepOrderAndLimits) {
    // With a single slot the ring is full after one push and empty after one pop, so each lap
    // reuses the same slot.
    TypeParam queue(1);
    uintptr_t next = 1, expected = 1;
    for (int lap = 0; lap < 1000; ++lap) {
        ASSERT_TRUE(queue.push(entryFor(next++)));
        // next is not advanced here, because the refused value is the one the following lap
        // pushes.
        ASSERT_FALSE(queue.push(entryFor(next)));
        void* entry;
        ASSERT_TRUE(queue.tryPop(entry));
        ASSERT_EQ(valueOf(entry), expected++);
    }
    // Both counters carry on from 1001, so a value left over from the first queue could not pass
    // for a correct one.
    TypeParam ring(8);
    for (int lap = 0; lap < 1000; ++lap) {
        // Batches run from 0 to 8, covering the untouched ring and the completely full one. As the
        // sizes vary, the batches start at different slots and wrap at different points.
        int batch = lap % 9;
        for (int i = 0; i < batch; ++i)
            ASSERT_TRUE(ring.push(entryFor(next++)));
        for (int i = 0; i < batch; ++i) {
            void* entry;
            ASSERT_TRUE(ring.tryPop(entry));
            ASSERT_EQ(valueOf(entry), expected++);
        }
        ASSERT_TRUE(ring.isEmpty());
    }
}

TEST(ConcurrentQueue, ClearDropsEverythingAndTheRingStaysUsable) {
    ConcurrentQueue queue(4);
    for (uintptr_t i = 1; i <= 3; ++i)
        queue.push(entryFor(i));
    EXPECT_FALSE(queue.isEmpty());
    queue.clear();
    EXPECT_TRUE(queue.isEmpty());
    void* entry;
    EXPECT_FALSE(queue.tryPop(entry));
    // Four pushes must fit although three entries were held before clear(), so the slots were
    // really given back. The first pop then yields 10, not an old entry.
    for (uintptr_t i = 10; i < 14; ++i)
        EXPECT_TRUE(queue.push(entryFor(i)));
    ASSERT_TRUE(queue.tryPop(entry));
    EXPECT_EQ(valueOf(entry), 10u);
}

TEST(ConcurrentQueue, NullEntryIsAFailedAssertion) {
    ConcurrentQueue queue(4);
    // With this handler a failed assertion arrives as an exception that the test can catch and
    // inspect.
    pushAssertionFailedHandler(THROW_EXCEPTION);
    std::string report;
    ::testing::internal::CaptureStderr();
    try {
        queue.push(nullptr);
        ADD_FAILURE() << "no assertion";
    } catch (AssertionFailedException const& e) {
        report = e.getMessage().getStdString();
    }
    ::testing::internal::GetCapturedStderr();
    popAssertionInteractionMode();
    EXPECT_NE(report.find("ptr != nullptr"), std::string::npos) << report;
    EXPECT_NE(report.find("adding a null-pointer will be catastrophic for the queue, so we exit if this happens"),
              std::string::npos)
        << report;
    // The assertion fires before the entry takes a slot, so the queue is unchanged.
    EXPECT_TRUE(queue.isEmpty());
}

TEST(SingleReaderSingleWriterQueue, DebugContainsSeesOnlyHeldEntries) {
    SingleReaderSingleWriterQueue queue(4);
    queue.push(entryFor(1));
    queue.push(entryFor(2));
    EXPECT_TRUE(queue.debugContains(entryFor(2)));
    EXPECT_FALSE(queue.debugContains(entryFor(3)));
    void* entry;
    // Takes out entry 1, the oldest. The lookup must then miss it, even if its value should still
    // lie in the ring's storage.
    queue.tryPop(entry);
    EXPECT_FALSE(queue.debugContains(entryFor(1)));
    EXPECT_TRUE(queue.debugContains(entryFor(2)));
}

// 8 producers and 8 consumers on a small ring, so that it runs full and empty all the time: every item
// arrives exactly once, and never as a value nobody pushed (what a half-written slot would give).
TEST(ConcurrentQueue, MpmcStress) {
    constexpr int PRODUCERS = 8, CONSUMERS = 8, ITEMS_PER_PRODUCER = 20000;
    constexpr int TOTAL = PRODUCERS * ITEMS_PER_PRODUCER;
    ConcurrentQueue queue(256);
    // One counter per value, with value v counted at index v - 1. A lost item leaves 0 and a
    // doubled one leaves 2.
    std::vector<std::atomic<uint8_t>> seen(TOTAL);
    std::atomic<int> received{0};
    std::atomic<int> fullRefusals{0};
    std::atomic<int> bad{0};

    std::vector<std::thread> threads;
    for (int p = 0; p < PRODUCERS; ++p) {
        threads.emplace_back([&, p] {
            for (int i = 0; i < ITEMS_PER_PRODUCER; ++i) {
                // Gives each producer its own range: producer 0 sends 1 to 20000, producer 1
                // starts at 20001, and the last value is 160000. The added 1 keeps the first entry
                // from being null.
                void* entry = entryFor(static_cast<uintptr_t>(p * ITEMS_PER_PRODUCER + i) + 1);
                while (!queue.push(entry)) {
                    fullRefusals.fetch_add(1, std::memory_order_relaxed);
                    std::this_thread::yield();
                }
            }
        });
    }
    for (int c = 0; c < CONSUMERS; ++c) {
        threads.emplace_back([&] {
            // Consumers stop on the shared count and not on an empty queue, since the ring can be
            // empty for a moment while producers are still at work.
            while (received.load(std::memory_order_relaxed) < TOTAL) {
                void* entry;
                if (!queue.tryPop(entry)) {
                    std::this_thread::yield();
                    continue;
                }
                uintptr_t value = valueOf(entry);
                // The range is checked before the value serves as an index. A bad value is still
                // counted as received below, so that the consumers can finish.
                if (value == 0 || value > TOTAL)
                    bad.fetch_add(1);
                else
                    seen[value - 1].fetch_add(1, std::memory_order_relaxed);
                received.fetch_add(1, std::memory_order_relaxed);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    // The joins above order all the relaxed updates before these reads.
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(received.load(), TOTAL);
    int wrong = 0;
    for (int i = 0; i < TOTAL; ++i)
        wrong += seen[i].load() != 1;
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(queue.isEmpty());
    // Not an assertion on timing: with 8 producers on 256 slots the full path is taken in practice.
    RecordProperty("fullRefusals", fullRefusals.load());
}

// One producer, one consumer: every item in order, none lost, none doubled.
TEST(SingleReaderSingleWriterQueue, SpscStress) {
    constexpr uintptr_t ITEMS = 200000;
    SingleReaderSingleWriterQueue queue(64);
    std::thread producer([&] {
        for (uintptr_t i = 1; i <= ITEMS; ++i) {
            while (!queue.push(entryFor(i)))
                std::this_thread::yield();
        }
    });
    uintptr_t expected = 1;
    bool inOrder = true;
    while (expected <= ITEMS) {
        void* entry;
        if (!queue.tryPop(entry)) {
            std::this_thread::yield();
            continue;
        }
        inOrder = inOrder && valueOf(entry) == expected;
        // Advances on a mismatch too, so the loop ends after ITEMS successful pops and the
        // producer can be joined.
        ++expected;
    }
    producer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_TRUE(queue.isEmpty());
}
