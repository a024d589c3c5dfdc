/*
 * Turns code points into bytes and back for ASCII, Latin-1, UTF-8, UTF-16 and UTF-32 through
 * shared objects that keep no state between calls. Writing sends a string to writeChar one code
 * point at a time, except that a String in UTF-8 is encoded into a block first. Reading repeats
 * decodeChars until a count, a terminator or the end of the stream. What an encoding cannot hold
 * is refused with an exception, replaced by '?' or left out, depending on the encoding. Each
 * getter builds its object on the first call, and an object at the end calls them at process
 * start.
 */
#include "base/core/TextEncoding.h"

#include "base/core/ProcessStart.h"

#include "base/core/Exception.h"
#include "base/core/InputStream.h"
#include "base/core/OutputStream.h"
#include "base/core/StringBuilder.h"
#include "base/core/Utf8.h"

#include <cstdio>
#include <cstring>

namespace base::core {

namespace utf8 {

namespace {

[[noreturn]] void invalid() {
    throw TextDecodingException(String("Invalid UTF8 encoding"));
}

[[noreturn]] void unexpectedEnd() {
    throw TextDecodingException(String("Unexpected end of string"));
}

// Reads the number of following bytes from the high bits of the lead byte: 0xE2 & 0xF0 is 0xE0, so
// 2. Continuation bytes (0x80 to 0xBF) and bytes from 0xF8 up match no pattern and give -1.
int continuationCount(uint8_t lead) {
    if (lead < 0x80)
        return 0;
    if ((lead & 0xE0) == 0xC0)
        return 1;
    if ((lead & 0xF0) == 0xE0)
        return 2;
    if ((lead & 0xF8) == 0xF0)
        return 3;
    return -1;
}

// continuations indexes the table, so it must be 0 to 3; decodeOne turns -1 away before calling
// this.
uint32_t leadBits(uint8_t lead, int continuations) {
    static constexpr uint8_t masks[] = {0x7F, 0x1F, 0x0F, 0x07};
    return lead & masks[continuations];
}

} // namespace

// Returns the number of bytes used, 1 to 4. remaining must be at least 1, because the lead byte is
// read without a check. Example: E2 82 AC starts as 2, becomes (2 << 6) | 0x02 = 0x82, then (0x82
// << 6) | 0x2C = 0x20AC, and the result is 3.
size_t decodeOne(uint8_t const* bytes, size_t remaining, uint32_t& codePoint) {
    uint8_t lead = bytes[0];
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    int continuations = continuationCount(lead);
    if (continuations < 0)
        invalid();
    // Checked before the loop, which would otherwise read past the end of a sequence that was cut
    // off.
    if (remaining < static_cast<size_t>(continuations) + 1)
        unexpectedEnd();
    uint32_t value = leadBits(lead, continuations);
    for (int i = 1; i <= continuations; ++i) {
        if ((bytes[i] & 0xC0) != 0x80)
            invalid();
        value = (value << 6) | (bytes[i] & 0x3F);
    }
    codePoint = value;
    return static_cast<size_t>(continuations) + 1;
}

} // namespace utf8

// Singletons live for the whole process; they are never destroyed so that static destructors of other
// objects may still write text.
namespace {

// The static belongs to the instantiation: one object per T and list of argument types, whatever
// the argument values. The language constructs it once even when threads race to the first call.
template <typename T, typename... Args>
T const* makeSingleton(Args... args) {
    static T const* instance = new T(args...);
    return instance;
}

String characterText(Char c) {
    return String(&c, 1);
}

} // namespace

TextEncoding const* TextEncoding::getASCII() {
    return makeSingleton<ASCIIEncoding>();
}
TextEncoding const* TextEncoding::getSafeASCII() {
    return makeSingleton<SafeASCIIEncoding>();
}
TextEncoding const* TextEncoding::getExtendedASCII() {
    return makeSingleton<ExtendedASCIIEncoding>();
}
TextEncoding const* TextEncoding::getLatin1() {
    return makeSingleton<Latin1Encoding>();
}
TextEncoding const* TextEncoding::getUTF8() {
    return makeSingleton<UTF8Encoding>();
}
// Not built with makeSingleton: LITTLE and BIG have the same type, so both byte orders would share
// one instantiation and the second getter would return the object of the first. The UTF-32 getters
// avoid it for the same reason.
TextEncoding const* TextEncoding::getUTF16LE() {
    static UTF16Encoding const* instance = new UTF16Encoding(LITTLE);
    return instance;
}
TextEncoding const* TextEncoding::getUTF16BE() {
    static UTF16Encoding const* instance = new UTF16Encoding(BIG);
    return instance;
}
TextEncoding const* TextEncoding::getUTF32LE() {
    static UTF32Encoding const* instance = new UTF32Encoding(LITTLE);
    return instance;
}
TextEncoding const* TextEncoding::getUTF32BE() {
    static UTF32Encoding const* instance = new UTF32Encoding(BIG);
    return instance;
}

// Counts up to the first zero unit, which is not included: units 0x41, 0x42, 0 give 4.
size_t TextEncoding::utf16ByteLen(void const* text) {
    auto const* units = static_cast<uint16_t const*>(text);
    size_t n = 0;
    while (units[n] != 0)
        ++n;
    return 2 * n;
}

size_t TextEncoding::utf32ByteLen(void const* text) {
    auto const* units = static_cast<uint32_t const*>(text);
    size_t n = 0;
    while (units[n] != 0)
        ++n;
    return 4 * n;
}

// When writeChar throws on a character, the characters before it have already gone to the stream.
void TextEncoding::writeString(String const& text, OutputStream* out) const {
    uint64_t length = text.getLength();
    uint32_t const* chars = text.getChars();
    for (uint64_t i = 0; i < length; ++i)
        writeChar(Char(chars[i]), out);
}

void TextEncoding::writeString(char const* utf8Text, OutputStream* out) const {
    if (!utf8Text)
        return;
    auto const* bytes = reinterpret_cast<uint8_t const*>(utf8Text);
    size_t remaining = std::strlen(utf8Text);
    while (remaining > 0) {
        uint32_t c;
        // used is at least 1 and at most remaining, so the loop ends and remaining cannot wrap
        // below zero.
        size_t used = utf8::decodeOne(bytes, remaining, c);
        writeChar(Char(c), out);
        bytes += used;
        remaining -= used;
    }
}

// A count of -1 reads to the end of the stream; 0 and other negative counts return an empty string
// without reading. The end of the stream is no error here: what was gathered up to then is
// returned.
String TextEncoding::readString(InputStream* in, int count) const {
    if (count == 0 || count < -1)
        return String();
    // Gathered in blocks so that long texts are not appended one code point at a time.
    constexpr int BLOCK = 4096;
    uint32_t block[BLOCK];
    int filled = 0;
    StringBuilder builder;
    int taken = 0;
    try {
        while (count == -1 || taken < count) {
            DecodedChars decoded = in->decodeChars(this);
            uint32_t chars[2] = {decoded.first, decoded.second};
            // extra is 0 or 1, so this takes one or two values. If the count leaves room for only
            // one, the second is dropped although its bytes have been read.
            for (int i = 0; i <= decoded.extra && (count == -1 || taken < count); ++i) {
                // Zeros are left out and do not use up the count: with count 2, the ASCII bytes 41
                // 00 42 give "AB".
                if (chars[i] == 0)
                    continue;
                block[filled++] = chars[i];
                ++taken;
                if (filled == BLOCK) {
                    builder.append(block, filled);
                    filled = 0;
                }
            }
        }
    } catch (EOSException const&) {
    }
    // The loop empties a full block at once, so fewer than BLOCK values are left here.
    builder.append(block, filled);
    return String(builder);
}

// Ends at the terminator or at a zero. Either one is consumed but not returned, so the next read
// starts behind it.
String TextEncoding::readStringUptoChar(InputStream* in, Char terminator, int count) const {
    if (count == 0 || count < -1)
        return String();
    StringBuilder builder;
    int taken = 0;
    try {
        while (count == -1 || taken < count) {
            DecodedChars decoded = in->decodeChars(this);
            if (decoded.first == terminator.getValue() || decoded.first == 0)
                break;
            builder.append(Char(decoded.first));
            ++taken;
            if (decoded.extra) {
                if (decoded.second == terminator.getValue() || decoded.second == 0)
                    break;
                if (count != -1 && taken >= count)
                    break;
                builder.append(Char(decoded.second));
                ++taken;
            }
        }
    } catch (EOSException const&) {
    }
    return String(builder);
}

size_t OneByteEncoding::getByteLength(void const* text) const {
    return std::strlen(static_cast<char const*>(text));
}

void ASCIIEncoding::writeChar(Char c, OutputStream* out) const {
    if (c.getValue() >= 128)
        throw TextEncodingException(
            String(StringBuilder("Character '") + characterText(c) + "' cannot be encoded in ASCII format"));
    out->writeByte(static_cast<uint8_t>(c.getValue()));
}

DecodedChars ASCIIEncoding::decodeChars(InputStream* in) const {
    uint8_t byte = in->readByte();
    if (byte >= 128) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%x", byte);
        throw TextDecodingException(String(StringBuilder("Invalid ASCII byte: ") + hex));
    }
    return {byte, 0, 0};
}

