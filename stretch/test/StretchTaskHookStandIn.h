// A recording stand-in for the real-time probe's stretch-task hook, in a small shared library of the
// stretch-task scope test (stretch-task-hook-standin): it defines quenda_realtime_probe_stretch, so that the
// engine's own lookup of the hook (dlsym over the process's global scope, before main) finds it in any
// executable linked with the library. Every call of the hook, and every mark a test makes from a thread
// where the task's work happens, takes the next entry of one fixed log: what it was and which thread
// (kernel thread id) made it.
//
// Threads: the hook and mark from any thread; clear only while no stretch task runs. Real-time safe: one
// atomic increment and one atomic store per entry, nothing allocated, nothing locked; entries past the log's
// capacity are counted and dropped.
#pragma once

#include <cstdint>
#include <sys/types.h>

namespace stretchhook {

// What an entry records.
enum Kind : int {
    SCOPE_OPENS = 0,  // the hook's phase 0
    SCOPE_CLOSES = 1, // the hook's phase 1
    WORK = 2,         // a mark of the test's: the task's work ran here
    OTHER_PHASE = 3,  // the hook called with a phase that is neither
};

struct Entry {
    Kind kind;
    pid_t thread;
};

constexpr int CAPACITY = 256;

__attribute__((visibility("default"))) void mark();
// Entries claimed so far (may run ahead of those written yet, and past CAPACITY).
__attribute__((visibility("default"))) int claimed();
// Entry i once its writer has stored it; false while it has not, or when i is out of the log.
__attribute__((visibility("default"))) bool entry(int i, Entry& out);
__attribute__((visibility("default"))) void clear();

} // namespace stretchhook
