/*
 * Creates, parses, prints and compares 16-byte identifiers. Parsing and printing share the two
 * position tables, so both follow the same layout, while the 64-bit halves go through the
 * big-endian helpers, which keep byte 0 the most significant on any machine. New values come from
 * fillRandomBytes, after which generate overwrites the version and variant bits.
 */
#include "base/core/UUID.h"

#include "base/core/Assert.h"
#include "base/core/Exception.h"
#include "base/core/StringBuilder.h"

#include <cerrno>
#include <cstring>
#include <sys/random.h>

namespace base::core {

namespace {

// Where each byte's two digits start in the text form; the dashes sit at 8, 13, 18 and 23.
constexpr int DIGIT_POSITIONS[UUID::BYTE_COUNT] = {0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};
constexpr int DASH_POSITIONS[] = {8, 13, 18, 23};

uint64_t readBigEndian64(unsigned char const* bytes) noexcept {
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

// Fills from the last byte back, taking the lowest eight bits each time: 0x0102 ends as bytes[6] =
// 1 and bytes[7] = 2.
void writeBigEndian64(uint64_t value, unsigned char* bytes) noexcept {
    for (int i = 7; i >= 0; --i) {
        bytes[i] = static_cast<unsigned char>(value & 0xFF);
        value >>= 8;
    }
}

} // namespace

// Fills the block from the kernel's generator. A time-seeded rand() would hand two processes started
// in the same second (or forked from one parent) the same identifiers.
void fillRandomBytes(unsigned char* out, size_t count) {
    size_t done = 0;
    while (done < count) {
        // getrandom may deliver fewer bytes than asked for, so the loop continues behind those
        // already written; a call interrupted by a signal is simply repeated.
        ssize_t n = getrandom(out + done, count - done, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            QUENDA_FATAL_STATE("getrandom");
        }
        done += static_cast<size_t>(n);
    }
}

UUID::UUID(unsigned char const* bytes) noexcept {
    std::memcpy(mBytes, bytes, BYTE_COUNT);
}

UUID::UUID(uint64_t mostSignificant, uint64_t leastSignificant) noexcept {
    writeBigEndian64(mostSignificant, mBytes);
    writeBigEndian64(leastSignificant, mBytes + 8);
}

UUID::UUID(String const& text) {
    // Must come first: it keeps the fixed positions read below, up to 35, inside the text.
    if (text.getLength() != TEXT_LENGTH)
        throw InvalidUUIDException(text);
    for (int position : DASH_POSITIONS) {
        if (text.getCharAt(position) != Char('-'))
            throw InvalidUUIDException(text);
    }
    for (int i = 0; i < BYTE_COUNT; ++i) {
        Char high = text.getCharAt(DIGIT_POSITIONS[i]);
        Char low = text.getCharAt(DIGIT_POSITIONS[i] + 1);
        if (!high.isDigit(16) || !low.isDigit(16))
            throw InvalidUUIDException(text);
        mBytes[i] = static_cast<unsigned char>((high.digitValue() << 4) | low.digitValue());
    }
}

void UUID::generate() {
    fillRandomBytes(mBytes, BYTE_COUNT);
    // Byte 6 keeps its low four bits and byte 8 its low six, so 0xAB becomes 0x4B and 0xC5 becomes
    // 0x85. That leaves 122 random bits, and the result can never be all zeros.
    mBytes[6] = static_cast<unsigned char>((mBytes[6] & 0x0F) | 0x40);
    mBytes[8] = static_cast<unsigned char>((mBytes[8] & 0x3F) | 0x80);
}

String UUID::asString() const {
    static constexpr char DIGITS[] = "0123456789abcdef";
    char text[TEXT_LENGTH + 1];
    for (int position : DASH_POSITIONS)
        text[position] = '-';
    for (int i = 0; i < BYTE_COUNT; ++i) {
        text[DIGIT_POSITIONS[i]] = DIGITS[mBytes[i] >> 4];
        text[DIGIT_POSITIONS[i] + 1] = DIGITS[mBytes[i] & 0x0F];
    }
    text[TEXT_LENGTH] = 0;
    return String(text, TEXT_LENGTH);
}

int64_t UUID::getMostSignificantBits() const noexcept {
    return static_cast<int64_t>(readBigEndian64(mBytes));
}

// The sign is just the top bit of byte 8, so the result is negative for every value made by
// generate.
int64_t UUID::getLeastSignificantBits() const noexcept {
    return static_cast<int64_t>(readBigEndian64(mBytes + 8));
}

bool UUID::isInitialized() const noexcept {
    for (unsigned char byte : mBytes) {
        if (byte != 0)
            return true;
    }
    return false;
}

bool UUID::operator==(UUID const& other) const noexcept {
    return std::memcmp(mBytes, other.mBytes, BYTE_COUNT) == 0;
}

// Appends to this builder and returns it, unlike a usual operator+, which leaves its operands
// unchanged.
StringBuilder& StringBuilder::operator+(UUID const& uuid) {
    append(uuid.asString());
    return *this;
}

} // namespace base::core
