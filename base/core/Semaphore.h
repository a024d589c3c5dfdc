// A counting semaphore, either private to the process or shared with other processes under a
// shared-resource name (see SharedResourceName.h). A named semaphore lives in the system from its
// server's creation until the server's destruction unlinks the name; a client that opened it keeps a
// working handle after that. Not reference counted: the creator owns and deletes it. Any thread.
#pragma once

#include "base/core/Object.h"
#include "base/core/String.h"

#include <cstdint>
#include <semaphore.h>

namespace base::core {

template <typename Handle>
class SemaphoreTemplate;

template <>
class SemaphoreTemplate<sem_t*> : public NonCopyable, public NonMovable {
public:
    // An unnamed semaphore of this process. Throws IOException when it cannot be set up.
    explicit SemaphoreTemplate(int initialCount);
    ~SemaphoreTemplate();

    // Creates the named semaphore of `name`, replacing one a crashed process left behind. The caller
    // owns the result. Throws IOException (after writing the message to the error stream).
    static SemaphoreTemplate* createServer(String const& name, int initialCount);
    // Creates the named semaphore of `name` only when nothing of that name exists yet (exclusive create,
    // mode 0600). Unlike createServer it never unlinks what is there: under a name we chose at random an
    // existing object belongs to somebody else. Throws IOException (after writing the message to the
    // error stream).
    static SemaphoreTemplate* createServerExclusive(String const& name, int initialCount);
    // Opens the named semaphore a server created. The caller owns the result. Throws IOException.
    static SemaphoreTemplate* createClient(String const& name);

    // Blocks until it can decrement; throws IOException on a failure other than an interruption.
    void wait();
    bool tryWait();
    // Waits at most `seconds`, measured on the monotonic clock so that a step of the wall clock
    // neither stalls nor shortens the wait. Every failure (an interruption too) gives false.
    bool timedWait(double seconds);
    // Waits until the absolute CLOCK_REALTIME time `deadline`, in nanoseconds since the epoch.
    bool timedWaitUntil(int64_t deadline);
    // Increments `count` times; nothing for count <= 0.
    void release(int count);

    String const& getName() const { return mName; }

private:
    enum Kind : int32_t {
        NAMED_SERVER = 0,
        NAMED_CLIENT = 1,
        UNNAMED = 2,
    };

    SemaphoreTemplate(sem_t* semaphore, String const& name, Kind kind)
        : mSemaphore(semaphore), mName(name), mKind(kind) {}

    sem_t* mSemaphore;
    String mName;
    Kind mKind;
};

using Semaphore = SemaphoreTemplate<sem_t*>;

} // namespace base::core
