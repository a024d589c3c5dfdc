#include "pindra/core/DoubleType.h"

#include "base/core/ProcessStart.h"
#include "pindra/core/Literal.h"
#include "pindra/core/MemberAccess.h"
#include "pindra/core/TypeMemberDefinition.h"


namespace pindra::core {

base::core::String const DoubleType::NAME QUENDA_AT_PROCESS_START_AFTER(6, 15)("double");

base::core::SmartPtr<DoubleType> const DoubleType::INSTANCE
    QUENDA_AT_PROCESS_START_AFTER(6, 15)(DoubleType::getInstance());

DoubleType* DoubleType::getInstance() {
    static base::core::SmartPtr<DoubleType> const instance(new DoubleType);
    return instance.get();
}

bool DoubleType::isSubTypeOf(Type const* other) const {
    return other == this;

}

void DoubleType::listTypeMemberDefinitions(std::vector<base::core::SmartPtr<TypeMemberDefinition>>& out) const {
    Type::listTypeMemberDefinitions(out);
    out.emplace_back(new RoundInt32Attribute);
}

Expression* DoubleType::createConvertToStringExpression(Expression* e, BuiltinTypeAttributeDefinition* member) const {
    if (auto* literal = dynamic_cast<DoubleLiteral*>(e))
        return new StringLiteral(literal->getValue()->asString());
    return new DoubleToStringExpression(e, member);
}

} // namespace pindra::core
