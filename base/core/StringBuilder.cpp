/*
 * Builds text as 32-bit code points in one buffer that ends in a 0, converting UTF-8, UTF-16,
 * ASCII, other encodings, numbers, addresses and objects on the way in. An append turns its input
 * into code points, makes room, writes at mLength and puts the 0 back behind the text. Room comes
 * from grow(), which can move the buffer, so a buffer pointer is fetched only after room has been
 * made. Assignments empty the text and then take the append path; searches, replacement and case
 * changes walk the existing code points without changing the length.
 */
#include "base/core/StringBuilder.h"

#include "base/core/Assert.h"
#include "base/core/InputStream.h"
#include "base/core/TextEncoding.h"
#include "base/core/Utf8.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace base::core {

// Delegating first makes the object complete, so the destructor still frees the heap block if a
// later step throws. A null pointer gives an empty text.
StringBuilder::StringBuilder(unsigned short const* utf16le) : StringBuilder() {
    if (!utf16le)
        return;
    size_t units = TextEncoding::utf16ByteLen(utf16le) / 2;
    // 127 units and the 0 just fill the inline array. Growing here by the unit count makes the
    // append below find its room ready.
    if (units > 127)
        grow(static_cast<int>(units));
    append(utf16le, static_cast<int>(units));
}

// Copies the text, not the capacity: a 10-character text that sits on the heap in the other
// builder is inline in the copy.
StringBuilder::StringBuilder(StringBuilder const& other) : StringBuilder() {
    append(other.getConstBuffer(), other.mLength);
}

StringBuilder& StringBuilder::operator=(StringBuilder const& other) {
    // Without this test, self-assignment would clear the text and then append a length that is
    // already 0.
    if (this != &other) {
        clear();
        append(other.getConstBuffer(), other.mLength);
    }
    return *this;
}

StringBuilder::~StringBuilder() {
    std::free(mHeap);
}

StringBuilder& StringBuilder::operator=(String const& text) {
    clear();
    append(text);
    return *this;
}

// A null pointer leaves the builder empty, because the append ignores it after the clear.
StringBuilder& StringBuilder::operator=(char const* text) {
    clear();
    append(text);
    return *this;
}

StringBuilder& StringBuilder::operator=(std::string const& text) {
    clear();
    append(text);
    return *this;
}

// The new capacity is the larger of four times the old one and twice the need, in units that
// include the 0. From 128, a need of 200 gives 512 and a need of 300 gives 600.
void StringBuilder::grow(int needed) {
    // Computed in 64 bits, since four times a capacity of 600000000 no longer fits in 32.
    int64_t wanted = static_cast<int64_t>(mCapacity) * 4;
    if (static_cast<int64_t>(needed) * 2 > wanted)
        wanted = static_cast<int64_t>(needed) * 2;
    if (wanted > 0x7FFFFFFF)
        wanted = 0x7FFFFFFF;
    int32_t newCapacity = static_cast<int32_t>(wanted);
    if (mHeap) {
        auto* block = static_cast<uint32_t*>(std::realloc(mHeap, sizeof(uint32_t) * static_cast<size_t>(newCapacity)));
        // A failed realloc leaves the old block allocated, so mHeap is replaced only after this
        // check and the builder keeps owning its text.
        if (!block) {
            QUENDA_ASSERT_IMPL(false, "mHeapData", "StringBuilder::grow() failed at realloc()");
            throw std::bad_alloc();
        }
        mHeap = block;
    } else {
        auto* block = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * static_cast<size_t>(newCapacity)));
        if (!block) {
            QUENDA_ASSERT_IMPL(false, "mHeapData", "StringBuilder::grow() failed at realloc()");
            throw std::bad_alloc();
        }
        // First move off the inline array: the whole array is copied, which brings the text and
        // its 0 along.
        std::memcpy(block, mInline, sizeof mInline);
        mHeap = block;
    }
    mCapacity = newCapacity;
}

