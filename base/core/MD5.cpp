/*
 * Turns a byte sequence of any length into a 16-byte digest by mixing it into four state words, 64
 * bytes at a time. appendData counts the bytes, hands whole blocks to body and keeps an incomplete
 * one in buffer; calculate pads that remainder, adds the message length and writes the state out.
 * Between calls the lo & 0x3F bytes not yet hashed lie at the front of buffer, and both appendData
 * and calculate rely on that.
 */
#include "base/core/MD5.h"

#include <cstring>

namespace base::core {

namespace {

// Limits lo to 29 bits, so that lo << 3 in calculate loses nothing: 2^29 bytes are exactly 2^32
// bits, and what lies above is counted in hi.
constexpr uint32_t LENGTH_MASK = 0x1FFFFFFF;

// n must lie between 1 and 31, because shifting a 32-bit value by 32 is undefined; the rounds pass
// 4 to 23.
inline uint32_t rotateLeft(uint32_t x, int n) noexcept {
    return (x << n) | (x >> (32 - n));
}

// Chooses bit by bit: y where x has a 1, z where it has a 0. With x = 1100, y = 1010 and z = 0110,
// y ^ z is 1100, the AND keeps 1100 and the result is 1010.
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) noexcept {
    return z ^ (x & (y ^ z));
}
// The same choice steered by z: x where z has a 1, y where it has a 0.
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) noexcept {
    return y ^ (z & (x ^ y));
}
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) noexcept {
    return x ^ y ^ z;
}
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) noexcept {
    return y ^ (x | ~z);
}

// Changes a alone; the additions must wrap modulo 2^32, which unsigned arithmetic guarantees.
// Callers shift the roles of the four words by one at each step, so the word just written comes in
// as b next.
template <uint32_t (*Fn)(uint32_t, uint32_t, uint32_t)>
inline void step(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t t, int s) noexcept {
    a = b + rotateLeft(a + Fn(b, c, d) + x + t, s);
}

// The input words are little-endian whatever the host's byte order.
inline uint32_t readLittleEndian32(unsigned char const* p) noexcept {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

inline void writeLittleEndian32(uint32_t value, unsigned char* p) noexcept {
    p[0] = static_cast<unsigned char>(value);
    p[1] = static_cast<unsigned char>(value >> 8);
    p[2] = static_cast<unsigned char>(value >> 16);
    p[3] = static_cast<unsigned char>(value >> 24);
}

} // namespace

MD5::MD5() noexcept : lo(0), hi(0), a(0x67452301), b(0xEFCDAB89), c(0x98BADCFE), d(0x10325476), buffer{} {}

