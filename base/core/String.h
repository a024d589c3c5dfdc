// The one text type of the system: an immutable string of 32-bit code points.
//
// A String is one pointer to a shared, reference-counted StringBuffer (code points plus a terminating 0);
// null is the empty string, so the empty string allocates nothing. Copies share the buffer. Text built
// from bytes is decoded through a TextEncoding (UTF-8 for every char text) and stops at the first decoded 0.
// A String variable belongs to one thread; buffers are immutable and may be shared by all threads.
#pragma once

#include "base/core/Char.h"
#include "base/core/Object.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace base::core {

class StringBuilder;
class TextEncoding;

class StringBuffer : public RefCountable {
public:
    // Takes over a malloc block of `size` code points, the terminating 0 included.
    StringBuffer(uint32_t* chars, int32_t size) noexcept : mChars(chars), mSize(size) {}
    ~StringBuffer() override;

    // A buffer of `size` code points (the terminating 0 included) that lie behind it in its own block,
    // one allocation instead of two; the caller writes them before it shares the buffer.
    static StringBuffer* create(int32_t size);

    uint32_t const* getChars() const noexcept { return mChars; }
    uint32_t* getCharsToWrite() noexcept { return mChars; }
    int32_t getSize() const noexcept { return mSize; }

    // Both kinds live in malloc blocks, taken from and given back to the thread's block cache.
    static void* operator new(size_t size);
    static void operator delete(void* block) noexcept;

private:
    struct InlineChars {};
    StringBuffer(InlineChars, int32_t size) noexcept;

    uint32_t* mChars;
    int32_t mSize;
    bool mCharsInline = false;
};

class String {
public:
    static constexpr uint64_t NoIndex = 0x7FFFFFFF;
    static String const EMPTY;

    String() noexcept = default;
    String(char const* text);
    String(char const* text, int length);
    String(std::string const& text);
    String(char const* text, TextEncoding const* encoding);
    String(void const* bytes, int byteCount, TextEncoding const* encoding);
    String(unsigned short const* utf16le);
    String(unsigned short const* utf16le, int count);
    String(unsigned int const* codePoints);
    String(Char const* codePoints, uint64_t count);
    String(std::vector<Char> const& codePoints);
    String(std::vector<unsigned char> const& bytes);
    String(std::wstring const& text);
    String(StringBuilder const& builder);
    String(StringBuffer const* buffer) noexcept;
    String(String const& other) noexcept;
    String(String&& other) noexcept : mBuffer(other.mBuffer) { other.mBuffer = nullptr; }
    ~String() { release(); }

    static String createFromNativeCodePage(char const* text) { return String(text); }
    static String fromInt(int value);
    static String fromDouble(double value);
    static String fromFloat(float value);
    static String fromBool(bool value);

    String& operator=(String const& other) noexcept;
    String& operator=(String&& other) noexcept;
    void assign(StringBuffer* buffer) noexcept;

    uint64_t getLength() const noexcept { return mBuffer ? static_cast<uint64_t>(mBuffer->getSize() - 1) : 0; }
    bool isEmpty() const noexcept { return mBuffer == nullptr; }
    Char getCharAt(uint64_t index) const noexcept { return mBuffer ? Char(mBuffer->getChars()[index]) : Char(0u); }
    Char operator[](uint64_t index) const noexcept { return getCharAt(index); }
    StringBuffer const* getStringBuffer() const noexcept { return mBuffer; }
    // The code points with their terminating 0; null for the empty string.
    uint32_t const* getChars() const noexcept { return mBuffer ? mBuffer->getChars() : nullptr; }
    bool isASCII() const noexcept;
    bool isLowerCase() const noexcept;
    bool isUpperCase() const noexcept;

    int32_t compareTo(String const& other) const noexcept;
    int32_t compareToIgnoreCase(String const& other) const noexcept;
    int32_t compareTo(char const* text) const;
    int32_t compareToIgnoreCase(char const* text) const;
    uint64_t hash() const noexcept;

    bool operator==(String const& other) const noexcept;
    bool operator!=(String const& other) const noexcept { return !(*this == other); }
    bool operator==(char const* text) const { return compareTo(text) == 0; }
    bool operator!=(char const* text) const { return compareTo(text) != 0; }
    bool operator<(String const& other) const noexcept { return compareTo(other) < 0; }
    bool operator<=(String const& other) const noexcept { return compareTo(other) <= 0; }
    bool operator>(String const& other) const noexcept { return compareTo(other) > 0; }
    bool operator>=(String const& other) const noexcept { return compareTo(other) >= 0; }
    bool operator<(char const* text) const { return compareTo(text) < 0; }
    bool operator<=(char const* text) const { return compareTo(text) <= 0; }
    bool operator>(char const* text) const { return compareTo(text) > 0; }
    bool operator>=(char const* text) const { return compareTo(text) >= 0; }

    uint64_t indexOf(Char c, uint64_t from = 0) const noexcept;
    uint64_t lastIndexOf(Char c) const noexcept;
    uint64_t indexOf(String const& s, uint64_t from = 0) const noexcept;
    bool contains(String const& s) const noexcept;
    bool startsWith(String const& s) const noexcept;
    bool endsWith(String const& s) const noexcept;

    String substring(uint64_t begin, uint64_t end = NoIndex) const;
    String replace(Char from, Char to) const;
    String asLowerCase() const;
    String asUpperCase() const;
    String asEscapedXmlString() const;
    void separate(std::vector<String>& out, Char separator, uint64_t from = 0) const;
    void separate(std::vector<String>& out, String const& separator, uint64_t from = 0) const;

    std::string getStdString() const;
    std::u16string getUTF16LEString() const;

    // Number parsing; the integer readers throw NumberFormatException, the floating-point ones never fail.
    int32_t asInt32(int radix = 10) const;
    uint32_t asUInt32(int radix = 10) const;
    int64_t asInt64(int radix = 10) const;
    uint64_t asUInt64(int radix = 10) const;
    double asDouble() const;
    float asFloat() const;

private:
    void release() noexcept {
        if (mBuffer) {
            StringBuffer const* old = mBuffer;
            mBuffer = nullptr;
            old->decrementRefCount();
        }
    }
    void adopt(StringBuilder const& builder);

    StringBuffer const* mBuffer = nullptr;
};

static_assert(sizeof(String) == sizeof(void*), "a String is exactly one pointer");

inline bool operator==(char const* text, String const& s) { return s == text; }

struct StringHash {
    size_t operator()(String const& s) const noexcept { return static_cast<size_t>(s.hash()); }
};

} // namespace base::core
