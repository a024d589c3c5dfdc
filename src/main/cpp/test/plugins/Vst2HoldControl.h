// The control block of our holding VST 2 test plug-in (vst2_hold.cpp), shared by the plug-in and the
// test through a file both map (its path in QUENDA_VST2_HOLD_CONTROL, which a host process inherits), so
// that the test sees the same words whether the plug-in runs in the engine's process or in a host
// process. A zeroed file is a valid block. Lock-free atomics only, which work across processes on a
// shared mapping.
#pragma once

#include <atomic>
#include <cstdint>

struct Vst2HoldControl {
    static constexpr int MAX_EFFECTS = 512;

    struct Effect {
        // ---- recorded by the plug-in
        std::atomic<int32_t> processing;
        std::atomic<int32_t> processCalls;
        // effMainsChanged(0) and effStopProcess calls.
        std::atomic<int32_t> stops;
        std::atomic<int32_t> closes;
        std::atomic<int32_t> closesWhileProcessing;
        // Closes of an effect that had been processed while the test had not marked it let go of.
        std::atomic<int32_t> closesBeforeLetGo;
        // Any call that reached the effect after its close.
        std::atomic<int32_t> callsAfterClose;
        // ---- set by the test: the node let go of the effect (it makes no further call into it)
        std::atomic<int32_t> letGo;
    };

    // ---- set by the test: while set, a process call waits until it is cleared
    std::atomic<int32_t> hold;
    // ---- recorded by the plug-in
    // 1 + the index of the effect whose process call waits now; 0 when none waits.
    std::atomic<int32_t> held;
    // 1 + the index of the effect of the latest process call; 0 before the first.
    std::atomic<int32_t> lastProcessed;
    // Effects made under this block, indexed from 0 in the order the module made them.
    std::atomic<int32_t> created;
    Effect effects[MAX_EFFECTS];

    // ---- a stop that holds, and the order of each effect's calls
    static constexpr int ORDER_LENGTH = 32;
    // The calls of an effect that its order records; a run of bus queries is one IO entry.
    enum Call : int32_t {
        START = 1,      // effStartProcess
        STOP_BEGIN = 2, // effStopProcess, as it begins
        STOP_END = 3,   // effStopProcess, as it returns
        SUSPEND = 4,    // effMainsChanged(0)
        RESUME = 5,     // effMainsChanged(1)
        CLOSE = 6,      // effClose
        IO = 7,         // effGetInputProperties, effGetOutputProperties
    };
    struct CallOrder {
        // Calls recorded; only the first ORDER_LENGTH are kept.
        std::atomic<int32_t> count;
        std::atomic<int32_t> calls[ORDER_LENGTH];
        // Stops of the effect running now.
        std::atomic<int32_t> stopping;
        // Calls of any kind (process included) that reached the effect while a stop of it ran.
        std::atomic<int32_t> callsDuringStop;
    };
    // ---- set by the test: while set, an effStopProcess waits until it is cleared (one that comes while
    // another stop of the same effect runs does not wait)
    std::atomic<int32_t> holdStop;
    // ---- set by the test: the next process call clears it and tells the host its buses changed
    // (audioMasterIOChanged), which makes the host restart processing
    std::atomic<int32_t> reportIoChange;
    // ---- recorded by the plug-in
    // 1 + the index of the effect whose stop waits now; 0 when none waits.
    std::atomic<int32_t> stopHeld;
    CallOrder orders[MAX_EFFECTS];
    // ---- set by the test: while set, the load of an effect (the module's entry) waits until it is
    // cleared
    std::atomic<int32_t> loadHold;
    // ---- recorded by the plug-in: 1 + the index of the effect whose load waits now; 0 when none waits
    std::atomic<int32_t> loadHeld;
    // ---- recorded by the plug-in, per effect: calls of any kind (another process call included) that
    // reached the effect while a process call of it ran
    std::atomic<int32_t> callsDuringProcess[MAX_EFFECTS];

    // ---- calls of the host's main thread that hold: each waits while the test's word is set
    // effMainsChanged(0), a suspend
    std::atomic<int32_t> holdSuspend;
    // effClose
    std::atomic<int32_t> holdClose;
    // 1 + an opcode of the dispatcher (effSetProgram, effGetProgramName ...); 0 holds none
    std::atomic<int32_t> holdOpcode;
    // ---- recorded by the plug-in: 1 + the index of the effect whose held suspend, close or opcode waits now;
    // 0 when none waits
    std::atomic<int32_t> dispatchHeld;
    // ---- set by the test: each process call lasts at least this many microseconds (a busy plug-in)
    std::atomic<int32_t> processMicros;

    // ---- a main-thread call that is only slow, the editor, and a hold under stdio's lock
    // ---- set by the test: the next call of this opcode (1 + the opcode; 0 none) lasts slowMilliseconds, then
    // returns; that call clears the word
    std::atomic<int32_t> slowOpcode;
    std::atomic<int32_t> slowMilliseconds;
    // ---- recorded by the plug-in: slow calls that have returned
    std::atomic<int32_t> slowReturned;
    // ---- set by the test before the load: the effect has an editor (effFlagsHasEditor), which makes a window of
    // its own in the host's (so that the host opens it and ticks it with effEditIdle)
    std::atomic<int32_t> editor;
    // ---- recorded by the plug-in: effEditOpen calls that made the editor's window
    std::atomic<int32_t> editorsOpened;
    // ---- set by the test: a held suspend, close or opcode first takes stdio's lock on the standard error stream
    // (flockfile(stderr)) and keeps it
    std::atomic<int32_t> holdStderrLock;
    // ---- set by the test: an effClose ends the host process at once with this exit status (0: none does),
    // as a plug-in that takes its host down as it goes
    std::atomic<int32_t> exitInClose;
};

static_assert(std::atomic<int32_t>::is_always_lock_free, "the block is shared across processes");