// Here n is a total capacity, not an addition. On a new builder reserve(128) does nothing, while
// reserve(129) moves to a heap block of 512.
void StringBuilder::reserve(uint64_t n) {
    if (n > static_cast<uint64_t>(INLINE_CAPACITY) && static_cast<uint64_t>(mCapacity) < n)
        grow(static_cast<int>(n));
}

void StringBuilder::append(Char c) {
    // At length 126 the character takes index 126 and the 0 index 127, so 128 units suffice; at
    // length 127 the buffer must grow.
    if (mLength + 1 >= mCapacity)
        grow(mLength + 1);
    uint32_t* buffer = getBuffer();
    buffer[mLength++] = c.getValue();
    buffer[mLength] = 0;
}

void StringBuilder::append(Char c, int count) {
    if (count <= 0)
        return;
    ensureRoomFor(count);
    uint32_t* buffer = getBuffer();
    for (int i = 0; i < count; ++i)
        buffer[mLength++] = c.getValue();
    buffer[mLength] = 0;
}

// Copies by count, so zeros inside the range are kept, unlike in the overload without a count,
// which stops at the first one.
void StringBuilder::append(unsigned int const* codePoints, int n) {
    if (n <= 0)
        return;
    ensureRoomFor(n);
    uint32_t* buffer = getBuffer();
    std::memcpy(buffer + mLength, codePoints, sizeof(uint32_t) * static_cast<size_t>(n));
    mLength += n;
    buffer[mLength] = 0;
}

void StringBuilder::append(Char const* codePoints, int n) {
    static_assert(sizeof(Char) == sizeof(uint32_t));
    append(reinterpret_cast<unsigned int const*>(codePoints), n);
}

void StringBuilder::append(unsigned int const* codePoints) {
    if (!codePoints)
        return;
    int n = 0;
    while (codePoints[n] != 0)
        ++n;
    append(codePoints, n);
}

// Leaves out the buffer's last unit, as the append writes a terminating 0 of its own.
void StringBuilder::append(SmartPtr<StringBuffer> const& buffer) {
    if (buffer)
        append(buffer->getChars(), buffer->getSize() - 1);
}

void StringBuilder::append(String const& text) {
    if (!text.isEmpty())
        append(text.getChars(), static_cast<int>(text.getLength()));
}

void StringBuilder::appendLine(String const& text) {
    append(text);
    append(Char(10u));
}

void StringBuilder::appendLine() {
    append(Char(10u));
}

void StringBuilder::append(char const* text) {
    if (text)
        append(text, static_cast<int>(std::strlen(text)));
}

void StringBuilder::append(char const* text, int length) {
    if (!text || length <= 0)
        return;
    ensureRoomFor(length);
    auto const* bytes = reinterpret_cast<uint8_t const*>(text);
    size_t remaining = static_cast<size_t>(length);
    uint32_t* buffer = getBuffer();
    // Every byte yields at most one code point, so the room made above suffices.
    while (remaining > 0) {
        uint32_t c;
        size_t used = utf8::decodeOne(bytes, remaining, c);
        // A zero code point ends the text even when bytes remain, so mLength never counts a 0
        // taken from UTF-8 input.
        if (c == 0)
            break;
        buffer[mLength++] = c;
        bytes += used;
        remaining -= used;
        buffer[mLength] = 0;
    }
    buffer[mLength] = 0;
}

// Passes through c_str(), so a string with a zero byte inside is cut there.
void StringBuilder::append(std::string const& text) {
    append(text.c_str());
}

void StringBuilder::append(unsigned short const* utf16le) {
    if (utf16le)
        append(utf16le, static_cast<int>(TextEncoding::utf16ByteLen(utf16le) / 2));
}

void StringBuilder::append(unsigned short const* utf16le, int n) {
    if (utf16le && n > 0)
        append(utf16le, n * 2, TextEncoding::getUTF16LE());
}

