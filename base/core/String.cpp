/*
 * Builds, compares, searches, converts and parses text held as 32-bit code points in shared,
 * reference-counted buffers. Input is usually gathered in a StringBuilder, whose code points
 * adopt() copies into one block behind the buffer's header; plain ASCII bytes skip the builder.
 * Copies and assignments only move reference counts, while edits go to a builder and come back as
 * a new String. An empty text has no buffer and length 0, so loops bounded by getLength() never
 * touch the null pointer, and code that reads a buffer outside such a loop must rule out length 0
 * first.
 */
#include "base/core/String.h"

#include "base/core/Exception.h"
#include "base/core/InputStream.h"
#include "base/core/ProcessStart.h"
#include "base/core/StringBuilder.h"
#include "base/core/TextEncoding.h"
#include "base/core/ThreadBlockCache.h"
#include "base/core/Utf8.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace base::core {

String const String::EMPTY QUENDA_AT_PROCESS_START_AFTER(2, 4);

// The code points begin right after the object, so this constructor is valid only in a block with
// room for them, as create() takes it.
StringBuffer::StringBuffer(InlineChars, int32_t size) noexcept
    : mChars(reinterpret_cast<uint32_t*>(this + 1)), mSize(size), mCharsInline(true) {}

// Only a separately allocated array is freed here. Inline code points go with the object's own
// block, which operator delete gives back; freeing them too would pass a pointer into the middle
// of a block to free().
StringBuffer::~StringBuffer() {
    if (!mCharsInline)
        std::free(mChars);
}

// The size counts the terminating 0: "abc" needs create(4), which takes the header plus 16 bytes.
// The assertion keeps the code points aligned behind the header. The global placement new is
// spelled out because the class's own operator new hides it.
StringBuffer* StringBuffer::create(int32_t size) {
    static_assert(sizeof(StringBuffer) % alignof(uint32_t) == 0);
    size_t const bytes = sizeof(StringBuffer) + sizeof(uint32_t) * static_cast<size_t>(size < 0 ? 0 : size);
    void* block = ThreadBlockCache::take(bytes);
    return ::new (block) StringBuffer(InlineChars{}, size);
}

void* StringBuffer::operator new(size_t size) {
    return ThreadBlockCache::take(size);
}

// Serves the blocks of create() as well as those of a plain new, since both come from
// ThreadBlockCache::take.
void StringBuffer::operator delete(void* block) noexcept {
    ThreadBlockCache::give(block);
}

// Called from constructors only, while mBuffer is still null, so no old buffer is released here. A
// builder of length 0 leaves it null, which isEmpty() depends on.
void String::adopt(StringBuilder const& builder) {
    int32_t length = builder.getLength();
    if (length == 0)
        return;
    StringBuffer* buffer = StringBuffer::create(length + 1);
    // Copies one element more than the length, which brings the terminating 0 along.
    std::memcpy(buffer->getCharsToWrite(), builder.getConstBuffer(), sizeof(uint32_t) * static_cast<size_t>(length + 1));
    buffer->takeReferenceWhileUnshared();
    mBuffer = buffer;
}

String::String(char const* text) {
    if (text && *text) {
        StringBuilder builder;
        builder.append(text);
        adopt(builder);
    }
}

String::String(char const* text, int length) {
    if (text && length > 0) {
        StringBuilder builder;
        builder.append(text, length);
        adopt(builder);
    }
}

// Passes no length, so the text ends at the first 0 byte even when the std::string goes on after
// it.
String::String(std::string const& text) : String(text.c_str()) {}

String::String(char const* text, TextEncoding const* encoding) {
    if (!text)
        return;
    // The encoding also measures the text, because where it ends depends on the width of its code
    // units; without one the text is taken as UTF-8.
    if (!encoding)
        encoding = TextEncoding::getUTF8();
    size_t byteCount = encoding->getByteLength(text);
    if (byteCount > 0) {
        StringBuilder builder;
        builder.append(text, static_cast<int>(byteCount), encoding);
        adopt(builder);
    }
}

