#include "pindra/core/UUIDType.h"


namespace pindra::core {

base::core::String const UUIDType::NAME("UUID");

base::core::SmartPtr<UUIDType> const UUIDType::INSTANCE(UUIDType::getInstance());

UUIDType* UUIDType::getInstance() {
    static base::core::SmartPtr<UUIDType> const instance(new UUIDType);
    return instance.get();
}

bool UUIDType::isSubTypeOf(Type const* other) const {
    return other == this;
}

} // namespace pindra::core
