// The types that definitions hand out through getType: a fixed set of singletons (void, bool, int32,
// int64, float, double, string, UUID, model path and the eight array types) and compound types made on
// demand (class types, value types, function types). Types answer sameness and subtyping and name
// themselves. The singletons are made during static initialisation and never change; compound types
// are immutable after construction. Any thread.
#pragma once

#include "base/core/Object.h"
#include "base/core/String.h"

namespace pindra::core {

class Model;
class ModuleDefinition;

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
};

} // namespace pindra::core
