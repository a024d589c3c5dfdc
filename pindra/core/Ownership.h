#pragma once

#include "base/core/Object.h"
#include "base/core/String.h"

namespace pindra::core {

// How a relationship holds its objects: STRONG owns them (they are its children in the tree), SHARED
// holds counted references to objects owned elsewhere, WEAK holds plain pointers. Exactly three static
// instances exist; ownership is compared by pointer.
class Ownership : public base::core::Object {
public:
    static Ownership gStrong;
    static Ownership gShared;
    static Ownership gWeak;
    static Ownership* const STRONG;
    static Ownership* const SHARED;
    static Ownership* const WEAK;

    base::core::String getName() const { return mName; }
    base::core::String asString() const override { return mName; }

private:
    // Pinned: counted references never free a static instance.
    explicit Ownership(char const* name) : mName(name) { allocatedOnStack(); }

    base::core::String const mName;
};

} // namespace pindra::core
