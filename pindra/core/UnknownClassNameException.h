#pragma once

#include "pindra/core/ExpressionSemanticException.h"

namespace pindra::core {

// A class name that is not registered in the model. It is an expression failure, not a
// SerializationException, although readers raise it too.
class UnknownClassNameException : public ExpressionSemanticException {
public:
    // "Unknown class name: <name>".
    explicit UnknownClassNameException(base::core::String const& name);
    QUENDA_EXCEPTION_CLONE(UnknownClassNameException)

    base::core::String getModelClassName() const { return mName; }

private:
    base::core::String mName;
};

} // namespace pindra::core
