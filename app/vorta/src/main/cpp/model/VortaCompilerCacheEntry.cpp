#include "app/vorta/src/main/cpp/model/VortaCompilerCacheEntry.h"

#include "model-gen/vorta_cache/VortaCompilerCacheEntryClass.h"

namespace vorta_cache {

VortaCompilerCacheEntry::VortaCompilerCacheEntry() = default;

VortaCompilerCacheEntry::~VortaCompilerCacheEntry() = default;

base::core::SmartPtr<VortaCompilerCacheEntry> VortaCompilerCacheEntry::create() {
    base::core::SmartPtr<pindra::core::ModelObject> made = VortaCompilerCacheEntryClass::getInstance()->newInstance();
    return base::core::SmartPtr<VortaCompilerCacheEntry>(static_cast<VortaCompilerCacheEntry*>(made.get()));
}

} // namespace vorta_cache
