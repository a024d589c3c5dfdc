// The atom whose processing is compiled at run time from the DSP language. The application points
// "compiler_cache_entry_path" at a compiler cache entry file and sets "ready_for_engine"; the atom reads the
// entry, asks the JIT pool for its compiled component (or finds it compiled) and hands every voice its own
// copy through its node (message 0). A compile that is still pending raises the process-wide count of
// compiling atoms (written into the document's performance record), tells the application at once
// ("started_compiling_on_engine") and is waited for at the end of the object-manager action, after which
// the count falls and "finished_compiling_on_engine" follows with the outcome.
//
// Object-manager thread only: the hooks, the compile, the wait on the JIT and the copies of the component
// (which allocate); the node and the processors only swap the copies they are sent.
#pragma once

#include "app/vorta/src/main/cpp/JitPool.h"
#include "model-gen/mavro_common_atoms/VortaAtomBase.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace mvr::common_atoms {

class VortaAtomNode;

class VortaAtom : public VortaAtomBase {
public:
    static constexpr unsigned int INTERFACE_MESSAGE = 0;
    // The largest cache entry file read (its IR text included).
    static constexpr uint64_t MAX_ENTRY_FILE_BYTES = 256ull << 20;

    VortaAtom() = default;
    ~VortaAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
    mvr::core::EngineObjectNode* doCreateNode() override;
    void onReplaceProcessorsMessageSent() override;
    // Stores the flag when it differs; true compiles (again), false also when it was true already.
    void doSetReadyForEngine(bool ready) override;

    // Nothing without a node. Not ready: every voice drops its component. Ready: new processors, then
    // the component (at once, or after the pending compile).
    void compile();
    // The entry's lookup in the JIT pool; empty when not ready or the file is refused or holds no entry.
    vorta::JitPool::SearchResult compileNow();
    // Hands a compiled component to the node, waiting first for a pending compile. False, with the reason,
    // when the compile failed or the component does not fit the engine.
    bool checkComponentInterface(vorta::JitPool::SearchResult const& result, std::string* failure = nullptr);
    // Adds delta to the process-wide count, writes it to the document, and tells the application.
    void updateCompilingVortaAtomsCount(int delta, bool succeeded = true, std::string const& reason = {});
    static int32_t getCompilingAtomsCount();
    // Sends every voice of the node a copy of the component (null: each drops its own).
    void setComponentInterface(vorta::ComponentInterface* component);
    // Empty when the component may run in this atom's node, else why not.
    std::string checkAgainstEngine(vorta::ComponentInterface const& component) const;

    // The entry in the file, read safely; null with the reason when refused (empty reason: the file holds
    // no compiler cache entry).
    base::core::SmartPtr<vorta_cache::VortaCompilerCacheEntry> readCacheEntry(std::string* refusal) const;

private:
    VortaAtomNode* vortaNode() const;

    static std::atomic<int32_t> sCompilingAtoms;
};

} // namespace mvr::common_atoms
