#include "pindra/core/StringType.h"


namespace pindra::core {

base::core::String const StringType::NAME("string");

base::core::SmartPtr<StringType> const StringType::INSTANCE(StringType::getInstance());

StringType* StringType::getInstance() {
    static base::core::SmartPtr<StringType> const instance(new StringType);
    return instance.get();
}

bool StringType::isSubTypeOf(Type const* other) const {
    return other == this;
}

} // namespace pindra::core
