#pragma once

#include "base/core/String.h"
#include "pindra/core/IntegerType.h"

#include <vector>

namespace pindra::core {

// The singleton type "int32"; compared by identity.
class Int32Type : public IntegerType {
public:
    static base::core::String const NAME;
    static base::core::SmartPtr<Int32Type> const INSTANCE;
    // Made on the first call, also when that comes before INSTANCE is initialised.
    static Int32Type* getInstance();

    base::core::String asString() const override { return NAME; }
    bool isSameTypeAs(Type const* other) const override { return other == this; }
    // Also a subtype of int64, float, double: the only widenings.
    bool isSubTypeOf(Type const* other) const override;
    bool isConcrete() const override { return true; }
    // "string", then "double", "float" and "int64".
    void listTypeMemberDefinitions(std::vector<base::core::SmartPtr<TypeMemberDefinition>>& out) const override;
    // An Int32Literal folds into the StringLiteral of its text.
    Expression* createConvertToStringExpression(Expression* e, BuiltinTypeAttributeDefinition* member) const override;
    // To double, float or int64 through the matching member.
    Expression* createTypeConversionExpression(Expression* e, Type* target) const override;

    class DoubleAttributeDefinition;
    class FloatAttributeDefinition;
    class Int64AttributeDefinition;

private:
    Int32Type();
    ~Int32Type() override;

    base::core::SmartPtr<TypeMemberDefinition> const mDoubleMember;
    base::core::SmartPtr<TypeMemberDefinition> const mFloatMember;
    base::core::SmartPtr<TypeMemberDefinition> const mInt64Member;
};

} // namespace pindra::core
