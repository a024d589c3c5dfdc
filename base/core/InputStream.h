// Input streams: every byte the system reads goes through InputStream. A concrete stream supplies the
// raw transfer (readBytes); AbstractInputStream builds typed reads in either byte order, text through a
// TextEncoding, lines and the binary string on top of it. Streams are RefCountable and used by one
// thread at a time.
//
// The binary string: a signed 32-bit header in the stream's byte order, then the text. When every code
// point is at most 127 the header is the count n and the text n ASCII bytes; otherwise the header is
// 0x80000000 | n with n UTF-16 units, and the text is 2n bytes of UTF-16, most significant byte first.
#pragma once

#include "base/core/Exception.h"
#include "base/core/Object.h"
#include "base/core/String.h"
#include "base/core/TextEncoding.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <vector>

namespace base::core {

class InputStream : public RefCountable {
public:
    virtual EndianMode getEndianMode() const = 0;
    virtual uint8_t readByte() = 0;
    virtual size_t readBytes(uint8_t* dst, size_t maxCount) = 0;
    virtual void readReqBytes(uint8_t* dst, size_t count) = 0;
    virtual void skipBytes(size_t count) = 0;
    virtual size_t numBytesAvailable() const = 0;
    virtual void close() = 0;
    virtual TextEncoding const* getTextEncoding() const = 0;
    virtual DecodedChars decodeChars(TextEncoding const* encoding) = 0;
    virtual DecodedChars decodeChars() = 0;
    virtual String readStringUptoChar(TextEncoding const* encoding, Char stop, int maxChars) = 0;
    virtual String readStringUptoChar(Char stop, int maxChars) = 0;
    virtual String readString(TextEncoding const* encoding, int count) = 0;
    virtual String readString(int count) = 0;
    virtual String readLine(TextEncoding const* encoding) = 0;
    virtual String readLine() = 0;
    virtual String readBinaryString() = 0;
    virtual bool readBool() = 0;
    virtual int16_t readInt16BE() = 0;
    virtual int16_t readInt16LE() = 0;
    virtual int16_t readInt16Native() = 0;
    virtual int16_t readInt16() = 0;
    virtual int16_t readInt16(EndianMode mode) = 0;
    virtual int32_t readInt32BE() = 0;
    virtual int32_t readInt32LE() = 0;
    virtual int32_t readInt32Native() = 0;
    virtual int32_t readInt32() = 0;
    virtual int32_t readInt32(EndianMode mode) = 0;
    virtual int64_t readInt64BE() = 0;
    virtual int64_t readInt64LE() = 0;
    virtual int64_t readInt64Native() = 0;
    virtual int64_t readInt64() = 0;
    virtual int64_t readInt64(EndianMode mode) = 0;
    virtual float readFloatBE() = 0;
    virtual float readFloatLE() = 0;
    virtual float readFloatNative() = 0;
    virtual float readFloat() = 0;
    virtual float readFloat(EndianMode mode) = 0;
    virtual double readDoubleBE() = 0;
    virtual double readDoubleLE() = 0;
    virtual double readDoubleNative() = 0;
    virtual double readDouble() = 0;
    virtual double readDouble(EndianMode mode) = 0;
};

class AbstractInputStream : public InputStream {
public:
    EndianMode getEndianMode() const override { return mEndianMode; }
    uint8_t readByte() override;
    size_t readBytes(uint8_t* dst, size_t maxCount) override = 0;
    void readReqBytes(uint8_t* dst, size_t count) override;
    void skipBytes(size_t count) override;
    size_t numBytesAvailable() const override { return 0; }
    void close() override {}
    TextEncoding const* getTextEncoding() const override { return mTextEncoding; }
    DecodedChars decodeChars(TextEncoding const* encoding) override { return encoding->decodeChars(this); }
    DecodedChars decodeChars() override { return decodeChars(getTextEncoding()); }
    String readStringUptoChar(TextEncoding const* encoding, Char stop, int maxChars) override {
        return encoding->readStringUptoChar(this, stop, maxChars);
    }
    String readStringUptoChar(Char stop, int maxChars) override {
        return readStringUptoChar(getTextEncoding(), stop, maxChars);
    }
    String readString(TextEncoding const* encoding, int count) override { return encoding->readString(this, count); }
    String readString(int count) override { return readString(getTextEncoding(), count); }
    String readLine(TextEncoding const* encoding) override { return readStringUptoChar(encoding, Char(10u), -1); }
    String readLine() override { return readLine(getTextEncoding()); }
    String readBinaryString() override;
    bool readBool() override;
    int16_t readInt16BE() override { return __builtin_bswap16(static_cast<uint16_t>(readInt16Native())); }
    int16_t readInt16LE() override { return readInt16Native(); }
    int16_t readInt16Native() override { return readNative<int16_t>(); }
    int16_t readInt16() override { return readInt16(getEndianMode()); }
    int16_t readInt16(EndianMode mode) override { return mode != BIG ? readInt16LE() : readInt16BE(); }
    int32_t readInt32BE() override { return __builtin_bswap32(static_cast<uint32_t>(readInt32Native())); }
    int32_t readInt32LE() override { return readInt32Native(); }
    int32_t readInt32Native() override { return readNative<int32_t>(); }
    int32_t readInt32() override { return readInt32(getEndianMode()); }
    int32_t readInt32(EndianMode mode) override { return mode != BIG ? readInt32LE() : readInt32BE(); }
    int64_t readInt64BE() override { return __builtin_bswap64(static_cast<uint64_t>(readInt64Native())); }
    int64_t readInt64LE() override { return readInt64Native(); }
    int64_t readInt64Native() override { return readNative<int64_t>(); }
    int64_t readInt64() override { return readInt64(getEndianMode()); }
    int64_t readInt64(EndianMode mode) override { return mode != BIG ? readInt64LE() : readInt64BE(); }
    float readFloatBE() override { return __builtin_bit_cast(float, readInt32BE()); }
    float readFloatLE() override { return __builtin_bit_cast(float, readInt32LE()); }
    float readFloatNative() override { return readNative<float>(); }
    float readFloat() override { return readFloat(getEndianMode()); }
    float readFloat(EndianMode mode) override { return mode != BIG ? readFloatLE() : readFloatBE(); }
    double readDoubleBE() override { return __builtin_bit_cast(double, readInt64BE()); }
    double readDoubleLE() override { return __builtin_bit_cast(double, readInt64LE()); }
    double readDoubleNative() override { return readNative<double>(); }
    double readDouble() override { return readDouble(getEndianMode()); }
    double readDouble(EndianMode mode) override { return mode != BIG ? readDoubleLE() : readDoubleBE(); }

protected:
    AbstractInputStream(TextEncoding const* encoding, EndianMode mode)
        : mTextEncoding(encoding ? encoding : TextEncoding::getUTF8()), mEndianMode(mode) {}

private:
    template <typename T>
    T readNative() {
        T value;
        readReqBytes(reinterpret_cast<uint8_t*>(&value), sizeof value);
        return value;
    }

