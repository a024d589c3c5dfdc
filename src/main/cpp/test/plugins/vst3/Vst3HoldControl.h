// The cross-process control block of our logging VST 3 test module (vst3_logging.cpp), for tests whose
// module runs in a host process: a file both map (its path in QUENDA_VST3_HOLD_CONTROL, which a host process
// inherits). While the test sets the hold word, a process call marks itself as held and waits, so that a
// test can act while a worker is inside the plug-in (the other hold words do the same for a bus activation,
// the component's deactivation and its terminate); the module records the order of the calls that change
// its IO state or processing and any of them that comes while a process call runs. Its objects all record
// into the one block. A zeroed file is a valid block; lock-free atomics only, which work across processes on
// a shared mapping. Vst3HoldControlFile makes, maps and names the file for a test.
#pragma once

#include "src/main/cpp/test/plugins/SharedControlFile.h"

#include <atomic>
#include <cstdint>

struct Vst3HoldControl {
    static constexpr int ORDER_LENGTH = 64;
    // The calls the order records.
    enum Call : int32_t {
        ACTIVATE_BUS = 1,   // IComponent::activateBus
        SET_ACTIVE = 2,     // IComponent::setActive
        ARRANGEMENTS = 3,   // IAudioProcessor::setBusArrangements
        SET_PROCESSING = 4, // IAudioProcessor::setProcessing
        PROCESS_BEGIN = 5,  // IAudioProcessor::process, as it begins
        PROCESS_END = 6,    // IAudioProcessor::process, as it returns
    };

    // ---- set by the test: while set, a process call waits until it is cleared
    std::atomic<int32_t> holdProcess;
    // ---- recorded by the module
    // 1 while a process call waits.
    std::atomic<int32_t> processHeld;
    // Process calls running now.
    std::atomic<int32_t> processing;
    // Recorded calls (another process call included) that came while a process call ran.
    std::atomic<int32_t> callsDuringProcess;
    // Calls recorded; only the first ORDER_LENGTH are kept.
    std::atomic<int32_t> count;
    std::atomic<int32_t> calls[ORDER_LENGTH];
    // ---- set by the test: while set, an activateBus waits until it is cleared
    std::atomic<int32_t> holdActivation;
    // ---- recorded by the module: 1 while an activateBus waits
    std::atomic<int32_t> activationHeld;
    // ---- set by the test: while set, a component's setActive(false) waits until it is cleared
    std::atomic<int32_t> holdDeactivation;
    // ---- recorded by the module: 1 while a setActive(false) waits
    std::atomic<int32_t> deactivationHeld;
    // ---- set by the test: while set, the component's terminate waits until it is cleared
    std::atomic<int32_t> holdTerminate;
    // ---- recorded by the module: 1 while a terminate waits
    std::atomic<int32_t> terminateHeld;
};

static_assert(std::atomic<int32_t>::is_always_lock_free, "the block is shared across processes");

inline constexpr char const* VST3_HOLD_CONTROL_VARIABLE = "QUENDA_VST3_HOLD_CONTROL";

// The block in a file of the test's own (SharedControlFile).
class Vst3HoldControlFile : public SharedControlFile<Vst3HoldControl> {
public:
    Vst3HoldControlFile() : SharedControlFile(VST3_HOLD_CONTROL_VARIABLE, "quenda-vst3-hold-") {}
};
