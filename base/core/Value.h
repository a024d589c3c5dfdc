// base::core::Value<T>: the box through which untyped attribute operations pass one String or one UUID.
// Immutable, so freely shared between threads.
#pragma once

#include "base/core/Object.h"
#include "base/core/String.h"
#include "base/core/UUID.h"

#include <type_traits>

namespace base::core {

template <typename T>
class Value : public Object {
public:
    explicit Value(T const& value) : mValue(value) {}

    T const& getValue() const noexcept { return mValue; }
    // A string is its own text; a UUID its 8-4-4-4-12 form.
    String asString() const override {
        if constexpr (std::is_same_v<T, String>)
            return mValue;
        else
            return mValue.asString();
    }

private:
    T const mValue;
};

} // namespace base::core
