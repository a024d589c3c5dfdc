/*
 * Builds the exception for a string above its attribute's maximum length, composing the message
 * first and keeping the complete value for getValue.
 */
#include "pindra/core/StringTooLongException.h"

#include "base/core/StringBuilder.h"
#include "pindra/core/StringAttributeDefinition.h"

namespace pindra::core {

namespace {

// The attribute text goes between the closing quote and the colon. With value "abcdef" and a
// maximum of 5, the message quotes abcdef and ends in "a maximum of 5 characters". A maximum
// widened from -1 is cut back to 32 bits and prints as -1.
base::core::String lengthMessage(StringAttributeDefinition const* definition, base::core::String const& value,
                                 base::core::String const& attribute) {
    base::core::StringBuilder text("Invalid string value \"");
    // The limit is printed as a signed 32-bit number, as the peer prints it.
    text + value + "\"" + attribute + ":\nExpected a string with a maximum of " + static_cast<int32_t>(definition->getMaxLength()) +
        " characters";
    return base::core::String(text);
}

} // namespace

StringTooLongException::StringTooLongException(StringAttributeDefinition const* definition, base::core::String const& value)
    : PropertyException(definition, lengthMessage(definition, value, describeAttribute(definition)), nullptr),
      mValue(value) {}

} // namespace pindra::core
