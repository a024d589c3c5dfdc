/*
 * Creates the one bool[] type object on demand and publishes it, with its name, at process start.
 */
#include "pindra/core/BoolArrayType.h"

#include "base/core/ProcessStart.h"
#include "pindra/core/BoolType.h"

namespace pindra::core {

base::core::String const BoolArrayType::NAME QUENDA_AT_PROCESS_START_AFTER(6, 5)("bool[]");

base::core::SmartPtr<BoolArrayType> const BoolArrayType::INSTANCE
    QUENDA_AT_PROCESS_START_AFTER(6, 5)(BoolArrayType::getInstance());

BoolArrayType* BoolArrayType::getInstance() {
    // A local static is initialised once, even when first calls race, so identity is enough to
    // compare the type.
    static base::core::SmartPtr<BoolArrayType> const instance(new BoolArrayType);
    return instance.get();
}

bool BoolArrayType::isSubTypeOf(Type const* other) const {
    return other == this;
}

Type* BoolArrayType::getItemType() const {
    return BoolType::getInstance();
}

} // namespace pindra::core
