#pragma once

#include "pindra/io/SerializationException.h"

namespace pindra::core {

// A class met while reading is not registered in the model.
class UnknownClassException : public pindra::io::SerializationException {
public:
    UnknownClassException(base::core::String const& message, base::core::Exception const* cause)
        : SerializationException(message, cause) {}
    QUENDA_EXCEPTION_CLONE(UnknownClassException)
};

} // namespace pindra::core