// The quick path is taken only when the caller passes the ASCII encoding object itself. A null
// encoding means UTF-8 and goes through the builder.
String::String(void const* bytes, int byteCount, TextEncoding const* encoding) {
    if (bytes && byteCount > 0 && encoding == TextEncoding::getASCII()) {
        // Plain ASCII (names, labels) becomes the code points at once, copied and checked in one pass;
        // anything else gives the block back and takes the builder's path, which stops at a 0 and
        // reports a byte above 127.
        auto const* in = static_cast<uint8_t const*>(bytes);
        StringBuffer* buffer = StringBuffer::create(byteCount + 1);
        uint32_t* chars = buffer->getCharsToWrite();
        // Eight bytes at a time: a set top bit, or a zero byte, in any of them marks the text as not
        // plain.
        constexpr uint64_t ONES = 0x0101010101010101u;
        constexpr uint64_t TOPS = 0x8080808080808080u;
        uint64_t outside = 0;
        int i = 0;
        for (; i + 8 <= byteCount; i += 8) {
            uint64_t word;
            // memcpy reads the word from any address, aligned or not.
            std::memcpy(&word, in + i, sizeof word);
            // The first term marks bytes of 128 and above, the second marks zero bytes. For 0x00,
            // 0x00 - 0x01 gives 0xFF and the top bit survives; for 0x41, 0x40 has no top bit and
            // nothing is marked. A borrow out of a zero byte can also mark a 0x01 next to it, but
            // then the text is already not plain, so the verdict stays right. Byte order does not
            // matter, as one mark anywhere is enough.
            outside |= (word & TOPS) | ((word - ONES) & ~word & TOPS);
            for (int k = 0; k < 8; ++k)
                chars[i + k] = in[i + k];
        }
        // Handles the last zero to seven bytes by the same rule: 13 bytes make one word and five
        // single steps. Here 0x80 >> 7 is 1, and so is the test for 0.
        for (; i < byteCount; ++i) {
            uint32_t const c = in[i];
            chars[i] = c;
            outside |= static_cast<uint32_t>(c == 0) | (c >> 7);
        }
        if (outside == 0) {
            chars[byteCount] = 0;
            buffer->takeReferenceWhileUnshared();
            mBuffer = buffer;
            return;
        }
        // The new buffer has no reference yet, so one is taken first for the decrement to bring
        // the count to zero. mBuffer is still null, as adopt() below needs it.
        buffer->incrementRefCount();
        buffer->decrementRefCount(); // frees it
    }
    if (bytes && byteCount > 0) {
        StringBuilder builder;
        builder.append(bytes, byteCount, encoding ? encoding : TextEncoding::getUTF8());
        adopt(builder);
    }
}

String::String(unsigned short const* utf16le) {
    if (utf16le) {
        StringBuilder builder;
        builder.append(utf16le);
        adopt(builder);
    }
}

String::String(unsigned short const* utf16le, int count) {
    if (utf16le && count > 0) {
        StringBuilder builder;
        builder.append(utf16le, count);
        adopt(builder);
    }
}

String::String(unsigned int const* codePoints) {
    if (codePoints) {
        StringBuilder builder;
        builder.append(codePoints);
        adopt(builder);
    }
}

String::String(Char const* codePoints, uint64_t count) {
    if (codePoints && count > 0) {
        StringBuilder builder;
        builder.append(codePoints, static_cast<int>(count));
        adopt(builder);
    }
}

String::String(std::vector<Char> const& codePoints) : String(codePoints.data(), codePoints.size()) {}

String::String(std::vector<unsigned char> const& bytes) {
    StringBuilder builder;
    for (unsigned char byte : bytes)
        builder.append(static_cast<int>(byte));
    adopt(builder);
}

// Each wchar_t becomes one code point as it is; surrogate pairs are not joined.
String::String(std::wstring const& text) {
    StringBuilder builder;
    for (wchar_t c : text)
        builder.append(Char(static_cast<uint32_t>(c)));
    adopt(builder);
}

String::String(StringBuilder const& builder) {
    adopt(builder);
}

// Shares the buffer and adds a reference of its own; the caller's references stay the caller's. A
// buffer passed here should hold at least one code point before its 0, because isEmpty() looks
// only at the pointer.
String::String(StringBuffer const* buffer) noexcept : mBuffer(buffer) {
    if (mBuffer)
        mBuffer->incrementRefCount();
}

String::String(String const& other) noexcept : mBuffer(other.mBuffer) {
    if (mBuffer)
        mBuffer->incrementRefCount();
}

