#include "pindra/core/Int64Type.h"

#include "base/core/ProcessStart.h"
#include "pindra/core/Literal.h"
#include "pindra/core/MemberAccess.h"
#include "pindra/core/TypeMemberDefinition.h"


namespace pindra::core {

base::core::String const Int64Type::NAME QUENDA_AT_PROCESS_START_AFTER(6, 16)("int64");

base::core::SmartPtr<Int64Type> const Int64Type::INSTANCE QUENDA_AT_PROCESS_START_AFTER(6,
                                                                                        16)(Int64Type::getInstance());

Int64Type* Int64Type::getInstance() {
    static base::core::SmartPtr<Int64Type> const instance(new Int64Type);
    return instance.get();
}

bool Int64Type::isSubTypeOf(Type const* other) const {
    return other == this;

}

Expression* Int64Type::createConvertToStringExpression(Expression* e, BuiltinTypeAttributeDefinition* member) const {
    if (auto* literal = dynamic_cast<Int64Literal*>(e))
        return new StringLiteral(literal->getValue()->asString());
    return new Int64ToStringExpression(e, member);
}

} // namespace pindra::core
