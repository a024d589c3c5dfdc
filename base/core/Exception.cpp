#include "base/core/Exception.h"

#include "base/core/StringBuilder.h"

namespace base::core {

Exception::Exception(String const& message, Exception const* cause) : mMessage(message) {
    if (cause)
        mCause = cause->clone();
}

// Copies share the cause object; it is not cloned again.
Exception::Exception(Exception const& other) : Object(), mMessage(other.mMessage), mCause(other.mCause) {}

Exception::~Exception() {
    mCause.reset();
}

NumberFormatException::NumberFormatException(String const& text)
    : Exception(String(StringBuilder("Invalid number: ") + text)), mText(text) {}

InvalidUUIDException::InvalidUUIDException(String const& text)
    : Exception(String(StringBuilder("Invalid UUID: ") + text)), mUUID(text) {}

} // namespace base::core
