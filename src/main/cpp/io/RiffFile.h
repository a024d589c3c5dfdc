// The chunk reader and writer of RIFF files (WAVE and RF64). Ids are the four id bytes read as a
// little-endian 32-bit number, so writing one little-endian writes its characters in order.
#pragma once

#include "src/main/cpp/io/File.h"

#include <cstdint>

namespace engine {

constexpr uint32_t riffId(char const (&text)[5]) {
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
           uint32_t(uint8_t(text[3])) << 24;
}

class RiffFile : public File {
public:
    // Seeks to the data offset and reads 12 bytes; the file's size becomes size + 8, which is returned.
    int64_t readFileHeader(uint32_t& id, uint32_t& size, uint32_t& form);
    // 8 bytes; the current chunk size becomes size rounded up to even.
    void readChunkHeader(uint32_t& id, uint32_t& size);
    // min(n, current chunk size) bytes, then skips the rest of the chunk.
    void readChunkData(void* buf, uint64_t n);
    void skipChunk();
    void overrideChunkSize(int64_t size) { mCurrentChunkSize = size; }
    int64_t getCurrentChunkSize() const { return mCurrentChunkSize; }

    void writeID(uint32_t id);
    void writeU32(uint32_t value);
    // id, n as 32 bits, the data and one zero byte when n is odd.
    void writeChunk(uint32_t id, void const* data, uint64_t n);

private:
    int64_t mCurrentChunkSize = 0;
};

} // namespace engine
