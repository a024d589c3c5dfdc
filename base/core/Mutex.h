// Blocking mutexes behind one abstract interface, a spin lock that never sleeps, and the scoped guard.
// Thin wrappers over POSIX: a failing system call at construction is a broken process (a fatal state),
// never an error to handle. Any thread.
#pragma once

#include "base/core/Object.h"

#include <atomic>
#include <cstdint>
#include <pthread.h>

namespace base::core {

class AbstractMutex : public NonCopyable, public NonMovable {
public:
    virtual ~AbstractMutex() {}
    virtual void lock() = 0;
    virtual bool tryLock() = 0;
    virtual void unlock() = 0;
    virtual bool isRecursive() const = 0;
};

class Mutex : public AbstractMutex {
public:
    Mutex();
    ~Mutex() override;
    void lock() override;
    bool tryLock() override;
    void unlock() override;
    bool isRecursive() const override { return false; }
    pthread_mutex_t* getLowLevelMutex() { return &mMutex; }

private:
    pthread_mutex_t mMutex;
};

class RecursiveMutex : public AbstractMutex {
public:
    RecursiveMutex();
    ~RecursiveMutex() override;
    void lock() override;
    bool tryLock() override;
    void unlock() override;
    bool isRecursive() const override { return true; }
    pthread_mutex_t* getLowLevelMutex() { return &mMutex; }

private:
    pthread_mutex_t mMutex;
};

// Never enters the kernel: lock() retries a compare-and-swap with a pause back-off that doubles from
// 1 up to maxSpin pauses and stays there; it never sleeps or yields. For very short critical sections.
class SpinMutex : public NonCopyable, public NonMovable {
public:
    explicit SpinMutex(int maxSpin) : mMaxSpin(maxSpin) {}

    void lock() noexcept {
        int32_t n = 1;
        while (!tryLock()) {
            for (int32_t i = 0; i < n; ++i)
                pause();
            n = n * 2 < mMaxSpin ? n * 2 : mMaxSpin;
        }
    }
    bool tryLock() noexcept {
        int32_t expected = 0;
        return mFlag.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed);
    }
    void unlock() noexcept { mFlag.store(0, std::memory_order_release); }

private:
    static void pause() noexcept {
#if defined(__i386__) || defined(__x86_64__)
        __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
        asm volatile("yield");
#endif
    }

    std::atomic<int32_t> mFlag{0};
    int32_t mMaxSpin;
};

// Holds a SpinMutex for its scope (real-time safe: no kernel call).
class SpinLockGuard : public NonCopyable, public NonMovable {
public:
    explicit SpinLockGuard(SpinMutex& mutex) noexcept : mMutex(mutex) { mMutex.lock(); }
    ~SpinLockGuard() { mMutex.unlock(); }

private:
    SpinMutex& mMutex;
};

class LockGuard : public NonCopyable, public NonMovable {
public:
    explicit LockGuard(AbstractMutex& mutex) : mMutex(mutex) { mMutex.lock(); }
    ~LockGuard() { mMutex.unlock(); }
    AbstractMutex& getMutex() const { return mMutex; }

private:
    AbstractMutex& mMutex;
};

} // namespace base::core
