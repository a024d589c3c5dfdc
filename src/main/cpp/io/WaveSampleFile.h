// WAVE sample files and their 64-bit form RF64, as the engine writes them.
//
// A writer: setDescription -> open(name, 0, WRITE) (in-progress header "RREC"/"RR64", 0 frames) ->
// writeInterleavedSamples / writeSamples / writeSilence / flush, any number -> close (the final header
// "RIFF"/"RF64") -> destroy. A file destroyed without close keeps its in-progress header, which readers
// take for a file still being written. The file belongs to the one thread that writes it; no lock.
//
// Layout: "RIFF" size "WAVE", a 36-byte "JUNK" chunk (or "ds64" with the 64-bit sizes in RF64 files, the
// same length so that a header rewritten in place keeps the samples where they are), a 16-byte "fmt "
// chunk, then "data". Reading files (the streamer's modes) belongs to the sample-streaming layer.
#pragma once

#include "src/main/cpp/io/RiffFile.h"
#include "src/main/cpp/io/SampleFile.h"
#include "src/main/cpp/io/WarpMarkers.h"

#include <cstdint>

namespace engine {

class SampleData;

class WaveSampleFile : public SampleFile {
public:
    // Bytes of the header written in front of the samples.
    static constexpr uint32_t HEADER_SIZE = 80;

    WaveSampleFile() = default;
    ~WaveSampleFile() override = default;

    // Copies d with the length set to 0; before open(…, WRITE).
    void setDescription(SampleDescription const& d);
    // WRITE creates or truncates the file (the offset is not used) and writes the in-progress header.
    // Throws IOException "Invalid File mode" for a mode above 3, and the File exceptions.
    void open(Filename const* name, uint64_t fileOffset, SampleFileMode mode) override;
    // When open for writing: a zero pad byte after odd sample data, then the final header.
    void close() override;
    // Rewrites the in-progress header with the current sizes.
    void flush() override;

    // Appends count interleaved frames converted to the file's format. Throws IOException "Wave file not
    // opened in write mode" unless opened with WRITE.
    void writeInterleavedSamples(float const* frames, unsigned count);
    // The same from channel arrays: file channel c is channel c mod 2 of stream c div 2.
    void writeSamples(SampleData* data, unsigned count);
    void writeSilence(unsigned count);

    // Kept until close, which writes them as the "QNWM" chunk after the samples (two or more only).
    void addWarpMarker(double beats, double seconds) {
        mWarpMarkers.addWarpMarker(beats, seconds, int(mDescription.sampleRate));
    }
    WarpMarkers& getWarpMarkers() { return mWarpMarkers; }

    uint64_t sampleDataSize() const {
        return uint64_t(mDescription.channels) * mDescription.length * mDescription.bytesPerSample();
    }
    RiffFile& file() { return mRiff; }

private:
    void checkWriteMode() const;
    // Appends bytes of whole frames after the frames written so far.
    void appendFrames(void const* bytes, unsigned frames);
    // The header as laid out, with the final or the in-progress id; returns its size.
    uint32_t writeFileHeader(bool final);
    void writePostDataChunks();

    int64_t mDataStart = 0;
    uint32_t mFrameSize = 0;
    RiffFile mRiff;
    WarpMarkers mWarpMarkers;
    // Bytes of the chunks written after the samples; counted by the final header.
    uint64_t mPostDataBytes = 0;
};

} // namespace engine
