#pragma once

#include "base/core/String.h"
#include "pindra/core/RealType.h"

namespace pindra::core {

// The singleton type "double"; compared by identity.
class DoubleType : public RealType {
public:
    static base::core::String const NAME;
    static base::core::SmartPtr<DoubleType> const INSTANCE;
    // Made on the first call, also when that comes before INSTANCE is initialised.
    static DoubleType* getInstance();

    base::core::String asString() const override { return NAME; }
    bool isSameTypeAs(Type const* other) const override { return other == this; }
    bool isSubTypeOf(Type const* other) const override;
    bool isConcrete() const override { return true; }

    // "string", then a new "round_int32".
    void listTypeMemberDefinitions(std::vector<base::core::SmartPtr<TypeMemberDefinition>>& out) const override;
    // A DoubleLiteral folds into the StringLiteral of its text.
    Expression* createConvertToStringExpression(Expression* e, BuiltinTypeAttributeDefinition* member) const override;

    class RoundInt32Attribute;

private:
    DoubleType() noexcept = default;
};

} // namespace pindra::core
