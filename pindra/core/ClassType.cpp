/*
 * Answers type questions about a model class from the class definition it points to, so the
 * definition must still exist at every call.
 */
#include "pindra/core/ClassType.h"

#include "pindra/core/MemberDefinition.h"
#include "pindra/core/TypeMemberDefinition.h"

#include "pindra/core/ClassDefinition.h"

namespace pindra::core {

base::core::String ClassType::asString() const {
    return mClassDefinition->getFullName();
}

bool ClassType::isSubTypeOf(Type const* other) const {
    auto const* classType = dynamic_cast<ClassType const*>(other);
    // The cast gives null for a null or non-class type, so both answer false. A class is its own
    // subtype, since inherits includes the class itself.
    return classType && mClassDefinition->inherits(classType->mClassDefinition);
}

bool ClassType::isConcrete() const {
    return !mClassDefinition->isAbstract();
}


void ClassType::listTypeMemberDefinitions(std::vector<base::core::SmartPtr<TypeMemberDefinition>>& out) const {
    for (base::core::SmartPtr<MemberDefinition> const& member : mClassDefinition->getMemberDefinitions())
        out.emplace_back(new ClassMemberDefinition(member.get()));
}

Expression* ClassType::createTypeConversionExpression(Expression* e, Type*) const {
    return e;
}

} // namespace pindra::core
