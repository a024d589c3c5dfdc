/*
 * Turns text, integers and raw bytes into writes on a target: another stream, a fixed memory area,
 * a vector, a string or a standard stream. The text and integer helpers end in byte writes, which
 * each stream class handles in its own way. The buffered stream holds small writes back until its
 * buffer overflows or flush() or close() is called. A growable raw memory block, independent of
 * the streams, completes the code.
 */
#include "base/core/OutputStream.h"

#include "base/core/Assert.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace base::core {

void OutputStream::writeString(StringBuilder const& text, TextEncoding const* encoding) {
    uint32_t const* chars = text.getConstBuffer();
    for (int32_t i = 0; i < text.getLength(); ++i)
        encoding->writeChar(Char(chars[i]), this);
}

// Writes a 32-bit header, then the text. ASCII text has its length as header and one byte per
// character, so "abc" gives 3 and three bytes. Other text has the top bit set and the number of
// UTF-16 units below it.
void OutputStream::writeBinaryString(String const& text) {
    uint64_t length = text.getLength();
    if (length == 0) {
        writeInt32(0);
        return;
    }
    if (text.isASCII()) {
        writeInt32(static_cast<int32_t>(length));
        // One byte per code point, in one transfer.
        uint8_t block[1024];
        uint32_t const* chars = text.getChars();
        uint64_t done = 0;
        while (done < length) {
            uint64_t n = length - done < sizeof block ? length - done : sizeof block;
            for (uint64_t i = 0; i < n; ++i)
                block[i] = static_cast<uint8_t>(chars[done + i]);
            writeBytes(block, static_cast<size_t>(n));
            done += n;
        }
        return;
    }
    uint64_t units = 0;
    uint32_t const* chars = text.getChars();
    // Code points above 0xFFFF need a surrogate pair. 'a' followed by U+1F600 counts 1 + 2 = 3
    // units, so the header is 0x80000003.
    for (uint64_t i = 0; i < length; ++i)
        units += chars[i] > 0xFFFF ? 2 : 1;
    writeInt32(static_cast<int32_t>(0x80000000u | static_cast<uint32_t>(units)));
    TextEncoding::getUTF16BE()->writeString(text, this);
}

void OutputStream::writeInt16(int16_t v, EndianMode mode) {
    if (mode == BIG)
        writeInt16BE(v);
    else if (mode == LITTLE)
        writeInt16LE(v);
    else
        QUENDA_ILLEGAL_STATE("Unknown endian mode");
}

void OutputStream::writeInt32(int32_t v, EndianMode mode) {
    if (mode == BIG)
        writeInt32BE(v);
    else if (mode == LITTLE)
        writeInt32LE(v);
    else
        QUENDA_ILLEGAL_STATE("Unknown endian mode");
}

void OutputStream::writeInt64(int64_t v, EndianMode mode) {
    if (mode == BIG)
        writeInt64BE(v);
    else if (mode == LITTLE)
        writeInt64LE(v);
    else
        QUENDA_ILLEGAL_STATE("Unknown endian mode");
}

// Takes over the target's encoding and byte order, so values are encoded alike with or without the
// buffer.
BufferedOutputStream::BufferedOutputStream(OutputStream* target, size_t bufferSize)
    : OutputStream(target->getTextEncoding(), target->getEndianMode()), mTarget(target),
      mBuffer(new uint8_t[bufferSize]), mBufferSize(bufferSize) {}

// Sends nothing: pending bytes reach the target only through flush() or close(), which must come
// first.
BufferedOutputStream::~BufferedOutputStream() {
    delete[] mBuffer;
}

void BufferedOutputStream::writeBytes(uint8_t const* data, size_t count) {
    while (true) {
        // With a 1024-byte buffer holding 1000 bytes, a write of 3000 copies 24, sends the full
        // 1024, then passes the other 2976 straight to the target. A write that exactly fills the
        // buffer stays there until the next non-empty write or flush.
        size_t space = mBufferSize - static_cast<size_t>(mFillCount);
        if (count <= space) {
            std::memcpy(mBuffer + mFillCount, data, count);
            mFillCount += static_cast<int32_t>(count);
            return;
        }
        // Nothing is pending here, so a direct write keeps the byte order and saves a copy.
        if (mFillCount == 0) {
            mTarget->writeBytes(data, count);
            return;
        }
        std::memcpy(mBuffer + mFillCount, data, space);
        mFillCount = static_cast<int32_t>(mBufferSize);
        data += space;
        count -= space;
        mTarget->writeBytes(mBuffer, mBufferSize);
        mFillCount = 0;
    }
}

