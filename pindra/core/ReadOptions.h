// What a read expects: which properties of each class, and how external object references become
// objects. Immutable; the shared instances live for the whole process and may be used from any thread.
#pragma once

#include "base/core/String.h"
#include "pindra/core/ClassDefinition.h"

namespace pindra::core {

class ReadOptions : public base::core::Object {
public:
    static ReadOptions* const ALL_PROPERTIES;
    // What readers use when they are given no options.
    static ReadOptions* const NON_TRANSIENT_PROPERTIES;

    explicit ReadOptions(PropertyDefinitionFilter filter) : mFilter(filter) {}

    virtual bool shouldReadProperty(PropertyDefinition* definition) const { return mFilter(definition); }
    virtual PropertyDefinitionFilter getPropertyDefinitionFilter() const { return mFilter; }
    // Throws InvalidExternalReferenceException here: a reader that accepts keys supplies options that
    // resolve them.
    virtual ModelObject* resolveExternalObjectReference(RelationshipDefinition* definition,
                                                       base::core::String key) const;

private:
    PropertyDefinitionFilter const mFilter;
};

} // namespace pindra::core