// A null encoding means UTF-8, which has its own decoder above. ASCII takes a fast path first, and
// the rest is decoded through a stream. A zero character ends the text in each of these paths.
void StringBuilder::append(void const* bytes, int byteCount, TextEncoding const* encoding) {
    if (!bytes || byteCount <= 0)
        return;
    if (!encoding)
        encoding = TextEncoding::getUTF8();
    if (encoding == TextEncoding::getUTF8()) {
        append(static_cast<char const*>(bytes), byteCount);
        return;
    }
    if (encoding == TextEncoding::getASCII()) {
        // Labels and names are ASCII: copied straight while they are plain, so that the codec sees only
        // the byte that ends the text with its error.
        ensureRoomFor(byteCount);
        auto const* in = static_cast<uint8_t const*>(bytes);
        uint32_t* buffer = getBuffer();
        int i = 0;
        for (; i < byteCount && in[i] != 0 && in[i] < 128; ++i)
            buffer[mLength + i] = in[i];
        mLength += i;
        buffer[mLength] = 0;
        if (i == byteCount || in[i] == 0)
            return;
        bytes = in + i;
        byteCount -= i;
    }
    // This is only an estimate that saves repeated growth; the appends in the loop still check for
    // room themselves.
    int expected = byteCount / encoding->getMinBytesPerChar();
    ensureRoomFor(expected);
    // The stream reads in the encoding's own byte order; UTF-16 and UTF-32 carry theirs.
    SmartPtr<MemoryInputStream> in(new MemoryInputStream(static_cast<uint8_t const*>(bytes),
                                                         static_cast<size_t>(byteCount), encoding));
    // Null for an encoding that is not UTF-16, which switches off the check for a lone last unit.
    auto const* utf16 = dynamic_cast<UTF16Encoding const*>(encoding);
    while (!in->isEndOfStream()) {
        // The last unit of UTF-16 has no partner left to read: a high surrogate there stands alone, as one
        // followed by anything but a low surrogate does, instead of reading past the bytes.
        if (utf16 && static_cast<size_t>(byteCount) - in->getPosition() == 2) {
            // Going through uint16_t before widening keeps a unit such as 0xD800 from being
            // sign-extended to 0xFFFFD800.
            uint32_t const unit = static_cast<uint16_t>(in->readInt16(utf16->getEndianMode()));
            if (unit != 0)
                append(Char(unit));
            return;
        }
        DecodedChars decoded = encoding->decodeChars(in.get());
        if (decoded.first == 0)
            return;
        append(Char(decoded.first));
        // One decoding step can yield two code points. A zero in second place ends the text after
        // the first has been kept.
        if (decoded.extra) {
            if (decoded.second == 0)
                return;
            append(Char(decoded.second));
        }
    }
}

// A null object pointer gives "null", whereas the literal nullptr given to operator+ gives
// "nullptr".
void StringBuilder::append(Object const* object) {
    if (object)
        append(object->asString());
    else
        append("null");
}

StringBuilder& StringBuilder::operator+(std::nullptr_t) {
    append("nullptr");
    return *this;
}

void StringBuilder::append(bool value) {
    append(value ? "true" : "false");
}

// Widens each byte to one code point without UTF-8 decoding, which suits the plain ASCII texts
// that the number methods make.
void StringBuilder::appendFormatted(char const* text) {
    int n = static_cast<int>(std::strlen(text));
    ensureRoomFor(n);
    uint32_t* buffer = getBuffer();
    for (int i = 0; i < n; ++i)
        buffer[mLength++] = static_cast<unsigned char>(text[i]);
    buffer[mLength] = 0;
}

// Integers take the "%d" / "%u" / "%lld" / "%llu" forms in decimal and the "%x" / "%llx" forms of the
// bit pattern otherwise; std::to_chars produces exactly those texts without going through printf.
template <typename Unsigned, typename Value>
void StringBuilder::appendInteger(Value value, int radix) {
    // The longest result has 20 characters, as in -9223372036854775808.
    char text[80];
    // Any radix other than 10 gives hexadecimal, and the cast to Unsigned removes the sign: an int
    // of -255 becomes "ffffff01".
    std::to_chars_result result = radix == 10 ? std::to_chars(text, text + sizeof text, value)
                                              : std::to_chars(text, text + sizeof text, static_cast<Unsigned>(value), 16);
    // std::to_chars writes no terminating 0, so the length comes from its end pointer.
    int n = static_cast<int>(result.ptr - text);
    ensureRoomFor(n);
    uint32_t* buffer = getBuffer();
    for (int i = 0; i < n; ++i)
        buffer[mLength++] = static_cast<unsigned char>(text[i]);
    buffer[mLength] = 0;
}

