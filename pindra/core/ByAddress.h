#pragma once

#include "base/core/Object.h"

#include <functional>

namespace pindra::core {

// Orders counted references by the address of their object, and finds them by a plain pointer.
struct ByAddress {
    using is_transparent = void;

    template <typename T>
    static T const* address(base::core::SmartPtr<T> const& pointer) noexcept {
        return pointer.get();
    }
    template <typename T>
    static T const* address(T const* pointer) noexcept {
        return pointer;
    }
    template <typename A, typename B>
    bool operator()(A const& a, B const& b) const noexcept {
        return std::less<void const*>()(address(a), address(b));
    }
};

} // namespace pindra::core
