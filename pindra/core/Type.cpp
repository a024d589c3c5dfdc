/*
 * Holds the behaviour that types share unless they override it: the reverse subtype question, the
 * listing and lookup of members, and the fatal ends for conversions a type lacks. A lookup by name
 * goes through the virtual listing, so members added by a derived type are found as well.
 */
#include "pindra/core/Type.h"

#include "base/core/Assert.h"
#include "base/core/ProcessStart.h"
#include "base/core/StringBuilder.h"
#include "pindra/core/TypeMemberDefinition.h"

#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

namespace pindra::core {

using base::core::SmartPtr;
using base::core::String;
using base::core::StringBuilder;

Type* Type::check(Model*, ModuleDefinition*) const {
    return const_cast<Type*>(this);
}

// The null test must come first, because the question is put to other itself.
bool Type::isSuperTypeOf(Type const* other) const {
    return other && other->isSubTypeOf(this);
}

// Each "string" member copies this name when it is made, so it must be initialised before members
// are listed.
String const Type::STRING_ATTRIBUTE_NAME QUENDA_AT_PROCESS_START_AFTER(6, 8)("string");

// Uses the dynamic type, so a StringType gives "pindra::core::StringType" rather than
// "N6pindra4core10StringTypeE". If demangling fails, the mangled name is returned.
String Type::getRuntimeTypeName() const {
    char const* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    String name(status == 0 && demangled ? demangled : mangled);
    // The demangled buffer comes from malloc and belongs to the caller. It is freed only after
    // name was built from it; freeing null does nothing.
    std::free(demangled);
    return name;
}

void Type::listTypeMemberDefinitions(std::vector<SmartPtr<TypeMemberDefinition>>& out) const {
    // Inside Type this name means the nested Type::StringAttributeDefinition, not the property
    // definition class of the same name in the namespace.
    if (hasBuiltinStringAttribute())
        out.emplace_back(new StringAttributeDefinition(this));
}

Expression* Type::createConvertToStringExpression(Expression*, BuiltinTypeAttributeDefinition*) const {
    QUENDA_ILLEGAL_STATE(StringBuilder(getRuntimeTypeName()) + " should override createConvertToStringExpression");
}

// The counted result keeps the found member alive when the local list is destroyed. On duplicate
// names the earlier entry wins.
SmartPtr<TypeMemberDefinition> Type::getTypeMemberDefinition(String const& name) const {
    std::vector<SmartPtr<TypeMemberDefinition>> members;
    listTypeMemberDefinitions(members);
    for (SmartPtr<TypeMemberDefinition> const& member : members)
        if (member->getName() == name)
            return member;
    return nullptr;
}

// target must not be null, since the message asks it for its name.
Expression* Type::createTypeConversionExpression(Expression*, Type* target) const {
    QUENDA_ILLEGAL_STATE(StringBuilder(getRuntimeTypeName()) + " needs to override createTypeConversion to convert to " +
                         target->asString());
}

} // namespace pindra::core
