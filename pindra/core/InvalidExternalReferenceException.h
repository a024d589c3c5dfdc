#pragma once

#include "pindra/core/PropertyException.h"

namespace pindra::core {

class RelationshipDefinition;

// An external object reference that the read options could not resolve.
class InvalidExternalReferenceException : public PropertyException {
public:
    // "Invalid external reference <key> for relationship <name> in class <class>."
    InvalidExternalReferenceException(RelationshipDefinition const* definition, base::core::String const& key);
    QUENDA_EXCEPTION_CLONE(InvalidExternalReferenceException)

    RelationshipDefinition* getRelationshipDefinition() const;
    base::core::String getKey() const { return mKey; }

private:
    base::core::String mKey;
};

} // namespace pindra::core
