// Typed trees over model values: literals and accesses to the built-in members of types. Each node knows
// its type, prints itself in a readable source form and is evaluated by double dispatch to an
// ExpressionVisitor. Nodes are made by the type members (TypeMemberDefinition) and never change, so they
// may be shared between threads. There is no parser of expression text.
#pragma once

#include "base/core/Object.h"
#include "base/core/OutputStream.h"
#include "base/core/String.h"

namespace pindra::core {

class ExpressionVisitor;
class SemanticContext;
class Type;

class Expression : public base::core::Object {
public:
    // The prettyPrint form, into a string.
    base::core::String asString() const override;

    // Higher binds tighter; every term is 14.
    virtual int getPrecedence() const = 0;
    virtual void check(SemanticContext* context) const = 0;
    // For the caller's smart pointer when made for the call.
    virtual Type* getType() const = 0;
    virtual void prettyPrint(base::core::OutputStream* stream) const = 0;
    // The visitor's visit for this node's kind, and its result.
    virtual base::core::Object* accept(ExpressionVisitor* visitor) const = 0;

    // With parenthesize the form stands between parentheses, whatever the node.
    void prettyPrint(base::core::OutputStream* stream, bool parenthesize) const;
};

class Term : public Expression {
public:
    static constexpr int PRECEDENCE = 14;
    int getPrecedence() const override { return PRECEDENCE; }
};

} // namespace pindra::core
