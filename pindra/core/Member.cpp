#include "pindra/core/Member.h"

namespace pindra::core {

bool Member::isSameAs(ModelElement const* other) const {
    if (other == this)
        return true;
    auto const* member = dynamic_cast<Member const*>(other);
    if (!member || member->mParent != mParent)
        return false;
    return getDefinition()->isSameAs(member->getDefinition());
}

} // namespace pindra::core