// Replaces where ASCIIEncoding throws, so the output has one byte per character whatever the text.
void SafeASCIIEncoding::writeChar(Char c, OutputStream* out) const {
    out->writeByte(c.getValue() < 128 ? static_cast<uint8_t>(c.getValue()) : uint8_t('?'));
}

DecodedChars SafeASCIIEncoding::decodeChars(InputStream* in) const {
    uint8_t byte = in->readByte();
    return {byte < 128 ? byte : uint32_t('?'), 0, 0};
}

// Writes the byte with the code point's own value; Latin1Encoding does the same but writes '?'
// where this throws.
void ExtendedASCIIEncoding::writeChar(Char c, OutputStream* out) const {
    if (c.getValue() >= 256)
        throw TextEncodingException(
            String(StringBuilder("Character '") + characterText(c) + "' cannot be encoded in Extended ASCII format"));
    out->writeByte(static_cast<uint8_t>(c.getValue()));
}

DecodedChars ExtendedASCIIEncoding::decodeChars(InputStream* in) const {
    return {in->readByte(), 0, 0};
}

void Latin1Encoding::writeChar(Char c, OutputStream* out) const {
    out->writeByte(c.getValue() < 256 ? static_cast<uint8_t>(c.getValue()) : uint8_t('?'));
}

