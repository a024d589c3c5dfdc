#pragma once

#include "pindra/io/SerializationException.h"

namespace pindra::core {

class OneToOneRelationshipDefinition;

// The input held no object for a one-to-one relationship that must have one.
class NullValueNotAllowedException : public pindra::io::SerializationException {
public:
    // "Null value is not allowed for relationship <name> in class <class>."
    explicit NullValueNotAllowedException(OneToOneRelationshipDefinition const* definition);
    QUENDA_EXCEPTION_CLONE(NullValueNotAllowedException)

    OneToOneRelationshipDefinition* getRelationshipDefinition() const { return mDefinition; }

private:
    // Definitions live as long as the model.
    OneToOneRelationshipDefinition* mDefinition;
};

} // namespace pindra::core