void BufferedOutputStream::flush() {
    if (mFillCount > 0) {
        mTarget->writeBytes(mBuffer, static_cast<size_t>(mFillCount));
        mFillCount = 0;
    }
    mTarget->flush();
}

void BufferedOutputStream::close() {
    flush();
    mTarget->close();
}

void MemoryOutputStream::writeByte(uint8_t value) {
    if (mLength == mCapacity)
        throw IOException(String("End of valid memory area reached"));
    mData[mLength++] = value;
}

void MemoryOutputStream::writeBytes(uint8_t const* data, size_t count) {
    // Comparing with the remaining room avoids overflow in mLength + count. With capacity 10 and
    // length 8, a write of 3 throws before anything is copied.
    if (count > mCapacity - mLength)
        throw IOException(String("End of valid memory area reached"));
    std::memcpy(mData + mLength, data, count);
    mLength += count;
}

// insert grows the vector geometrically; reserving exactly size + count before every write would make
// a stream of small writes quadratic.
void VectorOutputStream::writeBytes(uint8_t const* data, size_t count) {
    mBytes->insert(mBytes->end(), data, data + count);
}

// Collects four bytes, highest first, into one code point: 00 00 00 41 appends 'A'. An incomplete
// group is kept across calls.
void StringOutputStream::writeByte(uint8_t value) {
    mPending[mPendingCount++] = value;
    if (mPendingCount == 4) {
        mBuilder.append(Char((uint32_t(mPending[0]) << 24) | (uint32_t(mPending[1]) << 16) |
                             (uint32_t(mPending[2]) << 8) | uint32_t(mPending[3])));
        mPendingCount = 0;
    }
}

void StringOutputStream::writeBytes(uint8_t const* data, size_t count) {
    for (size_t i = 0; i < count; ++i)
        writeByte(data[i]);
}

// Appends the code points directly, without the encoding; bytes waiting in mPending are left as
// they are.
void StringOutputStream::writeString(StringBuilder const& text, TextEncoding const*) {
    mBuilder.append(text.getConstBuffer(), text.getLength());
}

void StdStringOutputStream::writeBytes(uint8_t const* data, size_t count) {
    mText->append(reinterpret_cast<char const*>(data), count);
}

StdOutputStream::~StdOutputStream() {
    if (mOwnsStream)
        delete mStream;
}

void StdOutputStream::writeBytes(uint8_t const* data, size_t count) {
    LockGuard guard(mMutex);
    mStream->write(reinterpret_cast<char const*>(data), static_cast<std::streamsize>(count));
    // A standard stream keeps its error state, so an earlier failure that was not cleared also
    // throws here.
    if (mCheckErrors && !mStream->good())
        throw IOException(String("Error writing data"));
}

void StdOutputStream::flush() {
    LockGuard guard(mMutex);
    mStream->flush();
}

void StdOutputStream::writeLine(String const& text, TextEncoding const* encoding) {
    // Held for the whole line, so that other threads' writes cannot land inside it. Writes the
    // base method makes through this stream lock mMutex again on the same thread, which requires a
    // recursive mutex.
    LockGuard guard(mMutex);
    OutputStream::writeLine(text, encoding);
}

void StdOutputStream::writeLine(char const* text, TextEncoding const* encoding) {
    LockGuard guard(mMutex);
    OutputStream::writeLine(text, encoding);
}

} // namespace base::core

VoidBuffer::VoidBuffer(size_t size, bool zero) {
    // Rounds up to a multiple of 32: 33 becomes 64, while 0 stays 0 and allocates nothing.
    size_t rounded = (size + 31) & ~size_t(31);
    if (rounded == 0)
        return;
    if (posix_memalign(&mBlock, 16, rounded) != 0) {
        mBlock = nullptr;
        throw std::bad_alloc();
    }
    // Clears only the requested bytes, not the padding from rounding.
    if (zero)
        std::memset(mBlock, 0, size);
}

VoidBuffer::~VoidBuffer() {
    std::free(mBlock);
}

// Contents are kept up to the smaller of both sizes, and added bytes are not cleared. The block
// may move, so callers must use the returned pointer from then on.
void* VoidBuffer::resize(size_t size) {
    if (!mBlock) {
        size_t rounded = (size + 31) & ~size_t(31);
        if (rounded == 0)
            return nullptr;
        void* block = nullptr;
        if (posix_memalign(&block, 16, rounded) != 0)
            throw std::bad_alloc();
        mBlock = block;
        return mBlock;
    }
    void* block = std::realloc(mBlock, size);
    // On failure realloc leaves the old block valid, and mBlock still owns it because it is
    // assigned only afterwards. A null result for size 0 is no failure.
    if (!block && size != 0)
        throw std::bad_alloc();
    mBlock = block;
    return mBlock;
}
