/*
 * Wraps POSIX semaphores, either unnamed ones in heap memory for the threads of one process or
 * named ones that processes open by a shared name. mKind records which, and the destructor cleans
 * up accordingly: a named server also removes the name, a client only closes its handle. Failures
 * to create or open throw, those of named semaphores after being logged. wait blocks until it gets
 * a count, while the try and timed forms report by their result whether they took one.
 */
#include "base/core/Semaphore.h"

#include "base/core/Assert.h"
#include "base/core/Exception.h"
#include "base/core/Process.h"
#include "base/core/SharedResourceName.h"
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <limits>

namespace base::core {

namespace {

// ns may be anything a deadline computation produced; tv_nsec must end up in [0, 1e9) or the wait
// fails with EINVAL without even trying to decrement.
timespec makeTimespec(int64_t seconds, int64_t nanos) {
    seconds += nanos / 1000000000;
    nanos %= 1000000000;
    // C++ division rounds towards zero, so a negative remainder borrows a second: 5 s and -1 ns
    // become 4 s and 999999999 ns.
    if (nanos < 0) {
        nanos += 1000000000;
        seconds -= 1;
    }
    timespec result;
    constexpr int64_t MAX_SECONDS = static_cast<int64_t>(std::numeric_limits<time_t>::max());
    // A time before zero becomes 0, which is simply a deadline long past.
    result.tv_sec = static_cast<time_t>(seconds < 0 ? 0 : seconds > MAX_SECONDS ? MAX_SECONDS : seconds);
    result.tv_nsec = static_cast<long>(nanos);
    return result;
}

// seconds * 1e9 truncated, without the undefined conversion of a value outside int64_t.
int64_t secondsToNanos(double seconds) {
    // Just below the int64_t maximum of about 9.22e18, leaving room for timedWait to add the
    // current nanoseconds without overflow.
    constexpr double LIMIT = 9.0e18;
    double nanos = seconds * 1000000000.0;
    // Written as a negation so that NaN, which fails every comparison, lands here too and gives 0.
    if (!(nanos > -LIMIT))
        return nanos != nanos ? 0 : -static_cast<int64_t>(LIMIT);
    if (nanos >= LIMIT)
        return static_cast<int64_t>(LIMIT);
    return static_cast<int64_t>(nanos);
}

// Only ever a new object: an existing one of the name makes it fail.
sem_t* openNew(std::string const& fullName, int initialCount) {
    return sem_open(fullName.c_str(), O_CREAT | O_EXCL, 0600, static_cast<unsigned int>(initialCount));
}

[[noreturn]] void reportAndThrow(char const* what, String const& name) {
    String message(StringBuilder(what) + name + ": " + getSystemError());
    getError()->writeLine(message);
    throw IOException(message);
}

} // namespace

SemaphoreTemplate<sem_t*>::SemaphoreTemplate(int initialCount) : mSemaphore(nullptr), mKind(UNNAMED) {
    mSemaphore = static_cast<sem_t*>(std::malloc(sizeof(sem_t)));
    if (mSemaphore == nullptr)
        throw IOException(String("Failed to allocate memory for semaphore"));
    // The second argument 0 limits the semaphore to this process's threads. A negative count turns
    // into a huge unsigned value, which sem_init rejects. The memory is freed here because no
    // destructor runs after a throwing constructor.
    if (sem_init(mSemaphore, 0, static_cast<unsigned int>(initialCount)) != 0) {
        std::free(mSemaphore);
        mSemaphore = nullptr;
        throw IOException(String("Could not initialize semaphore"));
    }
}

SemaphoreTemplate<sem_t*>::~SemaphoreTemplate() {
    if (mKind == UNNAMED) {
        sem_destroy(mSemaphore);
        std::free(mSemaphore);
        return;
    }
    sem_close(mSemaphore);
    // Only the name goes away; clients that have the semaphore open can keep using it.
    if (mKind == NAMED_SERVER)
        sem_unlink(getSharedResourceName(mName).c_str());
}

// Takes the name over: if the first attempt fails, the name is removed and creation tried once
// more. Processes holding the old semaphore keep it and no longer meet those that open the new
// one. Use createServerExclusive where an existing name must count as an error.
SemaphoreTemplate<sem_t*>* SemaphoreTemplate<sem_t*>::createServer(String const& name, int initialCount) {
    std::string fullName = getSharedResourceName(name);
    sem_t* semaphore = openNew(fullName, initialCount);
    if (semaphore == SEM_FAILED) {
        // Typically left behind by a process that crashed before it could unlink it.
        sem_unlink(fullName.c_str());
        semaphore = openNew(fullName, initialCount);
    }
    if (semaphore == SEM_FAILED)
        reportAndThrow("Could not create named server semaphore ", name);
    return new SemaphoreTemplate(semaphore, name, NAMED_SERVER);
}

SemaphoreTemplate<sem_t*>* SemaphoreTemplate<sem_t*>::createServerExclusive(String const& name, int initialCount) {
    sem_t* semaphore = openNew(getSharedResourceName(name), initialCount);
    if (semaphore == SEM_FAILED)
        reportAndThrow("Could not create named server semaphore ", name);
    return new SemaphoreTemplate(semaphore, name, NAMED_SERVER);
}

SemaphoreTemplate<sem_t*>* SemaphoreTemplate<sem_t*>::createClient(String const& name) {
    // Without O_CREAT this opens only an existing semaphore, so the server must have been created
    // first.
    sem_t* semaphore = sem_open(getSharedResourceName(name).c_str(), 0);
    if (semaphore == SEM_FAILED)
        reportAndThrow("Could not create named client semaphore ", name);
    return new SemaphoreTemplate(semaphore, name, NAMED_CLIENT);
}

void SemaphoreTemplate<sem_t*>::wait() {
    while (sem_wait(mSemaphore) != 0) {
        // A signal handler can interrupt sem_wait; returning then would look like a count that was
        // never released.
        if (errno != EINTR)
            throw IOException(String(StringBuilder("Error waiting for semaphore: ") + getSystemError()));
    }
}

bool SemaphoreTemplate<sem_t*>::tryWait() {
    return sem_trywait(mSemaphore) == 0;
}

bool SemaphoreTemplate<sem_t*>::timedWait(double seconds) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The monotonic clock is unaffected by changes to the system time. At 10.8 s, waiting 1.5 s
    // gives 10 s and 2300000000 ns, normalised to 12 s and 300000000 ns.
    timespec deadline = makeTimespec(now.tv_sec, now.tv_nsec + secondsToNanos(seconds));
    return sem_clockwait(mSemaphore, CLOCK_MONOTONIC, &deadline) == 0;
}

// The deadline is in nanoseconds on the real-time clock, counted from the epoch, because
// sem_timedwait measures against that clock. A monotonic reading would not fit here.
bool SemaphoreTemplate<sem_t*>::timedWaitUntil(int64_t deadline) {
    timespec absolute = makeTimespec(deadline / 1000000000, deadline % 1000000000);
    return sem_timedwait(mSemaphore, &absolute) == 0;
}

void SemaphoreTemplate<sem_t*>::release(int count) {
    // Posts one unit at a time, so waiters may wake before the loop ends; a count of zero or less
    // posts nothing.
    for (int i = 0; i < count; ++i) {
        if (sem_post(mSemaphore) != 0)
            QUENDA_FATAL_STATE("sem_post() failed");
    }
}

} // namespace base::core
