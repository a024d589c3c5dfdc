#pragma once

#include "pindra/io/SerializationException.h"

namespace pindra::core {

class ClassDefinition;

// An object header named an abstract class.
class CannotReadAbstractObjectException : public pindra::io::SerializationException {
public:
    // "Cannot read an object of abstract type <full name>."
    explicit CannotReadAbstractObjectException(ClassDefinition const* classDefinition);
    QUENDA_EXCEPTION_CLONE(CannotReadAbstractObjectException)

    ClassDefinition* getClassDefinition() const { return mClassDefinition; }

private:
    // Definitions live as long as the model.
    ClassDefinition* mClassDefinition;
};

} // namespace pindra::core
