/*
 * Tests the counting in Object and RefCountable, the SmartPtr that drives it, and the exceptions
 * that are held by the same counts. Probe writes each hook call into a log owned by the test,
 * which shows what steps of a deletion ran and in which order. Published and Shared instead add to
 * atomics from their destructors, because in the stress tests the last release may happen on
 * another thread. A log or counter is borrowed by pointer, so it has to outlive the objects that
 * report to it.
 */
#include "base/core/Object.h"
#include "base/core/Assert.h"
#include "base/core/Exception.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include <string>
#include <thread>
#include <vector>

using namespace base::core;

namespace {

// Records its destruction hooks in a shared log.
class Probe : public Object {
public:
    // `agree` is the answer given to beforeDestruction(); with false the last release stops there
    // and the object stays allocated.
    explicit Probe(std::vector<std::string>* log, bool agree = true) : mLog(log), mAgree(agree) {}
    bool beforeDestruction() override {
        mLog->push_back("beforeDestruction");
        return mAgree;
    }
    void deleteObject() const override {
        // Logged before the base call, since the object, and mLog with it, may be gone afterwards.
        mLog->push_back("deleteObject");
        Object::deleteObject();
    }
    // Lets one probe hold the only reference to another, so that deleting the outer one releases
    // the inner one.
    SmartPtr<Object> inner;

private:
    std::vector<std::string>* mLog;
    bool mAgree;
};

// Touches an object after its destructor ran, which is the case the deletion mark exists for.
__attribute__((no_sanitize("vptr"))) uint32_t countOfDestroyed(Object const* object) {
    // The count is signed, and the deletion mark occupies its top bits. The cast lets it be
    // compared with an unsigned mask value.
    return static_cast<uint32_t>(object->getRefCount());
}

// A member call on a destroyed object would trip the sanitizer's type check first; with that check
// off, the assertion inside decrementRefCount() gets to report.
__attribute__((no_sanitize("vptr"))) void releaseDestroyed(Object const* object) {
    object->decrementRefCount();
}

} // namespace

TEST(Object, NewObjectHasCountZeroAndAReleaseBelowZeroDeletesNothing) {
    std::vector<std::string> log;
    auto* probe = new Probe(&log);
    EXPECT_EQ(probe->getRefCount(), 0);
    // The hooks belong to the step from 1 to 0. Going from 0 to -1 passes that point, so the log
    // stays empty.
    EXPECT_EQ(probe->decrementRefCount(), -1);
    EXPECT_TRUE(log.empty());
    probe->incrementRefCount();
    delete probe;
}

TEST(Object, LastReleaseRunsTheHooksInOrder) {
    std::vector<std::string> log;
    {
        // The pointer takes the count from 0 to 1, and the end of the scope takes it back to 0,
        // which starts the hooks.
        SmartPtr<Probe> p(new Probe(&log));
        EXPECT_EQ(p->getRefCount(), 1);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"beforeDestruction", "deleteObject"}));
}

TEST(Object, RefusedDestructionKeepsTheObjectWithCountZero) {
    std::vector<std::string> log;
    auto* probe = new Probe(&log, false);
    { SmartPtr<Probe> p(probe); }
    EXPECT_EQ(log, (std::vector<std::string>{"beforeDestruction"}));
    EXPECT_EQ(probe->getRefCount(), 0);
    // No reference is left that could trigger another release, so the test has to free the object
    // itself.
    delete probe;
}

TEST(Object, AllocatedOnStackIsNeverDeleted) {
    std::vector<std::string> log;
    Probe onStack(&log);
    // Leaves the object with a count of 1 that no pointer owns. The SmartPtr below moves it to 2
    // and back to 1, so zero, and with it the deletion of stack memory, is not reached.
    onStack.allocatedOnStack();
    { SmartPtr<Probe> p(&onStack); }
    EXPECT_EQ(onStack.getRefCount(), 1);
    EXPECT_TRUE(log.empty());
}

