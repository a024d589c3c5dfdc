/*
 * Moves raw bytes out of memory, vectors, text, a std::istream or a buffer in front of another
 * stream, and builds exact-length reads on top. readBytes() may deliver fewer bytes than asked,
 * and 0 for a non-zero request means the end. readReqBytes() and skipBytes() loop over it until
 * the count is met and turn that 0 into EOSException, so readBool() and readBinaryString() yield a
 * full value or throw. Each source advances its own position, so what a call returns depends on
 * the calls before it.
 */
#include "base/core/InputStream.h"

#include "base/core/StringBuilder.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace base::core {

uint8_t AbstractInputStream::readByte() {
    uint8_t value;
    readReqBytes(&value, 1);
    return value;
}

// When the end comes early, the bytes read so far are already in dst and gone from the stream.
void AbstractInputStream::readReqBytes(uint8_t* dst, size_t count) {
    size_t done = 0;
    while (done < count) {
        size_t n = readBytes(dst + done, count - done);
        if (n == 0)
            throw EOSException();
        done += n;
    }
}

// Skipping reads into a scratch block, so it needs nothing but readBytes(): 2500 bytes go as 1024,
// 1024 and 452 if each request is filled.
void AbstractInputStream::skipBytes(size_t count) {
    uint8_t scratch[1024];
    while (count > 0) {
        size_t n = readBytes(scratch, count < sizeof scratch ? count : sizeof scratch);
        if (n == 0)
            throw EOSException();
        count -= n;
    }
}

bool AbstractInputStream::readBool() {
    uint8_t value = readByte();
    if (value > 1)
        throw IOException(String("Unexpected value for bool"));
    return value == 1;
}

namespace {

// Strings longer than this cannot come from a peer of ours; a header claiming more is damaged input,
// and reserving what it asks would let any peer exhaust our memory.
constexpr int64_t MAX_BINARY_STRING_BYTES = int64_t(1) << 30;

struct FreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
};

} // namespace

String AbstractInputStream::readBinaryString() {
    int32_t header = readInt32();
    // The top bit picks the encoding, the rest is the count: 0x80000003 means 3 UTF-16 units, so 6
    // bytes follow.
    uint32_t n = static_cast<uint32_t>(header) & 0x7FFFFFFFu;
    if (n == 0)
        return String();
    bool utf16 = (static_cast<uint32_t>(header) & 0x80000000u) != 0;
    // Widened before doubling, because twice the largest n does not fit in 32 bits.
    int64_t byteCount = utf16 ? 2 * static_cast<int64_t>(n) : static_cast<int64_t>(n);
    TextEncoding const* encoding = utf16 ? TextEncoding::getUTF16BE() : TextEncoding::getASCII();
    auto cannotAllocate = [byteCount]() {
        return IOException(
            String(StringBuilder("Could not allocate ") + static_cast<long long>(byteCount) + " bytes for reading a string"));
    };
    // Checked before any text is read; it also keeps byteCount within the int casts below.
    if (byteCount >= MAX_BINARY_STRING_BYTES)
        throw cannotAllocate();
    if (byteCount <= 1023) {
        uint8_t block[1023];
        readReqBytes(block, static_cast<size_t>(byteCount));
        return String(block, static_cast<int>(byteCount), encoding);
    }
    // Never reserve more than the stream has shown us: a large header is read in steps, so a peer that
    // lies about the length runs into the end of the stream instead of a huge allocation.
    std::unique_ptr<uint8_t, FreeDeleter> block;
    int64_t capacity = 0;
    int64_t filled = 0;
    while (filled < byteCount) {
        int64_t want = byteCount - filled;
        if (filled + want > capacity) {
            // Each pass fills the block completely before it grows again: 200000 bytes take
            // capacities of 65536, 131072 and 200000.
            int64_t next = capacity == 0 ? 65536 : capacity * 2;
            if (next > byteCount)
                next = byteCount;
            auto* grown = static_cast<uint8_t*>(std::realloc(block.get(), static_cast<size_t>(next)));
            if (!grown)
                throw cannotAllocate();
            // realloc() has already disposed of the old block, so it must be released first, or
            // reset() would free it twice. On failure the old block is still owned and gets freed.
            block.release();
            block.reset(grown);
            capacity = next;
        }
        int64_t step = capacity - filled;
        readReqBytes(block.get() + filled, static_cast<size_t>(step));
        filled += step;
    }
    return String(block.get(), static_cast<int>(byteCount), encoding);
}

