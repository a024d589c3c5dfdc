#pragma once

#include "base/core/Object.h"
#include "base/core/String.h"
#include "pindra/core/Type.h"

namespace pindra::core {

// A named, typed value bound in an evaluation context.
class LocalVariable : public base::core::Object {
public:
    // Takes a reference on the type and the value (which may be null).
    LocalVariable(base::core::String const& name, Type* type, base::core::Object* value)
        : mName(name), mType(type), mValue(value) {}

    virtual base::core::Object* getValue() const { return mValue.get(); }
    virtual void setValue(base::core::Object* value) { mValue = value; }
    virtual base::core::String getName() const { return mName; }
    virtual Type* getType() const { return mType.get(); }

private:
    base::core::String const mName;
    base::core::SmartPtr<Type> const mType;
    base::core::SmartPtr<base::core::Object> mValue;
};

// The compile-time side of a local variable: its name and type.
class LocalVariableDeclaration : public base::core::Object {
public:
    LocalVariableDeclaration(base::core::String const& name, Type* type) : mName(name), mType(type) {}

    virtual base::core::String getName() const { return mName; }
    virtual Type* getType() const { return mType.get(); }

private:
    base::core::String const mName;
    base::core::SmartPtr<Type> const mType;
};

} // namespace pindra::core
