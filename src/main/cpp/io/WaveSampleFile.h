// WAVE sample files and their 64-bit form RF64: the engine's sample-file format, written by the recorder
// and the renderers and read by the disk streamer and the analysis host.
//
// A writer: setDescription -> open(name, 0, WRITE) (in-progress header "RREC"/"RR64", 0 frames) ->
// writeInterleavedSamples / writeSamples / writeSilence / addWarpMarker / flush, any number -> close (the
// chunks after the samples, the "QNWM" warp markers last, then the final header "RIFF"/"RF64") -> destroy.
// A file destroyed without close keeps its in-progress header, which readers take for a file still being
// written elsewhere.
//
// A reader: open(name, offset, READ or READ_STREAMING) reads the header chunk by chunk -> readRange (see
// StreamingSampleFile) and, while written elsewhere, rereadHeader -> close. Chunks other than "fmt ",
// "data" and "ds64" are kept whole, before or after the samples ("QNWM" is not interpreted). A file is
// untrusted input: every chunk must fit the file, the format must come before the samples, and only
// files of one or two channels are read.
//
// Layout written: "RIFF" size "WAVE", a 36-byte "JUNK" chunk (or "ds64" with the 64-bit sizes in RF64
// files, the same length so that a header rewritten in place keeps the samples where they are), a
// 16-byte "fmt " chunk, the chunks before the samples, then "data". A file belongs to one thread at a
// time; no lock.
#pragma once

#include "src/main/cpp/io/MetaDataCapableSampleFile.h"
#include "src/main/cpp/io/RiffFile.h"
#include "src/main/cpp/io/SampleFileMetaChunk.h"
#include "src/main/cpp/io/WarpMarkers.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace engine {

class SampleData;

class WaveSampleFile : public MetaDataCapableSampleFile {
public:
    // Bytes of the header written in front of the samples when there are no chunks before them.
    static constexpr uint32_t HEADER_SIZE = 80;
    // The largest file written as RIFF; a larger one is written as RF64.
    static constexpr uint64_t LARGEST_RIFF_FILE = 0xFFFFFFFFull;

    WaveSampleFile() = default;
    // Frees the kept chunks and closes the file; finalises nothing.
    ~WaveSampleFile() override = default;

    // Copies d with the length set to 0; before open(…, WRITE).
    void setDescription(SampleDescription const& d);
    // WRITE creates or truncates the file (the offset is not used) and writes the in-progress header.
    // READ_UPDATE, READ and READ_STREAMING read the header of the file stored from byte fileOffset on.
    // Throws IOException "Invalid File mode" for a mode above 3, "Could not read wav File header." for a
    // file that is no WAVE/RF64 file this reader can read, and the File exceptions.
    void open(Filename const* name, uint64_t fileOffset, SampleFileMode mode) override;
    // Open for writing: the chunks after the samples, then the final header.
    void close() override;
    // Writing: rewrites the in-progress header with the current sizes.
    void flush() override;

    // Appends count interleaved frames converted to the file's format. Throws IOException "Wave file not
    // opened in write mode" unless opened with WRITE.
    void writeInterleavedSamples(float const* frames, unsigned count);
    // The same from one array per file channel.
    void writeChannels(float const* const* channels, unsigned count);
    // The same from channel arrays: file channel c is channel c mod 2 of stream c div 2.
    void writeSamples(SampleData* data, unsigned count);
    void writeSilence(unsigned count);

    // Kept until close, which writes them as the "QNWM" chunk after the samples (two or more only).
    void addWarpMarker(double beats, double seconds) {
        mWarpMarkers.addWarpMarker(beats, seconds, int(mDescription.sampleRate));
    }
    WarpMarkers& getWarpMarkers() { return mWarpMarkers; }

    SampleRange requestRange(SampleRange r) override;
    bool interpretRange(void const* bytes, SampleData* out, unsigned frames) override;
    RiffFile& file() override { return mRiff; }

    // The header carried an in-progress id ("RREC"/"RR64") when it was read.
    bool isCurrentlyBeingWrittenElseWhere() const { return mWrittenElsewhere; }
    // Reads the header's id again: once the writer has finished, the flag clears and the length becomes
    // the final one.
    void rereadHeader();
    // The first kept chunk with the id, before the samples first; null when none.
    SampleFileMetaChunk* findMetaChunk(uint32_t id, bool* afterData = nullptr) const;
    bool hasPostDataChunksChanged() const;

    uint64_t sampleDataSize() const {
        return uint64_t(mDescription.channels) * mDescription.length * mDescription.bytesPerSample();
    }
    int64_t getDataStart() const { return mDataStart; }
    uint32_t getFrameSize() const { return mFrameSize; }

    // Lets a test reach the RF64 switch without writing gigabytes.
    void setLargestRiffFileSize(uint64_t bytes) { mLargestRiffFile = bytes; }

private:
    using ChunkList = std::vector<std::unique_ptr<SampleFileMetaChunk>>;

    void checkWriteMode() const;
    // Appends bytes of whole frames after the frames written so far.
    void appendFrames(void const* bytes, unsigned frames);
    // The converted samples of a write: one block kept from the first write on, replaced only by a
    // larger write.
    unsigned char* writeBuffer(uint64_t bytes);
    // The header as laid out, with the final or the in-progress id; returns its size.
    uint32_t writeFileHeader(bool final);
    void writePostDataChunks();
    static uint64_t totalSize(ChunkList const& chunks);

    // The chunk scan of open; false for a header this reader refuses.
    bool readHeader(int64_t available);
    bool parseWavFormat(uint32_t chunkSize);
    void forgetHeader();

    int64_t mDataStart = 0;
    uint32_t mFrameSize = 0;
    unsigned char mFormat[40] = {};
    RiffFile mRiff;
    bool mWrittenElsewhere = false;
    WarpMarkers mWarpMarkers;
    ChunkList mPreDataChunks;
    ChunkList mPostDataChunks;
    uint64_t mLargestRiffFile = LARGEST_RIFF_FILE;
    struct FreeDeleter {
        void operator()(void* p) const { std::free(p); }
    };
    std::unique_ptr<unsigned char, FreeDeleter> mWriteBuffer;
    uint64_t mWriteBufferSize = 0;
    std::vector<float const*> mChannelArrays;
};

} // namespace engine