// The words are put together from single bytes, so data needs no alignment and may point straight
// into the caller's memory.
void MD5::body(void const* data, uint64_t length) noexcept {
    unsigned char const* p = static_cast<unsigned char const*>(data);
    uint32_t wa = a, wb = b, wc = c, wd = d;
    for (uint64_t left = length; left >= 64; left -= 64, p += 64) {
        uint32_t x[16];
        for (int i = 0; i < 16; ++i)
            x[i] = readLittleEndian32(p + 4 * i);
        uint32_t sa = wa, sb = wb, sc = wc, sd = wd;

        step<F>(wa, wb, wc, wd, x[0], 0xd76aa478, 7);
        step<F>(wd, wa, wb, wc, x[1], 0xe8c7b756, 12);
        step<F>(wc, wd, wa, wb, x[2], 0x242070db, 17);
        step<F>(wb, wc, wd, wa, x[3], 0xc1bdceee, 22);
        step<F>(wa, wb, wc, wd, x[4], 0xf57c0faf, 7);
        step<F>(wd, wa, wb, wc, x[5], 0x4787c62a, 12);
        step<F>(wc, wd, wa, wb, x[6], 0xa8304613, 17);
        step<F>(wb, wc, wd, wa, x[7], 0xfd469501, 22);
        step<F>(wa, wb, wc, wd, x[8], 0x698098d8, 7);
        step<F>(wd, wa, wb, wc, x[9], 0x8b44f7af, 12);
        step<F>(wc, wd, wa, wb, x[10], 0xffff5bb1, 17);
        step<F>(wb, wc, wd, wa, x[11], 0x895cd7be, 22);
        step<F>(wa, wb, wc, wd, x[12], 0x6b901122, 7);
        step<F>(wd, wa, wb, wc, x[13], 0xfd987193, 12);
        step<F>(wc, wd, wa, wb, x[14], 0xa679438e, 17);
        step<F>(wb, wc, wd, wa, x[15], 0x49b40821, 22);

        // The first round takes the words in order. This one starts at 1 and goes on by 5 modulo
        // 16 (1, 6, 11, 0), the third starts at 5 and goes on by 3, the fourth starts at 0 and
        // goes on by 7, so each round uses each word once.
        step<G>(wa, wb, wc, wd, x[1], 0xf61e2562, 5);
        step<G>(wd, wa, wb, wc, x[6], 0xc040b340, 9);
        step<G>(wc, wd, wa, wb, x[11], 0x265e5a51, 14);
        step<G>(wb, wc, wd, wa, x[0], 0xe9b6c7aa, 20);
        step<G>(wa, wb, wc, wd, x[5], 0xd62f105d, 5);
        step<G>(wd, wa, wb, wc, x[10], 0x02441453, 9);
        step<G>(wc, wd, wa, wb, x[15], 0xd8a1e681, 14);
        step<G>(wb, wc, wd, wa, x[4], 0xe7d3fbc8, 20);
        step<G>(wa, wb, wc, wd, x[9], 0x21e1cde6, 5);
        step<G>(wd, wa, wb, wc, x[14], 0xc33707d6, 9);
        step<G>(wc, wd, wa, wb, x[3], 0xf4d50d87, 14);
        step<G>(wb, wc, wd, wa, x[8], 0x455a14ed, 20);
        step<G>(wa, wb, wc, wd, x[13], 0xa9e3e905, 5);
        step<G>(wd, wa, wb, wc, x[2], 0xfcefa3f8, 9);
        step<G>(wc, wd, wa, wb, x[7], 0x676f02d9, 14);
        step<G>(wb, wc, wd, wa, x[12], 0x8d2a4c8a, 20);

        step<H>(wa, wb, wc, wd, x[5], 0xfffa3942, 4);
        step<H>(wd, wa, wb, wc, x[8], 0x8771f681, 11);
        step<H>(wc, wd, wa, wb, x[11], 0x6d9d6122, 16);
        step<H>(wb, wc, wd, wa, x[14], 0xfde5380c, 23);
        step<H>(wa, wb, wc, wd, x[1], 0xa4beea44, 4);
        step<H>(wd, wa, wb, wc, x[4], 0x4bdecfa9, 11);
        step<H>(wc, wd, wa, wb, x[7], 0xf6bb4b60, 16);
        step<H>(wb, wc, wd, wa, x[10], 0xbebfbc70, 23);
        step<H>(wa, wb, wc, wd, x[13], 0x289b7ec6, 4);
        step<H>(wd, wa, wb, wc, x[0], 0xeaa127fa, 11);
        step<H>(wc, wd, wa, wb, x[3], 0xd4ef3085, 16);
        step<H>(wb, wc, wd, wa, x[6], 0x04881d05, 23);
        step<H>(wa, wb, wc, wd, x[9], 0xd9d4d039, 4);
        step<H>(wd, wa, wb, wc, x[12], 0xe6db99e5, 11);
        step<H>(wc, wd, wa, wb, x[15], 0x1fa27cf8, 16);
        step<H>(wb, wc, wd, wa, x[2], 0xc4ac5665, 23);

        step<I>(wa, wb, wc, wd, x[0], 0xf4292244, 6);
        step<I>(wd, wa, wb, wc, x[7], 0x432aff97, 10);
        step<I>(wc, wd, wa, wb, x[14], 0xab9423a7, 15);
        step<I>(wb, wc, wd, wa, x[5], 0xfc93a039, 21);
        step<I>(wa, wb, wc, wd, x[12], 0x655b59c3, 6);
        step<I>(wd, wa, wb, wc, x[3], 0x8f0ccc92, 10);
        step<I>(wc, wd, wa, wb, x[10], 0xffeff47d, 15);
        step<I>(wb, wc, wd, wa, x[1], 0x85845dd1, 21);
        step<I>(wa, wb, wc, wd, x[8], 0x6fa87e4f, 6);
        step<I>(wd, wa, wb, wc, x[15], 0xfe2ce6e0, 10);
        step<I>(wc, wd, wa, wb, x[6], 0xa3014314, 15);
        step<I>(wb, wc, wd, wa, x[13], 0x4e0811a1, 21);
        step<I>(wa, wb, wc, wd, x[4], 0xf7537e82, 6);
        step<I>(wd, wa, wb, wc, x[11], 0xbd3af235, 10);
        step<I>(wc, wd, wa, wb, x[2], 0x2ad7d2bb, 15);
        step<I>(wb, wc, wd, wa, x[9], 0xeb86d391, 21);

        // Adding the state from before the block keeps the block from being undone by running the
        // steps backwards.
        wa += sa;
        wb += sb;
        wc += sc;
        wd += sd;
    }
    a = wa;
    b = wb;
    c = wc;
    d = wd;
}

