#include "pindra/core/Int32ArrayType.h"

#include "base/core/ProcessStart.h"
#include "pindra/core/Int32Type.h"

namespace pindra::core {

base::core::String const Int32ArrayType::NAME QUENDA_AT_PROCESS_START_AFTER(6, 25)("int32[]");

base::core::SmartPtr<Int32ArrayType> const Int32ArrayType::INSTANCE
    QUENDA_AT_PROCESS_START_AFTER(6, 25)(Int32ArrayType::getInstance());

Int32ArrayType* Int32ArrayType::getInstance() {
    static base::core::SmartPtr<Int32ArrayType> const instance(new Int32ArrayType);
    return instance.get();
}

bool Int32ArrayType::isSubTypeOf(Type const* other) const {
    return other == this;
}

Type* Int32ArrayType::getItemType() const {
    return Int32Type::getInstance();
}

} // namespace pindra::core
