#include "src/main/cpp/io/WaveSampleFile.h"

#include "base/core/Assert.h"
#include "base/core/Exception.h"
#include "src/main/cpp/io/SampleData.h"
#include "src/main/cpp/io/SampleFormatConversion.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace engine {

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// One 16-byte-aligned buffer per write call, sized for the frames given.
std::unique_ptr<unsigned char, FreeDeleter> allocateWriteBuffer(uint64_t bytes) {
    void* block = nullptr;
    if (posix_memalign(&block, 16, bytes ? bytes : 16) != 0 || block == nullptr)
        throw std::bad_alloc();
    return std::unique_ptr<unsigned char, FreeDeleter>(static_cast<unsigned char*>(block));
}

void put16(unsigned char* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void put32(unsigned char* p, uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

void put64(unsigned char* p, uint64_t v) {
    put32(p, uint32_t(v));
    put32(p + 4, uint32_t(v >> 32));
}

void put24(unsigned char* p, int32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
}

uint8_t floatToU8(float x) {
    float v = std::nearbyint(x * 128.0f) + 128.0f;
    if (!(v >= 0))
        v = 0;
    if (v > 255)
        v = 255;
    return uint8_t(v);
}

// Sample s (in interleaved order) of the given float into the file's format at out.
void convertSample(SampleDescription::AudioBitDepth depth, float x, unsigned char* out) {
    switch (depth) {
    case SampleDescription::BIT_DEPTH_8:
        out[0] = floatToU8(x);
        break;
    case SampleDescription::BIT_DEPTH_16:
        put16(out, uint16_t(floatToI16(x)));
        break;
    case SampleDescription::BIT_DEPTH_24:
        put24(out, floatToI24(x));
        break;
    case SampleDescription::BIT_DEPTH_32:
        put32(out, uint32_t(floatToI32(x)));
        break;
    case SampleDescription::BIT_DEPTH_FLOAT:
        std::memcpy(out, &x, 4);
        break;
    default:
        break;
    }
}

} // namespace

void WaveSampleFile::setDescription(SampleDescription const& d) {
    mDescription = d;
    mDescription.length = 0;
}

void WaveSampleFile::open(Filename const* name, uint64_t, SampleFileMode mode) {
    if (mode == WRITE) {
        mRiff.open(name, File::MODE_WRITE, 0);
        mOpen = true;
        mInitialised = true;
        mMode = mode;
        mFrameSize = mDescription.channels * mDescription.bytesPerSample();
        mDataStart = writeFileHeader(false);
        return;
    }
    if (mode < READ_UPDATE || mode > WRITE)
        throw base::core::IOException(base::core::String("Invalid File mode"));
    // Reading comes with the sample-streaming layer.
    base::core::abort(base::core::String("Not implemented"), __FILE__, __LINE__);
}

void WaveSampleFile::close() {
    if (mOpen) {
        // Clear the flag first: a failed write must not make a second close write again.
        mOpen = false;
        if (mMode == WRITE) {
            writePostDataChunks();
            writeFileHeader(true);
        }
        mRiff.close();
    }
    SampleFile::close();
}

void WaveSampleFile::flush() {
    if (mOpen && mMode == WRITE)
        writeFileHeader(false);
}

void WaveSampleFile::checkWriteMode() const {
    if (!mOpen || mMode != WRITE)
        throw base::core::IOException(base::core::String("Wave file not opened in write mode"));
}

void WaveSampleFile::appendFrames(void const* bytes, unsigned frames) {
    // The position comes from the data start and the length, never from the descriptor.
    mRiff.seek(mDataStart + int64_t(mDescription.length * mFrameSize), File::SEEK_FROM_DATA_OFFSET);
    mRiff.write(bytes, uint64_t(frames) * mFrameSize);
    mDescription.length += frames;
}

void WaveSampleFile::writeInterleavedSamples(float const* frames, unsigned count) {
    checkWriteMode();
    if (count == 0)
        return;
    uint32_t const bytes = mDescription.bytesPerSample();
    uint64_t const values = uint64_t(count) * mDescription.channels;
    auto buffer = allocateWriteBuffer(values * bytes);
    for (uint64_t i = 0; i < values; ++i)
        convertSample(mDescription.bitDepth, frames[i], buffer.get() + i * bytes);
    appendFrames(buffer.get(), count);
}

void WaveSampleFile::writeSamples(SampleData* data, unsigned count) {
    checkWriteMode();
    if (count == 0)
        return;
    uint32_t const bytes = mDescription.bytesPerSample();
    uint32_t const channels = mDescription.channels;
    auto buffer = allocateWriteBuffer(uint64_t(count) * channels * bytes);
    for (uint32_t c = 0; c < channels; ++c) {
        float const* samples = data->data(c % 2, c / 2);
        for (unsigned f = 0; f < count; ++f)
            convertSample(mDescription.bitDepth, samples[f], buffer.get() + (uint64_t(f) * channels + c) * bytes);
    }
    appendFrames(buffer.get(), count);
}

void WaveSampleFile::writeSilence(unsigned count) {
    checkWriteMode();
    if (count == 0)
        return;
    uint64_t const bytes = uint64_t(count) * mFrameSize;
    auto buffer = allocateWriteBuffer(bytes);
    std::memset(buffer.get(), 0, bytes);
    appendFrames(buffer.get(), count);
}

void WaveSampleFile::writePostDataChunks() {
    uint64_t const n = sampleDataSize();
    if (n & 1) {
        mRiff.seek(mDataStart + int64_t(n), File::SEEK_FROM_DATA_OFFSET);
        unsigned char const pad = 0;
        mRiff.write(&pad, 1);
    }
    mPostDataBytes = 0;
    if (mWarpMarkers.size() >= 2) {
        std::vector<unsigned char> const data = mWarpMarkers.serialise();
        mWarpMarkers.clear();
        unsigned char header[8];
        std::memcpy(header, "QNWM", 4);
        put32(header + 4, uint32_t(data.size()));
        mRiff.seek(mDataStart + int64_t(n + (n & 1)), File::SEEK_FROM_DATA_OFFSET);
        mRiff.write(header, sizeof header);
        mRiff.write(data.data(), data.size());
        // 8 + 16 per marker: never odd, no pad byte.
        mPostDataBytes = sizeof header + data.size();
    }
}

uint32_t WaveSampleFile::writeFileHeader(bool final) {
    uint64_t const n = sampleDataSize();
    uint64_t const fileSize = HEADER_SIZE + n + (n & 1) + mPostDataBytes;
    bool const rf64 = fileSize > 0xFFFFFFFFull;
    uint32_t const bytes = mDescription.bytesPerSample();
    uint32_t const blockAlign = mDescription.channels * bytes;

    unsigned char h[HEADER_SIZE] = {};
    char const* id = rf64 ? (final ? "RF64" : "RR64") : (final ? "RIFF" : "RREC");
    std::memcpy(h, id, 4);
    put32(h + 4, rf64 ? 0xFFFFFFFFu : uint32_t(fileSize - 8));
    std::memcpy(h + 8, "WAVE", 4);
    std::memcpy(h + 12, rf64 ? "ds64" : "JUNK", 4);
    put32(h + 16, 28);
    if (rf64) {
        put64(h + 20, fileSize - 8);
        put64(h + 28, n);
        put64(h + 36, mDescription.length);
        put32(h + 44, 0);
    }
    std::memcpy(h + 48, "fmt ", 4);
    put32(h + 52, 16);
    put16(h + 56, mDescription.bitDepth == SampleDescription::BIT_DEPTH_FLOAT ? 3 : 1);
    put16(h + 58, mDescription.channels);
    put32(h + 60, mDescription.sampleRate);
    put32(h + 64, mDescription.sampleRate * blockAlign);
    put16(h + 68, blockAlign);
    put16(h + 70, bytes * 8);
    std::memcpy(h + 72, "data", 4);
    put32(h + 76, rf64 ? 0xFFFFFFFFu : uint32_t(n));

    mRiff.seek(0, File::SEEK_FROM_DATA_OFFSET);
    mRiff.write(h, sizeof h);
    return HEADER_SIZE;
}

} // namespace engine