DecodedChars Latin1Encoding::decodeChars(InputStream* in) const {
    return {in->readByte(), 0, 0};
}

// Chooses the form by range and cuts c into groups of six bits, lowest group last: 0x20AC gives
// 0xE0 | 0x02, 0x80 | 0x02 and 0x80 | 0x2C, that is E2 82 AC.
int UTF8Encoding::encode(uint32_t c, uint8_t* out) noexcept {
    if (c <= 0x7F) {
        out[0] = static_cast<uint8_t>(c);
        return 1;
    }
    if (c <= 0x7FF) {
        out[0] = static_cast<uint8_t>(0xC0 | (c >> 6));
        out[1] = static_cast<uint8_t>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c <= 0xFFFF) {
        out[0] = static_cast<uint8_t>(0xE0 | (c >> 12));
        out[1] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<uint8_t>(0x80 | (c & 0x3F));
        return 3;
    }
    if (c <= 0x10FFFF) {
        out[0] = static_cast<uint8_t>(0xF0 | (c >> 18));
        out[1] = static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F));
        out[2] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
        out[3] = static_cast<uint8_t>(0x80 | (c & 0x3F));
        return 4;
    }
    return 0;
}

void UTF8Encoding::writeChar(Char c, OutputStream* out) const {
    uint8_t bytes[4];
    int n = encode(c.getValue(), bytes);
    // n is 0 for a value above 0x10FFFF, and then nothing is written.
    if (n == 1)
        out->writeByte(bytes[0]);
    else if (n > 1)
        out->writeBytes(bytes, static_cast<size_t>(n));
}

void UTF8Encoding::writeString(String const& text, OutputStream* out) const {
    // Encoded in blocks: one writeBytes per block instead of one per character.
    uint8_t block[1024];
    size_t filled = 0;
    uint64_t length = text.getLength();
    uint32_t const* chars = text.getChars();
    for (uint64_t i = 0; i < length; ++i) {
        // Four bytes, the most encode can write, must be free: at 1020 filled they still fit, at
        // 1021 the block is flushed first.
        if (filled > sizeof block - 4) {
            out->writeBytes(block, filled);
            filled = 0;
        }
        filled += static_cast<size_t>(encode(chars[i], block + filled));
    }
    if (filled > 0)
        out->writeBytes(block, filled);
}

