/*
 * Provides the single type object for strings, reachable through getInstance at any time and
 * through INSTANCE once that is initialised.
 */
#include "pindra/core/StringType.h"

#include "base/core/ProcessStart.h"

namespace pindra::core {

// asString reads this constant, so the name depends on this initialiser having run, even though
// getInstance already works before it.
base::core::String const StringType::NAME QUENDA_AT_PROCESS_START_AFTER(6, 9)("string");

base::core::SmartPtr<StringType> const StringType::INSTANCE QUENDA_AT_PROCESS_START_AFTER(6,
                                                                                          9)(StringType::getInstance());

StringType* StringType::getInstance() {
    static base::core::SmartPtr<StringType> const instance(new StringType);
    return instance.get();
}

bool StringType::isSubTypeOf(Type const* other) const {
    return other == this;
}

} // namespace pindra::core
