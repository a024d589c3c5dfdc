/*
 * Wraps the rejected text in a message and also keeps it unchanged for getUUID.
 */
#include "pindra/io/InvalidUUIDException.h"

#include "base/core/StringBuilder.h"

namespace pindra::io {

namespace {

// The text "abc" gives "Invalid UUID abc."
base::core::String invalidUUIDMessage(base::core::String const& text) {
    base::core::StringBuilder message("Invalid UUID ");
    message + text + ".";
    return base::core::String(message);
}

} // namespace

InvalidUUIDException::InvalidUUIDException(base::core::String const& text)
    : SerializationException(invalidUUIDMessage(text), nullptr), mText(text) {}

} // namespace pindra::io
