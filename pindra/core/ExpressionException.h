#pragma once

#include "base/core/Exception.h"

namespace pindra::core {

// The root of the failures of the expression machinery.
class ExpressionException : public base::core::Exception {
public:
    ExpressionException(base::core::String const& message, base::core::Exception const* cause)
        : Exception(message, cause) {}
    QUENDA_EXCEPTION_CLONE(ExpressionException)
};

} // namespace pindra::core
