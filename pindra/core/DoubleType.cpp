#include "pindra/core/DoubleType.h"


namespace pindra::core {

base::core::String const DoubleType::NAME("double");

base::core::SmartPtr<DoubleType> const DoubleType::INSTANCE(DoubleType::getInstance());

DoubleType* DoubleType::getInstance() {
    static base::core::SmartPtr<DoubleType> const instance(new DoubleType);
    return instance.get();
}

bool DoubleType::isSubTypeOf(Type const* other) const {
    return other == this;
}

} // namespace pindra::core
