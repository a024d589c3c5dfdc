// A chunk kept as the bytes that were read (or zeros), in a 16-byte-aligned block of its own.
#pragma once

#include "src/main/cpp/io/SampleFileMetaChunk.h"

namespace engine {

class WaveRawChunk : public SampleFileMetaChunk {
public:
    // Copies size bytes from data, or zeroes them when data is null; throws std::bad_alloc.
    WaveRawChunk(int id, uint64_t size, void const* data);
    ~WaveRawChunk() override;

    uint64_t getSize() const override { return mSize; }
    void getData(void* dst) const override;
    unsigned char* dataPtr() const { return mData; }

private:
    uint64_t mSize;
    unsigned char* mData = nullptr;
};

} // namespace engine
