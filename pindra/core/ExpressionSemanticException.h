#pragma once

#include "pindra/core/ExpressionException.h"

namespace pindra::core {

// A name or type that does not resolve in its context.
class ExpressionSemanticException : public ExpressionException {
public:
    ExpressionSemanticException(base::core::String const& message, base::core::Exception const* cause)
        : ExpressionException(message, cause) {}
    QUENDA_EXCEPTION_CLONE(ExpressionSemanticException)
};

} // namespace pindra::core
