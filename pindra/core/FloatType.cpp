#include "pindra/core/FloatType.h"

#include "base/core/ProcessStart.h"
#include "pindra/core/Literal.h"
#include "pindra/core/MemberAccess.h"
#include "pindra/core/TypeMemberDefinition.h"

#include "pindra/core/DoubleType.h"

namespace pindra::core {

base::core::String const FloatType::NAME QUENDA_AT_PROCESS_START_AFTER(6, 14)("float");

base::core::SmartPtr<FloatType> const FloatType::INSTANCE QUENDA_AT_PROCESS_START_AFTER(6,
                                                                                        14)(FloatType::getInstance());

FloatType* FloatType::getInstance() {
    static base::core::SmartPtr<FloatType> const instance(new FloatType);
    return instance.get();
}

bool FloatType::isSubTypeOf(Type const* other) const {
    return other == this || other == DoubleType::getInstance();

}

FloatType::FloatType() : mDoubleMember(new DoubleAttributeDefinition) {}

FloatType::~FloatType() = default;

void FloatType::listTypeMemberDefinitions(std::vector<base::core::SmartPtr<TypeMemberDefinition>>& out) const {
    Type::listTypeMemberDefinitions(out);
    out.push_back(mDoubleMember);
}

Expression* FloatType::createConvertToStringExpression(Expression* e, BuiltinTypeAttributeDefinition* member) const {
    if (auto* literal = dynamic_cast<FloatLiteral*>(e))
        return new StringLiteral(literal->asString());
    return new FloatToStringExpression(e, member);
}

Expression* FloatType::createTypeConversionExpression(Expression* e, Type* target) const {
    if (target == DoubleType::getInstance())
        return mDoubleMember->createMemberAccess(e);
    return Type::createTypeConversionExpression(e, target);
}

} // namespace pindra::core
