#pragma once

#include "pindra/io/SerializationException.h"

#include <cstdint>

namespace pindra::core {

class OneToManyRelationshipDefinition;

// A list read for a one-to-many relationship held fewer items than its minimum or more than its maximum.
class InvalidNumberOfObjectsInOneToManyRelationshipException : public pindra::io::SerializationException {
public:
    // "Invalid number of objects (<n>) found in one to many relationship <name> in class <class>."
    InvalidNumberOfObjectsInOneToManyRelationshipException(OneToManyRelationshipDefinition const* definition,
                                                           int32_t numObjects);
    QUENDA_EXCEPTION_CLONE(InvalidNumberOfObjectsInOneToManyRelationshipException)

    OneToManyRelationshipDefinition* getRelationshipDefinition() const { return mDefinition; }
    int32_t getNumObjects() const { return mNumObjects; }

private:
    // Definitions live as long as the model.
    OneToManyRelationshipDefinition* mDefinition;
    int32_t mNumObjects;
};

} // namespace pindra::core
