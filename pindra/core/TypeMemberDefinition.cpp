/*
 * Implements the members that types offer, mainly by turning an access to a member into an
 * expression node. A caller finds a member by name, asks it for its type, and calls
 * createMemberAccess with the target expression. Value and numeric members make their node
 * directly and pass themselves to it, whereas "string" hands the work back to its owner type.
 * Built-in operations also describe their signature, as text or as a function type.
 */
#include "pindra/core/TypeMemberDefinition.h"

#include "base/core/Assert.h"
#include "base/core/StringBuilder.h"
#include "pindra/core/FunctionType.h"
#include "pindra/core/Int64Type.h"
#include "pindra/core/MemberAccess.h"
#include "pindra/core/MemberDefinition.h"
#include "pindra/core/StringType.h"
#include "pindra/core/VoidType.h"

namespace pindra::core {

using base::core::SmartPtr;
using base::core::String;
using base::core::StringBuilder;

String BuiltinTypeOperationDefinition::asString() const {
    StringBuilder text;
    // The builder's + appends in place, which is why the results of these statements can be
    // ignored.
    text + mReturnType->asString() + " " + getName() + "(";
    bool first = true;
    for (SmartPtr<BuiltinParameterDefinition> const& parameter : mParameters) {
        // The separator goes before each parameter but the first: none gives "()", two give
        // "(int32 a, string b)".
        if (!first)
            text + ", ";
        first = false;
        Type* type = parameter->getType();
        text + (type ? type->asString() : String("null")) + " " + parameter->getName();
    }
    text + ")";
    return String(text);
}

// A new object on each call, so two results must not be compared by pointer. A parameter without a
// type goes in as a null entry, which keeps the positions aligned.
Type* BuiltinTypeOperationDefinition::getType() const {
    std::vector<SmartPtr<Type>> parameterTypes;
    for (SmartPtr<BuiltinParameterDefinition> const& parameter : mParameters)
        parameterTypes.emplace_back(parameter->getType());
    return new FunctionType(parameterTypes, mReturnType.get());
}

void BuiltinTypeOperationDefinition::addParameterDefinition(String const& name, Type* type) {
    mParameters.emplace_back(new BuiltinParameterDefinition(name, type));
}

Type* Type::StringAttributeDefinition::getType() const {
    return StringType::getInstance();
}

// The call is virtual on the owner, so each type picks its own node. A type that offers "string"
// without overriding the conversion ends in the fatal state of Type.
Expression* Type::StringAttributeDefinition::createMemberAccess(Expression* target) const {
    return mOwner->createConvertToStringExpression(target, const_cast<StringAttributeDefinition*>(this));
}

Expression* ValueType::ValueAttributeDefinition::createMemberAccess(Expression* target) const {
    return new GetValueExpression(target, this);
}

// owner->getType() is the wrapped type and is read here, so the owner must already have it set
// when it makes this member. For value<int32> the signature becomes "void value(int32 value)".
ValueType::SetValueOperationDefinition::SetValueOperationDefinition(ValueType const* owner)
    : BuiltinTypeOperationDefinition(String("value"), VoidType::getInstance()), mOwner(owner) {
    addParameterDefinition(String("value"), owner->getType());
}

Expression* ValueType::SetValueOperationDefinition::createMemberAccess(Expression* target) const {
    return new SetValueExpression(target, this);
}

Expression* Int32Type::DoubleAttributeDefinition::createMemberAccess(Expression* target) const {
    return new Int32ToDoubleExpression(target, this);
}

Expression* Int32Type::FloatAttributeDefinition::createMemberAccess(Expression* target) const {
    return new Int32ToFloatExpression(target, this);
}

// Defined here because this file includes Int64Type.h, which the header does not include itself.
Type* Int32Type::Int64AttributeDefinition::getType() const {
    return Int64Type::getInstance();
}

Expression* Int32Type::Int64AttributeDefinition::createMemberAccess(Expression* target) const {
    return new Int32ToInt64Expression(target, this);
}

Expression* FloatType::DoubleAttributeDefinition::createMemberAccess(Expression* target) const {
    return new FloatToDoubleExpression(target, this);
}

// Only the node is built here; the rounding is left to RoundDoubleToInt32Expression.
Expression* DoubleType::RoundInt32Attribute::createMemberAccess(Expression* target) const {
    return new RoundDoubleToInt32Expression(target, this);
}

// member must not be null, as its name is read at once. The name is stored so that getName can
// return a reference that lives as long as this object.
ClassType::ClassMemberDefinition::ClassMemberDefinition(MemberDefinition* member)
    : mMember(member), mName(member->getName()) {}

// Defaulted here, where MemberDefinition.h is included, because destroying the smart pointer may
// have to delete the member.
ClassType::ClassMemberDefinition::~ClassMemberDefinition() = default;

Type* ClassType::ClassMemberDefinition::getType() const {
    return mMember->getType();
}

// Looking up a class member and asking for its type work; only the access fails, whatever the
// target.
Expression* ClassType::ClassMemberDefinition::createMemberAccess(Expression*) const {
    QUENDA_ILLEGAL_STATE(StringBuilder("There is no access expression for the class member ") + mName);
}

} // namespace pindra::core
