#include "pindra/core/BoolArrayType.h"

#include "pindra/core/BoolType.h"

namespace pindra::core {

base::core::String const BoolArrayType::NAME("bool[]");

base::core::SmartPtr<BoolArrayType> const BoolArrayType::INSTANCE(BoolArrayType::getInstance());

BoolArrayType* BoolArrayType::getInstance() {
    static base::core::SmartPtr<BoolArrayType> const instance(new BoolArrayType);
    return instance.get();
}

bool BoolArrayType::isSubTypeOf(Type const* other) const {
    return other == this;
}

Type* BoolArrayType::getItemType() const {
    return BoolType::getInstance();
}

} // namespace pindra::core
