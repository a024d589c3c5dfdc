#include "pindra/core/Int32Type.h"

#include "pindra/core/DoubleType.h"
#include "pindra/core/FloatType.h"
#include "pindra/core/Int64Type.h"

namespace pindra::core {

base::core::String const Int32Type::NAME("int32");

base::core::SmartPtr<Int32Type> const Int32Type::INSTANCE(Int32Type::getInstance());

Int32Type* Int32Type::getInstance() {
    static base::core::SmartPtr<Int32Type> const instance(new Int32Type);
    return instance.get();
}

bool Int32Type::isSubTypeOf(Type const* other) const {
    return other == this || other == Int64Type::getInstance() || other == FloatType::getInstance() || other == DoubleType::getInstance();
}

} // namespace pindra::core
