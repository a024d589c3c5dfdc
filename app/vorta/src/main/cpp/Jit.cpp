#include "app/vorta/src/main/cpp/Jit.h"

#include "app/vorta/src/main/cpp/ComponentInterface.h"
#include "app/vorta/src/main/cpp/JitPool.h"
#include "app/vorta/src/main/cpp/model/PortInfo.h"
#include "base/core/Assert.h"
#include "base/core/MD5.h"
#include "base/core/StandardStreams.h"
#include "base/core/Time.h"

#include <llvm-c/Target.h>
#include <llvm/ExecutionEngine/MCJIT.h>
#include <llvm/ExecutionEngine/RTDyldMemoryManager.h>
#include <llvm/IR/Mangler.h>
#include <llvm/IR/Module.h>
#include <llvm/IRReader/IRReader.h>
#include <llvm/InitializePasses.h>
#include <llvm/MC/SubtargetFeature.h>
#include <llvm/MC/TargetRegistry.h>
#include <llvm/Pass.h>
#include <llvm/PassRegistry.h>
#include <llvm/Support/DynamicLibrary.h>
#include <llvm/Support/Host.h>
#include <llvm/Support/ManagedStatic.h>
#include <llvm/Support/MemoryBuffer.h>
#include <llvm/Support/SourceMgr.h>
#include <llvm/Support/TargetSelect.h>

#include <stdexcept>
#include <utility>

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

std::atomic<int64_t> Jit::sTotalCompileTimeMillis{0};

namespace {

// Where the process ends on an LLVM fatal error.
char const* const JIT_SOURCE = "app/vorta/src/main/cpp/Jit";
constexpr int FATAL_ERROR_LINE = 347;

// The two runtime functions compiled code calls, found by the engine's default symbol lookup. Registered
// explicitly so that they are found whether or not the executable exports its symbols.
void registerRuntimeSymbols() {
    llvm::sys::DynamicLibrary::AddSymbol("__vorta_assertion_failed",
                                         reinterpret_cast<void*>(&__vorta_assertion_failed));
    llvm::sys::DynamicLibrary::AddSymbol("_ZN5vorta10getContextEPv", reinterpret_cast<void*>(&vorta::getContext));
}

llvm::TargetOptions makeTargetOptions() {
    llvm::TargetOptions options;
    options.UnsafeFPMath = true;
    options.NoInfsFPMath = true;
    options.NoNaNsFPMath = true;
    options.NoTrappingFPMath = true;
    options.NoSignedZerosFPMath = true;
    options.AllowFPOpFusion = llvm::FPOpFusion::Fast;
    options.HonorSignDependentRoundingFPMathOption = false;
    options.FloatABIType = llvm::FloatABI::Hard;
    options.ThreadModel = llvm::ThreadModel::Single;
    options.TrapUnreachable = true;
    options.NoTrapAfterNoreturn = true;
    options.EmulatedTLS = false;
    options.ExplicitEmulatedTLS = false;
    options.EnableIPRA = true;
    options.EnableMachineOutliner = true;
    options.GlobalISelAbort = llvm::GlobalISelAbortMode::DisableWithDiag;
    options.CompressDebugSections = llvm::DebugCompressionType::Z;
    options.MCOptions.MCNoWarn = true;
    options.MCOptions.AsmVerbose = false;
    options.MCOptions.PreserveAsmComments = false;
    options.MCOptions.ShowMCInst = false;
    options.MCOptions.ShowMCEncoding = false;
    return options;
}

// A function the module defines, or null (absent, or only declared).
llvm::Function* findDefined(llvm::Module& module, base::core::String const& symbol) {
    llvm::Function* function = module.getFunction(symbol.getStdString());
    return function && !function->isDeclaration() ? function : nullptr;
}

void writeError(std::string const& line) {
    base::core::getError()->writeLine(base::core::String(line));
}

} // namespace

