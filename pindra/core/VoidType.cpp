#include "pindra/core/VoidType.h"


namespace pindra::core {

base::core::String const VoidType::NAME("void");

base::core::SmartPtr<VoidType> const VoidType::INSTANCE(VoidType::getInstance());

VoidType* VoidType::getInstance() {
    static base::core::SmartPtr<VoidType> const instance(new VoidType);
    return instance.get();
}

bool VoidType::isSubTypeOf(Type const* other) const {
    return other == this;
}

} // namespace pindra::core