// The unlocked reference counts like any other: one object adopted, then shared, then released.
TEST(SmartPtr, AnAdoptedNewObjectCountsAndIsReleasedLikeAnyOther) {
    std::vector<std::string> log;
    {
        SmartPtr<Probe> adopted = SmartPtr<Probe>::adoptUnshared(new Probe(&log));
        EXPECT_EQ(adopted->getRefCount(), 1);
        SmartPtr<Probe> shared = adopted;
        EXPECT_EQ(adopted->getRefCount(), 2);
        // Allowed here because no other thread knows the object, although two pointers already
        // hold it.
        adopted->takeReferenceWhileUnshared();
        EXPECT_EQ(adopted->getRefCount(), 3);
        // Gives back the reference taken by hand. The two pointers then bring the count from 2 to
        // 0 at the end of the scope, and the hooks run once.
        adopted->decrementRefCount();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"beforeDestruction", "deleteObject"}));
    EXPECT_TRUE(SmartPtr<Probe>::adoptUnshared(nullptr).isNull());
}

TEST(SmartPtr, AssigningTheHeldPointerChangesNoCount) {
    // Declared before the pointer, so it is destroyed after it; the final release still writes to
    // the log.
    std::vector<std::string> log;
    SmartPtr<Probe> p(new Probe(&log));
    Probe* raw = p.get();
    // The pointer holds the only reference. Releasing it before taking the new one would bring the
    // count to 0 and delete the object being assigned.
    p = raw;
    EXPECT_EQ(raw->getRefCount(), 1);
    p = p;
    EXPECT_EQ(raw->getRefCount(), 1);
}

TEST(SmartPtr, NewReferenceIsTakenBeforeTheOldIsReleased) {
    std::vector<std::string> outerLog, innerLog;
    SmartPtr<Object> holder(new Probe(&outerLog));
    auto* child = new Probe(&innerLog);
    // From here the child has a count of 1, owned by the outer probe.
    static_cast<Probe*>(holder.get())->inner = child;
    // `child` is kept alive only by the object that `holder` is about to release.
    holder = static_cast<Object*>(child);
    EXPECT_EQ(outerLog, (std::vector<std::string>{"beforeDestruction", "deleteObject"}));
    EXPECT_TRUE(innerLog.empty());
    // The assignment raises the child to 2, then deleting the outer probe releases its `inner` and
    // leaves 1. In the opposite order the child would have died with the outer probe.
    EXPECT_EQ(child->getRefCount(), 1);
}

TEST(Object, AReferenceTakenUnlessReleasedNeedsAReferenceThere) {
    std::vector<std::string> log;
    SmartPtr<Probe> held(new Probe(&log));
    EXPECT_TRUE(held->incrementRefCountUnlessReleased());
    EXPECT_EQ(held->getRefCount(), 2);
    held->decrementRefCount();

    // Never referenced, and kept with count 0 by a refused destruction: both refuse, counting nothing.
    auto* fresh = new Probe(&log);
    auto* kept = new Probe(&log, false);
    { SmartPtr<Probe> p(kept); }
    for (Probe* probe : {fresh, kept}) {
        EXPECT_FALSE(probe->incrementRefCountUnlessReleased());
        EXPECT_EQ(probe->getRefCount(), 0);
    }
    // The single entry comes from the refused destruction of `kept`; the failed attempts in the
    // loop add none.
    EXPECT_EQ(log, (std::vector<std::string>{"beforeDestruction"}));
    delete fresh;
    delete kept;
}

namespace {

// Found by other threads through a pointer that its last release clears under a lock, as the plug-in
// hosts' contexts find their instances.
class Published : public Object {
public:
    Published(std::atomic<Published*>* slot, std::atomic_flag* lock, std::atomic<int>* destroyed)
        : mSlot(slot), mLock(lock), mDestroyed(destroyed) {}
    ~Published() override { mDestroyed->fetch_add(1); }
    // Runs once the count has reached zero but before the memory goes. A finder holding the lock
    // can finish its attempt on the object first; later finders load null and no longer touch it.
    bool beforeDestruction() override {
        while (mLock->test_and_set(std::memory_order_acquire)) {
        }
        // Relaxed order is enough, because the acquire and release on the lock order this store
        // against the finders' loads.
        mSlot->store(nullptr, std::memory_order_relaxed);
        mLock->clear(std::memory_order_release);
        return true;
    }

private:
    std::atomic<Published*>* mSlot;
    std::atomic_flag* mLock;
    std::atomic<int>* mDestroyed;
};

} // namespace

