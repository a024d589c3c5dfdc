// A sample file that can be read range by range: the disk streamer loads its blocks this way, and the
// audio analysis host reads a file in ranges of its own choosing.
//
// The format says where a range of frames lies (requestRange) and how its bytes become float channels
// (interpretRange); readRange does the reading through the format's file. The file belongs to one thread
// at a time (the streamer reads it under its stream's lock).
#pragma once

#include "src/main/cpp/io/SampleDescription.h"
#include "src/main/cpp/io/SampleFile.h"

namespace engine {

class SampleData;

class StreamingSampleFile : public SampleFile {
public:
    // The bytes [start, end) of frames [r.start, r.end), counted from the file offset.
    virtual SampleRange requestRange(SampleRange r) = 0;
    // Converts frames interleaved frames of the file's format into channels 0 and 1 of out's first
    // stream; false, converting nothing, when the format is unknown or out cannot take them.
    virtual bool interpretRange(void const* bytes, SampleData* out, unsigned frames) = 0;
    virtual File& file() = 0;

    // A new SampleData (no reference taken) of length frames, the file's channels and one stream, holding
    // frames [r.start, r.end) from its start and zeros after them; all zeros when the conversion fails.
    // Throws the File exceptions (EOSException when the file is shorter than its header says).
    SampleData* readRange(SampleRange r, uint64_t length);
    // Frames [r.start, r.end) into out from its first frame; the conversion's result. Frames past the
    // file's length read as zeros.
    bool readRange(SampleRange r, SampleData* out);
    // The bytes of the file that readRange reads for frames r: those of the frames the file holds.
    uint64_t bytesReadForRange(SampleRange r);

private:
    // The part of r that lies within the file's length.
    SampleRange framesInFile(SampleRange r) const;
};

} // namespace engine
