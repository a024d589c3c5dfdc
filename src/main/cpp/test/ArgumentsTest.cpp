/*
 * Exercises the argument record through its whole life: a factory or an add call fills the next
 * slot with a value and a type code, typed getters read a slot by index, and delete releases what
 * the record holds. The tests own each record through a raw pointer and delete it themselves.
 * Memory and ownership are observed from outside, through the pool's block count, the miss counter
 * and string reference counts. Those counts are compared with a value taken at the start or with
 * the known number of holders.
 */
#include "src/main/cpp/core/Arguments.h"

#include "base/core/Assert.h"
#include "base/core/String.h"
#include "base/core/TemporaryAllocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

using namespace engine;
using base::core::String;

namespace {

// Finds the allocator by block size, the same key for every call, so blocks may already be in use
// when a test starts. That is why callers compare with an earlier count and not with zero.
base::core::TemporaryAllocator* pool() {
    return base::core::getAllocatorForSize(Arguments::POOL_BLOCK_SIZE);
}

} // namespace

TEST(Arguments, FactoriesFillSlotsInOrder) {
    struct Case {
        Arguments* record;
        // Expected type code of each slot, in slot order. The codes are written as literals so
        // that renumbering them fails here: createWithIntDouble(7, 0.5) must give 1, then 5.
        std::vector<int16_t> types;
    };
    int target = 0;
    // All records are created while this array is built. The last three rows pass through the
    // overloads of create, where the argument's C++ type alone picks the code: 9 gives 1, false
    // gives 3 and 2.0 gives 5.
    Case cases[] = {
        {Arguments::createWithInt(7), {1}},
        {Arguments::createWithInt(7, 8), {1, 1}},
        {Arguments::createWithInt64(int64_t(1) << 40), {2}},
        {Arguments::createWithBool(true), {3}},
        {Arguments::createWithFloat(0.5f), {4}},
        {Arguments::createWithDouble(0.25), {5}},
        {Arguments::createWithDouble(0.25, 0.75), {5, 5}},
        {Arguments::createWithIntBool(3, true), {1, 3}},
        {Arguments::createWithIntDouble(7, 0.5), {1, 5}},
        {Arguments::createWithIntFloat(7, 1.5f), {1, 4}},
        {Arguments::createWithPointer(&target), {7}},
        {Arguments::createWithNodePointer(nullptr), {8}},
        {Arguments::createWithString(String("x")), {9}},
        {Arguments::createWithBeatTime(int64_t(5) << 32), {10}},
        {Arguments::create(9), {1}},
        {Arguments::create(false), {3}},
        {Arguments::create(2.0), {5}},
    };
    for (Case& c : cases) {
        // Asserted, not just expected, because the loop below must not index slots the record does
        // not have.
        ASSERT_EQ(c.record->getCount(), int(c.types.size()));
        for (size_t i = 0; i < c.types.size(); ++i)
            EXPECT_EQ(c.record->getSlotType(i), c.types[i]);
        delete c.record;
    }
}

TEST(Arguments, ValuesReadBack) {
    Arguments* a = Arguments::createWithIntDouble(7, 0.5);
    EXPECT_EQ(a->getInt(0), 7);
    EXPECT_EQ(a->getDouble(1), 0.5);
    // Each add returns the record, so the calls chain and fill slots 2 to 5 in order. The 64-bit
    // values need more than 32 bits, so any narrowing on the way would change them.
    a->addInt64(-(int64_t(1) << 50))->addBool(true)->addFloat(-2.5f)->addBeatTime(int64_t(3) << 32);
    EXPECT_EQ(a->getCount(), 6);
    EXPECT_EQ(a->getInt64(2), -(int64_t(1) << 50));
    EXPECT_TRUE(a->getBool(3));
    EXPECT_EQ(a->getFloat(4), -2.5f);
    EXPECT_EQ(a->getBeatTime(5), int64_t(3) << 32);
    delete a;

    int target = 0;
    Arguments* p = Arguments::createWithPointer(&target);
    EXPECT_EQ(p->getPointer(0), &target);
    delete p;
}

TEST(Arguments, SevenSlotsIsAnError) {
    Arguments* a = Arguments::createWithInt(1);
    // One slot from the factory and five from this loop make six, the most a record takes. The
    // seventh add throws, and the record must still be deletable afterwards.
    for (int i = 0; i < 5; ++i)
        a->addInt(i);
    EXPECT_THROW(a->addInt(6), base::core::AssertionFailedException);
    delete a;
}

TEST(Arguments, TimeSignatureTakesFiveSlots) {
    TimeSignature ts(TimeSignature::getTimeSignatureValue(7, 8, 16), int64_t(12) << 32, 3, 5, true);
    Arguments* a = Arguments::create(ts);
    ASSERT_EQ(a->getCount(), 5);
    // One time signature is spread over five slots. The index given to getTimeSignature is that of
    // the first of them.
    int16_t const types[5] = {1, 10, 1, 1, 3};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(a->getSlotType(i), types[i]);
    TimeSignature back = a->getTimeSignature(0);
    EXPECT_EQ(back, ts);
    EXPECT_EQ(back.getStartTicks(), 5);
    EXPECT_TRUE(back.isClipTimeSignature());
    delete a;
}

