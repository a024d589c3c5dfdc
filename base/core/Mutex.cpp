/*
 * Forwards two kinds of lock to pthread mutexes: a plain one with default attributes, which its
 * owner must not lock again, and a recursive one, which its owner may lock repeatedly and must
 * unlock as often.
 */
#include "base/core/Mutex.h"

#include "base/core/Assert.h"

namespace base::core {

Mutex::Mutex() {
    if (pthread_mutex_init(&mMutex, nullptr) != 0)
        QUENDA_FATAL_STATE("pthread_mutex_init failed");
}

Mutex::~Mutex() {
    pthread_mutex_destroy(&mMutex);
}

void Mutex::lock() {
    pthread_mutex_lock(&mMutex);
}

// False means the lock was not taken, whatever the reason, so the caller must not unlock then.
bool Mutex::tryLock() {
    return pthread_mutex_trylock(&mMutex) == 0;
}

void Mutex::unlock() {
    pthread_mutex_unlock(&mMutex);
}

RecursiveMutex::RecursiveMutex() {
    pthread_mutexattr_t attributes;
    if (pthread_mutexattr_init(&attributes) != 0)
        QUENDA_FATAL_STATE("pthread_mutexattr_init() failed");
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    if (pthread_mutex_init(&mMutex, &attributes) != 0)
        QUENDA_FATAL_STATE("pthread_mutex_init() failed");
    pthread_mutexattr_destroy(&attributes);
}

RecursiveMutex::~RecursiveMutex() {
    pthread_mutex_destroy(&mMutex);
}

void RecursiveMutex::lock() {
    pthread_mutex_lock(&mMutex);
}

bool RecursiveMutex::tryLock() {
    return pthread_mutex_trylock(&mMutex) == 0;
}

void RecursiveMutex::unlock() {
    pthread_mutex_unlock(&mMutex);
}

} // namespace base::core
