// The description of one compiled DSP-language component (its LLVM IR, the names of the functions the
// engine calls, the rate and block size it was generated for, its ports and properties). Read from the
// file the application wrote and never changed afterwards, so the JIT's workers read it without locks.
#pragma once

#include "model-gen/vorta_cache/VortaCompilerCacheEntryBase.h"

namespace vorta_cache {

class VortaCompilerCacheEntry : public VortaCompilerCacheEntryBase {
public:
    VortaCompilerCacheEntry();
    ~VortaCompilerCacheEntry() override;

    // A new entry with every member at its default (44100, 256, 12 and 2; "is_polyphonic" true).
    static base::core::SmartPtr<VortaCompilerCacheEntry> create();

    // Every member has a default: nothing to assign.
    void initVortaCompilerCacheEntry() {}
};

} // namespace vorta_cache
