// The queues that carry a VST 3 plug-in's audio-side parameter values to its edit controller: coalescing,
// the hand-over, the factory's choice of kind and what it keeps on a reset, and one producer and one
// consumer thread at once.
#include "src/main/cpp/vst3/ProcessorToEditorParamUpdateQueue.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Queue = ProcessorToEditorParamUpdateQueue;
using Factory = ProcessorToEditorParamUpdateQueueFactory;
using Delivered = std::vector<std::pair<int, double>>;

// Entries keep the order in which consume hands them over, so comparing the result with a literal
// list also checks delivery order. The lambda captures nothing and gets the vector back through
// the context pointer.
Delivered consumeAll(Queue& queue) {
    Delivered delivered;
    queue.consume(&delivered, [](void* context, int index, double value) {
        static_cast<Delivered*>(context)->emplace_back(index, value);
    });
    return delivered;
}

enum class Kind { Small, Medium, Slow, None };

// Slow is whatever is left after the two casts, so a further queue class would also be reported as
// Slow until it gets its own check here.
Kind kindOf(Queue const* queue) {
    if (queue == nullptr)
        return Kind::None;
    if (dynamic_cast<SmallProcessorToEditorParamUpdateQueue const*>(queue) != nullptr)
        return Kind::Small;
    if (dynamic_cast<MediumProcessorToEditorParamUpdateQueue const*>(queue) != nullptr)
        return Kind::Medium;
    return Kind::Slow;
}

// One queue of each kind, sized for `count`.
struct Made {
    char const* name;
    std::unique_ptr<Queue> queue;
};
// Builds the queues directly instead of through the factory, so that each kind runs at the same
// count, even one for which the factory would choose another kind. Every queue is reset to the
// count before a test touches it.
std::vector<Made> eachKind(int count) {
    std::vector<Made> made;
    made.push_back({"Small", std::make_unique<SmallProcessorToEditorParamUpdateQueue>()});
    made.push_back({"Medium", std::make_unique<MediumProcessorToEditorParamUpdateQueue>()});
    made.push_back({"Slow", std::make_unique<SlowProcessorToEditorParamUpdateQueue>()});
    for (Made& m : made)
        m.queue->reset(count);
    return made;
}

TEST(ProcessorToEditorParamUpdateQueueTest, RepeatedUpdatesArriveOnceWithTheLastValue) {
    for (Made& m : eachKind(40)) {
        m.queue->update(3, 0.25);
        m.queue->update(3, 0.5);
        m.queue->update(3, 0.75);
        m.queue->tryCommit();
        EXPECT_TRUE(m.queue->isCommitted()) << m.name;
        // One entry, not three: the later updates overwrote the pending value of index 3. A value
        // like 0.75 is exact in single precision too, so one expected list fits all three kinds.
        EXPECT_EQ((Delivered{{3, 0.75}}), consumeAll(*m.queue)) << m.name;
        EXPECT_FALSE(m.queue->isCommitted()) << m.name;
        // Consuming took the committed set, so a second call without a new commit has nothing to
        // deliver.
        EXPECT_EQ(Delivered{}, consumeAll(*m.queue)) << m.name;
    }
}

TEST(ProcessorToEditorParamUpdateQueueTest, UpdatesWhileUnconsumedAccumulateForTheNextCommit) {
    for (Made& m : eachKind(40)) {
        m.queue->update(1, 0.5);
        m.queue->tryCommit();
        m.queue->update(7, 0.25);
        m.queue->update(2, 0.125);
        m.queue->tryCommit(); // refused: the first set is not taken yet
        EXPECT_TRUE(m.queue->isCommitted()) << m.name;
        // Only the first set arrives. The updates for 7 and 2 stay pending through the refused
        // commit and are neither lost nor mixed in.
        EXPECT_EQ((Delivered{{1, 0.5}}), consumeAll(*m.queue)) << m.name;
        m.queue->tryCommit();
        // The slow kind delivers in the order of the updates, 7 then 2, while the other two go by
        // ascending index. The same pending set therefore needs two expected lists.
        Delivered const expected =
            kindOf(m.queue.get()) == Kind::Slow ? Delivered{{7, 0.25}, {2, 0.125}} : Delivered{{2, 0.125}, {7, 0.25}};
        EXPECT_EQ(expected, consumeAll(*m.queue)) << m.name;
    }
}