void StringBuilder::append(int value, int radix) {
    appendInteger<unsigned int>(value, radix);
}

void StringBuilder::append(unsigned int value, int radix) {
    appendInteger<unsigned int>(value, radix);
}

void StringBuilder::append(long long value, int radix) {
    appendInteger<unsigned long long>(value, radix);
}

void StringBuilder::append(unsigned long long value, int radix) {
    appendInteger<unsigned long long>(value, radix);
}

// "%g" keeps six significant digits, so 3.14159265 gives "3.14159". A whole number such as 3
// prints without a point and gets ".0" to read as "3.0".
void StringBuilder::append(double value) {
    char text[256];
    std::snprintf(text, sizeof text, "%g", value);
    appendFormatted(text);
    if (!std::strchr(text, '.'))
        appendFormatted(".0");
}

// Pads to eight digits: 255 gives "0x000000ff" and -1 gives "0xffffffff".
void StringBuilder::appendHexInt32(int value) {
    char text[40];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned int>(value));
    appendFormatted(text);
}

void StringBuilder::appendHexAddress(void const* p) {
    appendHexAddress(p, 8);
}

// Prints the lowest byteCount bytes, highest digit first and with leading zeros. For address
// 0x12345678 and a count of 2, the shifts are 12, 8, 4 and 0, giving "0x5678". A count of 0 or
// less leaves just "0x", and one above 8 is treated as 8.
void StringBuilder::appendHexAddress(void const* p, int byteCount) {
    appendFormatted("0x");
    if (byteCount <= 0)
        return;
    if (byteCount > 8)
        byteCount = 8;
    uint64_t value = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
    static constexpr char digits[] = "0123456789abcdef";
    char text[17];
    int count = 2 * byteCount;
    for (int i = 0; i < count; ++i)
        text[i] = digits[(value >> (4 * (count - 1 - i))) & 0xF];
    text[count] = 0;
    appendFormatted(text);
}

// A start at or past the end finds nothing and returns String::NoIndex.
uint64_t StringBuilder::indexOf(Char c, uint64_t from) const noexcept {
    uint32_t const* buffer = getConstBuffer();
    for (uint64_t i = from; i < static_cast<uint64_t>(mLength); ++i)
        if (buffer[i] == c.getValue())
            return i;
    return String::NoIndex;
}

uint64_t StringBuilder::lastIndexOf(Char c) const noexcept {
    uint32_t const* buffer = getConstBuffer();
    // Here i is one more than the index read, so the loop ends after index 0 and an empty text is
    // never read.
    for (int32_t i = mLength; i > 0; --i)
        if (buffer[i - 1] == c.getValue())
            return static_cast<uint64_t>(i - 1);
    return String::NoIndex;
}

void StringBuilder::replace(Char from, Char to) noexcept {
    uint32_t* buffer = getBuffer();
    for (int32_t i = 0; i < mLength; ++i)
        if (buffer[i] == from.getValue())
            buffer[i] = to.getValue();
}

// Each code point maps to exactly one other, so the text is rewritten in place and its length
// stays.
void StringBuilder::toLowerCase() noexcept {
    uint32_t* buffer = getBuffer();
    for (int32_t i = 0; i < mLength; ++i)
        buffer[i] = Char(buffer[i]).asLowerCase().getValue();
}

void StringBuilder::toUpperCase() noexcept {
    uint32_t* buffer = getBuffer();
    for (int32_t i = 0; i < mLength; ++i)
        buffer[i] = Char(buffer[i]).asUpperCase().getValue();
}

} // namespace base::core