    TextEncoding const* mTextEncoding;
    EndianMode mEndianMode;
};

class BufferedInputStream : public AbstractInputStream {
public:
    BufferedInputStream(InputStream* source, size_t bufferSize);
    ~BufferedInputStream() override;
    size_t readBytes(uint8_t* dst, size_t maxCount) override;
    size_t numBytesAvailable() const override;
    void close() override;
    // The stream read through the buffer (for a caller that reads past the buffer, which is then unused).
    InputStream* getSource() const noexcept { return mSource.get(); }

private:
    SmartPtr<InputStream> mSource;
    uint8_t* mBuffer;
    size_t mBufferSize;
    size_t mReadPosition = 0;
    size_t mFillCount = 0;
};

class DelegatingInputStream : public AbstractInputStream {
public:
    DelegatingInputStream(InputStream* source, EndianMode mode) : DelegatingInputStream(source, nullptr, mode) {}
    DelegatingInputStream(InputStream* source, TextEncoding const* encoding, EndianMode mode)
        : AbstractInputStream(encoding, mode), mSource(source) {}
    uint8_t readByte() override { return mSource->readByte(); }
    size_t readBytes(uint8_t* dst, size_t maxCount) override { return mSource->readBytes(dst, maxCount); }
    void skipBytes(size_t count) override { mSource->skipBytes(count); }
    size_t numBytesAvailable() const override { return mSource->numBytesAvailable(); }
    void close() override { mSource->close(); }

protected:
    void setSource(InputStream* source) { mSource = source; }
    InputStream* getSource() const { return mSource.get(); }

private:
    SmartPtr<InputStream> mSource;
};

class MemoryInputStream : public AbstractInputStream {
public:
    MemoryInputStream(uint8_t const* data, size_t length, TextEncoding const* encoding = nullptr)
        : AbstractInputStream(encoding, BIG), mData(data), mLength(length) {}
    size_t readBytes(uint8_t* dst, size_t maxCount) override;
    bool isEndOfStream() const { return mPosition >= mLength; }
    size_t getPosition() const { return mPosition; }
    // The next `count` bytes where they lie, or null when fewer are left; advance(count) then moves past
    // them. Lets a reader that knows this stream take small values without a copy per value.
    uint8_t const* peekBytes(size_t count) const noexcept {
        return mLength - mPosition >= count ? mData + mPosition : nullptr;
    }
    void advance(size_t count) noexcept { mPosition += count; }

private:
    uint8_t const* mData;
    size_t mLength;
    size_t mPosition = 0;
};

class VectorInputStream : public AbstractInputStream {
public:
    VectorInputStream(std::vector<uint8_t> const* bytes, EndianMode mode) : VectorInputStream(bytes, nullptr, mode) {}
    VectorInputStream(std::vector<uint8_t> const* bytes, TextEncoding const* encoding, EndianMode mode)
        : AbstractInputStream(encoding, mode), mBytes(bytes) {}
    size_t readBytes(uint8_t* dst, size_t maxCount) override;
    bool isEndOfStream() const { return mPosition >= mBytes->size(); }
    // As MemoryInputStream's; the vector is asked for its bytes every time, so it may change in between.
    uint8_t const* peekBytes(size_t count) const noexcept {
        size_t const size = mBytes->size();
        return mPosition <= size && size - mPosition >= count ? mBytes->data() + mPosition : nullptr;
    }
    void advance(size_t count) noexcept { mPosition += count; }

private:
    std::vector<uint8_t> const* mBytes;
    size_t mPosition = 0;
};

// The byte view of the text is every code point as four bytes, most significant first; its text reads
// yield the code points unchanged whatever encoding is named.
class StringInputStream : public AbstractInputStream {
public:
    explicit StringInputStream(String const& text)
        : AbstractInputStream(TextEncoding::getStringEncoding(), BIG), mText(text) {}
    uint8_t readByte() override;
    size_t readBytes(uint8_t* dst, size_t maxCount) override;
    DecodedChars decodeChars(TextEncoding const* encoding) override;
    DecodedChars decodeChars() override { return decodeChars(nullptr); }
    bool isEndOfStream() const { return mBytePosition / 4 >= mText.getLength(); }

private:
    String mText;
    uint8_t mPending[4] = {0, 0, 0, 0};
    uint64_t mBytePosition = 0;
};

class StdInputStream : public AbstractInputStream {
public:
    StdInputStream(std::istream* stream, bool ownsStream)
        : AbstractInputStream(TextEncoding::getUTF8(), BIG), mStream(stream), mOwnsStream(ownsStream) {}
    ~StdInputStream() override;
    size_t readBytes(uint8_t* dst, size_t maxCount) override;

private:
    std::istream* mStream;
    bool mOwnsStream;
};

} // namespace base::core