TEST(ObjectStress, ReferencesTakenUnlessReleasedNeverReviveAnObjectWhoseLastReferenceWent) {
    constexpr int ROUNDS = 500;
    std::atomic_flag lock = ATOMIC_FLAG_INIT;
    for (int round = 0; round < ROUNDS; ++round) {
        std::atomic<Published*> slot{nullptr};
        std::atomic<int> destroyed{0};
        auto* object = new Published(&slot, &lock, &destroyed);
        // The main thread's own reference, which keeps the object alive until both finders are
        // running.
        object->incrementRefCount();
        slot.store(object);
        std::atomic<int> started{0};
        std::vector<std::thread> finders;
        for (int t = 0; t < 2; ++t)
            finders.emplace_back([&] {
                started.fetch_add(1);
                for (;;) {
                    while (lock.test_and_set(std::memory_order_acquire)) {
                    }
                    Published* found = slot.load(std::memory_order_relaxed);
                    // Tried under the lock, which keeps the object from being freed meanwhile. If
                    // the count is already 0 this returns false, and the finder goes round again
                    // until the slot is cleared.
                    bool const retained = found != nullptr && found->incrementRefCountUnlessReleased();
                    lock.clear(std::memory_order_release);
                    if (found == nullptr)
                        return;
                    // Released after the lock is given back: this may be the last reference, and
                    // beforeDestruction() would then spin forever on a lock its own thread holds.
                    if (retained)
                        found->decrementRefCount();
                }
            });
        while (started.load() < 2)
            std::this_thread::yield();
        object->decrementRefCount();
        for (std::thread& finder : finders)
            finder.join();
        // A value of 0 would mean a lost release, and 2 an object revived after its last release
        // and destroyed again.
        ASSERT_EQ(destroyed.load(), 1) << "round " << round;
    }
}

namespace {

// Each thread has its own copy, so the destructor can tell which thread it runs on.
thread_local bool tOnReleasingThread = false;

// Counts whether its destructor ran on the thread that may only ever drop a reference unless it is the
// last (an audio thread, which hands a last reference back instead of freeing).
class Shared final : public RefCountable {
public:
    explicit Shared(std::atomic<int>* freedThere) : mFreedThere(freedThere) {}
    ~Shared() override {
        if (tOnReleasingThread)
            mFreedThere->fetch_add(1);
    }

private:
    std::atomic<int>* mFreedThere;
};

} // namespace

TEST(Object, DecrementUnlessLastKeepsTheLastReference) {
    std::atomic<int> freedThere{0};
    auto* shared = new Shared(&freedThere);
    shared->incrementRefCount();
    shared->incrementRefCount();
    EXPECT_TRUE(shared->decrementRefCountUnlessLast());
    EXPECT_EQ(shared->getRefCount(), 1);
    // At count 1 the call refuses and changes nothing, so the caller still owns that reference and
    // must pass it on or release it.
    EXPECT_FALSE(shared->decrementRefCountUnlessLast());
    EXPECT_EQ(shared->getRefCount(), 1);
    shared->decrementRefCount();
}

// Two holders drop their references at once, one of them only unless it is the last: whichever comes
// second, the object is freed exactly once and never on the releasing thread.
TEST(ObjectStress, AReferenceDroppedUnlessLastNeverFreesOnTheReleasingThread) {
    constexpr int ROUNDS = 2000;
    std::atomic<int> freedThere{0};
    for (int round = 0; round < ROUNDS; ++round) {
        auto* shared = new Shared(&freedThere);
        shared->incrementRefCount();
        shared->incrementRefCount();
        std::atomic<bool> go{false};
        // A plain bool suffices: it is written by the thread and read after join(), which orders
        // the two.
        bool last = false;
        std::thread releasing([&] {
            tOnReleasingThread = true;
            while (!go.load())
                std::this_thread::yield();
            last = !shared->decrementRefCountUnlessLast();
        });
        go = true;
        // If this comes first, the count goes from 2 to 1 and the other thread is refused, setting
        // `last`. If it comes second, it goes from 1 to 0 and frees the object here.
        shared->decrementRefCount();
        releasing.join();
        // Handed back: the other thread frees it.
        if (last)
            shared->decrementRefCount();
    }
    EXPECT_EQ(freedThere.load(), 0);
}

