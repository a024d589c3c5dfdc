#include "pindra/core/Member.h"

#include "base/core/Assert.h"
#include "pindra/core/MemberDefinition.h"
#include "pindra/core/ModelObject.h"
#include "pindra/core/ModelPath.h"

namespace pindra::core {

bool Member::isSameAs(ModelElement const* other) const {
    if (other == this)
        return true;
    auto const* member = dynamic_cast<Member const*>(other);
    if (!member || member->mParent != mParent)
        return false;
    return getDefinition()->isSameAs(member->getDefinition());
}

base::core::SmartPtr<ModelPath> Member::getPath() const {
    base::core::SmartPtr<ModelPath> objectPath = getParent()->getPath();
    if (!objectPath)
        return nullptr;
    return base::core::SmartPtr<ModelPath>(new MemberPath(objectPath.get(), getDefinition()));
}

base::core::SmartPtr<ModelPath> Member::getPath(ModelObject const* relativeTo) const {
    base::core::SmartPtr<ModelPath> objectPath = getParent()->getPath(relativeTo);
    if (!objectPath)
        return nullptr;
    return base::core::SmartPtr<ModelPath>(new MemberPath(objectPath.get(), getDefinition()));
}

} // namespace pindra::core
