// A counting hook on the heap for the tests that show a processing path allocates nothing: every
// allocation made anywhere in the process between start and stop is counted.
//
// Under ASan and TSan the sanitizer owns malloc, so the count comes from its allocation hooks; in a plain
// build the C allocator's entry points are wrapped (RealtimeAllocationHook.cpp) and forward to glibc's own.
// Linking the source into a test executable installs the hook.
#pragma once

namespace enginetest {

void startCountingAllocations();
// Counts only the allocations made on the calling thread (another thread's, a background writer's, say,
// are left out) until the stop.
void startCountingAllocationsOnThisThread();
// The allocations since the start.
long stopCountingAllocations();
// The blocks freed (null left out) between the last start and its stop, on the threads counted.
long countedFrees();

} // namespace enginetest