TEST(ProcessorToEditorParamUpdateQueueTest, CommitWithNothingPendingPublishesNothing) {
    for (Made& m : eachKind(10)) {
        m.queue->tryCommit();
        EXPECT_FALSE(m.queue->isCommitted()) << m.name;
    }
}

TEST(ProcessorToEditorParamUpdateQueueTest, SmallAndMediumDeliverSinglePrecisionSlowExact) {
    for (Made& m : eachKind(40)) {
        m.queue->update(5, 0.1);
        m.queue->tryCommit();
        // Small and Medium hold the value as a float, so 0.1 comes back as the double nearest to
        // 0.1f; Slow returns the double unchanged.
        double const expected = kindOf(m.queue.get()) == Kind::Slow ? 0.1 : static_cast<double>(0.1f);
        Delivered delivered = consumeAll(*m.queue);
        ASSERT_EQ(1u, delivered.size()) << m.name;
        EXPECT_EQ(expected, delivered[0].second) << m.name;
    }
    // Guards the test itself: if the two numbers were equal, the checks above could not tell
    // single from double precision.
    EXPECT_NE(0.1, static_cast<double>(0.1f));
}

TEST(ProcessorToEditorParamUpdateQueueTest, MediumKeepsAMaskWordPerSixtyFourParameters) {
    MediumProcessorToEditorParamUpdateQueue queue;
    queue.reset(100);
    // 100 parameters need two words: 64 bits in the first and the remaining 36 in the second.
    ASSERT_EQ(2, queue.getWordCount());
    queue.update(99, 1.0);
    EXPECT_EQ(0u, queue.getPendingWord(0));
    // Index 99 falls in word 1 at bit 99 - 64 = 35; word 0 stays untouched.
    EXPECT_EQ(uint64_t{1} << 35, queue.getPendingWord(1));
    queue.update(0, 0.5);
    queue.update(64, 0.5);
    queue.tryCommit();
    // The new pending words start empty.
    EXPECT_EQ(0u, queue.getPendingWord(0));
    EXPECT_EQ(0u, queue.getPendingWord(1));
    // Ascending across the word boundary, although 99 was updated first.
    EXPECT_EQ((Delivered{{0, 0.5}, {64, 0.5}, {99, 1.0}}), consumeAll(queue));

    queue.release();
    EXPECT_EQ(0, queue.getWordCount());
}

// The counts sit on both sides of each limit. A kind is chosen only while the count is below its
// capacity: 63 gives Small, but 64 already gives Medium. From 262144 on, the factory returns null,
// so the capacity in that row is not compared.
TEST(ProcessorToEditorParamUpdateQueueTest, FactoryPicksTheKindByCount) {
    struct Case {
        int count;
        Kind kind;
        uint32_t capacity;
    };
    Case const cases[] = {
        {0, Kind::Small, 64},       {63, Kind::Small, 64},          {64, Kind::Medium, 4096},
        {4095, Kind::Medium, 4096}, {4096, Kind::Slow, UINT32_MAX}, {262143, Kind::Slow, UINT32_MAX},
        {262144, Kind::None, 0},
    };
    for (Case const& c : cases) {
        std::unique_ptr<Queue> queue = Factory::allocate(c.count);
        EXPECT_EQ(c.kind, kindOf(queue.get())) << c.count;
        if (queue != nullptr) {
            EXPECT_EQ(c.capacity, queue->maximumCapacity()) << c.count;
            EXPECT_EQ(c.count, queue->getCount()) << c.count;
        }
    }
}

