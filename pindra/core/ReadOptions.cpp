/*
 * Provides two shared option objects built on the ready-made property filters, and the default
 * treatment of external references, which is to refuse every key. Options that accept keys
 * override resolveExternalObjectReference.
 */
#include "pindra/core/ReadOptions.h"

#include "base/core/ProcessStart.h"
#include "pindra/core/InvalidExternalReferenceException.h"
#include "pindra/core/PropertyDefinitionFilters.h"

namespace pindra::core {

namespace {

class SharedReadOptions : public ReadOptions {
public:
    // Pinned like the Ownership instances: releasing counted references must not free an object in
    // static storage.
    explicit SharedReadOptions(PropertyDefinitionFilter filter) : ReadOptions(filter) { allocatedOnStack(); }
};

// The filter constants are initialised with function addresses, constantly, before any constructor runs.
SharedReadOptions gAllProperties QUENDA_AT_PROCESS_START_AFTER(6, 23)(PropertyDefinitionFilters::ALL_PROPERTIES);
SharedReadOptions
    gNonTransientProperties QUENDA_AT_PROCESS_START_AFTER(6, 23)(PropertyDefinitionFilters::NON_TRANSIENT_PROPERTIES);

} // namespace

// The addresses are fixed before the objects are constructed, so code that runs earlier during
// process start must not use what they point to.
ReadOptions* const ReadOptions::ALL_PROPERTIES = &gAllProperties;
ReadOptions* const ReadOptions::NON_TRANSIENT_PROPERTIES = &gNonTransientProperties;

ModelObject* ReadOptions::resolveExternalObjectReference(RelationshipDefinition* definition,
                                                         base::core::String key) const {
    throw InvalidExternalReferenceException(definition, key);
}

} // namespace pindra::core
