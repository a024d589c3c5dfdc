#include "pindra/core/Type.h"

namespace pindra::core {

Type* Type::check(Model*, ModuleDefinition*) const {
    return const_cast<Type*>(this);
}

bool Type::isSuperTypeOf(Type const* other) const {
    return other && other->isSubTypeOf(this);
}

} // namespace pindra::core
