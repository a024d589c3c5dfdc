#include "pindra/core/MemberAccess.h"

#include "base/core/Assert.h"
#include "base/core/StringBuilder.h"
#include "pindra/core/ExpressionVisitor.h"
#include "pindra/core/Literal.h"
#include "pindra/core/TypeMemberDefinition.h"

namespace pindra::core {

void MemberAccess::prettyPrint(base::core::OutputStream* stream) const {
    if (Expression* target = mTarget.get())
        target->prettyPrint(stream, target->getPrecedence() < getPrecedence() ||
                                        dynamic_cast<NumericLiteral const*>(target) != nullptr);
    stream->writeString(getAccessOperator());
    stream->writeString(getMemberName());
}

BuiltinMemberAccess::BuiltinMemberAccess(Expression* target, TypeMemberDefinition const* member)
    : MemberAccess(target), mMember(const_cast<TypeMemberDefinition*>(member)) {}

BuiltinMemberAccess::~BuiltinMemberAccess() = default;

void BuiltinMemberAccess::check(SemanticContext*) const {
    QUENDA_ILLEGAL_STATE("This path has already been checked or does not need to be checked");
}

Type* BuiltinMemberAccess::getType() const {
    return mMember->getType();
}

base::core::String BuiltinMemberAccess::getMemberName() const {
    return mMember->getName();
}

#define PINDRA_ACCEPT(ClassName) \
    base::core::Object* ClassName::accept(ExpressionVisitor* visitor) const { return visitor->visit(this); }

PINDRA_ACCEPT(GetValueExpression)
PINDRA_ACCEPT(SetValueExpression)
PINDRA_ACCEPT(BoolToStringExpression)
PINDRA_ACCEPT(Int32ToStringExpression)
PINDRA_ACCEPT(Int64ToStringExpression)
PINDRA_ACCEPT(FloatToStringExpression)
PINDRA_ACCEPT(DoubleToStringExpression)
PINDRA_ACCEPT(Int32ToDoubleExpression)
PINDRA_ACCEPT(Int32ToFloatExpression)
PINDRA_ACCEPT(Int32ToInt64Expression)
PINDRA_ACCEPT(FloatToDoubleExpression)
PINDRA_ACCEPT(RoundDoubleToInt32Expression)

#undef PINDRA_ACCEPT

} // namespace pindra::core
