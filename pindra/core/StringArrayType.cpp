/*
 * Provides the single type object for arrays of strings, whose items are of the StringType
 * singleton. Since there is one instance, subtyping is a comparison of pointers.
 */
#include "pindra/core/StringArrayType.h"

#include "base/core/ProcessStart.h"
#include "pindra/core/StringType.h"

namespace pindra::core {

base::core::String const StringArrayType::NAME QUENDA_AT_PROCESS_START(6)("string[]");

base::core::SmartPtr<StringArrayType> const StringArrayType::INSTANCE
    QUENDA_AT_PROCESS_START(6)(StringArrayType::getInstance());

StringArrayType* StringArrayType::getInstance() {
    // The local static holds a counted reference, so the raw pointer returned stays valid without
    // the caller taking one.
    static base::core::SmartPtr<StringArrayType> const instance(new StringArrayType);
    return instance.get();
}

bool StringArrayType::isSubTypeOf(Type const* other) const {
    return other == this;
}

Type* StringArrayType::getItemType() const {
    return StringType::getInstance();
}

} // namespace pindra::core
