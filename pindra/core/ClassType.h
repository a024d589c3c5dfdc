#pragma once

#include "pindra/core/Type.h"

namespace pindra::core {

class ClassDefinition;

// The type of the instances of one model class. Each class definition owns its one class type, which
// points back without a reference.
class ClassType : public Type {
public:
    explicit ClassType(ClassDefinition* classDefinition) noexcept : mClassDefinition(classDefinition) {}

    // The class's full name.
    base::core::String asString() const override;
    // A class type whose class this class inherits.
    bool isSubTypeOf(Type const* other) const override;
    // Not abstract.
    bool isConcrete() const override;
    bool isSameTypeAs(Type const* other) const override { return other == this; }
    bool hasBuiltinStringAttribute() const override { return false; }

    virtual ClassDefinition* getClassDefinition() const { return mClassDefinition; }
    // Every member of the class, in the class's member order.
    void listTypeMemberDefinitions(std::vector<base::core::SmartPtr<TypeMemberDefinition>>& out) const override;
    // An object of a subclass is used unchanged: e itself.
    Expression* createTypeConversionExpression(Expression* e, Type* target) const override;

    class ClassMemberDefinition;

private:
    ClassDefinition* const mClassDefinition;
};

} // namespace pindra::core
