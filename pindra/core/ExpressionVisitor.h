/*
 * Declares the interface through which expression nodes are evaluated. A node's accept calls the
 * visit for its own kind and hands back the result, so the tree needs no knowledge of the
 * evaluator behind it. Since the visits are pure virtual, a new node kind needs a declaration and
 * a visit here, and then an override in every concrete evaluator.
 */
#pragma once

#include "base/core/Object.h"

namespace pindra::core {

// Forward declarations are enough, because the visits take only pointers to the nodes.
class Int32Literal;
class Int64Literal;
class FloatLiteral;
class DoubleLiteral;
class StringLiteral;
class GetValueExpression;
class SetValueExpression;
class BoolToStringExpression;
class Int32ToStringExpression;
class Int64ToStringExpression;
class FloatToStringExpression;
class DoubleToStringExpression;
class Int32ToDoubleExpression;
class Int32ToFloatExpression;
class Int32ToInt64Expression;
class FloatToDoubleExpression;
class RoundDoubleToInt32Expression;

// The evaluator of expressions: one visit per node kind, returning the node's value.
class ExpressionVisitor : public base::core::Object {
public:
    // The compiler picks the overload from the pointer's static type, so accept has to be written
    // in the concrete node class, where that type is exact.
    virtual base::core::Object* visit(Int32Literal const* node) = 0;
    virtual base::core::Object* visit(Int64Literal const* node) = 0;
    virtual base::core::Object* visit(FloatLiteral const* node) = 0;
    virtual base::core::Object* visit(DoubleLiteral const* node) = 0;
    virtual base::core::Object* visit(StringLiteral const* node) = 0;
    virtual base::core::Object* visit(GetValueExpression const* node) = 0;
    virtual base::core::Object* visit(SetValueExpression const* node) = 0;
    virtual base::core::Object* visit(BoolToStringExpression const* node) = 0;
    virtual base::core::Object* visit(Int32ToStringExpression const* node) = 0;
    virtual base::core::Object* visit(Int64ToStringExpression const* node) = 0;
    virtual base::core::Object* visit(FloatToStringExpression const* node) = 0;
    virtual base::core::Object* visit(DoubleToStringExpression const* node) = 0;
    virtual base::core::Object* visit(Int32ToDoubleExpression const* node) = 0;
    virtual base::core::Object* visit(Int32ToFloatExpression const* node) = 0;
    virtual base::core::Object* visit(Int32ToInt64Expression const* node) = 0;
    virtual base::core::Object* visit(FloatToDoubleExpression const* node) = 0;
    virtual base::core::Object* visit(RoundDoubleToInt32Expression const* node) = 0;
};

} // namespace pindra::core
