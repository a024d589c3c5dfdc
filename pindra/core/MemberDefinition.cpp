#include "pindra/core/MemberDefinition.h"

#include "pindra/core/ClassDefinition.h"

namespace pindra::core {

ModuleDefinition* MemberDefinition::getModuleDefinition() const {
    ClassDefinition* classDefinition = getClassDefinition();
    return classDefinition ? classDefinition->getModuleDefinition() : nullptr;
}

bool MemberDefinition::isSameAs(MemberDefinition const* other) const {
    if (other == this)
        return true;
    if (!other)
        return false;
    ClassDefinition const* mine = getClassDefinition();
    ClassDefinition const* theirs = other->getClassDefinition();
    if (!mine || !theirs || !(mine->inherits(theirs) || theirs->inherits(mine)))
        return false;
    if (getId() != 0)
        return getId() == other->getId();
    return getName() == other->getName();
}

} // namespace pindra::core
