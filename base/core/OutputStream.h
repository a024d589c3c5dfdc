// Output streams: the one output interface of the system and its common implementation. A concrete
// stream supplies writeBytes; typed writes in either byte order, text through a TextEncoding, lines and
// the binary string (see InputStream.h) are built on it. Output streams are full Objects. Destroying a
// stream never flushes it. One thread at a time, except StdOutputStream (serialised by its mutex).
#pragma once

#include "base/core/Exception.h"
#include "base/core/Mutex.h"
#include "base/core/Object.h"
#include "base/core/String.h"
#include "base/core/StringBuilder.h"
#include "base/core/TextEncoding.h"

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace base::core {

// Turns typed values and text into bytes that end in one virtual call, writeBytes. Numbers pass
// through the LE, BE or mode overloads to a native write of their memory bytes; floating-point
// values first become the integer with the same bits. Text takes a detour: the stream hands itself
// to a TextEncoding, which writes the encoded result back to it. Overloads without an encoding or
// byte order ask the virtual getters for the stream's defaults. The subclasses differ in where the
// bytes go: through a buffer or straight to another stream, or into a fixed block, a vector, a
// string or a std::ostream.
class OutputStream : public Object {
public:
    virtual EndianMode getEndianMode() const { return mEndianMode; }
    virtual void writeByte(uint8_t value) { writeBytes(&value, 1); }
    // The pointer is good only during the call, since writeByte and writeNative pass the address
    // of a local variable. An implementation that keeps the bytes for later must copy them.
    virtual void writeBytes(uint8_t const* data, size_t count) = 0;
    virtual TextEncoding const* getTextEncoding() const { return mTextEncoding; }
    // The encoding is dereferenced unchecked: a null one is replaced by UTF-8 in the constructor
    // only, not here.
    virtual void writeString(String const& text, TextEncoding const* encoding) { encoding->writeString(text, this); }
    virtual void writeString(String const& text) { writeString(text, getTextEncoding()); }
    virtual void writeString(StringBuilder const& text, TextEncoding const* encoding);
    virtual void writeString(StringBuilder const& text) { writeString(text, getTextEncoding()); }
    virtual void writeString(char const* text, TextEncoding const* encoding) { encoding->writeString(text, this); }
    virtual void writeString(char const* text) { writeString(text, getTextEncoding()); }
    virtual void writeChar(Char c, TextEncoding const* encoding) { encoding->writeChar(c, this); }
    virtual void writeChar(Char c) { writeChar(c, getTextEncoding()); }
    // Text and terminator are separate virtual calls. The line feed (code point 10, with no
    // carriage return) goes through the same encoding as the text, so it gets the width that
    // encoding gives it.
    virtual void writeLine(String const& text, TextEncoding const* encoding) {
        writeString(text, encoding);
        writeChar(Char(10u), encoding);
    }
    virtual void writeLine(String const& text) { writeLine(text, getTextEncoding()); }
    virtual void writeLine(StringBuilder const& text, TextEncoding const* encoding) {
        writeString(text, encoding);
        writeChar(Char(10u), encoding);
    }
    virtual void writeLine(StringBuilder const& text) { writeLine(text, getTextEncoding()); }
    virtual void writeLine(char const* text, TextEncoding const* encoding) {
        writeString(text, encoding);
        writeChar(Char(10u), encoding);
    }
    virtual void writeLine(char const* text) { writeLine(text, getTextEncoding()); }
    virtual void writeLine() { writeChar(Char(10u)); }
    virtual void writeBinaryString(String const& text);
    virtual void writeBool(bool value) { writeByte(value ? 1 : 0); }
    // The value is passed on unswapped, so the LE and BE names hold on a little-endian host, which
    // this code takes for granted.
    virtual void writeInt16LE(int16_t v) { writeInt16Native(v); }
    // Swapping first makes the native write come out most significant byte first: 0x0102 becomes
    // 0x0201, which a little-endian host stores as 01 02. The casts keep the sign bit out of the
    // swap.
    virtual void writeInt16BE(int16_t v) { writeInt16Native(static_cast<int16_t>(__builtin_bswap16(static_cast<uint16_t>(v)))); }
    virtual void writeInt16(int16_t v, EndianMode mode);
    virtual void writeInt16Native(int16_t v) { writeNative(v); }
    virtual void writeInt16(int16_t v) { writeInt16(v, getEndianMode()); }
    virtual void writeInt32LE(int32_t v) { writeInt32Native(v); }
    virtual void writeInt32BE(int32_t v) { writeInt32Native(static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(v)))); }
    virtual void writeInt32(int32_t v, EndianMode mode);
    virtual void writeInt32Native(int32_t v) { writeNative(v); }
    virtual void writeInt32(int32_t v) { writeInt32(v, getEndianMode()); }
    virtual void writeInt64Native(int64_t v) { writeNative(v); }
    virtual void writeInt64BE(int64_t v) { writeInt64Native(static_cast<int64_t>(__builtin_bswap64(static_cast<uint64_t>(v)))); }
    virtual void writeInt64LE(int64_t v) { writeInt64Native(v); }
    virtual void writeInt64(int64_t v, EndianMode mode);
    virtual void writeInt64(int64_t v) { writeInt64(v, getEndianMode()); }
    virtual void writeFloatNative(float v) { writeInt32Native(__builtin_bit_cast(int32_t, v)); }
    // The bits are reinterpreted, not converted, so negative zero and NaN patterns survive. 1.0f
    // has the bits 0x3F800000 and is written as 3F 80 00 00.
    virtual void writeFloatBE(float v) { writeInt32BE(__builtin_bit_cast(int32_t, v)); }
    virtual void writeFloatLE(float v) { writeInt32LE(__builtin_bit_cast(int32_t, v)); }
    virtual void writeFloat(float v, EndianMode mode) { writeInt32(__builtin_bit_cast(int32_t, v), mode); }
    virtual void writeFloat(float v) { writeInt32(__builtin_bit_cast(int32_t, v)); }
    virtual void writeDoubleNative(double v) { writeInt64Native(__builtin_bit_cast(int64_t, v)); }
    virtual void writeDoubleBE(double v) { writeInt64BE(__builtin_bit_cast(int64_t, v)); }
    virtual void writeDoubleLE(double v) { writeInt64LE(__builtin_bit_cast(int64_t, v)); }
    virtual void writeDouble(double v, EndianMode mode) { writeInt64(__builtin_bit_cast(int64_t, v), mode); }
    virtual void writeDouble(double v) { writeInt64(__builtin_bit_cast(int64_t, v)); }
    // flush and close do nothing by default, so a stream that holds nothing back, such as
    // VectorOutputStream, need not override them.
    virtual void flush() {}
    virtual void close() {}

