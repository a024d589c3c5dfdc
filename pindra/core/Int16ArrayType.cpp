#include "pindra/core/Int16ArrayType.h"

#include "base/core/ProcessStart.h"
#include "pindra/core/Int32Type.h"

namespace pindra::core {

base::core::String const Int16ArrayType::NAME QUENDA_AT_PROCESS_START_AFTER(6, 4)("int16[]");

base::core::SmartPtr<Int16ArrayType> const Int16ArrayType::INSTANCE
    QUENDA_AT_PROCESS_START_AFTER(6, 4)(Int16ArrayType::getInstance());

Int16ArrayType* Int16ArrayType::getInstance() {
    static base::core::SmartPtr<Int16ArrayType> const instance(new Int16ArrayType);
    return instance.get();
}

bool Int16ArrayType::isSubTypeOf(Type const* other) const {
    return other == this;
}

Type* Int16ArrayType::getItemType() const {
    return Int32Type::getInstance();
}

} // namespace pindra::core
