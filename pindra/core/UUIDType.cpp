#include "pindra/core/UUIDType.h"

#include "base/core/ProcessStart.h"

namespace pindra::core {

base::core::String const UUIDType::NAME QUENDA_AT_PROCESS_START_AFTER(6, 2)("UUID");

base::core::SmartPtr<UUIDType> const UUIDType::INSTANCE QUENDA_AT_PROCESS_START_AFTER(6, 2)(UUIDType::getInstance());

UUIDType* UUIDType::getInstance() {
    static base::core::SmartPtr<UUIDType> const instance(new UUIDType);
    return instance.get();
}

bool UUIDType::isSubTypeOf(Type const* other) const {
    return other == this;
}

} // namespace pindra::core