protected:
    // A null encoding selects UTF-8, so getTextEncoding never returns null unless a subclass
    // overrides it. The mode is only the default for typed writes that name no byte order.
    OutputStream(TextEncoding const* encoding, EndianMode mode)
        : mTextEncoding(encoding ? encoding : TextEncoding::getUTF8()), mEndianMode(mode) {}

private:
    template <typename T>
    void writeNative(T value) {
        writeBytes(reinterpret_cast<uint8_t const*>(&value), sizeof value);
    }

    TextEncoding const* mTextEncoding;
    EndianMode mEndianMode;
};

// Collects small writes before they reach the target, which the SmartPtr keeps referenced. Call
// flush before letting the stream go, because bytes still in the buffer are lost with it.
class BufferedOutputStream : public OutputStream {
public:
    BufferedOutputStream(OutputStream* target, size_t bufferSize);
    ~BufferedOutputStream() override;
    void writeBytes(uint8_t const* data, size_t count) override;
    void flush() override;
    void close() override;
    size_t getFillCount() const { return static_cast<size_t>(mFillCount); }
    // The stream written through the buffer (see BufferedInputStream::getSource).
    OutputStream* getTarget() const noexcept { return mTarget.get(); }

private:
    SmartPtr<OutputStream> mTarget;
    uint8_t* mBuffer;
    int32_t mFillCount = 0;
    size_t mBufferSize;
};

// Forwards only bytes, flush and close. Typed and text writes are converted here with this
// object's own byte order and encoding, not the target's; with no encoding given that means UTF-8,
// even if the target uses another. The target is used unchecked, so it must be set before the
// first write.
class DelegatingOutputStream : public OutputStream {
public:
    DelegatingOutputStream(OutputStream* target, EndianMode mode) : DelegatingOutputStream(target, nullptr, mode) {}
    DelegatingOutputStream(OutputStream* target, TextEncoding const* encoding, EndianMode mode)
        : OutputStream(encoding, mode), mTarget(target) {}
    void writeBytes(uint8_t const* data, size_t count) override { mTarget->writeBytes(data, count); }
    void flush() override { mTarget->flush(); }
    void close() override { mTarget->close(); }

protected:
    // Redirects later writes only; the previous target is neither flushed nor closed.
    void setTarget(OutputStream* target) { mTarget = target; }
    OutputStream* getTarget() const { return mTarget.get(); }

private:
    SmartPtr<OutputStream> mTarget;
};