DecodedChars UTF8Encoding::decodeChars(InputStream* in) const {
    uint8_t sequence[4];
    sequence[0] = in->readByte();
    if (sequence[0] < 0x80)
        return {sequence[0], 0, 0};
    size_t total = 1;
    uint8_t lead = sequence[0];
    // The lead byte alone gives the length, so exactly the bytes of this sequence are taken from
    // the stream.
    if ((lead & 0xE0) == 0xC0)
        total = 2;
    else if ((lead & 0xF0) == 0xE0)
        total = 3;
    else if ((lead & 0xF8) == 0xF0)
        total = 4;
    else
        throw TextDecodingException(String("Invalid UTF8 encoding"));
    // An end of stream inside a sequence has to become a decoding error: readString takes an
    // EOSException for the normal end of the text.
    try {
        in->readReqBytes(sequence + 1, total - 1);
    } catch (EOSException const&) {
        throw TextDecodingException(String("Unexpected end of string"));
    }
    uint32_t c;
    utf8::decodeOne(sequence, total, c);
    return {c, 0, 0};
}

size_t UTF8Encoding::getByteLength(void const* text) const {
    return std::strlen(static_cast<char const*>(text));
}

void UTF16Encoding::writeChar(Char c, OutputStream* out) const {
    uint32_t value = c.getValue();
    if (value <= 0xFFFF) {
        // Surrogate values fall into this range too and go out unchanged as single units.
        out->writeInt16(static_cast<int16_t>(value), mEndianMode);
        return;
    }
    // The high unit carries the upper ten bits of value - 0x10000, the low unit the lower ten. For
    // 0x1F600 the subtraction leaves 0 from the top part and 0xF600 >> 10 is 0x3D, so the units
    // are 0xD83D and 0xDE00.
    uint32_t high = 0xD800 | ((((value >> 16) & 0x1F) - 1) << 6) | ((value & 0xFFFF) >> 10);
    uint32_t low = 0xDC00 | (value & 0x3FF);
    out->writeInt16(static_cast<int16_t>(high), mEndianMode);
    out->writeInt16(static_cast<int16_t>(low), mEndianMode);
}

DecodedChars UTF16Encoding::decodeChars(InputStream* in) const {
    // Without the cast to uint16_t, a negative 16-bit value would widen to something like
    // 0xFFFFD83D and miss the surrogate range.
    uint32_t u = static_cast<uint16_t>(in->readInt16(mEndianMode));
    if (u < 0xD800 || u > 0xDBFF)
        return {u, 0, 0};
    uint32_t v = static_cast<uint16_t>(in->readInt16(mEndianMode));
    // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (v >= 0xDC00 && v <= 0xDFFF)
        return {0x10000 + ((u & 0x3FF) << 10) + (v & 0x3FF), 0, 0};
    // The second unit is already consumed and cannot be left for the next call, so both are
    // returned and extra announces the second.
    return {u, v, 1};
}

void UTF32Encoding::writeChar(Char c, OutputStream* out) const {
    out->writeInt32(static_cast<int32_t>(c.getValue()), mEndianMode);
}

DecodedChars UTF32Encoding::decodeChars(InputStream* in) const {
    return {static_cast<uint32_t>(in->readInt32(mEndianMode)), 0, 0};
}

namespace {

// Calling the getters builds the objects ahead of their first real use. A getter called earlier
// still works, since it constructs on demand.
struct TextEncodingsAtStart {
    TextEncodingsAtStart() {
        TextEncoding::getASCII();
        TextEncoding::getSafeASCII();
        TextEncoding::getExtendedASCII();
        TextEncoding::getUTF8();
        TextEncoding::getLatin1();
        TextEncoding::getUTF16LE();
        TextEncoding::getUTF16BE();
        TextEncoding::getUTF32LE();
        TextEncoding::getUTF32BE();
    }
};
TextEncodingsAtStart const textEncodingsAtStart QUENDA_AT_PROCESS_START_AFTER(2, 6);

} // namespace

} // namespace base::core
