#pragma once

#include "pindra/io/SerializationException.h"

namespace pindra::core {

class ClassDefinition;

// A reader met an object of a class that does not fit the class it expected.
class UnexpectedObjectTypeException : public pindra::io::SerializationException {
public:
    // "Expected an object of type <expected> but found an object of type <found>." (full names).
    UnexpectedObjectTypeException(ClassDefinition const* expected, ClassDefinition const* found);
    QUENDA_EXCEPTION_CLONE(UnexpectedObjectTypeException)

    ClassDefinition* getExpectedClass() const { return mExpected; }
    // The class found, despite the name.
    ClassDefinition* getActualClassName() const { return mFound; }

private:
    // Definitions live as long as the model.
    ClassDefinition* mExpected;
    ClassDefinition* mFound;
};

} // namespace pindra::core
