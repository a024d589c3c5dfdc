#pragma once

#include "base/core/Object.h"
#include "pindra/core/Expression.h"

namespace pindra::core {

// An invariant of a class definition: the boolean expression that the class's invariant check
// evaluates on every object. No class of the system declares one (textual invariants are not
// supported), so class invariant lists normally stay empty.
class Assertion : public base::core::Object {
public:
    // Takes a reference on the expression (may be null: such an invariant never holds).
    explicit Assertion(Expression* expression = nullptr) : mExpression(expression) {}

    Expression* getExpression() const { return mExpression.get(); }

private:
    base::core::SmartPtr<Expression> mExpression;
};

} // namespace pindra::core
