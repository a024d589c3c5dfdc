/*
 * Creates the one bool type object on demand, publishes it at process start, and supplies the
 * expression that turns a bool into a string.
 */
#include "pindra/core/BoolType.h"

#include "base/core/ProcessStart.h"
#include "pindra/core/MemberAccess.h"
#include "pindra/core/TypeMemberDefinition.h"


namespace pindra::core {

base::core::String const BoolType::NAME QUENDA_AT_PROCESS_START_AFTER(6, 24)("bool");

base::core::SmartPtr<BoolType> const BoolType::INSTANCE QUENDA_AT_PROCESS_START_AFTER(6, 24)(BoolType::getInstance());

BoolType* BoolType::getInstance() {
    // Initialised once, even when first calls race, so other == this is a full type comparison.
    static base::core::SmartPtr<BoolType> const instance(new BoolType);
    return instance.get();
}

bool BoolType::isSubTypeOf(Type const* other) const {
    return other == this;
}


Expression* BoolType::createConvertToStringExpression(Expression* e, BuiltinTypeAttributeDefinition* member) const {
    return new BoolToStringExpression(e, member);
}

} // namespace pindra::core