BufferedInputStream::BufferedInputStream(InputStream* source, size_t bufferSize)
    : AbstractInputStream(source->getTextEncoding(), source->getEndianMode()), mSource(source),
      mBuffer(new uint8_t[bufferSize]), mBufferSize(bufferSize) {}

BufferedInputStream::~BufferedInputStream() {
    delete[] mBuffer;
}

size_t BufferedInputStream::readBytes(uint8_t* dst, size_t maxCount) {
    if (maxCount == 0)
        return 0;
    // Buffered bytes go out first, even if they fall short of maxCount; the source is not asked
    // until they are used up.
    if (mReadPosition < mFillCount) {
        size_t n = mFillCount - mReadPosition;
        if (n > maxCount)
            n = maxCount;
        std::memcpy(dst, mBuffer + mReadPosition, n);
        mReadPosition += n;
        return n;
    }
    mReadPosition = 0;
    // The buffer is empty here, so a request larger than it can go straight to dst without
    // overtaking older bytes. Clearing mFillCount keeps numBytesAvailable() right.
    if (mBufferSize < maxCount) {
        mFillCount = 0;
        return mSource->readBytes(dst, maxCount);
    }
    mFillCount = mSource->readBytes(mBuffer, mBufferSize);
    if (mFillCount == 0)
        return 0;
    size_t n = mFillCount < maxCount ? mFillCount : maxCount;
    std::memcpy(dst, mBuffer, n);
    mReadPosition = n;
    return n;
}

size_t BufferedInputStream::numBytesAvailable() const {
    return (mFillCount - mReadPosition) + mSource->numBytesAvailable();
}

void BufferedInputStream::close() {
    mSource->close();
}

size_t MemoryInputStream::readBytes(uint8_t* dst, size_t maxCount) {
    size_t remaining = mLength - mPosition;
    size_t n = maxCount < remaining ? maxCount : remaining;
    if (n > 0) {
        std::memcpy(dst, mData + mPosition, n);
        mPosition += n;
    }
    return n;
}

size_t VectorInputStream::readBytes(uint8_t* dst, size_t maxCount) {
    size_t size = mBytes->size();
    // The vector may have shrunk below mPosition; that counts as the end instead of wrapping the
    // subtraction.
    size_t remaining = mPosition < size ? size - mPosition : 0;
    size_t n = maxCount < remaining ? maxCount : remaining;
    if (n > 0) {
        std::memcpy(dst, mBytes->data() + mPosition, n);
        mPosition += n;
    }
    return n;
}

uint8_t StringInputStream::readByte() {
    if (mBytePosition / 4 >= mText.getLength())
        throw EOSException();
    // Split a code point only when its first byte is due; the next three calls use mPending.
    // 0x20AC comes out as 00, 00, 20, AC.
    if (mBytePosition % 4 == 0) {
        uint32_t c = mText.getCharAt(mBytePosition / 4).getValue();
        mPending[0] = static_cast<uint8_t>(c >> 24);
        mPending[1] = static_cast<uint8_t>(c >> 16);
        mPending[2] = static_cast<uint8_t>(c >> 8);
        mPending[3] = static_cast<uint8_t>(c);
    }
    return mPending[mBytePosition++ % 4];
}

size_t StringInputStream::readBytes(uint8_t* dst, size_t maxCount) {
    size_t n = 0;
    while (n < maxCount && mBytePosition / 4 < mText.getLength())
        dst[n++] = readByte();
    return n;
}

DecodedChars StringInputStream::decodeChars(TextEncoding const*) {
    if (mBytePosition / 4 >= mText.getLength())
        throw EOSException();
    uint32_t c = mText.getCharAt(mBytePosition / 4).getValue();
    mBytePosition += 4;
    return {c, 0, 0};
}

StdInputStream::~StdInputStream() {
    if (mOwnsStream)
        delete mStream;
}

size_t StdInputStream::readBytes(uint8_t* dst, size_t maxCount) {
    if (maxCount == 0 || mStream->eof())
        return 0;
    auto* target = reinterpret_cast<char*>(dst);
    std::streamsize n = mStream->readsome(target, static_cast<std::streamsize>(maxCount));
    if (n > 0)
        return static_cast<size_t>(n);
    // readsome() had nothing buffered, so this call waits for the full count or the end.
    mStream->read(target, static_cast<std::streamsize>(maxCount));
    // Reaching the end sets the fail bit too, so eof() is tested first to return the last partial
    // block instead of throwing.
    if (mStream->eof())
        return static_cast<size_t>(mStream->gcount());
    if (mStream->fail() || mStream->bad())
        throw IOException(String("Error reading from stream"));
    return maxCount;
}

} // namespace base::core