Jit::Jit(uint64_t index) {
    registerRuntimeSymbols();
    mContext = std::make_unique<llvm::LLVMContext>();
    std::string const cpu = llvm::sys::getHostCPUName().str();
    mTargetTriple = llvm::sys::getProcessTriple();
    auto module = std::make_unique<llvm::Module>("Vorta", *mContext);
    module->setTargetTriple(mTargetTriple);

    std::string lookupError;
    mTarget = llvm::TargetRegistry::lookupTarget(mTargetTriple, lookupError);
    if (!mTarget)
        throw std::runtime_error("lookupTarget() failed!");

    llvm::TargetOptions const options = makeTargetOptions();

    llvm::StringMap<bool> hostFeatures;
    if (!llvm::sys::getHostCPUFeatures(hostFeatures))
        throw std::runtime_error("getHostCPUFeatures failed!");
    llvm::SubtargetFeatures features;
    for (auto const& feature : hostFeatures)
        features.AddFeature(feature.first(), feature.second);
    std::string const featuresText = features.getString();

    mTargetMachine = mTarget->createTargetMachine(mTargetTriple, cpu, featuresText, options, llvm::Reloc::Static,
                                                  llvm::CodeModel::Large, llvm::CodeGenOpt::Aggressive, false);
    if (!mTargetMachine)
        throw std::runtime_error("createTargetMachine() failed!");

    if (index == 0)
        base::core::getOut()->writeLine(
            base::core::String("LLVM CPU: " + cpu + "\nLLVM CPU Features: " + featuresText));

    llvm::EngineBuilder builder(std::move(module));
    builder.setErrorStr(&mEngineErrorText)
        .setEngineKind(llvm::EngineKind::JIT)
        .setOptLevel(llvm::CodeGenOpt::Aggressive)
        .setTargetOptions(options)
        .setCodeModel(llvm::CodeModel::Large)
        .setMCPU(cpu)
        .setMAttrs(features.getFeatures())
        .setVerifyModules(false);
    builder.setEmulatedTLS(false);
    // The builder takes the target machine over, also when it fails.
    mEngine.reset(builder.create(mTargetMachine));
    if (!mEngine) {
        mTargetMachine = nullptr;
        throw std::runtime_error(mEngineErrorText.empty() ? std::string("The execution engine could not be created")
                                                          : mEngineErrorText);
    }

    mInstrumentationCallbacks = std::make_unique<llvm::PassInstrumentationCallbacks>();
    mStandardInstrumentations = std::make_unique<llvm::StandardInstrumentations>(false);
    mLoopAnalysisManager = std::make_unique<llvm::LoopAnalysisManager>();
    mFunctionAnalysisManager = std::make_unique<llvm::FunctionAnalysisManager>();
    mStandardInstrumentations->registerCallbacks(*mInstrumentationCallbacks, mFunctionAnalysisManager.get());
    mCGSCCAnalysisManager = std::make_unique<llvm::CGSCCAnalysisManager>();
    mModuleAnalysisManager = std::make_unique<llvm::ModuleAnalysisManager>();
    mPassBuilder = std::make_unique<llvm::PassBuilder>(mTargetMachine, llvm::PipelineTuningOptions(), llvm::None,
                                                       mInstrumentationCallbacks.get());
    mPassBuilder->registerModuleAnalyses(*mModuleAnalysisManager);
    mPassBuilder->registerCGSCCAnalyses(*mCGSCCAnalysisManager);
    mPassBuilder->registerFunctionAnalyses(*mFunctionAnalysisManager);
    mPassBuilder->registerLoopAnalyses(*mLoopAnalysisManager);
    mPassBuilder->crossRegisterProxies(*mLoopAnalysisManager, *mFunctionAnalysisManager, *mCGSCCAnalysisManager,
                                       *mModuleAnalysisManager);
    mModulePassManager = std::make_unique<llvm::ModulePassManager>(
        mPassBuilder->buildPerModuleDefaultPipeline(llvm::OptimizationLevel::O3));
}

Jit::~Jit() = default;

std::string Jit::getModuleIdentifier(std::string const& text) {
    base::core::MD5 md5;
    md5.appendData(text.data(), text.size());
    unsigned char digest[base::core::MD5::DIGEST_LENGTH];
    md5.calculate(digest);
    static char const digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : digest) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

