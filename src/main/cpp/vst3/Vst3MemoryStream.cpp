/*
 * Keeps a byte vector and one position that reading and writing share. Both calls move the
 * position on by the bytes they handled, so freshly written data can be read only after a seek
 * back to its start. Writing, reading and seeking all keep the position within 0..size, and read
 * relies on that.
 */
#include "src/main/cpp/vst3/Vst3MemoryStream.h"

#include "src/main/cpp/vst3/Vst3References.h"

#include <algorithm>
#include <cstring>

using namespace Steinberg;

tresult Vst3MemoryStream::queryInterface(TUID const iid, void** object) {
    return vst3::queryOwnInterface<IBStream>(this, IBStream_iid, iid, object);
}

uint32 Vst3MemoryStream::addRef() {
    return vst3::addReference(mReferences);
}

uint32 Vst3MemoryStream::release() {
    return vst3::releaseReference(this, mReferences);
}

tresult Vst3MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead) {
    if (numBytesRead != nullptr)
        *numBytesRead = 0;
    if (numBytes < 0 || (buffer == nullptr && numBytes > 0))
        return kInvalidArgument;
    // Since the position is at most the size, the subtraction cannot wrap. With 10 bytes, position
    // 8 and a request for 4, count is 2.
    size_t count = std::min(static_cast<size_t>(numBytes), mData.size() - mPosition);
    if (count > 0)
        std::memcpy(buffer, mData.data() + mPosition, count);
    mPosition += count;
    if (numBytesRead != nullptr)
        *numBytesRead = static_cast<int32>(count);
    return kResultOk;
}

tresult Vst3MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten) {
    if (numBytesWritten != nullptr)
        *numBytesWritten = 0;
    if (numBytes < 0 || (buffer == nullptr && numBytes > 0))
        return kInvalidArgument;
    size_t count = static_cast<size_t>(numBytes);
    // Grows only when the write ends past the end: 4 bytes at position 8 of 10 overwrite 2 and
    // extend the vector to 12.
    if (mData.size() < mPosition + count)
        mData.resize(mPosition + count);
    if (count > 0)
        std::memcpy(mData.data() + mPosition, buffer, count);
    mPosition += count;
    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;
    return kResultOk;
}

tresult Vst3MemoryStream::seek(int64 pos, int32 mode, int64* result) {
    int64 base = 0;
    if (mode == kIBSeekCur)
        base = static_cast<int64>(mPosition);
    else if (mode == kIBSeekEnd)
        base = static_cast<int64>(mData.size());
    else if (mode != kIBSeekSet)
        return kInvalidArgument;
    int64 target = base + pos;
    // A seek never grows the stream: from the end of 10 bytes, -4 gives 6 and +1 is refused.
    if (target < 0 || target > static_cast<int64>(mData.size()))
        return kInvalidArgument;
    mPosition = static_cast<size_t>(target);
    if (result != nullptr)
        *result = target;
    return kResultOk;
}

tresult Vst3MemoryStream::tell(int64* pos) {
    if (pos == nullptr)
        return kInvalidArgument;
    *pos = static_cast<int64>(mPosition);
    return kResultOk;
}
