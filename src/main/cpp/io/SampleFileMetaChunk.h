// A chunk of a sample file other than its format and its samples, kept whole so that it can be found and
// written back: what the reader met before or after the samples, and the warp-marker chunk a writer adds.
#pragma once

#include <cstdint>

namespace engine {

class SampleFileMetaChunk {
public:
    explicit SampleFileMetaChunk(uint32_t id) : mId(id) {}
    SampleFileMetaChunk(SampleFileMetaChunk const&) = delete;
    SampleFileMetaChunk& operator=(SampleFileMetaChunk const&) = delete;
    virtual ~SampleFileMetaChunk() = default;

    // Bytes of the data, without header and pad byte.
    virtual uint64_t getSize() const = 0;
    virtual void getData(void* dst) const = 0;

    uint32_t identifier() const { return mId; }
    bool hasChanged() const { return mChanged; }
    uint64_t getSizeWithHeader() const { return getSize() + 8 + (getSize() & 1); }
    // The id, the size as 32-bit little-endian, the data and a zero byte for an odd size.
    void getDataWithHeader(void* dst) const;

protected:
    uint32_t mId;
    bool mChanged = false;
};

} // namespace engine
