/*
 * Holds the one void type in a function-local static that INSTANCE also shares, so identity
 * comparison works whichever of the two is used first.
 */
#include "pindra/core/VoidType.h"

#include "base/core/ProcessStart.h"

namespace pindra::core {

base::core::String const VoidType::NAME QUENDA_AT_PROCESS_START_AFTER(6, 19)("void");

base::core::SmartPtr<VoidType> const VoidType::INSTANCE QUENDA_AT_PROCESS_START_AFTER(6, 19)(VoidType::getInstance());

VoidType* VoidType::getInstance() {
    static base::core::SmartPtr<VoidType> const instance(new VoidType);
    return instance.get();
}

bool VoidType::isSubTypeOf(Type const* other) const {
    return other == this;
}

} // namespace pindra::core
