/*
 * Defines the four class-level allocation operators as fatal stops, so that a new or delete
 * expression on a value ends here, with a message naming the operator, instead of reaching the
 * global heap.
 */
#include "pindra/core/EnumValue.h"

#include "base/core/Assert.h"

namespace pindra::core {

void* EnumValue::operator new(size_t) {
    QUENDA_ILLEGAL_STATE("Never call new on pindra::core::EnumValue.");
}

void* EnumValue::operator new[](size_t) {
    QUENDA_ILLEGAL_STATE("Never call new[] on pindra::core::EnumValue.");
}

void EnumValue::operator delete(void*) noexcept {
    QUENDA_ILLEGAL_STATE("Never call delete on pindra::core::EnumValue.");
}

void EnumValue::operator delete[](void*) noexcept {
    QUENDA_ILLEGAL_STATE("Never call delete[] on pindra::core::EnumValue.");
}

} // namespace pindra::core
