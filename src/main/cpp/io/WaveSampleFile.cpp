/*
 * Reads and writes PCM and float WAV files, in the 32-bit RIFF form or the 64-bit RF64 form.
 * Reading walks the chunks once, keeps the format, the data position and the other chunks, and
 * leaves the samples to requestRange and interpretRange. Writing needs setDescription before open,
 * which puts down a provisional header; the sample writers then convert into one shared buffer and
 * append, and close adds the trailing chunks and the final header. Data start, frame size and
 * length together place the frames in the file.
 */
#include "src/main/cpp/io/WaveSampleFile.h"

#include "base/core/Assert.h"
#include "base/core/Exception.h"
#include "src/main/cpp/io/SampleData.h"
#include "src/main/cpp/io/QuendaWarpMarkerChunk.h"
#include "src/main/cpp/io/SampleFormatConversion.h"
#include "src/main/cpp/io/WaveRawChunk.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace engine {

namespace {

// Stores the low 16 bits, low byte first, whatever the machine's byte order. put32 relies on the
// upper bits being cut off here.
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

// 8-bit WAV samples are unsigned around 128: -1.0 gives 0, 0.5 gives 192, and 1.0 gives 256, which
// is held at 255. The negated test also turns a NaN into 0.
uint8_t floatToU8(float x) {
    float v = std::nearbyint(x * 128.0f) + 128.0f;
    if (!(v >= 0))
        v = 0;
    if (v > 255)
        v = 255;
    return uint8_t(v);
}

// Frames of one array per channel, interleaved into the file's format at out.
void convertFrames(SampleDescription::AudioBitDepth depth, float const* const* channels, unsigned channelCount,
                   unsigned frames, unsigned char* out) {
    int const n = int(frames), c = int(channelCount);
    switch (depth) {
    case SampleDescription::BIT_DEPTH_8:
        for (unsigned f = 0; f < frames; ++f)
            for (unsigned k = 0; k < channelCount; ++k)
                out[size_t(f) * channelCount + k] = floatToU8(channels[k][f]);
        break;
    case SampleDescription::BIT_DEPTH_16:
        interleaveI16LEfromFloat(channels, out, n, c);
        break;
    case SampleDescription::BIT_DEPTH_24:
        interleaveI24LEfromFloat(channels, out, n, c);
        break;
    case SampleDescription::BIT_DEPTH_32:
        interleaveI32LEfromFloat(channels, out, n, c);
        break;
    case SampleDescription::BIT_DEPTH_FLOAT:
        interleaveF32LEfromFloat(channels, reinterpret_cast<float*>(out), n, c);
        break;
    default:
        break;
    }
}

uint16_t get16(unsigned char const* p) {
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t get32(unsigned char const* p) {
    return uint32_t(get16(p)) | uint32_t(get16(p + 2)) << 16;
}

uint64_t get64(unsigned char const* p) {
    return uint64_t(get32(p)) | uint64_t(get32(p + 4)) << 32;
}

constexpr uint32_t ID_RIFF = riffId("RIFF");
constexpr uint32_t ID_RF64 = riffId("RF64");
// The writer uses RREC and RR64 while a file is unfinished; close puts RIFF or RF64 in their
// place.
constexpr uint32_t ID_RREC = riffId("RREC");
constexpr uint32_t ID_RR64 = riffId("RR64");
constexpr uint32_t ID_DS64 = riffId("ds64");
constexpr uint32_t ID_FMT = riffId("fmt ");
constexpr uint32_t ID_DATA = riffId("data");

constexpr uint16_t TAG_PCM = 1;
constexpr uint16_t TAG_FLOAT = 3;
constexpr uint16_t TAG_EXTENSIBLE = 0xFFFE;
// The sub-format GUID of WAVE_FORMAT_EXTENSIBLE after its first word (the format tag).
constexpr unsigned char KSDATAFORMAT_TAIL[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                                 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

base::core::IOException headerError() {
    return base::core::IOException(base::core::String("Could not read wav File header."));
}

} // namespace

void WaveSampleFile::setDescription(SampleDescription const& d) {
    mDescription = d;
    // The length counts the frames appended so far, so a file to be written starts at zero
    // whatever d says.
    mDescription.length = 0;
}

void WaveSampleFile::open(Filename const* name, uint64_t fileOffset, SampleFileMode mode) {
    if (mode == WRITE) {
        mRiff.open(name, File::MODE_WRITE, 0);
        mOpen = true;
        mInitialised = true;
        mMode = mode;
        // The description must be set by now: the frame size and the header come from it, and the
        // header's size tells where the samples start.
        mFrameSize = mDescription.channels * mDescription.bytesPerSample();
        mDataStart = writeFileHeader(false);
        return;
    }
    if (mode < READ_UPDATE || mode > WRITE)
        throw base::core::IOException(base::core::String("Invalid File mode"));
    // readHeader sorts chunks by whether mDataStart is still 0, so a position left from an earlier
    // file would put them in the wrong list.
    forgetHeader();
    mRiff.setFileDataOffset(fileOffset);
    mRiff.open(name, mode == READ_UPDATE ? File::MODE_READ_WRITE : File::MODE_READ, 0);
    // Chunk positions count from fileOffset, so the bytes available are counted from there too.
    int64_t const available = mRiff.fileSize() - int64_t(fileOffset);
    try {
        if (!readHeader(available))
            throw headerError();
    } catch (...) {
        // A failed read leaves no half-parsed description or chunks behind; the exception then
        // goes on to the caller.
        forgetHeader();
        mRiff.close();
        throw;
    }
    mOpen = true;
    mInitialised = true;
    mMode = mode;
}

void WaveSampleFile::forgetHeader() {
    mOpen = false;
    mInitialised = false;
    mWrittenElsewhere = false;
    mDescription = SampleDescription();
    mDataStart = 0;
    mFrameSize = 0;
    std::memset(mFormat, 0, sizeof mFormat);
    mPreDataChunks.clear();
    mPostDataChunks.clear();
}

// Walks the chunks up to the RIFF end and returns false at the first one that does not fit or
// comes out of order: "fmt " has to precede "data", and so does "ds64" in the 64-bit form. A file
// with a valid "fmt " but no "data" still passes.
bool WaveSampleFile::readHeader(int64_t available) {
    uint32_t id = 0, riffSize = 0, form = 0;
    int64_t end = mRiff.readFileHeader(id, riffSize, form);
    if (id != ID_RIFF && id != ID_RF64 && id != ID_RREC && id != ID_RR64)
        return false;
    mWrittenElsewhere = id == ID_RREC || id == ID_RR64;
    bool const rf64 = id == ID_RF64 || id == ID_RR64;
    bool haveDs64 = false;
    bool formatParsed = false;
    uint64_t ds64DataSize = 0;
    uint64_t ds64SampleCount = 0;
    while (mRiff.tell() < end) {
        uint32_t chunkId = 0, chunkSize = 0;
        mRiff.readChunkHeader(chunkId, chunkSize);
        int64_t const position = mRiff.tell();
        // What the chunk may take: the RIFF size and the bytes that are really there, whichever is less.
        int64_t const limit = end < available ? end : available;
        bool const fits = position + int64_t(chunkSize) <= limit;
        if (chunkId == ID_DS64) {
            if (!rf64 || chunkSize < 28 || !fits)
                return false;
            unsigned char sizes[28];
            mRiff.readChunkData(sizes, sizeof sizes);
            uint64_t const riff = get64(sizes);
            // Keeps the + 8 below within int64_t.
            if (riff > uint64_t(INT64_MAX) - 8)
                return false;
            ds64DataSize = get64(sizes + 8);
            ds64SampleCount = get64(sizes + 16);
            // The 32-bit RIFF size cannot hold the end of a file this large, so the walk goes on
            // with the 64-bit one.
            end = int64_t(riff) + 8;
            mRiff.setFileSize(end);
            haveDs64 = true;
        } else if (chunkId == ID_FMT) {
            if (!fits)
                return false;
            std::memset(mFormat, 0, sizeof mFormat);
            mRiff.readChunkData(mFormat, sizeof mFormat);
            formatParsed = parseWavFormat(chunkSize);
            if (!formatParsed)
                return false;
            mOpen = true;
            mInitialised = true;
        } else if (chunkId == ID_DATA) {
            // Without a format the frame size is unknown.
            if (!formatParsed || (rf64 && !haveDs64))
                return false;
            uint64_t const dataSize = rf64 ? ds64DataSize : chunkSize;
            // The first test keeps the unsigned difference from wrapping when the chunk starts
            // past the limit.
            if (position > limit || dataSize > uint64_t(limit - position))
                return false;
            mDataStart = position;
            uint64_t const frames = dataSize / mFrameSize;
            // Whole frames only: 1003 bytes of 4-byte frames give 250. In the 64-bit form the
            // smaller of the two counts wins, so no frame lies outside the chunk.
            mDescription.length = rf64 && ds64SampleCount < frames ? ds64SampleCount : frames;
            // Chunks are padded to an even size, so 303 bytes of data are skipped as 304. The
            // override is needed in the 64-bit form, where the chunk's own size field does not
            // hold the real size.
            mRiff.overrideChunkSize(int64_t(dataSize + (dataSize & 1)));
            mRiff.skipChunk();
        } else {
            if (!fits)
                return false;
            // The size has been checked against the bytes present, so a false one cannot ask for a
            // huge block.
            auto chunk = std::make_unique<WaveRawChunk>(int(chunkId), chunkSize, nullptr);
            mRiff.readChunkData(chunk->dataPtr(), chunkSize);
            (mDataStart == 0 ? mPreDataChunks : mPostDataChunks).push_back(std::move(chunk));
        }
    }
    return formatParsed;
}

// Fills the description and the frame size from mFormat, or returns false and leaves both as they
// were. chunkSize tells how much of mFormat came from the file.
bool WaveSampleFile::parseWavFormat(uint32_t chunkSize) {
    if (chunkSize < 16)
        return false;
    uint16_t tag = get16(mFormat);
    uint16_t const channels = get16(mFormat + 2);
    uint32_t const rate = get32(mFormat + 4);
    uint16_t const blockAlign = get16(mFormat + 12);
    uint16_t const bits = get16(mFormat + 14);
    if (tag == TAG_EXTENSIBLE) {
        // The sub-format takes 16 bytes from offset 24, a 4-byte tag and the 12-byte tail, hence
        // the 40.
        if (chunkSize < 40 || std::memcmp(mFormat + 28, KSDATAFORMAT_TAIL, sizeof KSDATAFORMAT_TAIL) != 0)
            return false;
        uint32_t const subFormat = get32(mFormat + 24);
        if (subFormat != TAG_PCM && subFormat != TAG_FLOAT)
            return false;
        tag = uint16_t(subFormat);
    }
    SampleDescription::AudioBitDepth depth;
    if (tag == TAG_PCM && bits == 8)
        depth = SampleDescription::BIT_DEPTH_8;
    else if (tag == TAG_PCM && bits == 16)
        depth = SampleDescription::BIT_DEPTH_16;
    else if (tag == TAG_PCM && bits == 24)
        depth = SampleDescription::BIT_DEPTH_24;
    else if (tag == TAG_PCM && bits == 32)
        depth = SampleDescription::BIT_DEPTH_32;
    else if (tag == TAG_FLOAT && bits == 32)
        depth = SampleDescription::BIT_DEPTH_FLOAT;
    else
        return false;
    // The conversions fill one stream of one or two channels.
    if (channels < 1 || channels > 2)
        return false;
    mDescription.bitDepth = depth;
    mDescription.channels = channels;
    mDescription.sampleRate = rate;
    uint32_t const packed = channels * SampleDescription::bytesPerSample(depth);
    // Stereo 24-bit samples pack into 6 bytes: a block align of 8 is kept, while 0 or 4 is raised
    // to 6. The frame size is therefore never zero, which the division in readHeader needs.
    mFrameSize = blockAlign < packed ? packed : blockAlign;
    return true;
}

// Takes up the length of a file whose writer has finished since it was opened. While the id is
// still provisional it returns early, and the earlier length and mWrittenElsewhere stay.
void WaveSampleFile::rereadHeader() {
    uint32_t id = 0, riffSize = 0, form = 0;
    mRiff.readFileHeader(id, riffSize, form);
    if ((id != ID_RIFF && id != ID_RF64) || mFrameSize == 0)
        return;
    uint64_t dataSize = 0;
    if (id == ID_RIFF) {
        unsigned char size[4];
        // The data chunk's size field is the last 4 bytes before the samples.
        mRiff.seek(mDataStart - 4, File::SEEK_FROM_DATA_OFFSET);
        mRiff.readReq(size, sizeof size);
        dataSize = get32(size);
    } else {
        // The "ds64" chunk stands where the writer keeps it, first after the RIFF header.
        unsigned char ds64[8 + 28];
        mRiff.seek(12, File::SEEK_FROM_DATA_OFFSET);
        mRiff.readReq(ds64, sizeof ds64);
        if (get32(ds64) != ID_DS64 || get32(ds64 + 4) < 28)
            return;
        // The chunk's own 8 header bytes shift the fields: RIFF size at 8, data size at 16.
        mRiff.setFileSize(int64_t(get64(ds64 + 8) + 8));
        dataSize = get64(ds64 + 16);
    }
    mWrittenElsewhere = false;
    mDescription.length = dataSize / mFrameSize;
}

// Searches the chunks before the data first and returns the first match, which its list goes on
// owning. afterData is left untouched when nothing matches.
SampleFileMetaChunk* WaveSampleFile::findMetaChunk(uint32_t id, bool* afterData) const {
    for (ChunkList const* list : {&mPreDataChunks, &mPostDataChunks})
        for (auto const& chunk : *list)
            if (chunk->identifier() == id) {
                if (afterData)
                    *afterData = list == &mPostDataChunks;
                return chunk.get();
            }
    return nullptr;
}

bool WaveSampleFile::hasPostDataChunksChanged() const {
    for (auto const& chunk : mPostDataChunks)
        if (chunk->hasChanged())
            return true;
    return false;
}

// With samples from byte 80 and 6-byte frames, frames [10, 20) are bytes [140, 200).
SampleRange WaveSampleFile::requestRange(SampleRange r) {
    return SampleRange(mDataStart + r.start * int64_t(mFrameSize), mDataStart + r.end * int64_t(mFrameSize));
}

bool WaveSampleFile::interpretRange(void const* bytes, SampleData* out, unsigned frames) {
    unsigned const channels = get16(mFormat + 2);
    if (out == nullptr || channels < 1 || channels > 2 || out->numStreams() < 1 || out->numChannels() < channels
        || frames > out->length())
        return false;
    using Conversion = void (*)(void const*, float**, int, int);
    Conversion convert = nullptr;
    switch (mDescription.bitDepth) {
    case SampleDescription::BIT_DEPTH_8:
        convert = deInterleaveI8toFloat;
        break;
    case SampleDescription::BIT_DEPTH_16:
        convert = deInterleaveI16LEtoFloat;
        break;
    case SampleDescription::BIT_DEPTH_24:
        convert = deInterleaveI24LEtoFloat;
        break;
    case SampleDescription::BIT_DEPTH_32:
        convert = deInterleaveI32LEtoFloat;
        break;
    case SampleDescription::BIT_DEPTH_FLOAT:
        convert = deInterleaveF32LEtoFloat;
        break;
    default:
        return false;
    }
    float* target[2] = {out->data(0), channels > 1 ? out->data(1) : nullptr};
    // Without padding the whole range is one run of samples and converts in a single call.
    if (mFrameSize == channels * mDescription.bytesPerSample()) {
        convert(bytes, target, int(frames), int(channels));
        return true;
    }
    // Frames padded past their samples (a block align above the samples' size): one frame at a time.
    auto const* in = static_cast<unsigned char const*>(bytes);
    // With 24-bit stereo and a block align of 8, each step converts 6 bytes and passes over 2.
    for (unsigned i = 0; i < frames; ++i) {
        float* frame[2] = {target[0] + i, target[1] ? target[1] + i : nullptr};
        convert(in + uint64_t(i) * mFrameSize, frame, 1, int(channels));
    }
    return true;
}

void WaveSampleFile::close() {
    if (mOpen) {
        // Clear the flag first: a failed write must not make a second close write again.
        mOpen = false;
        // A file read for update is rewritten only when it has the layout this writer gives it: the
        // header of another writer (a longer "fmt ", other chunks) would be overwritten otherwise.
        bool const ownLayout = mDataStart == int64_t(HEADER_SIZE + totalSize(mPreDataChunks));
        if (mMode == WRITE || (mMode == READ_UPDATE && hasPostDataChunksChanged() && ownLayout)) {
            // The chunks go first: writing them can add the warp marker chunk, and the header's
            // file size has to count it.
            writePostDataChunks();
            writeFileHeader(true);
        }
        mRiff.close();
    }
    SampleFile::close();
}

void WaveSampleFile::flush() {
    if (!mOpen)
        return;
    // The header stays provisional, but its sizes now cover the frames written so far.
    if (mMode == WRITE)
        writeFileHeader(false);
    else if (mMode == READ_UPDATE && hasPostDataChunksChanged())
        writePostDataChunks();
}

void WaveSampleFile::checkWriteMode() const {
    if (!mOpen || mMode != WRITE)
        throw base::core::IOException(base::core::String("Wave file not opened in write mode"));
}

void WaveSampleFile::appendFrames(void const* bytes, unsigned frames) {
    // The position comes from the data start and the length, never from the descriptor.
    mRiff.seek(mDataStart + int64_t(mDescription.length * mFrameSize), File::SEEK_FROM_DATA_OFFSET);
    mRiff.write(bytes, uint64_t(frames) * mFrameSize);
    // Counted only after the write: if that throws, the next append starts at the same place.
    mDescription.length += frames;
}

// Returns the one buffer that the sample, chunk and header writers share, with room for at least
// the bytes asked for. Growing replaces the block without keeping its contents, and the next user
// overwrites it, so what is in it must be written out before another call.
unsigned char* WaveSampleFile::writeBuffer(uint64_t bytes) {
    // At least what a recorder's block of 4096 stereo float frames needs, so that the header written at
    // open does not make a block that the first samples replace.
    constexpr uint64_t LEAST = 4096 * 2 * 4;
    if (bytes > mWriteBufferSize) {
        uint64_t const size = bytes < LEAST ? LEAST : bytes;
        void* block = nullptr;
        if (posix_memalign(&block, 32, size) != 0 || block == nullptr)
            throw std::bad_alloc();
        mWriteBuffer.reset(static_cast<unsigned char*>(block));
        mWriteBufferSize = size;
    }
    return mWriteBuffer.get();
}

void WaveSampleFile::writeInterleavedSamples(float const* frames, unsigned count) {
    checkWriteMode();
    if (count == 0)
        return;
    unsigned const values = count * mDescription.channels;
    unsigned char* out = writeBuffer(uint64_t(values) * mDescription.bytesPerSample());
    // Input and file share the same interleaved order, so the samples convert as one long channel:
    // 512 stereo frames become 1024 values.
    convertFrames(mDescription.bitDepth, &frames, 1, values, out);
    appendFrames(out, count);
}

void WaveSampleFile::writeChannels(float const* const* channels, unsigned count) {
    checkWriteMode();
    if (count == 0)
        return;
    uint32_t const channelCount = mDescription.channels;
    unsigned char* out = writeBuffer(uint64_t(count) * channelCount * mDescription.bytesPerSample());
    convertFrames(mDescription.bitDepth, channels, channelCount, count, out);
    appendFrames(out, count);
}

void WaveSampleFile::writeSamples(SampleData* data, unsigned count) {
    checkWriteMode();
    if (count == 0)
        return;
    uint32_t const channels = mDescription.channels;
    mChannelArrays.resize(channels);
    // Channels lie in pairs, one pair per stream: channel 3 is data(1, 1) and channel 4 is data(0,
    // 2).
    for (uint32_t c = 0; c < channels; ++c)
        mChannelArrays[c] = data->data(c % 2, c / 2);
    writeChannels(mChannelArrays.data(), count);
}

void WaveSampleFile::writeSilence(unsigned count) {
    checkWriteMode();
    if (count == 0)
        return;
    uint64_t const bytes = uint64_t(count) * mFrameSize;
    unsigned char* out = writeBuffer(bytes);
    std::memset(out, 0, bytes);
    appendFrames(out, count);
}

uint64_t WaveSampleFile::totalSize(ChunkList const& chunks) {
    uint64_t total = 0;
    for (auto const& chunk : chunks)
        total += chunk->getSizeWithHeader();
    return total;
}

void WaveSampleFile::writePostDataChunks() {
    uint64_t const n = sampleDataSize();
    mRiff.seek(mDataStart + int64_t(n), File::SEEK_FROM_DATA_OFFSET);
    // 101 mono 24-bit frames take 303 bytes; the pad byte makes that 304 before the next chunk,
    // and writeFileHeader counts it the same way.
    if (n & 1) {
        unsigned char const pad = 0;
        mRiff.write(&pad, 1);
    }
    // A tempo takes two points, so a single marker writes no chunk. Clearing the markers keeps a
    // later call from adding the same chunk again.
    if (mWarpMarkers.size() >= 2) {
        mPostDataChunks.push_back(std::make_unique<QuendaWarpMarkerChunk>(mWarpMarkers));
        mWarpMarkers.clear();
    }
    for (auto const& chunk : mPostDataChunks) {
        unsigned char* buffer = writeBuffer(chunk->getSizeWithHeader());
        chunk->getDataWithHeader(buffer);
        mRiff.write(buffer, chunk->getSizeWithHeader());
    }
}

// Builds the whole header and writes it at the start of the file, returning its size. That size
// depends only on the pre-data chunks, whose total must not change after open: the samples follow
// directly, and a longer header would overwrite the first of them.
uint32_t WaveSampleFile::writeFileHeader(bool final) {
    uint64_t const n = sampleDataSize();
    uint64_t const preData = totalSize(mPreDataChunks);
    uint64_t const headerSize = HEADER_SIZE + preData;
    uint64_t const fileSize = headerSize + n + (n & 1) + totalSize(mPostDataChunks);
    bool const rf64 = fileSize > mLargestRiffFile;
    uint32_t const bytes = mDescription.bytesPerSample();
    uint32_t const blockAlign = mDescription.channels * bytes;

    unsigned char* h = writeBuffer(headerSize);
    std::memset(h, 0, headerSize);
    char const* id = rf64 ? (final ? "RF64" : "RR64") : (final ? "RIFF" : "RREC");
    std::memcpy(h, id, 4);
    // The RIFF size leaves out the 8 bytes of the id and the size itself. In the 64-bit form the
    // field is filled with ones and "ds64" carries the real value.
    put32(h + 4, rf64 ? 0xFFFFFFFFu : uint32_t(fileSize - 8));
    std::memcpy(h + 8, "WAVE", 4);
    // Both forms fill the same 36 bytes here, so a file that outgrows the 32-bit sizes changes
    // form in place without moving its samples. For "JUNK" the 28 bytes stay zero.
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
    // Bytes per second: 48000 Hz stereo at 24 bits gives 48000 * 6 = 288000.
    put32(h + 64, mDescription.sampleRate * blockAlign);
    put16(h + 68, blockAlign);
    put16(h + 70, bytes * 8);
    // The fixed fields end at 72; with no pre-data chunks, the 8-byte "data" header ends at 80.
    unsigned char* p = h + 72;
    for (auto const& chunk : mPreDataChunks) {
        chunk->getDataWithHeader(p);
        p += chunk->getSizeWithHeader();
    }
    std::memcpy(p, "data", 4);
    put32(p + 4, rf64 ? 0xFFFFFFFFu : uint32_t(n));

    // This moves the file position away from the end of the samples, which is why appendFrames
    // seeks before each write.
    mRiff.seek(0, File::SEEK_FROM_DATA_OFFSET);
    mRiff.write(h, headerSize);
    return uint32_t(headerSize);
}

} // namespace engine
