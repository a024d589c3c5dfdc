/*
 * Serialises a chunk as a little-endian header, the subclass's data and padding.
 */
#include "src/main/cpp/io/SampleFileMetaChunk.h"

namespace engine {

void SampleFileMetaChunk::getDataWithHeader(void* dst) const {
    auto* out = static_cast<unsigned char*>(dst);
    uint64_t const size = getSize();
    for (int i = 0; i < 4; ++i) {
        out[i] = uint8_t(mId >> (8 * i));
        out[4 + i] = uint8_t(uint32_t(size) >> (8 * i));
    }
    getData(out + 8);
    // Size 5 pads out[13], the last of 14 bytes.
    if (size & 1)
        out[8 + size] = 0;
}

} // namespace engine
