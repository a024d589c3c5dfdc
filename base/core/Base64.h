// Base64 (RFC 4648, section 4) and Base16 text forms of byte blocks, and a byte-order reversal.
// All work on caller-owned data; any thread.
#pragma once

namespace base::core {

// The standard alphabet. The names of shared resources use it with '-' in place of '/'.
inline constexpr char const BASE64_STANDARD_ALPHABET[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Returns a new zero-terminated malloc block (the caller frees it) of 4 * ceil(length / 3) characters,
// padded with '=' and without line breaks, and stores that count in *outLength. Returns null after
// printing an error when the block cannot be had.
char* base64Encode(void const* data, int length, int* outLength, char const* alphabet);
char* base64Encode(void const* data, int length, int* outLength);

// Two lower-case hexadecimal digits per byte, high nibble first, then a 0: out holds 2 * length + 1.
void base16Encode(void const* data, unsigned int length, char* out);

// destination[i] = source[length - 1 - i]; the blocks must not overlap.
void reverseBytes(unsigned char const* source, unsigned char* destination, int length);

} // namespace base::core
