// The scope of one task of a chunk's parallel work on whichever thread runs it (a worker of the "audio"
// pool, or the device thread while it waits for the pool). It marks the thread as a real-time one for the
// media queue (MediaQueue::markRealtimeThread), as the device thread marks itself at each block, so that
// the work takes the real-time paths (pooled jobs, a full queue refusing instead of running the job under
// the media mutex) on the workers too; the mark stays, a worker of the pool running audio work only.
//
// The real-time test's probe, a library preloaded into the engine program (test/realtime-probe), defines
// the hook quenda_realtime_probe_task to learn which threads run a chunk's audio work besides the device
// thread and when: phase 0 as a task starts, 1 when it ends. No other run has the hook, and then a scope
// costs a thread-local store, a load and a branch on each side. Real-time safe.
#pragma once

#include "src/main/cpp/io/MediaQueue.h"

namespace engine {

using RealtimeTaskProbe = void (*)(int phase);

// Looked up once, before main.
extern RealtimeTaskProbe const gRealtimeTaskProbe;

class RealtimeTaskScope {
public:
    RealtimeTaskScope() noexcept {
        MediaQueue::markRealtimeThread(true);
        if (gRealtimeTaskProbe != nullptr)
            gRealtimeTaskProbe(0);
    }
    ~RealtimeTaskScope() {
        if (gRealtimeTaskProbe != nullptr)
            gRealtimeTaskProbe(1);
    }
    RealtimeTaskScope(RealtimeTaskScope const&) = delete;
    RealtimeTaskScope& operator=(RealtimeTaskScope const&) = delete;
};

// Looked up once, before main: the probe's hook quenda_realtime_probe_stretch.
extern RealtimeTaskProbe const gStretchTaskProbe;

// The scope of one task of a time-stretch engine (its segment, block or stop task, on an "Audio Task" pool
// thread, or at once on the rendering thread offline): tells the real-time test's probe, when it is
// preloaded, that the thread runs one (phase 0 as it starts, 1 as it ends), so that the stretch tasks are
// counted apart from the chunk's parallel work. It marks nothing itself (the task marks a pool thread for
// the media queue). Without the probe a scope costs a load and a branch on each side. Real-time safe.
class StretchTaskScope {
public:
    StretchTaskScope() noexcept {
        if (gStretchTaskProbe != nullptr)
            gStretchTaskProbe(0);
    }
    ~StretchTaskScope() {
        if (gStretchTaskProbe != nullptr)
            gStretchTaskProbe(1);
    }
    StretchTaskScope(StretchTaskScope const&) = delete;
    StretchTaskScope& operator=(StretchTaskScope const&) = delete;
};

} // namespace engine
