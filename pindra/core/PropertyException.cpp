/*
 * Builds the exception that ties a failed read to one property definition, and the text that names
 * that property. The exception holds a counted reference to the definition, so the pointer it
 * hands out stays valid while the exception, or a copy of it, lives.
 */
#include "pindra/core/PropertyException.h"

#include "base/core/StringBuilder.h"
#include "pindra/core/ClassDefinition.h"
#include "pindra/core/PropertyDefinition.h"

namespace pindra::core {

// The const_cast is needed because the member is a smart pointer to a non-const definition.
PropertyException::PropertyException(PropertyDefinition const* definition, base::core::String const& message,
                                     base::core::Exception const* cause)
    : SerializationException(message, cause), mDefinition(const_cast<PropertyDefinition*>(definition)) {}

PropertyException::PropertyException(PropertyException const& other) = default;

PropertyException::~PropertyException() = default;

PropertyDefinition* PropertyException::getPropertyDefinition() const {
    return mDefinition.get();
}

// The text starts with a space so that it can follow a message directly: a property "size" of
// class "a.B" gives " for attribute size in class a.B". The definition must not be null.
base::core::String PropertyException::describeAttribute(PropertyDefinition const* definition) {
    base::core::StringBuilder text(" for attribute ");
    text + definition->getName() + " in class ";
    // Every definition that is read belongs to a class; one that does not leaves the class empty.
    if (ClassDefinition const* classDefinition = definition->getClassDefinition())
        text + classDefinition->getFullName();
    return base::core::String(text);
}

} // namespace pindra::core
