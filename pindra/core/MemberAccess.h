// An access to a member of the value of a target expression, printed target, operator, member name.
// The built-in accesses are made by the members of types (TypeMemberDefinition::createMemberAccess) and
// by the types' conversions; each holds its target and its member. The member is counted because
// members such as "string" and "round_int32" are made afresh on each listing, so nothing else may hold
// them once the node is made.
#pragma once

#include "pindra/core/Expression.h"

namespace pindra::core {

class TypeMemberDefinition;

class MemberAccess : public Term {
public:
    // Takes a reference on the target, which may be null.
    explicit MemberAccess(Expression* target) : mTarget(target) {}

    // A target that binds less tightly, or a numeric literal, stands in parentheses: (1.5f).string.
    void prettyPrint(base::core::OutputStream* stream) const override;
    using Expression::prettyPrint;

    virtual Expression* getExpression() const { return mTarget.get(); }
    virtual base::core::String getAccessOperator() const = 0;
    virtual base::core::String getMemberName() const = 0;

private:
    base::core::SmartPtr<Expression> const mTarget;
};

class BuiltinMemberAccess : public MemberAccess {
public:
    // Takes a reference on the target and the member.
    BuiltinMemberAccess(Expression* target, TypeMemberDefinition const* member);
    ~BuiltinMemberAccess() override;

    // Built-in accesses are made checked: a fatal state.
    void check(SemanticContext* context) const override;
    // The member's type.
    Type* getType() const override;
    base::core::String getAccessOperator() const override { return base::core::String("."); }
    base::core::String getMemberName() const override;

    virtual TypeMemberDefinition* getMemberDefinition() const { return mMember.get(); }

private:
    base::core::SmartPtr<TypeMemberDefinition> const mMember;
};

// The leaves differ only in the visit they dispatch to.
#define PINDRA_BUILTIN_MEMBER_ACCESS(ClassName)                                                  \
    class ClassName : public BuiltinMemberAccess {                                              \
    public:                                                                                     \
        using BuiltinMemberAccess::BuiltinMemberAccess;                                         \
        base::core::Object* accept(ExpressionVisitor* visitor) const override;                  \
    };

PINDRA_BUILTIN_MEMBER_ACCESS(GetValueExpression)
PINDRA_BUILTIN_MEMBER_ACCESS(SetValueExpression)
PINDRA_BUILTIN_MEMBER_ACCESS(BoolToStringExpression)
PINDRA_BUILTIN_MEMBER_ACCESS(Int32ToStringExpression)
PINDRA_BUILTIN_MEMBER_ACCESS(Int64ToStringExpression)
PINDRA_BUILTIN_MEMBER_ACCESS(FloatToStringExpression)
PINDRA_BUILTIN_MEMBER_ACCESS(DoubleToStringExpression)
PINDRA_BUILTIN_MEMBER_ACCESS(Int32ToDoubleExpression)
PINDRA_BUILTIN_MEMBER_ACCESS(Int32ToFloatExpression)
PINDRA_BUILTIN_MEMBER_ACCESS(Int32ToInt64Expression)
PINDRA_BUILTIN_MEMBER_ACCESS(FloatToDoubleExpression)
PINDRA_BUILTIN_MEMBER_ACCESS(RoundDoubleToInt32Expression)

#undef PINDRA_BUILTIN_MEMBER_ACCESS

} // namespace pindra::core
