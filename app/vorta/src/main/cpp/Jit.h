// The DSP language's LLVM compiler. LLVM's process-wide state (the host's target, its machine-code layer,
// assembly printer and parser, the pass registry) is set up once by the engine's entry, early at start-up
// and before any other thread uses LLVM, with initializeLLVM(); terminateLLVM() tears it down at the very
// end. Both run on the main thread.
//
// A Jit is one compile worker's LLVM set-up (context, target machine, MCJIT engine, O3 pipeline), built on
// the thread that creates the pool and then used only by that worker's thread. Its engine keeps every
// module it compiled for the life of the worker, so the addresses a descriptor holds never dangle.
#pragma once

#include <llvm/ExecutionEngine/ExecutionEngine.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Passes/StandardInstrumentations.h>
#include <llvm/Target/TargetMachine.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace vorta {

class JitTask;

class Jit {
public:
    // Registers the host's target with LLVM and initialises the global pass registry. Calling it again
    // changes nothing. Main thread, before LLVM is used anywhere else.
    static void initializeLLVM();
    // llvm_shutdown: LLVM's managed statics are destroyed. Nothing may use LLVM afterwards.
    static void terminateLLVM();

    // Builds the worker's LLVM state for the host processor; index 0 prints the processor line. Throws
    // std::runtime_error when the host's target, its features or the execution engine cannot be had.
    explicit Jit(uint64_t index);
    ~Jit();
    Jit(Jit const&) = delete;
    Jit& operator=(Jit const&) = delete;

    // Compiles the task's entry: state 1, then 2 with the interface's descriptor filled, or 3 with the
    // error text set. Does not wake the task's waiters. The worker's thread only.
    void compile(JitTask& task);

    // LLVM's fatal-error handler: ends the process with "Fatal state: " and LLVM's reason.
    static void llvmFatalErrorHandler(void* userData, char const* reason, bool generateCrashDiagnostics);

    // The buffer and module identifier of an IR text: its MD5 digest as 32 lowercase hexadecimal digits.
    static std::string getModuleIdentifier(std::string const& ir);

    // The sum of the durations of all successful compilations in this process, in milliseconds.
    static int64_t getTotalCompileTimeMillis() noexcept { return sTotalCompileTimeMillis.load(); }

private:
    std::unique_ptr<llvm::LLVMContext> mContext;
    std::string mTargetTriple;
    llvm::Target const* mTarget = nullptr;
    llvm::TargetMachine* mTargetMachine = nullptr; // owned by the engine once it exists
    std::unique_ptr<llvm::ExecutionEngine> mEngine;
    std::string mEngineErrorText;
    std::unique_ptr<llvm::PassInstrumentationCallbacks> mInstrumentationCallbacks;
    std::unique_ptr<llvm::StandardInstrumentations> mStandardInstrumentations;
    std::unique_ptr<llvm::LoopAnalysisManager> mLoopAnalysisManager;
    std::unique_ptr<llvm::FunctionAnalysisManager> mFunctionAnalysisManager;
    std::unique_ptr<llvm::CGSCCAnalysisManager> mCGSCCAnalysisManager;
    std::unique_ptr<llvm::ModuleAnalysisManager> mModuleAnalysisManager;
    std::unique_ptr<llvm::PassBuilder> mPassBuilder;
    std::unique_ptr<llvm::ModulePassManager> mModulePassManager;

    static std::atomic<int64_t> sTotalCompileTimeMillis;
};

} // namespace vorta
