#include "pindra/core/FloatType.h"

#include "pindra/core/DoubleType.h"

namespace pindra::core {

base::core::String const FloatType::NAME("float");

base::core::SmartPtr<FloatType> const FloatType::INSTANCE(FloatType::getInstance());

FloatType* FloatType::getInstance() {
    static base::core::SmartPtr<FloatType> const instance(new FloatType);
    return instance.get();
}

bool FloatType::isSubTypeOf(Type const* other) const {
    return other == this || other == DoubleType::getInstance();
}

} // namespace pindra::core
