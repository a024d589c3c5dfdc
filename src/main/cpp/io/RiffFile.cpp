/*
 * Reads and writes the headers and chunks of RIFF files byte by byte, so the little-endian layout
 * holds on any host. readChunkHeader stores the padded chunk size that readChunkData and skipChunk
 * then use, so it comes first for a chunk.
 */
#include "src/main/cpp/io/RiffFile.h"

namespace engine {

namespace {

uint32_t loadU32(unsigned char const* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void storeU32(unsigned char* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

} // namespace

int64_t RiffFile::readFileHeader(uint32_t& id, uint32_t& size, uint32_t& form) {
    seek(0, SEEK_FROM_DATA_OFFSET);
    unsigned char header[12];
    readReq(header, sizeof header);
    id = loadU32(header);
    size = loadU32(header + 4);
    form = loadU32(header + 8);
    // The size field leaves out its own 4 bytes and the 4 of the id, so 36 means a file of 44
    // bytes.
    setFileSize(int64_t(size) + 8);
    return int64_t(size) + 8;
}

void RiffFile::readChunkHeader(uint32_t& id, uint32_t& size) {
    unsigned char header[8];
    readReq(header, sizeof header);
    id = loadU32(header);
    size = loadU32(header + 4);
    // Counts the pad byte after odd data: size 5 gives 6, and a skip lands on the next header.
    mCurrentChunkSize = int64_t(size) + (size & 1);
}

void RiffFile::readChunkData(void* buf, uint64_t n) {
    uint64_t const chunk = uint64_t(mCurrentChunkSize);
    uint64_t const take = n < chunk ? n : chunk;
    readReq(buf, take);
    if (chunk > take)
        seek(int64_t(chunk - take), SEEK_RELATIVE);
}

void RiffFile::skipChunk() {
    seek(mCurrentChunkSize, SEEK_RELATIVE);
}

void RiffFile::writeID(uint32_t id) {
    writeU32(id);
}

void RiffFile::writeU32(uint32_t value) {
    unsigned char bytes[4];
    storeU32(bytes, value);
    write(bytes, sizeof bytes);
}

void RiffFile::writeChunk(uint32_t id, void const* data, uint64_t n) {
    writeID(id);
    writeU32(uint32_t(n));
    write(data, n);
    if (n & 1) {
        unsigned char const pad = 0;
        write(&pad, 1);
    }
}

} // namespace engine
