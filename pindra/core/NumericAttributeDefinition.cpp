/*
 * Turns a boxed number into a 32-bit or 64-bit integer. An Integer box answers through its own
 * getter, so a large value is not rounded by a detour through double; other boxes go through their
 * double value. The box must not be null.
 */
#include "pindra/core/NumericAttributeDefinition.h"

#include <cmath>
#include <limits>

namespace pindra::core {

namespace {

template <typename Int>
Int truncateToInteger(double value) {
    if (std::isnan(value))
        return 0;
    // Both limits are exact in a double: -2^n and 2^n, one above the largest value.
    double const lowest = static_cast<double>(std::numeric_limits<Int>::min());
    double const aboveHighest = -lowest;
    // Casting a double outside the range is undefined behaviour, so both ends are cut off first.
    // For int32_t, 3e9 gives 2147483647, while -2.7 passes both tests and gives -2.
    if (value <= lowest)
        return std::numeric_limits<Int>::min();
    if (value >= aboveHighest)
        return std::numeric_limits<Int>::max();
    return static_cast<Int>(value);
}

} // namespace

int32_t NumericAttributeDefinition::toInt32(base::core::Number const* number) {
    if (auto const* integer = dynamic_cast<base::core::Integer const*>(number))
        return integer->getInt32Value();
    return truncateToInteger<int32_t>(number->getDoubleValue());
}

int64_t NumericAttributeDefinition::toInt64(base::core::Number const* number) {
    if (auto const* integer = dynamic_cast<base::core::Integer const*>(number))
        return integer->getInt64Value();
    return truncateToInteger<int64_t>(number->getDoubleValue());
}

} // namespace pindra::core
