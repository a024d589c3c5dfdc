#include "app/vorta/src/main/cpp/Jit.h"

#include <llvm-c/Target.h>
#include <llvm/InitializePasses.h>
#include <llvm/Pass.h>
#include <llvm/PassRegistry.h>
#include <llvm/Support/ManagedStatic.h>
#include <llvm/Support/TargetSelect.h>

namespace vorta {

void Jit::initializeLLVM() {
#if defined(__x86_64__) || defined(__i386__)
    LLVMInitializeX86TargetInfo();
    LLVMInitializeX86Target();
    LLVMInitializeX86TargetMC();
    LLVMInitializeX86AsmParser();
    LLVMInitializeX86AsmPrinter();
    LLVMInitializeX86Disassembler();
#else
    llvm::InitializeNativeTarget();
    llvm::InitializeNativeTargetAsmParser();
    llvm::InitializeNativeTargetAsmPrinter();
    llvm::InitializeNativeTargetDisassembler();
#endif
    llvm::TimePassesIsEnabled = false;

    llvm::PassRegistry& registry = *llvm::PassRegistry::getPassRegistry();
    llvm::initializeCore(registry);
    llvm::initializeTransformUtils(registry);
    llvm::initializeScalarOpts(registry);
    llvm::initializeObjCARCOpts(registry);
    llvm::initializeVectorization(registry);
    llvm::initializeInstCombine(registry);
    llvm::initializeAggressiveInstCombine(registry);
    llvm::initializeIPO(registry);
    llvm::initializeInstrumentation(registry);
    llvm::initializeAnalysis(registry);
    llvm::initializeCodeGen(registry);
    llvm::initializeGlobalISel(registry);
    llvm::initializeTarget(registry);
}

void Jit::terminateLLVM() {
    llvm::llvm_shutdown();
}

} // namespace vorta