// Writes into a block supplied by the caller, who must keep it alive while the stream is in use;
// nothing here takes ownership. Numbers are big-endian unless a write names another order.
class MemoryOutputStream : public OutputStream {
public:
    MemoryOutputStream(uint8_t* data, size_t capacity, TextEncoding const* encoding = nullptr)
        : OutputStream(encoding, BIG), mData(data), mCapacity(capacity) {}
    void writeByte(uint8_t value) override;
    void writeBytes(uint8_t const* data, size_t count) override;
    size_t getLength() const { return mLength; }

private:
    uint8_t* mData;
    size_t mCapacity;
    size_t mLength = 0;
};

// Writes into the caller's vector through a plain pointer, so the vector must outlive the stream.
// Bytes go after whatever it already holds.
class VectorOutputStream : public OutputStream {
public:
    VectorOutputStream(std::vector<uint8_t>* bytes, EndianMode mode = BIG) : VectorOutputStream(bytes, nullptr, mode) {}
    VectorOutputStream(std::vector<uint8_t>* bytes, TextEncoding const* encoding, EndianMode mode)
        : OutputStream(encoding, mode), mBytes(bytes) {}
    // Skips the detour through writeBytes for a single byte.
    void writeByte(uint8_t value) override { mBytes->push_back(value); }
    void writeBytes(uint8_t const* data, size_t count) override;

private:
    std::vector<uint8_t>* mBytes;
};

// Text operations append code points unchanged whatever encoding they name; raw bytes are gathered
// four at a time, most significant first, into one code point each.
class StringOutputStream : public OutputStream {
public:
    StringOutputStream() : OutputStream(TextEncoding::getStringEncoding(), BIG) {}
    using OutputStream::writeChar;
    using OutputStream::writeString;
    void writeByte(uint8_t value) override;
    void writeBytes(uint8_t const* data, size_t count) override;
    // Overriding some overloads hides the rest of that name, which is why the using declarations
    // above are needed. The inherited writeString(char const*) and the writeLine forms still end
    // in the overrides below, so they reach mBuilder without being encoded.
    void writeString(String const& text) override { mBuilder.append(text); }
    void writeString(String const& text, TextEncoding const*) override { mBuilder.append(text); }
    void writeString(StringBuilder const& text, TextEncoding const*) override;
    void writeString(char const* text, TextEncoding const*) override { mBuilder.append(text); }
    void writeChar(Char c) override { mBuilder.append(c); }
    void writeChar(Char c, TextEncoding const*) override { mBuilder.append(c); }
    void close() override {}
    // Reads only mBuilder: raw bytes still waiting in mPending for a fourth are not in the result.
    String getString() const { return String(mBuilder); }

private:
    StringBuilder mBuilder;
    // The bytes 00 00 00 41 together give the one code point 0x41.
    uint8_t mPending[4] = {0, 0, 0, 0};
    int32_t mPendingCount = 0;
};

// The text arrives as UTF-8 bytes. The string belongs to the caller and must outlive the stream.
class StdStringOutputStream : public OutputStream {
public:
    explicit StdStringOutputStream(std::string* text) : OutputStream(TextEncoding::getUTF8(), BIG), mText(text) {}
    void writeBytes(uint8_t const* data, size_t count) override;

private:
    std::string* mText;
};

class StdOutputStream : public OutputStream {
public:
    StdOutputStream(std::ostream* stream, bool ownsStream, bool checkErrors)
        : OutputStream(TextEncoding::getUTF8(), BIG), mStream(stream), mOwnsStream(ownsStream),
          mCheckErrors(checkErrors) {}
    ~StdOutputStream() override;
    void writeBytes(uint8_t const* data, size_t count) override;
    void flush() override;
    void writeLine(String const& text, TextEncoding const* encoding) override;
    void writeLine(char const* text, TextEncoding const* encoding) override;
    using OutputStream::writeLine;

private:
    std::ostream* mStream;
    bool mOwnsStream;
    bool mCheckErrors;
    // A recursive mutex can be locked again by the thread that holds it, so a locked writeLine can
    // reach writeBytes of the same stream without deadlock.
    RecursiveMutex mMutex;
};

} // namespace base::core

// A raw 16-byte-aligned heap block whose allocated size is a multiple of 32 bytes.
class VoidBuffer {
public:
    VoidBuffer(size_t size, bool zero);
    ~VoidBuffer();
    // A copy would share mBlock with the original, so copying is ruled out and one object alone
    // holds a block.
    VoidBuffer(VoidBuffer const&) = delete;
    VoidBuffer& operator=(VoidBuffer const&) = delete;
    void* resize(size_t size);
    void* ptr() { return mBlock; }
    void const* ptr() const { return mBlock; }

private:
    void* mBlock = nullptr;
};
