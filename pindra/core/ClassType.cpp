#include "pindra/core/ClassType.h"

#include "pindra/core/ClassDefinition.h"

namespace pindra::core {

base::core::String ClassType::asString() const {
    return mClassDefinition->getFullName();
}

bool ClassType::isSubTypeOf(Type const* other) const {
    auto const* classType = dynamic_cast<ClassType const*>(other);
    return classType && mClassDefinition->inherits(classType->mClassDefinition);
}

bool ClassType::isConcrete() const {
    return !mClassDefinition->isAbstract();
}

} // namespace pindra::core