TEST(Object, AsStringEndsWithAtSignAndLowerCaseHexAddress) {
    std::vector<std::string> log;
    SmartPtr<Probe> p(new Probe(&log));
    std::string text = p->asString().getStdString();
    char expected[40];
    std::snprintf(expected, sizeof expected, "@%llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p.get())));
    // Keeps the subtraction below from wrapping when the text is shorter than the expected ending.
    ASSERT_GE(text.size(), std::strlen(expected));
    EXPECT_EQ(text.substr(text.size() - std::strlen(expected)), expected);
}

TEST(Object, ReleasingADestroyedObjectIsReported) {
    std::vector<std::string> log;
    // The object lives in a local buffer, so its count can still be read after the destructor
    // without touching freed heap memory.
    alignas(Probe) unsigned char storage[sizeof(Probe)];
    auto* probe = new (storage) Probe(&log);
    probe->~Probe();
    EXPECT_EQ(countOfDestroyed(probe), 0xFF000000u);
    // Turns the failed assertion into an exception whose report can be examined here.
    pushAssertionFailedHandler(THROW_EXCEPTION);
    try {
        releaseDestroyed(probe);
        ADD_FAILURE() << "no assertion";
    } catch (AssertionFailedException const& e) {
        std::string report = e.getMessage().getStdString();
        EXPECT_NE(report.find("Condition: (mRefCount & OBJECT_WAS_DELETED_MASK) == 0\n"
                              "Trying to call decrementRefCount() on an object which is already deleted (or junk)"),
                  std::string::npos);
        EXPECT_NE(report.find("File: src/main/cpp/Object\nLine: 95\n"), std::string::npos);
    }
    // Undoes the push; otherwise assertions in later tests would throw as well.
    popAssertionInteractionMode();
}

TEST(RefCountable, DeletesOnTheReleaseThatReachesZero) {
    // Static because a local struct cannot use an automatic variable of the function around it. It
    // is reset below so that a repeated run starts from 0 again.
    static int destroyed = 0;
    struct Counted : RefCountable {
        ~Counted() override { ++destroyed; }
    };
    destroyed = 0;
    {
        SmartPtr<Counted> a(new Counted);
        SmartPtr<Counted> b = a;
        EXPECT_EQ(a->getRefCount(), 2);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(Exception, CauseIsClonedOnceAndSharedByClones) {
    IOException cause(String("inner"));
    IOException outer(String("outer"), &cause);
    ASSERT_NE(outer.getCause(), nullptr);
    // The cause is a stack object, so the outer exception must hold a counted clone and not this
    // address.
    EXPECT_NE(outer.getCause(), &cause);
    EXPECT_EQ(outer.getCause()->getMessage(), "inner");
    int before = outer.getCause()->getRefCount();
    SmartPtr<Exception> copy(outer.clone());
    EXPECT_EQ(copy->getCause(), outer.getCause());
    // Cloning the outer exception adds one reference to the existing cause and makes no second
    // clone of it.
    EXPECT_EQ(outer.getCause()->getRefCount(), before + 1);
}

TEST(Exception, CauseSurvivesTheOriginal) {
    SmartPtr<Exception> outer;
    {
        IOException cause(String("gone"));
        // `cause` is destroyed at the end of this scope, so the message read below has to come
        // from the clone.
        outer = new IOException(String("outer"), &cause);
    }
    EXPECT_EQ(outer->getCause()->getMessage(), "gone");
}

TEST(Exception, MessagesOfTheTextExceptions) {
    EXPECT_EQ(NumberFormatException(String()).getMessage(), "Invalid number: ");
    EXPECT_EQ(NumberFormatException(String("x1")).getMessage(), "Invalid number: x1");
    EXPECT_EQ(NumberFormatException(String("custom"), String("t")).getText(), "t");
    InvalidUUIDException invalid(String("nope"));
    SmartPtr<Exception> clone(invalid.clone());
    // The cast relies on clone() returning the derived class, with the UUID text kept beside the
    // message.
    EXPECT_EQ(static_cast<InvalidUUIDException*>(clone.get())->getUUID(), "nope");
    EXPECT_EQ(clone->getMessage(), "Invalid UUID: nope");
    EXPECT_EQ(EOSException().getMessage(), "End of stream");
}

TEST(Exception, AsStringIsTheObjectFormNotTheMessage) {
    IOException e(String("secret message"));
    std::string text = e.asString().getStdString();
    EXPECT_EQ(text.find("secret message"), std::string::npos);
    EXPECT_NE(text.find('@'), std::string::npos);
}
