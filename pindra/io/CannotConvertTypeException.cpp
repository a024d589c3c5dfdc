/*
 * Composes the message from the names of both type identifiers during construction and keeps the
 * two pointers for the getters.
 */
#include "pindra/io/CannotConvertTypeException.h"

#include "base/core/StringBuilder.h"
#include "pindra/io/TypeIdentifier.h"

namespace pindra::io {

namespace {

base::core::String conversionMessage(TypeIdentifier const* from, TypeIdentifier const* to) {
    base::core::StringBuilder text("Cannot convert a value from type ");
    text + from->getName() + " to type " + to->getName() + ".";
    return base::core::String(text);
}

} // namespace

// Both identifiers are dereferenced for the message, so neither may be null.
CannotConvertTypeException::CannotConvertTypeException(TypeIdentifier* from, TypeIdentifier* to)
    : SerializationException(conversionMessage(from, to), nullptr), mFromType(from), mToType(to) {}

} // namespace pindra::io
