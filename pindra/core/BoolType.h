#pragma once

#include "base/core/String.h"
#include "pindra/core/PrimitiveType.h"

namespace pindra::core {

// The singleton type "bool"; compared by identity.
class BoolType : public PrimitiveType {
public:
    static base::core::String const NAME;
    static base::core::SmartPtr<BoolType> const INSTANCE;
    // Made on the first call, also when that comes before INSTANCE is initialised.
    static BoolType* getInstance();

    base::core::String asString() const override { return NAME; }
    bool isSameTypeAs(Type const* other) const override { return other == this; }
    bool isSubTypeOf(Type const* other) const override;
    bool isConcrete() const override { return true; }

    Expression* createConvertToStringExpression(Expression* e, BuiltinTypeAttributeDefinition* member) const override;

private:
    BoolType() noexcept = default;
};

} // namespace pindra::core
