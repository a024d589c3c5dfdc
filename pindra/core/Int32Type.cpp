#include "pindra/core/Int32Type.h"

#include "base/core/Assert.h"
#include "base/core/ProcessStart.h"
#include "base/core/StringBuilder.h"
#include "pindra/core/Literal.h"
#include "pindra/core/MemberAccess.h"
#include "pindra/core/TypeMemberDefinition.h"

#include "pindra/core/DoubleType.h"
#include "pindra/core/FloatType.h"
#include "pindra/core/Int64Type.h"

namespace pindra::core {

base::core::String const Int32Type::NAME QUENDA_AT_PROCESS_START_AFTER(6, 12)("int32");

base::core::SmartPtr<Int32Type> const Int32Type::INSTANCE QUENDA_AT_PROCESS_START_AFTER(6,
                                                                                        12)(Int32Type::getInstance());

Int32Type* Int32Type::getInstance() {
    static base::core::SmartPtr<Int32Type> const instance(new Int32Type);
    return instance.get();
}

bool Int32Type::isSubTypeOf(Type const* other) const {
    return other == this || other == Int64Type::getInstance() || other == FloatType::getInstance() || other == DoubleType::getInstance();

}

Int32Type::Int32Type()
    : mDoubleMember(new DoubleAttributeDefinition), mFloatMember(new FloatAttributeDefinition),
      mInt64Member(new Int64AttributeDefinition) {}

Int32Type::~Int32Type() = default;

void Int32Type::listTypeMemberDefinitions(std::vector<base::core::SmartPtr<TypeMemberDefinition>>& out) const {
    Type::listTypeMemberDefinitions(out);
    out.push_back(mDoubleMember);
    out.push_back(mFloatMember);
    out.push_back(mInt64Member);
}

Expression* Int32Type::createConvertToStringExpression(Expression* e, BuiltinTypeAttributeDefinition* member) const {
    if (auto* literal = dynamic_cast<Int32Literal*>(e))
        return new StringLiteral(literal->getValue()->asString());
    return new Int32ToStringExpression(e, member);
}

Expression* Int32Type::createTypeConversionExpression(Expression* e, Type* target) const {
    if (target == DoubleType::getInstance())
        return mDoubleMember->createMemberAccess(e);
    if (target == FloatType::getInstance())
        return mFloatMember->createMemberAccess(e);
    if (target == Int64Type::getInstance())
        return mInt64Member->createMemberAccess(e);
    QUENDA_ILLEGAL_STATE(base::core::StringBuilder("Cannot convert from int32 to ") + target->asString());
}

} // namespace pindra::core
