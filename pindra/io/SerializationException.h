// The root of every error raised while model objects are read or written.
#pragma once

#include "base/core/Exception.h"

namespace pindra::io {

class SerializationException : public base::core::Exception {
public:
    SerializationException(base::core::String const& message, base::core::Exception const* cause)
        : Exception(message, cause) {}
    QUENDA_EXCEPTION_CLONE(SerializationException)
};

} // namespace pindra::io
