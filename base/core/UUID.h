// The 128-bit identifier of unique model objects and UUID-valued attributes, with its 8-4-4-4-12
// lower-case text form. A plain value of 16 bytes, byte 0 the most significant; all zeros means
// "not initialised". Any thread (each value belongs to its holder).
#pragma once

#include "base/core/String.h"

#include <cstddef>
#include <cstdint>

namespace base::core {

// Fills `count` bytes from the kernel's random generator (never a time-seeded one); any thread.
void fillRandomBytes(unsigned char* out, size_t count);

class UUID {
public:
    static constexpr int BYTE_COUNT = 16;
    static constexpr int TEXT_LENGTH = 36;

    UUID() noexcept : mBytes{} {}
    // Copies 16 bytes.
    explicit UUID(unsigned char const* bytes) noexcept;
    UUID(uint64_t mostSignificant, uint64_t leastSignificant) noexcept;
    // Parses the text form (upper-case digits too); throws InvalidUUIDException for anything else.
    explicit UUID(String const& text);
    UUID(UUID const&) noexcept = default;
    UUID& operator=(UUID const&) noexcept = default;

    // A new random value of version 4, variant 10 (RFC 4122).
    void generate();

    String asString() const;
    int64_t getMostSignificantBits() const noexcept;
    int64_t getLeastSignificantBits() const noexcept;
    bool isInitialized() const noexcept;

    bool operator==(UUID const& other) const noexcept;
    bool operator!=(UUID const& other) const noexcept { return !(*this == other); }

private:
    unsigned char mBytes[BYTE_COUNT];
};

} // namespace base::core
