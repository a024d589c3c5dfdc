// The members that types offer (Type::listTypeMemberDefinitions): the "string" conversion of every type
// but a class type, the "value" attribute and operation of value types, the numeric conversions of int32,
// float and double, and the members of a class. Each builds its access expression.
#pragma once

#include "base/core/Object.h"
#include "base/core/String.h"
#include "pindra/core/ClassType.h"
#include "pindra/core/DoubleType.h"
#include "pindra/core/FloatType.h"
#include "pindra/core/Int32Type.h"
#include "pindra/core/ParameterDefinition.h"
#include "pindra/core/Type.h"
#include "pindra/core/ValueType.h"

#include <cstdint>
#include <vector>

namespace pindra::core {

class Expression;
class MemberDefinition;

class TypeMemberDefinition : public base::core::Object {
public:
    virtual base::core::String const& getName() const = 0;
    // A type made for the call comes with count 0, for the caller's smart pointer.
    virtual Type* getType() const = 0;
    // A new access node over target (which may be null), for the caller's smart pointer.
    virtual Expression* createMemberAccess(Expression* target) const = 0;
};

class BuiltinTypeMemberDefinition : public TypeMemberDefinition {
public:
    explicit BuiltinTypeMemberDefinition(base::core::String const& name) : mName(name) {}
    base::core::String const& getName() const override { return mName; }
    base::core::String asString() const override { return mName; }

private:
    base::core::String const mName;
};

class BuiltinTypeAttributeDefinition : public BuiltinTypeMemberDefinition {
public:
    using BuiltinTypeMemberDefinition::BuiltinTypeMemberDefinition;
};

// A parameter of a built-in operation: a name and a type.
class BuiltinParameterDefinition : public ParameterDefinition {
public:
    // Takes a reference on the type, which may be null.
    BuiltinParameterDefinition(base::core::String const& name, Type* type) : ParameterDefinition(name), mType(type) {}
    Type* getType() const override { return mType.get(); }

private:
    base::core::SmartPtr<Type> const mType;
};

class BuiltinTypeOperationDefinition : public BuiltinTypeMemberDefinition {
public:
    // Takes a reference on the return type.
    BuiltinTypeOperationDefinition(base::core::String const& name, Type* returnType)
        : BuiltinTypeMemberDefinition(name), mReturnType(returnType) {}

    // "void value(int32 value)": the return type, the name, and per parameter its type ("null" without)
    // and name, separated by ", ".
    base::core::String asString() const override;
    // A new FunctionType over the parameters' types and the return type.
    Type* getType() const override;

    virtual void addParameterDefinition(base::core::String const& name, Type* type);
    virtual uint64_t getParameterDefinitionCount() const { return mParameters.size(); }
    virtual Type* getReturnType() const { return mReturnType.get(); }
    BuiltinParameterDefinition* getParameterDefinitionAt(uint64_t index) const { return mParameters[index].get(); }

private:
    base::core::SmartPtr<Type> const mReturnType;
    std::vector<base::core::SmartPtr<BuiltinParameterDefinition>> mParameters;
};

// "string": the owner type's conversion to string. Made afresh by each listing and not held by its
// type, so it holds its owner counted: a member kept by an expression node may outlive the listing.
class Type::StringAttributeDefinition : public BuiltinTypeAttributeDefinition {
public:
    explicit StringAttributeDefinition(Type const* owner)
        : BuiltinTypeAttributeDefinition(Type::STRING_ATTRIBUTE_NAME), mOwner(const_cast<Type*>(owner)) {}
    Type* getType() const override;
    Expression* createMemberAccess(Expression* target) const override;

private:
    base::core::SmartPtr<Type> const mOwner;
};

// "value" of value<T>: reads the value (GetValueExpression). The owner is not counted (it holds this
// member); the wrapped type is, so that a node that keeps the member may outlive the value type.
class ValueType::ValueAttributeDefinition : public BuiltinTypeAttributeDefinition {
public:
    explicit ValueAttributeDefinition(ValueType const* owner)
        : BuiltinTypeAttributeDefinition("value"), mOwner(owner), mWrapped(owner->getType()) {}
    Type* getType() const override { return mWrapped.get(); }
    Expression* createMemberAccess(Expression* target) const override;
    ValueType const* getOwner() const { return mOwner; }

private:
    ValueType const* const mOwner;
    base::core::SmartPtr<Type> const mWrapped;
};

// "value" of value<T> as an operation of one parameter "value" of T returning void (SetValueExpression).
class ValueType::SetValueOperationDefinition : public BuiltinTypeOperationDefinition {
public:
    explicit SetValueOperationDefinition(ValueType const* owner);
    Expression* createMemberAccess(Expression* target) const override;
    ValueType const* getOwner() const { return mOwner; }

private:
    ValueType const* const mOwner;
};

// "double" of int32 (Int32ToDoubleExpression).
class Int32Type::DoubleAttributeDefinition : public BuiltinTypeAttributeDefinition {
public:
    DoubleAttributeDefinition() : BuiltinTypeAttributeDefinition("double") {}
    Type* getType() const override { return DoubleType::getInstance(); }
    Expression* createMemberAccess(Expression* target) const override;
};

// "float" of int32 (Int32ToFloatExpression).
class Int32Type::FloatAttributeDefinition : public BuiltinTypeAttributeDefinition {
public:
    FloatAttributeDefinition() : BuiltinTypeAttributeDefinition("float") {}
    Type* getType() const override { return FloatType::getInstance(); }
    Expression* createMemberAccess(Expression* target) const override;
};

// "int64" of int32 (Int32ToInt64Expression).
class Int32Type::Int64AttributeDefinition : public BuiltinTypeAttributeDefinition {
public:
    Int64AttributeDefinition() : BuiltinTypeAttributeDefinition("int64") {}
    Type* getType() const override;
    Expression* createMemberAccess(Expression* target) const override;
};

// "double" of float (FloatToDoubleExpression).
class FloatType::DoubleAttributeDefinition : public BuiltinTypeAttributeDefinition {
public:
    DoubleAttributeDefinition() : BuiltinTypeAttributeDefinition("double") {}
    Type* getType() const override { return DoubleType::getInstance(); }
    Expression* createMemberAccess(Expression* target) const override;
};

// "round_int32" of double (RoundDoubleToInt32Expression).
class DoubleType::RoundInt32Attribute : public BuiltinTypeAttributeDefinition {
public:
    RoundInt32Attribute() : BuiltinTypeAttributeDefinition("round_int32") {}
    Type* getType() const override { return Int32Type::getInstance(); }
    Expression* createMemberAccess(Expression* target) const override;
};

// A member of a class, as a member of its class type. There is no expression node for an access to a
// class member, so asking for one is a fatal state.
class ClassType::ClassMemberDefinition : public TypeMemberDefinition {
public:
    // Takes a reference on the member.
    explicit ClassMemberDefinition(MemberDefinition* member);
    ~ClassMemberDefinition() override;
    base::core::String const& getName() const override { return mName; }
    Type* getType() const override;
    Expression* createMemberAccess(Expression* target) const override;
    MemberDefinition* getMemberDefinition() const { return mMember.get(); }

private:
    base::core::SmartPtr<MemberDefinition> const mMember;
    base::core::String const mName;
};

} // namespace pindra::core
