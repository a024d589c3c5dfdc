#pragma once

#include "base/core/Object.h"
#include "base/core/String.h"

#include <cstddef>
#include <cstdint>

namespace pindra::core {

// One value of a model enumeration: a persistent name and id. Values are static objects for the
// whole process, pinned so that reference counting never frees them, and must never be made or
// freed on the heap: the allocation operators stop the process. Enum attributes compare value
// pointers, which is safe on any thread.
class EnumValue : public base::core::Object {
public:
    EnumValue(base::core::String const& name, int32_t id) : mName(name), mId(id) { allocatedOnStack(); }

    base::core::String getName() const { return mName; }
    int32_t getId() const noexcept { return mId; }
    base::core::String asString() const override { return mName; }
    // The qualified name of the value's enumeration ("mavro_core.warp_mode").
    virtual base::core::String getEnumName() const = 0;
    virtual int32_t getEnumId() const = 0;

    static void* operator new(size_t size);
    static void* operator new[](size_t size);
    static void operator delete(void* memory) noexcept;
    static void operator delete[](void* memory) noexcept;

private:
    base::core::String const mName;
    int32_t const mId;
};

} // namespace pindra::core
