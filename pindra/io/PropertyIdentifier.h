// The header of one property in an object encoding: a member name, a member id, or both.
// A plain value; any thread.
#pragma once

#include "base/core/String.h"

#include <cstdint>

namespace pindra::io {

class PropertyIdentifier {
public:
    PropertyIdentifier() noexcept = default;
    explicit PropertyIdentifier(int32_t id) noexcept : mId(id) {}
    explicit PropertyIdentifier(base::core::String const& name) : mName(name) {}
    PropertyIdentifier(base::core::String const& name, int32_t id) : mName(name), mId(id) {}
    PropertyIdentifier(PropertyIdentifier const& other) = default;
    PropertyIdentifier& operator=(PropertyIdentifier const& other) = default;

    // 0 when the property is not identified by id.
    int32_t getId() const noexcept { return mId; }
    // The null string when the property is not identified by name.
    base::core::String getName() const { return mName; }
    bool isValid() const noexcept { return mId != 0 || !mName.isEmpty(); }
    // "propertyName = <name>, propertyID = <id>".
    base::core::String asString() const;

private:
    base::core::String mName;
    int32_t mId = 0;
};

} // namespace pindra::io
