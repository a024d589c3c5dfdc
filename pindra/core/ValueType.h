#pragma once

#include "pindra/core/Type.h"

namespace pindra::core {

// "value<T>": a value of the wrapped type held by a member. Value types are invariant.
class ValueType : public Type {
public:
    // Takes a reference on the wrapped type.
    explicit ValueType(Type* wrapped);
    ~ValueType() override;

    // The one value type over each singleton type, made on the first call (once, also when several
    // threads call at once) and kept until exit.
    static ValueType* getBoolValueType();
    static ValueType* getInt32ValueType();
    static ValueType* getInt64ValueType();
    static ValueType* getFloatValueType();
    static ValueType* getDoubleValueType();
    static ValueType* getStringValueType();
    static ValueType* getUUIDValueType();
    static ValueType* getModelPathValueType();
    static ValueType* getBoolArrayValueType();
    static ValueType* getByteArrayValueType();
    static ValueType* getInt16ArrayValueType();
    static ValueType* getInt32ArrayValueType();
    static ValueType* getInt64ArrayValueType();
    static ValueType* getFloatArrayValueType();
    static ValueType* getDoubleArrayValueType();
    static ValueType* getStringArrayValueType();

    // "value<" + the wrapped type's name + ">".
    base::core::String asString() const override;
    bool isSubTypeOf(Type const* other) const override { return isSameTypeAs(other); }
    bool isConcrete() const override { return true; }
    // Another value type whose wrapped type is the same as this one's.
    bool isSameTypeAs(Type const* other) const override;

    // The wrapped type.
    virtual Type* getType() const;
    // "string", then the "value" attribute, then the "value" operation.
    void listTypeMemberDefinitions(std::vector<base::core::SmartPtr<TypeMemberDefinition>>& out) const override;

    class ValueAttributeDefinition;
    class SetValueOperationDefinition;
    virtual ValueAttributeDefinition* getGetValueMemberDefinition() const;
    virtual SetValueOperationDefinition* getSetValueMemberDefinition() const;

private:
    base::core::SmartPtr<Type> const mWrapped;
    base::core::SmartPtr<TypeMemberDefinition> const mGetValueMember;
    base::core::SmartPtr<TypeMemberDefinition> const mSetValueMember;
};

} // namespace pindra::core
