#include "pindra/core/DoubleArrayType.h"

#include "base/core/ProcessStart.h"
#include "pindra/core/DoubleType.h"

namespace pindra::core {

base::core::String const DoubleArrayType::NAME QUENDA_AT_PROCESS_START_AFTER(6, 26)("double[]");

base::core::SmartPtr<DoubleArrayType> const DoubleArrayType::INSTANCE
    QUENDA_AT_PROCESS_START_AFTER(6, 26)(DoubleArrayType::getInstance());

DoubleArrayType* DoubleArrayType::getInstance() {
    static base::core::SmartPtr<DoubleArrayType> const instance(new DoubleArrayType);
    return instance.get();
}

bool DoubleArrayType::isSubTypeOf(Type const* other) const {
    return other == this;
}

Type* DoubleArrayType::getItemType() const {
    return DoubleType::getInstance();
}

} // namespace pindra::core
