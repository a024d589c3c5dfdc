/*
 * Holds a code point in one 32-bit value and answers ASCII questions about it by plain range
 * checks, so results do not depend on the locale. Values of 128 and above are neither letters,
 * digits nor whitespace here, and case conversion returns them unchanged.
 */
#pragma once

#include <cstdint>

namespace base::core {

// One Unicode code point with ASCII-only character tests.
class Char {
public:
    constexpr Char() noexcept = default;
    constexpr Char(uint32_t codePoint) noexcept : mValue(codePoint) {}
    // Goes through unsigned char so that a byte such as 0xE9 becomes 233 even where char is
    // signed, not 0xFFFFFFE9.
    constexpr Char(char c) noexcept : mValue(static_cast<unsigned char>(c)) {}
    constexpr Char(int codePoint) noexcept : mValue(static_cast<uint32_t>(codePoint)) {}

    constexpr uint32_t getValue() const noexcept { return mValue; }
    constexpr operator uint32_t() const noexcept { return mValue; }

    constexpr bool isASCII() const noexcept { return mValue < 128; }
    constexpr bool isWhitespace() const noexcept {
        return mValue == ' ' || mValue == '\t' || mValue == '\n' || mValue == '\r';
    }
    constexpr bool isLetter() const noexcept {
        return (mValue >= 'A' && mValue <= 'Z') || (mValue >= 'a' && mValue <= 'z');
    }
    constexpr bool isDecimalDigit() const noexcept { return mValue >= '0' && mValue <= '9'; }
    constexpr bool isLetterOrDigit() const noexcept { return isLetter() || isDecimalDigit(); }
    // The digit value 0-35 (0-9, then a-z or A-Z), or -1 when the character is no digit in any radix.
    constexpr int digitValue() const noexcept {
        if (isDecimalDigit())
            return static_cast<int>(mValue - '0');
        if (mValue >= 'a' && mValue <= 'z')
            return static_cast<int>(mValue - 'a') + 10;
        if (mValue >= 'A' && mValue <= 'Z')
            return static_cast<int>(mValue - 'A') + 10;
        return -1;
    }
    // The -1 of a non-digit is refused before the radix test. With radix 16, 'f' gives 15 and
    // passes, while 'g' gives 16 and fails.
    constexpr bool isDigit(int radix) const noexcept {
        int value = digitValue();
        return value >= 0 && value < radix;
    }
    // True for everything except A-Z, so '5' passes both this test and isUpperCase().
    constexpr bool isLowerCase() const noexcept { return !(mValue >= 'A' && mValue <= 'Z'); }
    constexpr bool isUpperCase() const noexcept { return !(mValue >= 'a' && mValue <= 'z'); }
    constexpr Char asLowerCase() const noexcept {
        return (mValue >= 'A' && mValue <= 'Z') ? Char(mValue + 32) : *this;
    }
    constexpr Char asUpperCase() const noexcept {
        return (mValue >= 'a' && mValue <= 'z') ? Char(mValue - 32) : *this;
    }

private:
    uint32_t mValue = 0;
};

} // namespace base::core
