// The class header of one object in an object encoding: a class id, a class name, or both.
// A plain value; any thread.
#pragma once

#include "base/core/String.h"

#include <cstdint>

namespace pindra::io {

class ClassIdentifier {
public:
    ClassIdentifier() noexcept = default;
    explicit ClassIdentifier(uint32_t id) noexcept : mClassID(id) {}
    explicit ClassIdentifier(base::core::String const& name) : mClassName(name) {}
    ClassIdentifier(uint32_t id, base::core::String const& name) : mClassID(id), mClassName(name) {}
    ClassIdentifier(ClassIdentifier const& other) = default;
    ClassIdentifier& operator=(ClassIdentifier const& other) = default;

    // 0 when the class is not identified by id.
    uint32_t getClassID() const noexcept { return mClassID; }
    // The null string when the class is not identified by name.
    base::core::String getClassName() const { return mClassName; }
    bool isValid() const noexcept { return mClassID != 0 || !mClassName.isEmpty(); }
    // "className = <name>, classID = <id>"; the id is printed signed, as the peer prints it.
    base::core::String asString() const;

private:
    uint32_t mClassID = 0;
    base::core::String mClassName;
};

} // namespace pindra::io