void Jit::compile(JitTask& task) {
    vorta_cache::VortaCompilerCacheEntry const& entry = *task.getEntry();
    base::core::SmartPtr<ComponentInterface::Descriptor> descriptor(new ComponentInterface::Descriptor());
    task.getInterface()->setDescriptor(descriptor.get());
    task.setState(JitTask::COMPILING);

    std::string const ir = entry.getLlvmIr().getStdString();
    std::string const identifier = getModuleIdentifier(ir);
    int64_t const startMillis = base::core::currentTimeMillis();
    std::string const processSymbol = entry.getProcessSymbol().getStdString();

    llvm::SMDiagnostic diagnostic;
    std::unique_ptr<llvm::Module> module = llvm::parseIR(llvm::MemoryBufferRef(ir, identifier), diagnostic, *mContext);
    if (!module) {
        std::string const message = diagnostic.getMessage().str();
        task.setErrorText(message);
        writeError("Error while compiling vorta atom: " + processSymbol + ": " + message);
        task.setState(JitTask::FAILED);
        return;
    }
    // A required entry point that is missing, or a symbol nothing provides: the module is dropped, and
    // nothing of it reaches the engine.
    auto fail = [&](std::string const& message) {
        task.setErrorText(message);
        writeError("Error while compiling vorta atom " + processSymbol + ": " + message);
        task.setState(JitTask::FAILED);
    };

    module->setTargetTriple(mTargetTriple);
    module->setDataLayout(mEngine->getDataLayout());
    mModulePassManager->run(*module, *mModuleAnalysisManager);
    // The cached results are keyed by the addresses of IR objects, which a later module may reuse.
    mLoopAnalysisManager->clear();
    mFunctionAnalysisManager->clear();
    mCGSCCAnalysisManager->clear();
    mModuleAnalysisManager->clear();

    llvm::Function* monoConstructor = nullptr;
    llvm::Function* monoDestructor = nullptr;
    llvm::Function* monoSizeof = nullptr;
    if (entry.getIsPolyphonic() && !entry.getMonoSizeofSymbol().getStdString().empty()) {
        monoConstructor = findDefined(*module, entry.getMonoConstructorSymbol());
        monoDestructor = findDefined(*module, entry.getMonoDestructorSymbol());
        monoSizeof = findDefined(*module, entry.getMonoSizeofSymbol());
    }

    descriptor->sampleRate = entry.getSampleRate();
    descriptor->blockSize = entry.getBlockSize();
    descriptor->parallelVoiceProcessing = entry.getParallelVoiceProcessing();

    llvm::Function* constructor = findDefined(*module, entry.getConstructorSymbol());
    llvm::Function* destructor = findDefined(*module, entry.getDestructorSymbol());
    llvm::Function* process = findDefined(*module, entry.getProcessSymbol());
    llvm::Function* start = findDefined(*module, entry.getStartSymbol());
    llvm::Function* stop = findDefined(*module, entry.getStopSymbol());
    llvm::Function* stateSizeof = findDefined(*module, entry.getSizeofSymbol());
    llvm::Function* initValueOutports = findDefined(*module, entry.getInitValueOutportsSymbol());
    std::pair<llvm::Function*, base::core::String const*> const required[] = {
        {constructor, &entry.getConstructorSymbol()},
        {destructor, &entry.getDestructorSymbol()},
        {process, &entry.getProcessSymbol()},
        {stateSizeof, &entry.getSizeofSymbol()},
    };
    for (auto const& [function, symbol] : required) {
        if (!function) {
            fail("Function not found: " + symbol->getStdString());
            return;
        }
    }
    // Left to LLVM, a symbol that nothing provides would be a fatal error once the code is linked.
    for (llvm::GlobalValue const& value : module->global_values()) {
        if (!value.isDeclaration() || value.use_empty())
            continue;
        if (auto const* function = llvm::dyn_cast<llvm::Function>(&value); function && function->isIntrinsic())
            continue;
        llvm::SmallString<128> mangled;
        llvm::Mangler::getNameWithPrefix(mangled, value.getName(), mEngine->getDataLayout());
        std::string const name(mangled.str());
        if (llvm::RTDyldMemoryManager::getSymbolAddressInProcess(name) == 0) {
            fail("Unresolved symbol: " + name);
            return;
        }
    }

    mEngine->addModule(std::move(module));
    mEngine->finalizeObject();

    auto address = [&](llvm::Function* function) {
        return function ? mEngine->getPointerToFunction(function) : nullptr;
    };
    descriptor->constructor = reinterpret_cast<ComponentInterface::ConstructorFunction>(address(constructor));
    descriptor->destructor = reinterpret_cast<ComponentInterface::StateFunction>(address(destructor));
    descriptor->start = reinterpret_cast<ComponentInterface::StateFunction>(address(start));
    descriptor->stop = reinterpret_cast<ComponentInterface::StateFunction>(address(stop));
    descriptor->process = reinterpret_cast<ComponentInterface::ProcessFunction>(address(process));
    descriptor->initValueOutports =
        reinterpret_cast<ComponentInterface::InitValueOutportsFunction>(address(initValueOutports));
    descriptor->stateSize = reinterpret_cast<ComponentInterface::SizeofFunction>(address(stateSizeof))();
    if (monoConstructor)
        descriptor->monoConstructor = reinterpret_cast<ComponentInterface::MonoFunction>(address(monoConstructor));
    if (monoDestructor)
        descriptor->monoDestructor = reinterpret_cast<ComponentInterface::MonoFunction>(address(monoDestructor));
    if (monoSizeof)
        descriptor->monoStateSize = reinterpret_cast<ComponentInterface::SizeofFunction>(address(monoSizeof))();

    using Entry = vorta_cache::VortaCompilerCacheEntry;
    auto audioPorts = [&](uint64_t (Entry::*count)() const, vorta_cache::PortInfo* (Entry::*at)(uint64_t) const,
                          std::vector<int32_t>& indices, std::vector<int32_t>& channels, std::vector<bool>& precision) {
        for (uint64_t i = 0; i < (entry.*count)(); ++i) {
            vorta_cache::PortInfo const* port = (entry.*at)(i);
            indices.push_back(port->getIndex());
            channels.push_back(port->getChannelCount());
            precision.push_back(port->getIsDoublePrecision());
        }
    };
    auto eventPorts = [&](uint64_t (Entry::*count)() const, vorta_cache::PortInfo* (Entry::*at)(uint64_t) const,
                          std::vector<int32_t>& indices, std::vector<int32_t>& sizes) {
        for (uint64_t i = 0; i < (entry.*count)(); ++i) {
            vorta_cache::PortInfo const* port = (entry.*at)(i);
            indices.push_back(port->getIndex());
            sizes.push_back(port->getEventSize());
        }
    };
    audioPorts(&Entry::getAudioInputCount, &Entry::getAudioInputAt, descriptor->audioInputIndices,
               descriptor->audioInputChannelCounts, descriptor->audioInputDoublePrecision);
    audioPorts(&Entry::getAudioOutputCount, &Entry::getAudioOutputAt, descriptor->audioOutputIndices,
               descriptor->audioOutputChannelCounts, descriptor->audioOutputDoublePrecision);
    eventPorts(&Entry::getEventInputCount, &Entry::getEventInputAt, descriptor->eventInputIndices,
               descriptor->eventInputSizes);
    eventPorts(&Entry::getEventOutputCount, &Entry::getEventOutputAt, descriptor->eventOutputIndices,
               descriptor->eventOutputSizes);

    int64_t const elapsed = base::core::currentTimeMillis() - startMillis;
    int64_t const total = sTotalCompileTimeMillis.fetch_add(elapsed) + elapsed;
    base::core::getOut()->writeLine(base::core::String("Vorta JIT took: " + std::to_string(elapsed) +
                                                       "ms, total JIT: " + std::to_string(total) + "ms [" +
                                                       entry.getName().getStdString() + "]"));
    task.setState(JitTask::COMPILED);
}

void Jit::llvmFatalErrorHandler(void*, char const* reason, bool) {
    base::core::abort(base::core::String(std::string("Fatal state: ") + (reason ? reason : "")), JIT_SOURCE,
                      FATAL_ERROR_LINE);
}

} // namespace vorta
