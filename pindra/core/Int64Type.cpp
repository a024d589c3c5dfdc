#include "pindra/core/Int64Type.h"


namespace pindra::core {

base::core::String const Int64Type::NAME("int64");

base::core::SmartPtr<Int64Type> const Int64Type::INSTANCE(Int64Type::getInstance());

Int64Type* Int64Type::getInstance() {
    static base::core::SmartPtr<Int64Type> const instance(new Int64Type);
    return instance.get();
}

bool Int64Type::isSubTypeOf(Type const* other) const {
    return other == this;
}

} // namespace pindra::core