// The range in which a queue is kept differs from the one in which it is chosen: a Small stays for
// 1 to 64, although a fresh 64 would be Medium, and a Medium stays for 64 to 4096. A count of 0
// replaces a Small by another Small, and a Slow is replaced even at an unchanged count.
TEST(ProcessorToEditorParamUpdateQueueTest, FactoryResetKeepsAQueueOnlyWithinItsRange) {
    struct Case {
        int from;
        int to;
        bool kept;
        Kind kind;
    };
    Case const cases[] = {
        {10, 64, true, Kind::Small},     {10, 1, true, Kind::Small},        {10, 65, false, Kind::Medium},
        {10, 0, false, Kind::Small},     {100, 64, true, Kind::Medium},     {100, 4096, true, Kind::Medium},
        {100, 63, false, Kind::Small},   {100, 4097, false, Kind::Slow},    {5000, 5000, false, Kind::Slow},
        {5000, 6000, false, Kind::Slow}, {5000, 300000, false, Kind::None},
    };
    for (Case const& c : cases) {
        std::unique_ptr<Queue> queue = Factory::allocate(c.from);
        // Leaves a committed set behind, so that the later isCommitted check shows a kept queue
        // dropping its old content as well.
        queue->update(0, 1.0);
        queue->tryCommit();
        // Used only for comparing addresses; after the reset it may point to a queue that is gone.
        Queue const* before = queue.get();
        Factory::reset(queue, c.to);
        EXPECT_EQ(c.kept, queue.get() == before) << c.from << " to " << c.to;
        EXPECT_EQ(c.kind, kindOf(queue.get())) << c.from << " to " << c.to;
        if (queue != nullptr) {
            EXPECT_EQ(c.to, queue->getCount()) << c.from << " to " << c.to;
            EXPECT_FALSE(queue->isCommitted()) << c.from << " to " << c.to;
        }
    }
}

// The audio thread updates and commits block after block while the main thread drains: every value
// arrives in order per index, and the last value of every index arrives.
TEST(ProcessorToEditorParamUpdateQueueStressTest, OneProducerOneConsumer) {
    // One count per kind: 40 gives Small, 1000 Medium and 5000 Slow.
    for (int count : {40, 1000, 5000}) {
        std::unique_ptr<Queue> queue = Factory::allocate(count);
        constexpr int BLOCKS = 2000;
        std::atomic<bool> done{false};
        // Starts below block number 0, so the first value for an index passes the order check.
        std::vector<double> seen(static_cast<size_t>(count), -1.0);
        bool ordered = true;
        std::thread consumer([&] {
            auto drain = [&] {
                struct Context {
                    std::vector<double>* seen;
                    bool* ordered;
                } context{&seen, &ordered};
                queue->consume(&context, [](void* raw, int index, double value) {
                    auto* c = static_cast<Context*>(raw);
                    // Values are block numbers, which only grow for a given index, so a smaller
                    // one than last seen means an older value arrived late.
                    if (value < (*c->seen)[static_cast<size_t>(index)])
                        *c->ordered = false;
                    (*c->seen)[static_cast<size_t>(index)] = value;
                });
            };
            while (!done.load()) {
                if (queue->isCommitted())
                    drain();
                else
                    std::this_thread::yield();
            }
            // The loop may see the flag before it has taken the last set. As the flag is stored
            // after the final commit, one more drain is sure to find that set.
            drain();
        });
        for (int block = 0; block < BLOCKS; ++block) {
            // Each block touches eight neighbouring indices and wraps at the count: with 40, block
            // 5 starts again at index 0.
            for (int i = 0; i < 8; ++i)
                queue->update((block * 8 + i) % count, block);
            queue->tryCommit();
        }
        // The last changes go out once the consumer has taken what it was handed: a commit tried while
        // the previous set still waits publishes nothing.
        while (queue->isCommitted())
            std::this_thread::yield();
        queue->tryCommit();
        done.store(true);
        // Joining first is what makes it right to read the plain variables ordered and seen on
        // this thread.
        consumer.join();
        EXPECT_TRUE(ordered) << count;
        for (int i = 0; i < 8; ++i) {
            // The last block starts at 1999 * 8 = 15992, which gives indices 32 to 39 for a count
            // of 40, and 992 to 999 for 1000 and for 5000.
            int const index = ((BLOCKS - 1) * 8 + i) % count;
            EXPECT_EQ(BLOCKS - 1, seen[static_cast<size_t>(index)]) << count << " index " << index;
        }
    }
}

} // namespace
