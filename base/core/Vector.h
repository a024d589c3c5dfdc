// base::core::Vector<T>: the box through which untyped attribute operations pass one whole array (and
// a one-to-many relationship its items). It holds its own copy, which the holder of the box may change.
#pragma once

#include "base/core/Object.h"

#include <utility>
#include <vector>

namespace base::core {

template <typename T>
class Vector : public Object {
public:
    Vector() = default;
    explicit Vector(std::vector<T> const& value) : mValue(value) {}
    explicit Vector(std::vector<T>&& value) noexcept : mValue(std::move(value)) {}

    std::vector<T>& getValue() noexcept { return mValue; }
    std::vector<T> const& getValue() const noexcept { return mValue; }

private:
    std::vector<T> mValue;
};

} // namespace base::core
