#pragma once

#include "base/core/Exception.h"

#include <cstdint>

namespace pindra::path_scanner {

// The root of the failures of model paths.
class ModelPathException : public base::core::Exception {
public:
    explicit ModelPathException(base::core::String const& message, base::core::Exception const* cause = nullptr)
        : Exception(message, cause) {}
    QUENDA_EXCEPTION_CLONE(ModelPathException)
};

class PathLookupException : public ModelPathException {
public:
    PathLookupException(base::core::String const& message, base::core::Exception const* cause)
        : ModelPathException(message, cause) {}
    QUENDA_EXCEPTION_CLONE(PathLookupException)
};

// A position not below the count of its one-to-many relationship.
class PathIndexOutOfRangeException : public PathLookupException {
public:
    explicit PathIndexOutOfRangeException(uint64_t index)
        : PathLookupException(base::core::String("Path index out of range"), nullptr), mIndex(index) {}
    QUENDA_EXCEPTION_CLONE(PathIndexOutOfRangeException)
    uint64_t getIndex() const noexcept { return mIndex; }

private:
    uint64_t mIndex;
};

} // namespace pindra::path_scanner
