#pragma once

#include "pindra/core/PropertyException.h"

#include <cstdint>

namespace pindra::core {

class RelationshipDefinition;

// An object reference in the input names no object that this read can hand to the relationship.
class BadObjectReferenceException : public PropertyException {
public:
    // "Bad object reference <index> for relationship <name> in class <class>."
    BadObjectReferenceException(RelationshipDefinition const* definition, int32_t index);
    QUENDA_EXCEPTION_CLONE(BadObjectReferenceException)

    // The write index that was read.
    int32_t getObjectId() const { return mIndex; }
    RelationshipDefinition* getRelationshipDefinition() const;

private:
    int32_t mIndex;
};

} // namespace pindra::core
