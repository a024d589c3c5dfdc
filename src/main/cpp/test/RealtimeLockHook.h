// A counting hook on the blocking primitives for the tests that show a processing path locks nothing:
// between start and stop, every pthread mutex lock (also try, timed and clock locks), condition-variable
// wait, read-write lock and semaphore wait made on the calling thread is counted. Locks taken inside the
// C library by its own means (stdio's, the allocator's) do not pass through these entry points and are
// not counted; std::mutex and std::condition_variable are.
//
// The hook defines the pthread entry points in the test executable and forwards each call to the next
// definition (the sanitizer's or the C library's). Under ThreadSanitizer, which must see every lock, it
// defines nothing and counts nothing (isLockCountingAvailable answers false). Linking the source into a
// test executable installs the hook.
#pragma once

namespace enginetest {

bool isLockCountingAvailable();
// Counts only the calls made on the calling thread until the stop.
void startCountingLocksOnThisThread();
// The calls since the start.
long stopCountingLocks();

} // namespace enginetest
