/*
 * Turns a range of frames into float channels: the range is cut to what the file holds,
 * requestRange gives its bytes, one seek and one read fetch them, and interpretRange converts
 * them. What the file cannot supply becomes zeros, so a caller may ask past the end. The
 * allocating readRange is built on the other one and adds the zeros up to its own length.
 */
#include "src/main/cpp/io/StreamingSampleFile.h"

#include "src/main/cpp/io/SampleData.h"

#include <cstring>
#include <memory>

namespace engine {

SampleData* StreamingSampleFile::readRange(SampleRange r, uint64_t length) {
    // Every frame is written below: what the file holds, zeros after it, or zeros throughout.
    std::unique_ptr<SampleData> out(new SampleData(length, mDescription.channels, SampleData::UNFILLED));
    if (!readRange(r, out.get())) {
        out->clear();
        return out.release();
    }
    uint64_t const frames = uint64_t(r.end - r.start);
    // The inner call filled only the frames of r: with length 1000 and r [0, 600), the last 400
    // values are zeroed here.
    for (unsigned c = 0; c < out->numChannels() && c < 2; ++c)
        std::memset(out->data(c) + frames, 0, (length - frames) * sizeof(float));
    return out.release();
}

bool StreamingSampleFile::readRange(SampleRange r, SampleData* out) {
    if (out == nullptr || r.start < 0 || r.end < r.start)
        return false;
    uint64_t const frames = uint64_t(r.end - r.start);
    // interpretRange takes an unsigned count, so a range beyond 32 bits is refused rather than cut
    // short.
    if (frames > out->length() || frames > 0xFFFFFFFFu)
        return false;
    SampleRange const inFile = framesInFile(r);
    uint64_t const readable = uint64_t(inFile.end - inFile.start);
    bool converted = true;
    if (readable > 0) {
        SampleRange const bytes = requestRange(inFile);
        uint64_t const n = uint64_t(bytes.end - bytes.start);
        std::unique_ptr<unsigned char[]> buffer(new unsigned char[n]);
        file().seek(bytes.start, File::SEEK_FROM_DATA_OFFSET);
        file().readReq(buffer.get(), n);
        converted = interpretRange(buffer.get(), out, unsigned(readable));
    } else {
        // Zero frames still go through the converter, so an unknown format gives false here too.
        converted = interpretRange(nullptr, out, 0);
    }
    if (converted && readable < frames)
        for (unsigned c = 0; c < out->numChannels() && c < 2; ++c)
            std::memset(out->data(c) + readable, 0, (frames - readable) * sizeof(float));
    return converted;
}

uint64_t StreamingSampleFile::bytesReadForRange(SampleRange r) {
    if (r.start < 0 || r.end <= r.start)
        return 0;
    SampleRange const inFile = framesInFile(r);
    if (inFile.end <= inFile.start)
        return 0;
    SampleRange const bytes = requestRange(inFile);
    return uint64_t(bytes.end - bytes.start);
}

SampleRange StreamingSampleFile::framesInFile(SampleRange r) const {
    // Only the frames the file holds are read: past them lie other chunks or the end of the file.
    int64_t const held = int64_t(mDescription.length);
    // With 100 frames held, [90, 120) becomes [90, 100), and [150, 180) becomes the empty [150,
    // 150).
    return SampleRange(r.start, r.end < held ? r.end : (r.start < held ? held : r.start));
}

} // namespace engine
