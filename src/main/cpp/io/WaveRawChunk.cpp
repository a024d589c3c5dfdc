#include "src/main/cpp/io/WaveRawChunk.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace engine {

WaveRawChunk::WaveRawChunk(int id, uint64_t size, void const* data) : SampleFileMetaChunk(uint32_t(id)), mSize(size) {
    void* block = nullptr;
    if (posix_memalign(&block, 16, size ? size : 16) != 0 || block == nullptr)
        throw std::bad_alloc();
    mData = static_cast<unsigned char*>(block);
    if (data)
        std::memcpy(mData, data, size);
    else
        std::memset(mData, 0, size);
}

WaveRawChunk::~WaveRawChunk() {
    std::free(mData);
}

void WaveRawChunk::getData(void* dst) const {
    // An empty chunk copies nothing: its caller may hand over no buffer at all.
    if (mSize != 0)
        std::memcpy(dst, mData, mSize);
}

} // namespace engine
