/*
 * Creates the one byte[] type object on demand and publishes it, with its name, at process start.
 */
#include "pindra/core/ByteArrayType.h"

#include "base/core/ProcessStart.h"
#include "pindra/core/Int32Type.h"

namespace pindra::core {

base::core::String const ByteArrayType::NAME QUENDA_AT_PROCESS_START_AFTER(6, 17)("byte[]");

base::core::SmartPtr<ByteArrayType> const ByteArrayType::INSTANCE
    QUENDA_AT_PROCESS_START_AFTER(6, 17)(ByteArrayType::getInstance());

ByteArrayType* ByteArrayType::getInstance() {
    // Initialised once, even when first calls race.
    static base::core::SmartPtr<ByteArrayType> const instance(new ByteArrayType);
    return instance.get();
}

bool ByteArrayType::isSubTypeOf(Type const* other) const {
    return other == this;
}

Type* ByteArrayType::getItemType() const {
    // Items count as 32-bit integers in the type system.
    return Int32Type::getInstance();
}

} // namespace pindra::core
