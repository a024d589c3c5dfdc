// A "JUNK" chunk: size zero bytes that keep room in a header.
#pragma once

#include "src/main/cpp/io/RiffFile.h"
#include "src/main/cpp/io/SampleFileMetaChunk.h"

#include <cstring>

namespace engine {

class WaveJunkChunk : public SampleFileMetaChunk {
public:
    explicit WaveJunkChunk(uint64_t size) : SampleFileMetaChunk(riffId("JUNK")), mSize(size) {}

    uint64_t getSize() const override { return mSize; }
    void getData(void* dst) const override { std::memset(dst, 0, mSize); }

private:
    uint64_t mSize;
};

} // namespace engine