// Comparing buffers covers self-assignment and strings that already share their text. The new
// buffer is referenced before the old one is let go.
String& String::operator=(String const& other) noexcept {
    if (other.mBuffer != mBuffer) {
        StringBuffer const* old = mBuffer;
        mBuffer = other.mBuffer;
        if (mBuffer)
            mBuffer->incrementRefCount();
        if (old)
            old->decrementRefCount();
    }
    return *this;
}

// Takes over the other string's reference without touching its count and leaves that string empty.
// The self test is needed because clearing the source would otherwise lose the text. When both
// share one buffer, the old reference is dropped and the moved one remains, so the count still
// fits.
String& String::operator=(String&& other) noexcept {
    if (this != &other) {
        StringBuffer const* old = mBuffer;
        mBuffer = other.mBuffer;
        other.mBuffer = nullptr;
        if (old)
            old->decrementRefCount();
    }
    return *this;
}

// The temporary takes its own reference and is then moved in, so the count rises by exactly one
// and the previous text is released.
void String::assign(StringBuffer* buffer) noexcept {
    *this = String(buffer);
}

String String::fromInt(int value) {
    StringBuilder builder;
    builder.append(value);
    return String(builder);
}

String String::fromDouble(double value) {
    StringBuilder builder;
    builder.append(value);
    return String(builder);
}

String String::fromFloat(float value) {
    StringBuilder builder;
    builder.append(value);
    return String(builder);
}

String String::fromBool(bool value) {
    return String(value ? "true" : "false");
}

bool String::isASCII() const noexcept {
    uint64_t length = getLength();
    for (uint64_t i = 0; i < length; ++i)
        if (mBuffer->getChars()[i] >= 128)
            return false;
    return true;
}

// True for the empty string. asLowerCase() uses this test to return the same shared buffer instead
// of building a copy.
bool String::isLowerCase() const noexcept {
    uint64_t length = getLength();
    for (uint64_t i = 0; i < length; ++i)
        if (!Char(mBuffer->getChars()[i]).isLowerCase())
            return false;
    return true;
}

bool String::isUpperCase() const noexcept {
    uint64_t length = getLength();
    for (uint64_t i = 0; i < length; ++i)
        if (!Char(mBuffer->getChars()[i]).isUpperCase())
            return false;
    return true;
}

