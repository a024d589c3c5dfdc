// Mutable text of code points, made to live on the stack: the first 128 code points (terminating 0
// included) are inline, then the text moves to the heap and grows by at least a factor of four.
// It also fixes the system's text form of numbers, booleans, pointers and objects. One thread only.
#pragma once

#include "base/core/String.h"

#include <cstdint>
#include <string>

namespace base::core {

class UUID;

// Between calls the text lies in mInline while mHeap is null and in mHeap afterwards, with a 0 at
// index mLength, which stays below mCapacity. Once on the heap, the text stays there until the
// builder is destroyed.
class StringBuilder {
public:
    static constexpr int32_t INLINE_CAPACITY = 128;

    // Sets only the first unit; the rest of the inline array stays uninitialised until text is
    // written.
    StringBuilder() noexcept { mInline[0] = 0; }
    StringBuilder(char const* text) : StringBuilder() { append(text); }
    StringBuilder(String const& text) : StringBuilder() { append(text); }
    StringBuilder(unsigned int const* codePoints) : StringBuilder() { append(codePoints); }
    StringBuilder(unsigned short const* utf16le);
    StringBuilder(StringBuilder const& other);
    StringBuilder& operator=(StringBuilder const& other);
    ~StringBuilder();

    StringBuilder& operator=(String const& text);
    StringBuilder& operator=(char const* text);
    StringBuilder& operator=(std::string const& text);

    void append(Char c);
    void append(Char c, int count);
    void append(unsigned int const* codePoints, int n);
    void append(Char const* codePoints, int n);
    void append(unsigned int const* codePoints);
    void append(SmartPtr<StringBuffer> const& buffer);
    void append(String const& text);
    void appendLine(String const& text);
    void appendLine();
    void append(char const* text);
    // Does the same as the char const* overload, so the bytes are decoded as UTF-8.
    void appendNativeCodePage(char const* text) { append(text); }
    void append(char const* text, int length);
    void append(std::string const& text);
    void append(unsigned short const* utf16le);
    void append(unsigned short const* utf16le, int n);
    void append(void const* bytes, int byteCount, TextEncoding const* encoding);
    void append(Object const* object);
    void append(bool value);
    void append(int value, int radix = 10);
    void append(unsigned int value, int radix = 10);
    void append(long long value, int radix = 10);
    void append(unsigned long long value, int radix = 10);
    // long is a type distinct from int and long long, so without these two overloads a long
    // argument would be ambiguous.
    void append(long value, int radix = 10) { append(static_cast<long long>(value), radix); }
    void append(unsigned long value, int radix = 10) { append(static_cast<unsigned long long>(value), radix); }
    void append(double value);
    void append(float value) { append(static_cast<double>(value)); }
    void appendHexInt32(int value);
    void appendHexAddress(void const* p);
    void appendHexAddress(void const* p, int byteCount);

    // The + operators change this builder and return it, so a + b + c appends b and then c to a
    // and creates no new builder.
    StringBuilder& operator+(Char c) { return append(c), *this; }
    // A plain char is one character, not a number.
    StringBuilder& operator+(char c) { return append(Char(c)), *this; }
    StringBuilder& operator+(unsigned int const* codePoints) { return append(codePoints), *this; }
    StringBuilder& operator+(String const& text) { return append(text), *this; }
    StringBuilder& operator+(char const* text) { return append(text), *this; }
    StringBuilder& operator+(std::string const& text) { return append(text), *this; }
    StringBuilder& operator+(unsigned short const* utf16le) { return append(utf16le), *this; }
    StringBuilder& operator+(Object const* object) { return append(object), *this; }
    // The literal nullptr converts equally well to several of the pointer types here, so it needs
    // an overload of its own.
    StringBuilder& operator+(std::nullptr_t);
    StringBuilder& operator+(UUID const& uuid);
    StringBuilder& operator+(bool value) { return append(value), *this; }
    StringBuilder& operator+(int value) { return append(value), *this; }
    StringBuilder& operator+(unsigned int value) { return append(value), *this; }
    StringBuilder& operator+(long value) { return append(value), *this; }
    StringBuilder& operator+(unsigned long value) { return append(value), *this; }
    StringBuilder& operator+(long long value) { return append(value), *this; }
    StringBuilder& operator+(unsigned long long value) { return append(value), *this; }
    StringBuilder& operator+(double value) { return append(value), *this; }
    StringBuilder& operator+(float value) { return append(value), *this; }
    // Takes pointers that have no closer overload and prints them as 16 hexadecimal digits. An
    // Object pointer goes to the Object overload and prints its text instead.
    StringBuilder& operator+(void const* p) { return appendHexAddress(p), *this; }

    int32_t getLength() const noexcept { return mLength; }
    int32_t size() const noexcept { return mLength; }
    int32_t sizeIncludingTerminatingZero() const noexcept { return mLength + 1; }
    // Counts the place of the terminating 0, so a capacity of 512 holds at most 511 code points.
    int32_t getCapacity() const noexcept { return mCapacity; }
    bool isEmpty() const noexcept { return mLength == 0; }
    bool isOnHeap() const noexcept { return mHeap != nullptr; }
    // The index is not checked. It must not exceed getLength(), where the terminating 0 is read.
    Char getCharAt(uint64_t index) const noexcept { return Char(getConstBuffer()[index]); }
    // The pointer holds only until the next growth. Writing through it does not change mLength, so
    // code that fills the buffer directly must call setLength() afterwards.
    uint32_t* getBuffer() noexcept { return mHeap ? mHeap : mInline; }
    uint32_t const* getConstBuffer() const noexcept { return mHeap ? mHeap : mInline; }
    uint64_t indexOf(Char c, uint64_t from = 0) const noexcept;
    uint64_t lastIndexOf(Char c) const noexcept;
    void replace(Char from, Char to) noexcept;
    void toLowerCase() noexcept;
    void toUpperCase() noexcept;
    // Keeps the heap block and the capacity, so a builder that is cleared and refilled need not
    // allocate again.
    void clear() noexcept { setLength(0); }
    // Neither grows nor fills: n must lie between 0 and mCapacity - 1, and raising the length
    // exposes whatever the buffer holds there. To write directly, reserve first, fill the buffer,
    // then set the length.
    void setLength(int n) noexcept {
        mLength = n;
        getBuffer()[n] = 0;
    }
    // Keeps the first n code points: deleteFrom(2) turns "abcdef" into "ab".
    void deleteFrom(uint64_t n) noexcept { setLength(static_cast<int>(n)); }
    void setTerminatingZero() noexcept { getBuffer()[mLength] = 0; }
    // Here n is a whole length, not an addition. With a capacity of 128 a length of 127 fits, but
    // 128 leaves no place for the 0.
    bool hasToGrow(int n) const noexcept { return n >= mCapacity; }
    void reserve(uint64_t n);
    void grow(int needed);

private:
    void appendFormatted(char const* text);
    template <typename Unsigned, typename Value>
    void appendInteger(Value value, int radix);
    // Room for n more code points and the terminating 0.
    void ensureRoomFor(int n) {
        // At length 100 and capacity 128, 27 more code points fit, while 28 trigger grow(128).
        if (mLength + n >= mCapacity)
            grow(mLength + n);
    }

    uint32_t mInline[INLINE_CAPACITY];
    // Owned by the builder, allocated with malloc or realloc and released with free in the
    // destructor. Null means that the inline array is in use.
    uint32_t* mHeap = nullptr;
    // Code points in the text, without the terminating 0.
    int32_t mLength = 0;
    int32_t mCapacity = INLINE_CAPACITY;
};

} // namespace base::core
