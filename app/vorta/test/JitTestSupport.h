// Shared by the tests of the DSP language runtime: the language's model, and for the component interface, the
// JIT and its pool the clang-made fixtures of test/fixtures/ (their IR is the real component), cache entries
// over them, and the log through which the component fixture reports the calls the engine makes into it.
#pragma once

#include "app/vorta/src/main/cpp/ComponentInterface.h"
#include "app/vorta/src/main/cpp/Jit.h"
#include "app/vorta/src/main/cpp/JitPool.h"
#include "app/vorta/src/main/cpp/VortaProject.h"
#include "app/vorta/src/main/cpp/model/PortInfo.h"
#include "app/vorta/src/main/cpp/model/VortaCompilerCacheEntry.h"
#include "model-gen/vorta_cache/PortKind.h"
#include "model-gen/vorta_test/VortaTestModule.h"
#include "pindra/core/Model.h"

#include <llvm/Support/DynamicLibrary.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The signal-path fixture built ahead of time (linked into the tests and the benchmark).
extern "C" int32_t aot_dsp_process(void* state, float* const* in, uint64_t inMask, float* const* out, uint64_t* outMask,
                                   void* eventIn, void* eventOut);
extern "C" void aot_dsp_ctor(void* state, void* mono);
extern "C" uint64_t aot_dsp_sizeof();

namespace vorta_test_support {

// The language's modules registered once per process, into a model the project keeps.
inline pindra::core::Model* vortaModel() {
    if (!vorta_test::VortaTestModule::hasBeenRegistered()) {
        base::core::SmartPtr<pindra::core::Model> model(new pindra::core::Model);
        vorta::VortaProject::init(model.get());
    }
    return vorta::VortaProject::getModel();
}

inline std::string fixturePath(char const* name) {
    return std::string(VORTA_FIXTURE_DIR) + "/" + name;
}

inline std::string readFile(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string fixtureIr(char const* name) {
    return readFile(fixturePath(name));
}

// What the component fixture's entry points report (its LOG_* numbers).
enum FixtureCall : int {
    CTOR = 1,
    DTOR = 2,
    START = 3,
    STOP = 4,
    INIT_OUTPORTS = 5,
    MONO_CTOR = 6,
    MONO_DTOR = 7,
};

struct LoggedCall {
    int what;
    void* state;
    void* other;
    std::vector<unsigned char> stateBytes; // the first 40 bytes at a voice constructor's call
};

inline std::vector<LoggedCall>& fixtureLog() {
    static std::vector<LoggedCall> log;
    return log;
}

extern "C" inline void vorta_fixture_log(int what, void* state, void* other) {
    LoggedCall call{what, state, other, {}};
    if (what == CTOR)
        call.stateBytes.assign(static_cast<unsigned char*>(state), static_cast<unsigned char*>(state) + 40);
    fixtureLog().push_back(call);
}

// LLVM set up as at start-up, the model registered, the fixture's logger findable and the log empty.
inline void prepare() {
    vorta::Jit::initializeLLVM();
    vortaModel();
    llvm::sys::DynamicLibrary::AddSymbol("vorta_fixture_log", reinterpret_cast<void*>(&vorta_fixture_log));
    fixtureLog().clear();
}

inline base::core::SmartPtr<vorta_cache::PortInfo> port(int32_t index, int32_t channels, bool doublePrecision,
                                                        int32_t eventSize) {
    auto made = vorta_cache::PortInfo::create(base::core::String("p"), channels, index, vorta_cache::PortKind::AUDIO,
                                              true, doublePrecision, 0);
    made->setEventSize(eventSize);
    return made;
}

// The component fixture with every entry point named, one port of each kind, not polyphonic.
inline base::core::SmartPtr<vorta_cache::VortaCompilerCacheEntry> componentEntry(char const* name = "component") {
    auto entry = vorta_cache::VortaCompilerCacheEntry::create();
    entry->setLlvmIr(base::core::String(fixtureIr("component.ll")));
    entry->setName(base::core::String(name));
    entry->setConstructorSymbol(base::core::String("vc_ctor"));
    entry->setDestructorSymbol(base::core::String("vc_dtor"));
    entry->setStartSymbol(base::core::String("vc_start"));
    entry->setStopSymbol(base::core::String("vc_stop"));
    entry->setSizeofSymbol(base::core::String("vc_sizeof"));
    entry->setProcessSymbol(base::core::String("vc_process"));
    entry->setInitValueOutportsSymbol(base::core::String("vc_init_outports"));
    entry->setIsPolyphonic(false);
    entry->addAudioInput(port(0, 1, false, 0).get());
    entry->addAudioOutput(port(0, 1, false, 0).get());
    entry->addEventInput(port(1, 0, false, 8).get());
    entry->addEventOutput(port(1, 0, false, 8).get());
    return entry;
}

inline void setMonoSymbols(vorta_cache::VortaCompilerCacheEntry& entry, char const* constructor = "vc_mono_ctor") {
    entry.setIsPolyphonic(true);
    entry.setMonoConstructorSymbol(base::core::String(constructor));
    entry.setMonoDestructorSymbol(base::core::String("vc_mono_dtor"));
    entry.setMonoSizeofSymbol(base::core::String("vc_mono_sizeof"));
}

// The signal-path fixture, its IR made distinct by a trailing comment when variant is not empty.
inline base::core::SmartPtr<vorta_cache::VortaCompilerCacheEntry> dspEntry(std::string const& variant = "") {
    auto entry = vorta_cache::VortaCompilerCacheEntry::create();
    std::string ir = fixtureIr("dsp.ll");
    if (!variant.empty())
        ir += "; " + variant + "\n";
    entry->setLlvmIr(base::core::String(ir));
    entry->setName(base::core::String(variant.empty() ? "dsp" : variant.c_str()));
    entry->setConstructorSymbol(base::core::String("dsp_ctor"));
    entry->setDestructorSymbol(base::core::String("dsp_dtor"));
    entry->setSizeofSymbol(base::core::String("dsp_sizeof"));
    entry->setProcessSymbol(base::core::String("dsp_process"));
    entry->setIsPolyphonic(false);
    entry->addAudioInput(port(0, 2, false, 0).get());
    entry->addAudioOutput(port(0, 2, false, 0).get());
    return entry;
}

// One compilation on the calling thread, as a worker makes it.
inline base::core::SmartPtr<vorta::JitTask> compileOn(vorta::Jit& jit,
                                                      vorta_cache::VortaCompilerCacheEntry const& entry) {
    base::core::SmartPtr<vorta::JitTask> task(new vorta::JitTask(&entry));
    jit.compile(*task);
    return task;
}

} // namespace vorta_test_support
