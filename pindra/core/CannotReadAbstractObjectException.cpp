/*
 * Builds the error for an object header that names an abstract class, keeping the class for the
 * handler.
 */
#include "pindra/core/CannotReadAbstractObjectException.h"

#include "base/core/StringBuilder.h"
#include "pindra/core/ClassDefinition.h"

namespace pindra::core {

// The class is dereferenced for the message, so it must not be null.
CannotReadAbstractObjectException::CannotReadAbstractObjectException(ClassDefinition const* classDefinition)
    : SerializationException(base::core::String(base::core::StringBuilder("Cannot read an object of abstract type ") +
                                                classDefinition->getFullName() + "."),
                             nullptr),
      mClassDefinition(const_cast<ClassDefinition*>(classDefinition)) {}

} // namespace pindra::core