namespace {

// Orders by the first differing mapped code point, and a text that is a prefix of the other comes
// first: "ab" against "abc" agrees over the common 2 and then gives -1 because 2 < 3. Null
// pointers are fine with length 0, since they are not read.
template <typename Map>
int32_t compareCodePoints(uint32_t const* a, uint64_t lengthA, uint32_t const* b, uint64_t lengthB, Map map) {
    uint64_t common = lengthA < lengthB ? lengthA : lengthB;
    for (uint64_t i = 0; i < common; ++i) {
        uint32_t ca = map(a[i]);
        uint32_t cb = map(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (lengthA == lengthB)
        return 0;
    return lengthA < lengthB ? -1 : 1;
}

uint32_t identity(uint32_t c) {
    return c;
}

// Folding to lower case decides the order as well as equality: '_' (0x5F) sorts before 'A' here,
// as 'A' counts as 'a' (0x61), while the plain comparison puts 'A' (0x41) first.
uint32_t foldCase(uint32_t c) {
    return Char(c).asLowerCase().getValue();
}

// Compares with a UTF-8 text decoded step by step; the magnitude of the result carries no meaning.
template <typename Map>
int32_t compareWithUtf8(uint32_t const* chars, uint64_t length, char const* text, Map map) {
    // A null text compares as the empty one. Decoding on the fly lets a String be compared with a
    // literal without allocating a second String.
    auto const* bytes = reinterpret_cast<uint8_t const*>(text ? text : "");
    size_t remaining = std::strlen(reinterpret_cast<char const*>(bytes));
    uint64_t i = 0;
    while (true) {
        uint32_t other = 0;
        if (remaining > 0) {
            size_t used = utf8::decodeOne(bytes, remaining, other);
            bytes += used;
            remaining -= used;
        }
        // other stays 0 once the bytes are used up, and a decoded 0 ends the text in the same way.
        // The side that ends first is the smaller: "ab" against "abc" reaches i = 2 with 'c' still
        // to come and gives -1.
        bool otherEnded = other == 0;
        bool thisEnded = i >= length;
        if (thisEnded || otherEnded) {
            if (thisEnded && otherEnded)
                return 0;
            return thisEnded ? -1 : 1;
        }
        uint32_t mine = map(chars[i]);
        other = map(other);
        if (mine != other)
            return mine < other ? -1 : 1;
        ++i;
    }
}

} // namespace

int32_t String::compareTo(String const& other) const noexcept {
    return compareCodePoints(getChars(), getLength(), other.getChars(), other.getLength(), identity);
}

int32_t String::compareToIgnoreCase(String const& other) const noexcept {
    return compareCodePoints(getChars(), getLength(), other.getChars(), other.getLength(), foldCase);
}

int32_t String::compareTo(char const* text) const {
    return compareWithUtf8(getChars(), getLength(), text, identity);
}

int32_t String::compareToIgnoreCase(char const* text) const {
    return compareWithUtf8(getChars(), getLength(), text, foldCase);
}

// Multiplies by 33 and adds each code point, wrapping at 64 bits: "a" gives 5381 * 33 + 97 =
// 177670, the empty string 5381. Equal texts hash alike whether or not they share a buffer, which
// hashed containers need.
uint64_t String::hash() const noexcept {
    uint64_t h = 5381;
    uint64_t length = getLength();
    for (uint64_t i = 0; i < length; ++i)
        h = h * 33 + mBuffer->getChars()[i];
    return h;
}

bool String::operator==(String const& other) const noexcept {
    uint64_t length = getLength();
    if (length != other.getLength())
        return false;
    // Length 0 must return here, since both buffers are null then. Strings sharing one buffer are
    // equal without looking at the text.
    if (length == 0 || mBuffer == other.mBuffer)
        return true;
    return std::memcmp(mBuffer->getChars(), other.mBuffer->getChars(), sizeof(uint32_t) * length) == 0;
}

uint64_t String::indexOf(Char c, uint64_t from) const noexcept {
    uint64_t length = getLength();
    for (uint64_t i = from; i < length; ++i)
        if (mBuffer->getChars()[i] == c.getValue())
            return i;
    return NoIndex;
}

// i stays one above the index looked at, so the unsigned counter can stop at 0 without wrapping.
uint64_t String::lastIndexOf(Char c) const noexcept {
    for (uint64_t i = getLength(); i > 0; --i)
        if (mBuffer->getChars()[i - 1] == c.getValue())
            return i - 1;
    return NoIndex;
}

// An empty text has no match, not even for an empty needle; otherwise an empty needle matches at
// from, up to and including the length. Refusing a larger from first also keeps i + needle from
// wrapping.
uint64_t String::indexOf(String const& s, uint64_t from) const noexcept {
    uint64_t length = getLength();
    uint64_t needle = s.getLength();
    if (length == 0 || from > length)
        return NoIndex;
    if (needle == 0)
        return from;
    if (needle > length)
        return NoIndex;
    uint32_t const* chars = mBuffer->getChars();
    uint32_t const* wanted = s.mBuffer->getChars();
    // The end is tested by addition because length - needle - i could fall below zero in unsigned
    // arithmetic. The first code point is compared alone to spare most memcmp calls.
    for (uint64_t i = from; i + needle <= length; ++i)
        if (chars[i] == wanted[0] && std::memcmp(chars + i, wanted, sizeof(uint32_t) * needle) == 0)
            return i;
    return NoIndex;
}

// The empty needle is tested separately because indexOf() finds nothing in an empty text.
bool String::contains(String const& s) const noexcept {
    return s.isEmpty() || indexOf(s, 0) != NoIndex;
}

bool String::startsWith(String const& s) const noexcept {
    uint64_t needle = s.getLength();
    // An empty prefix has no buffer to compare, so it must return before the memcmp. Past both
    // tests this string is at least as long as the prefix, so both buffers exist.
    if (needle == 0)
        return true;
    if (needle > getLength())
        return false;
    return std::memcmp(mBuffer->getChars(), s.mBuffer->getChars(), sizeof(uint32_t) * needle) == 0;
}

bool String::endsWith(String const& s) const noexcept {
    uint64_t needle = s.getLength();
    uint64_t length = getLength();
    if (needle == 0)
        return true;
    if (needle > length)
        return false;
    // Compares the tail: for "file.txt" and ".txt" it starts at 8 - 4 = 4.
    return std::memcmp(mBuffer->getChars() + (length - needle), s.mBuffer->getChars(), sizeof(uint32_t) * needle) ==
           0;
}

// Takes the half-open range from begin to end: (1, 3) of "hello" is "el". An end beyond the text
// is cut to its length, and an empty, reversed or outlying range gives the empty string, not an
// error. The result is a copy, even for the whole range.
String String::substring(uint64_t begin, uint64_t end) const {
    uint64_t length = getLength();
    if (end == NoIndex || end > length)
        end = length;
    if (length == 0 || begin >= length || end <= begin)
        return String();
    return String(reinterpret_cast<Char const*>(mBuffer->getChars() + begin), end - begin);
}

// Without a match the result shares this string's buffer, and no text is copied.
String String::replace(Char from, Char to) const {
    if (indexOf(from) == NoIndex)
        return *this;
    StringBuilder builder(*this);
    builder.replace(from, to);
    return String(builder);
}

String String::asLowerCase() const {
    if (isLowerCase())
        return *this;
    StringBuilder builder(*this);
    builder.toLowerCase();
    return String(builder);
}

String String::asUpperCase() const {
    if (isUpperCase())
        return *this;
    StringBuilder builder(*this);
    builder.toUpperCase();
    return String(builder);
}

// Works in one pass over the source, so the ampersands it inserts are not escaped again. Those
// already in the text are: "&lt;" becomes "&amp;lt;".
String String::asEscapedXmlString() const {
    StringBuilder builder;
    uint64_t length = getLength();
    for (uint64_t i = 0; i < length; ++i) {
        uint32_t c = mBuffer->getChars()[i];
        switch (c) {
        case '"':
            builder.append("&quot;");
            break;
        case '&':
            builder.append("&amp;");
            break;
        case '\'':
            builder.append("&apos;");
            break;
        case '<':
            builder.append("&lt;");
            break;
        case '>':
            builder.append("&gt;");
            break;
        default:
            builder.append(Char(c));
        }
    }
    return String(builder);
}

namespace {

// The pieces between separators of the given width, found by `find(start)`; a separator at the very end
// adds no empty piece after it.
template <typename Find>
void separatePieces(String const& text, std::vector<String>& out, uint64_t from, uint64_t width, Find find) {
    // Pieces are appended to out, which is not cleared. "a,,b," gives "a" (0 to 1), an empty piece
    // (2 to 2) and "b" (3 to 4); then start is 5, the length, and the loop ends. A leading
    // separator gives an empty first piece.
    uint64_t length = text.getLength();
    uint64_t start = from;
    while (start < length) {
        uint64_t next = find(start);
        if (next == String::NoIndex) {
            out.push_back(text.substring(start, length));
            return;
        }
        out.push_back(text.substring(start, next));
        start = next + width;
    }
}

} // namespace

void String::separate(std::vector<String>& out, Char separator, uint64_t from) const {
    separatePieces(*this, out, from, 1, [&](uint64_t start) { return indexOf(separator, start); });
}

void String::separate(std::vector<String>& out, String const& separator, uint64_t from) const {
    // An empty separator would match at start with width 0, so the loop would never advance; the
    // rest of the text becomes a single piece instead.
    if (separator.isEmpty()) {
        if (from < getLength())
            out.push_back(substring(from, getLength()));
        return;
    }
    separatePieces(*this, out, from, separator.getLength(), [&](uint64_t start) { return indexOf(separator, start); });
}

std::string String::getStdString() const {
    std::string result;
    uint64_t length = getLength();
    // Exact for ASCII and a lower bound otherwise, as a code point takes up to four bytes in
    // UTF-8.
    result.reserve(length);
    uint8_t bytes[4];
    for (uint64_t i = 0; i < length; ++i) {
        uint32_t c = mBuffer->getChars()[i];
        if (c < 0x80) {
            result.push_back(static_cast<char>(c));
            continue;
        }
        int n = UTF8Encoding::encode(c, bytes);
        result.append(reinterpret_cast<char const*>(bytes), static_cast<size_t>(n));
    }
    return result;
}

std::u16string String::getUTF16LEString() const {
    std::u16string result;
    uint64_t length = getLength();
    result.reserve(length);
    for (uint64_t i = 0; i < length; ++i) {
        uint32_t c = mBuffer->getChars()[i];
        if (c <= 0xFFFF) {
            // Ends at a 0 code point, unlike getStdString(), which writes it and goes on.
            if (c == 0)
                break;
            result.push_back(static_cast<char16_t>(c));
        } else {
            // Splits a code point above 0xFFFF into a surrogate pair. Taking 1 from the bits above
            // the lowest 16 is the subtraction of 0x10000 that UTF-16 asks for. For 0x1F600 those
            // bits give 0 and 0xF600 >> 10 is 0x3D, so the pair is 0xD83D and 0xDE00.
            result.push_back(static_cast<char16_t>(0xD800 | ((((c >> 16) & 0x1F) - 1) << 6) | ((c & 0xFFFF) >> 10)));
            result.push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
        }
    }
    return result;
}

// Integer reading: any mix of minus signs and blanks before the number, blanks after it, digits of the
// radix in between; the value wraps modulo the width (no range check).
namespace {

// Leaves the sign to the callers: the value returned is the magnitude, and negative tells whether
// the number of minus signs was odd. A text without any digit throws.
template <typename Unsigned>
Unsigned parseUnsigned(String const& text, int radix, bool& negative) {
    uint64_t length = text.getLength();
    if (length == 0)
        throw NumberFormatException(text);
    negative = false;
    uint64_t first = 0;
    for (;; ++first) {
        if (first >= length)
            throw NumberFormatException(text);
        Char c = text.getCharAt(first);
        if (c.getValue() == '-') {
            // Each minus flips the sign, so "--5" reads as 5.
            negative = !negative;
            continue;
        }
        if (c.isWhitespace())
            continue;
        if (c.isDigit(radix))
            break;
        throw NumberFormatException(text);
    }
    Unsigned value = 0;
    // Digits are read from the right, with weight growing by the radix. For " -42 " the last blank
    // is skipped, then 2 * 1 + 4 * 10 makes 42. Once a digit has been seen a blank is an error, so
    // "4 2" throws.
    Unsigned weight = 1;
    bool seenDigit = false;
    for (uint64_t i = length; i > first; --i) {
        Char c = text.getCharAt(i - 1);
        if (!seenDigit && c.isWhitespace())
            continue;
        if (!c.isDigit(radix))
            throw NumberFormatException(text);
        seenDigit = true;
        value += static_cast<Unsigned>(c.digitValue()) * weight;
        weight *= static_cast<Unsigned>(radix);
    }
    return value;
}

} // namespace

int32_t String::asInt32(int radix) const {
    bool negative;
    uint32_t value = parseUnsigned<uint32_t>(*this, radix, negative);
    // Negating in unsigned arithmetic avoids signed overflow: "-2147483648" gives 0x80000000,
    // which is the smallest int32_t. Without a minus, "4294967295" wraps to -1.
    return static_cast<int32_t>(negative ? 0u - value : value);
}

uint32_t String::asUInt32(int radix) const {
    bool negative;
    uint32_t value = parseUnsigned<uint32_t>(*this, radix, negative);
    // Refuses by sign and not by value, so "-0" throws while "--5" is read as 5.
    if (negative)
        throw NumberFormatException(*this);
    return value;
}

int64_t String::asInt64(int radix) const {
    bool negative;
    uint64_t value = parseUnsigned<uint64_t>(*this, radix, negative);
    return static_cast<int64_t>(negative ? 0u - value : value);
}

uint64_t String::asUInt64(int radix) const {
    bool negative;
    uint64_t value = parseUnsigned<uint64_t>(*this, radix, negative);
    if (negative)
        throw NumberFormatException(*this);
    return value;
}

// Follows strtod: leading blanks are skipped, anything after the number is ignored, a text without
// a number gives 0, and the decimal point is that of the current C locale.
double String::asDouble() const {
    return std::strtod(getStdString().c_str(), nullptr);
}

float String::asFloat() const {
    return static_cast<float>(asDouble());
}

} // namespace base::core
