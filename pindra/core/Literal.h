// The literal nodes of expressions: each holds its value boxed (base::core::Int32, Int64, Float, Double,
// Value<String>) and prints it as source text.
#pragma once

#include "base/core/BoxedValues.h"
#include "base/core/Value.h"
#include "pindra/core/Expression.h"

#include <cstdint>

namespace pindra::core {

class Literal : public Term {
public:
    // Accepts any context: a literal has nothing to check.
    void check(SemanticContext*) const override {}
    // The boxed value, not copied.
    virtual base::core::Object* getValue() const { return mValue.get(); }

protected:
    explicit Literal(base::core::Object* value) : mValue(value) {}

private:
    base::core::SmartPtr<base::core::Object> const mValue;
};

class NumericLiteral : public Literal {
protected:
    using Literal::Literal;
};

// The value's own text: -7.
class Int32Literal : public NumericLiteral {
public:
    explicit Int32Literal(int32_t value) : NumericLiteral(new base::core::Int32(value)) {}
    Type* getType() const override;
    void prettyPrint(base::core::OutputStream* stream) const override;
    base::core::Object* accept(ExpressionVisitor* visitor) const override;
    using Expression::prettyPrint;
};

class Int64Literal : public NumericLiteral {
public:
    explicit Int64Literal(int64_t value) : NumericLiteral(new base::core::Int64(value)) {}
    Type* getType() const override;
    void prettyPrint(base::core::OutputStream* stream) const override;
    base::core::Object* accept(ExpressionVisitor* visitor) const override;
    using Expression::prettyPrint;
};

// The value's text followed by "f": 1.5f.
class FloatLiteral : public NumericLiteral {
public:
    explicit FloatLiteral(float value) : NumericLiteral(new base::core::Float(value)) {}
    Type* getType() const override;
    void prettyPrint(base::core::OutputStream* stream) const override;
    base::core::Object* accept(ExpressionVisitor* visitor) const override;
    using Expression::prettyPrint;
};

class DoubleLiteral : public NumericLiteral {
public:
    explicit DoubleLiteral(double value) : NumericLiteral(new base::core::Double(value)) {}
    Type* getType() const override;
    void prettyPrint(base::core::OutputStream* stream) const override;
    base::core::Object* accept(ExpressionVisitor* visitor) const override;
    using Expression::prettyPrint;
};

// The text between double quotes, unescaped.
class StringLiteral : public Literal {
public:
    explicit StringLiteral(base::core::String const& text) : Literal(new base::core::Value<base::core::String>(text)) {}
    Type* getType() const override;
    void prettyPrint(base::core::OutputStream* stream) const override;
    base::core::Object* accept(ExpressionVisitor* visitor) const override;
    using Expression::prettyPrint;
};

} // namespace pindra::core
