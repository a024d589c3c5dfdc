// UTF-8 decoding over a byte block, shared by the UTF-8 encoding and the String and StringBuilder
// constructors that take char text, so that the common case does not go through a stream per byte.
#pragma once

#include <cstddef>
#include <cstdint>

namespace base::core::utf8 {

// Decodes the character at bytes[0]; returns the number of bytes it took (at least 1, remaining > 0).
// Overlong forms, encoded surrogates and values up to 0x1FFFFF are accepted as they come. Throws
// TextDecodingException "Invalid UTF8 encoding" for a bad lead or continuation byte and "Unexpected end
// of string" when the block ends inside a sequence.
size_t decodeOne(uint8_t const* bytes, size_t remaining, uint32_t& codePoint);

} // namespace base::core::utf8
