#pragma once

#include "pindra/io/SerializationException.h"

namespace pindra::io {

// A text read from an object input is not a UUID. Takes the place of the base library's
// InvalidUUIDException so that every reading failure is a SerializationException.
class InvalidUUIDException : public SerializationException {
public:
    // "Invalid UUID <text>."
    explicit InvalidUUIDException(base::core::String const& text);
    QUENDA_EXCEPTION_CLONE(InvalidUUIDException)

    // The text that is not a UUID.
    base::core::String getUUID() const { return mText; }

private:
    base::core::String mText;
};

} // namespace pindra::io
