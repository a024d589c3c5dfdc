#include "pindra/core/FloatArrayType.h"

#include "base/core/ProcessStart.h"
#include "pindra/core/FloatType.h"

namespace pindra::core {

base::core::String const FloatArrayType::NAME QUENDA_AT_PROCESS_START_AFTER(6, 7)("float[]");

base::core::SmartPtr<FloatArrayType> const FloatArrayType::INSTANCE
    QUENDA_AT_PROCESS_START_AFTER(6, 7)(FloatArrayType::getInstance());

FloatArrayType* FloatArrayType::getInstance() {
    static base::core::SmartPtr<FloatArrayType> const instance(new FloatArrayType);
    return instance.get();
}

bool FloatArrayType::isSubTypeOf(Type const* other) const {
    return other == this;
}

Type* FloatArrayType::getItemType() const {
    return FloatType::getInstance();
}

} // namespace pindra::core