void MD5::appendData(void const* data, uint64_t length) noexcept {
    unsigned char const* p = static_cast<unsigned char const*>(data);
    uint32_t saved = lo;
    // 2^29 divides 2^32, so truncating length before masking keeps the remainder exact.
    lo = (saved + static_cast<uint32_t>(length)) & LENGTH_MASK;
    // The masked sum is smaller than before exactly when it passed 2^29. From 0x1FFFFFF0, 0x20
    // more bytes give lo = 0x10 and a carry into hi.
    if (lo < saved)
        ++hi;
    hi += static_cast<uint32_t>(length >> 29);

    uint32_t used = saved & 0x3F;
    if (used != 0) {
        uint32_t available = 64 - used;
        // The block is still incomplete: with 10 bytes held and 20 coming, available is 54, and
        // all 30 wait in buffer.
        if (length < available) {
            std::memcpy(buffer + used, p, static_cast<size_t>(length));
            return;
        }
        std::memcpy(buffer + used, p, available);
        p += available;
        length -= available;
        body(buffer, 64);
    }
    // Nothing is pending in buffer here, so whole blocks are hashed in place without a copy.
    if (length >= 64) {
        uint64_t whole = length & ~static_cast<uint64_t>(0x3F);
        body(p, whole);
        p += whole;
        length -= whole;
    }
    if (length != 0)
        std::memcpy(buffer, p, static_cast<size_t>(length));
}

void MD5::calculate(unsigned char* digest) noexcept {
    uint32_t used = lo & 0x3F;
    // There is room for this marker byte, since appendData leaves at most 63 bytes behind.
    buffer[used++] = 0x80;
    uint32_t available = 64 - used;
    // The length needs the last 8 bytes of a block. After 55 pending bytes the marker leaves
    // exactly 8 and one block is enough; after 56 it leaves 7, so this block is filled with zeros
    // and the length goes into another.
    if (available < 8) {
        std::memset(buffer + used, 0, available);
        body(buffer, 64);
        used = 0;
        available = 64;
    }
    std::memset(buffer + used, 0, available - 8);
    // The message length in bits, low word first.
    writeLittleEndian32(lo << 3, buffer + 56);
    writeLittleEndian32(hi, buffer + 60);
    body(buffer, 64);

    writeLittleEndian32(a, digest);
    writeLittleEndian32(b, digest + 4);
    writeLittleEndian32(c, digest + 8);
    writeLittleEndian32(d, digest + 12);
}

} // namespace base::core
