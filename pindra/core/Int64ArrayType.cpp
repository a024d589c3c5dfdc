#include "pindra/core/Int64ArrayType.h"

#include "base/core/ProcessStart.h"
#include "pindra/core/Int64Type.h"

namespace pindra::core {

base::core::String const Int64ArrayType::NAME QUENDA_AT_PROCESS_START_AFTER(6, 1)("int64[]");

base::core::SmartPtr<Int64ArrayType> const Int64ArrayType::INSTANCE
    QUENDA_AT_PROCESS_START_AFTER(6, 1)(Int64ArrayType::getInstance());

Int64ArrayType* Int64ArrayType::getInstance() {
    static base::core::SmartPtr<Int64ArrayType> const instance(new Int64ArrayType);
    return instance.get();
}

bool Int64ArrayType::isSubTypeOf(Type const* other) const {
    return other == this;
}

Type* Int64ArrayType::getItemType() const {
    return Int64Type::getInstance();
}

} // namespace pindra::core