TEST(Arguments, DataBlocksAreCopiedAlignedAndFreed) {
    unsigned char source[40];
    for (int i = 0; i < 40; ++i)
        source[i] = static_cast<unsigned char>(i * 3);
    Arguments* a = Arguments::createWithInt(1);
    a->addVoidDataByCopy(source, 40);
    EXPECT_EQ(a->getDataSize(1), 40);
    EXPECT_EQ(uintptr_t(a->getData(1)) % 32, 0u);
    EXPECT_EQ(std::memcmp(a->getData(1), source, 40), 0);
    // 65535 is the largest unsigned 16-bit number; a size held as a signed 16-bit value would read
    // back negative. Filling the whole block lets ASan notice one that is too short.
    void* filled = a->addVoidData(65535);
    std::memset(filled, 1, 65535);
    EXPECT_EQ(a->getDataSize(2), 65535);
    delete a; // ASan reports the blocks if they leak
}

TEST(Arguments, StringOutlivesTheRecordAndCanBeReadTwice) {
    String text("hello node");
    Arguments* a = Arguments::createWithString(text);
    // Two holders: text and the record.
    EXPECT_EQ(text.getStringBuffer()->getRefCount(), 2);
    String first = a->getString(0);
    String second = a->getString(0);
    EXPECT_EQ(first, "hello node");
    EXPECT_EQ(second, "hello node");
    delete a;
    // The record's reference is gone, and each getString took one of its own: text, first and
    // second make 3.
    EXPECT_EQ(text.getStringBuffer()->getRefCount(), 3);
    EXPECT_EQ(first, "hello node");
}

TEST(Arguments, UndeliveredStringIsReleased) {
    String text("never read");
    delete Arguments::createWithString(text);
    EXPECT_EQ(text.getStringBuffer()->getRefCount(), 1);
    delete Arguments::createWithString(String()); // the empty string holds no buffer
}

TEST(Arguments, RecordsComeFromThePoolAndFallBackToTheHeap) {
    ASSERT_NE(pool(), nullptr);
    int const before = pool()->getNumBlocksInUse();
    long const missesBefore = Arguments::getPoolMissCount();
    Arguments* a = Arguments::createWithInt(1);
    EXPECT_TRUE(pool()->contains(a));
    EXPECT_EQ(pool()->getNumBlocksInUse(), before + 1);
    delete a;
    EXPECT_EQ(pool()->getNumBlocksInUse(), before);

    // Exhaust the pool: creation still succeeds, from the heap.
    std::vector<Arguments*> held;
    // The loop stops exactly when the pool is full, so every held record came from it and the miss
    // count has not moved. The next creation is the first to miss.
    while (pool()->getNumBlocksInUse() < pool()->getCapacity())
        held.push_back(Arguments::createWithInt(2));
    // Each heap block is counted as a miss.
    EXPECT_EQ(Arguments::getPoolMissCount(), missesBefore);
    Arguments* overflow = Arguments::createWithIntDouble(3, 4.0);
    EXPECT_FALSE(pool()->contains(overflow));
    EXPECT_EQ(Arguments::getPoolMissCount(), missesBefore + 1);
    EXPECT_EQ(overflow->getDouble(1), 4.0);
    delete overflow; // freed on the heap; the pool's count is untouched
    EXPECT_EQ(pool()->getNumBlocksInUse(), pool()->getCapacity());
    for (Arguments* h : held)
        delete h;
    EXPECT_EQ(pool()->getNumBlocksInUse(), before);
}

TEST(Arguments, ConcurrentCreateAndDeleteStress) {
    constexpr int THREADS = 8;
    constexpr int ROUNDS = 20000;
    int const before = pool()->getNumBlocksInUse();
    String shared("shared between threads");
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([t, &shared, &mismatches] {
            std::vector<Arguments*> batch;
            for (int round = 0; round < ROUNDS; ++round) {
                // The thread's number in slot 0 marks the owner. If two threads were ever handed
                // the same block, one would read the other's number back.
                Arguments* a = Arguments::createWithIntDouble(t, double(round));
                // Every seventh record also takes a reference to one common string, so its count
                // goes up and down from all threads at once.
                if (round % 7 == 0)
                    a->addString(shared);
                batch.push_back(a);
                // Hold a few at a time so that threads free blocks others then claim.
                if (batch.size() == 16 || round == ROUNDS - 1) {
                    for (Arguments* held : batch) {
                        if (held->getInt(0) != t)
                            mismatches.fetch_add(1);
                        delete held;
                    }
                    batch.clear();
                }
            }
        });
    }
    // The counts below are only final once every thread has finished its deletes.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(pool()->getNumBlocksInUse(), before);
    EXPECT_EQ(shared.getStringBuffer()->getRefCount(), 1);
}
