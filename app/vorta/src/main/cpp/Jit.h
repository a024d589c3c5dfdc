// The DSP language's LLVM compiler. LLVM's process-wide state (the host's target, its machine-code layer,
// assembly printer and parser, the pass registry) is set up once by the engine's entry, early at start-up
// and before any other thread uses LLVM, with initializeLLVM(); terminateLLVM() tears it down at the very
// end. Both run on the main thread.
#pragma once

namespace vorta {

class Jit {
public:
    // Registers the host's target with LLVM and initialises the global pass registry. Calling it again
    // changes nothing. Main thread, before LLVM is used anywhere else.
    static void initializeLLVM();
    // llvm_shutdown: LLVM's managed statics are destroyed. Nothing may use LLVM afterwards.
    static void terminateLLVM();
};

} // namespace vorta
