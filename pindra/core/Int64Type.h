#pragma once

#include "base/core/String.h"
#include "pindra/core/IntegerType.h"

namespace pindra::core {

// The singleton type "int64"; compared by identity.
class Int64Type : public IntegerType {
public:
    static base::core::String const NAME;
    static base::core::SmartPtr<Int64Type> const INSTANCE;
    // Made on the first call, also when that comes before INSTANCE is initialised.
    static Int64Type* getInstance();

    base::core::String asString() const override { return NAME; }
    bool isSameTypeAs(Type const* other) const override { return other == this; }
    bool isSubTypeOf(Type const* other) const override;
    bool isConcrete() const override { return true; }

    // An Int64Literal folds into the StringLiteral of its text.
    Expression* createConvertToStringExpression(Expression* e, BuiltinTypeAttributeDefinition* member) const override;

private:
    Int64Type() noexcept = default;
};

} // namespace pindra::core
