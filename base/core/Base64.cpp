/*
 * Converts byte blocks to Base64 or hexadecimal text and copies blocks in reverse order. The
 * Base64 encoder sizes its output first, then turns each full group of three bytes into four
 * characters and pads what is left over. The shorter overload only supplies the standard alphabet.
 */
#include "base/core/Base64.h"

#include "base/core/Assert.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace base::core {

char* base64Encode(void const* data, int length, int* outLength, char const* alphabet) {
    QUENDA_ASSERT(length >= 0, "negative length");
    // If the assertion is disabled or skipped, a negative length is treated as 0, which yields an
    // empty string and a count of 0.
    uint64_t inputLength = length > 0 ? static_cast<uint64_t>(length) : 0;
    uint64_t encodedLength = 4 * ((inputLength + 2) / 3);
    // The count is reported as an int: an input whose encoding would not fit one is refused like a
    // failed allocation rather than handing back a wrapped length.
    char* out = nullptr;
    // The largest input accepted is 1610612733 bytes, giving 2147483644 characters; one byte more
    // would need 2147483648, above INT_MAX.
    if (encodedLength <= static_cast<uint64_t>(INT_MAX))
        out = static_cast<char*>(std::malloc(static_cast<size_t>(encodedLength) + 1));
    // *outLength is left untouched on this path, so callers must test the pointer first.
    if (!out) {
        std::fputs("ERROR: base64 could not allocate enough memory.\n", stdout);
        std::fputs("I must stop because I could not get enough\n", stdout);
        std::fflush(stdout);
        return nullptr;
    }

    unsigned char const* in = static_cast<unsigned char const*>(data);
    char* p = out;
    uint64_t i = 0;
    for (; i + 3 <= inputLength; i += 3) {
        // The bytes "Man" form 0x4D616E, which splits into the indices 19, 22, 5 and 46, "TWFu" in
        // the standard alphabet. Indices reach 63, so a custom alphabet needs 64 characters.
        uint32_t triple = (static_cast<uint32_t>(in[i]) << 16) | (static_cast<uint32_t>(in[i + 1]) << 8) | in[i + 2];
        *p++ = alphabet[(triple >> 18) & 0x3F];
        *p++ = alphabet[(triple >> 12) & 0x3F];
        *p++ = alphabet[(triple >> 6) & 0x3F];
        *p++ = alphabet[triple & 0x3F];
    }
    uint64_t remaining = inputLength - i;
    if (remaining == 1) {
        // The missing low bits are filled with zeros: "M" (0x4D) gives indices 19 and 16, so
        // "TQ==".
        unsigned char b = in[i];
        *p++ = alphabet[b >> 2];
        *p++ = alphabet[(b << 4) & 0x30];
        *p++ = '=';
        *p++ = '=';
    } else if (remaining == 2) {
        // "Ma" gives the indices 19, 22 and 4, so "TWE=".
        unsigned char b0 = in[i];
        unsigned char b1 = in[i + 1];
        *p++ = alphabet[b0 >> 2];
        *p++ = alphabet[((b0 << 4) & 0x30) | (b1 >> 4)];
        *p++ = alphabet[(b1 << 2) & 0x3C];
        *p++ = '=';
    }
    *p = 0;
    if (outLength)
        *outLength = static_cast<int>(encodedLength);
    return out;
}

char* base64Encode(void const* data, int length, int* outLength) {
    return base64Encode(data, length, outLength, BASE64_STANDARD_ALPHABET);
}

void base16Encode(void const* data, unsigned int length, char* out) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    unsigned char const* in = static_cast<unsigned char const*>(data);
    for (unsigned int i = 0; i < length; ++i) {
        *out++ = DIGITS[in[i] >> 4];
        *out++ = DIGITS[in[i] & 0x0F];
    }
    *out = 0;
}

void reverseBytes(unsigned char const* source, unsigned char* destination, int length) {
    // Reversing in place would read bytes already overwritten: {1, 2, 3} would become {3, 2, 3}.
    for (int i = 0; i < length; ++i)
        destination[i] = source[length - 1 - i];
}

} // namespace base::core
