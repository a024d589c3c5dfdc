#pragma once

#include "pindra/core/Expression.h"
#include "pindra/core/ExpressionException.h"

namespace pindra::core {

// An expression could not be evaluated; carries the expression.
class ExpressionEvaluationException : public ExpressionException {
public:
    // Takes a reference on the expression.
    ExpressionEvaluationException(Expression* expression, base::core::String const& message,
                                  base::core::Exception const* cause)
        : ExpressionException(message, cause), mExpression(expression) {}
    QUENDA_EXCEPTION_CLONE(ExpressionEvaluationException)

    virtual Expression* getExpression() const { return mExpression.get(); }

private:
    base::core::SmartPtr<Expression> mExpression;
};

} // namespace pindra::core
