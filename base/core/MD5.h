// The MD5 message digest (RFC 1321). The names of shared resources between processes are made from it,
// so its output must match every other MD5 byte for byte. A plain object holding one running
// computation; one thread at a time.
#pragma once

#include <cstdint>

namespace base::core {

class MD5 {
public:
    static constexpr int DIGEST_LENGTH = 16;

    MD5() noexcept;

    // Feeds bytes; may be called any number of times before calculate().
    void appendData(void const* data, uint64_t length) noexcept;
    // Pads, finishes and writes the 16-byte digest. The object is spent afterwards: feed it no more.
    void calculate(unsigned char* digest) noexcept;

private:
    // Runs the compression function over length / 64 consecutive blocks; length is a multiple of 64.
    void body(void const* data, uint64_t length) noexcept;

    uint32_t lo; // bytes hashed so far, modulo 2^29
    uint32_t hi; // bytes hashed so far, divided by 2^29
    uint32_t a;
    uint32_t b;
    uint32_t c;
    uint32_t d;
    unsigned char buffer[64];
};

} // namespace base::core
