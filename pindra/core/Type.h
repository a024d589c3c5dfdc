// The types that definitions hand out through getType: a fixed set of singletons (void, bool, int32,
// int64, float, double, string, UUID, model path and the eight array types) and compound types made on
// demand (class types, value types, function types). Types answer sameness and subtyping and name
// themselves. The singletons are made during static initialisation and never change; compound types
// are immutable after construction. Types also list the members they offer (TypeMemberDefinition) and
// build the conversion expressions of those members. Any thread.
#pragma once

#include "base/core/Object.h"
#include "base/core/String.h"

#include <vector>

namespace pindra::core {

class BuiltinTypeAttributeDefinition;
class Expression;
class Model;
class ModuleDefinition;
class TypeMemberDefinition;

class Type : public base::core::Object {
public:
    // Every type names itself.
    base::core::String asString() const override = 0;

    // The type itself.
    virtual Type* check(Model* model, ModuleDefinition* module) const;
    // False for null.
    virtual bool isSubTypeOf(Type const* other) const = 0;
    // Asks the other type whether it is a subtype of this one.
    virtual bool isSuperTypeOf(Type const* other) const;
    virtual bool isConcrete() const = 0;
    virtual bool isSameTypeAs(Type const* other) const = 0;
    // Every type but a class type offers the "string" member.
    virtual bool hasBuiltinStringAttribute() const { return true; }
    // Appends the members: "string" first where the type has it, then the type's own. Keeps what out held.
    virtual void listTypeMemberDefinitions(std::vector<base::core::SmartPtr<TypeMemberDefinition>>& out) const;
    // The node that converts the value of e to a string, for the caller's smart pointer; literals fold into
    // a StringLiteral. A fatal state for a type without the conversion.
    virtual Expression* createConvertToStringExpression(Expression* e, BuiltinTypeAttributeDefinition* member) const;
    // The first listed member of that name, or null. Counted, since members such as "string" are made
    // afresh on each listing.
    virtual base::core::SmartPtr<TypeMemberDefinition> getTypeMemberDefinition(base::core::String const& name) const;
    // The node that converts the value of e to target, for the caller's smart pointer. A fatal state for
    // a conversion the type does not offer.
    virtual Expression* createTypeConversionExpression(Expression* e, Type* target) const;

    // "string".
    static base::core::String const STRING_ATTRIBUTE_NAME;
    class StringAttributeDefinition;

protected:
    // The dynamic class name, for the fatal states.
    base::core::String getRuntimeTypeName() const;
};

} // namespace pindra::core
