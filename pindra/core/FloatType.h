#pragma once

#include "base/core/String.h"
#include "pindra/core/RealType.h"

namespace pindra::core {

// The singleton type "float"; compared by identity.
class FloatType : public RealType {
public:
    static base::core::String const NAME;
    static base::core::SmartPtr<FloatType> const INSTANCE;
    // Made on the first call, also when that comes before INSTANCE is initialised.
    static FloatType* getInstance();

    base::core::String asString() const override { return NAME; }
    bool isSameTypeAs(Type const* other) const override { return other == this; }
    // Also a subtype of double: the only widenings.
    bool isSubTypeOf(Type const* other) const override;
    bool isConcrete() const override { return true; }
    // "string", then "double".
    void listTypeMemberDefinitions(std::vector<base::core::SmartPtr<TypeMemberDefinition>>& out) const override;
    // A FloatLiteral folds into the StringLiteral of its printed form, "f" included.
    Expression* createConvertToStringExpression(Expression* e, BuiltinTypeAttributeDefinition* member) const override;
    // To double through the "double" member.
    Expression* createTypeConversionExpression(Expression* e, Type* target) const override;

    class DoubleAttributeDefinition;

private:
    FloatType();
    ~FloatType() override;

    base::core::SmartPtr<TypeMemberDefinition> const mDoubleMember;
};

} // namespace pindra::core
