// The media layer's reference-counted buffer of float samples: what sample files are read into, what the
// disk streamer keeps block by block and what rendering hands to the file writer.
//
// Up to 12 streams of one or two channels, all in one 32-byte-aligned block: every channel has 64 zero
// bytes before its first sample and at least 64 after its last (its region is roundUp8(length) frames
// + 128 bytes), so vector code may run over whole groups of 4 and 8 frames without bounds checks. The
// shape never changes. Shared read-only between threads once filled; the count is atomic.
#pragma once

#include "base/core/Object.h"

#include <cstdint>

namespace engine {

class AudioBuffer;

class SampleData : public base::core::RefCountable {
public:
    static constexpr unsigned MAX_STREAMS = 12;

    // Count 0; throws std::bad_alloc.
    SampleData(uint64_t frames, unsigned channels);
    // The flag is not used.
    SampleData(uint64_t length, unsigned channels, unsigned streams, bool);
    // One stream whose frames [0, length) the caller writes before anyone reads them: only the guard
    // bytes and the rest of the last group of 8 are zeroed (a stream's loads write every frame they
    // hold, so zeroing them first doubled the stores). Throws std::bad_alloc.
    enum Unfilled { UNFILLED };
    SampleData(uint64_t length, unsigned channels, Unfilled);
    ~SampleData() override;

    uint64_t length() const { return mLength; }
    unsigned numChannels() const { return mChannels; }
    unsigned numStreams() const { return mStreams; }
    float* data(unsigned channel, unsigned stream = 0) const { return mData[stream][channel]; }
    float* getDataPtrAtIndex(unsigned channel, unsigned stream, uint64_t index, unsigned) const {
        return mData[stream][channel] + index;
    }
    float* const* stream(unsigned s) const { return mData[s]; }

    void clear();
    void zeroData(int start, int count);
    void copyData(SampleData* src, int srcOffset, int dstOffset, int count);
    // Eight frames per step (count rounded up to 8); both offsets must be multiples of 4.
    void addData(SampleData* src, int srcOffset, int dstOffset, int count);
    void fromInterleavedBuffer(float const* src);
    void toInterleavedBuffer(float* dst) const;
    void toInterleavedBuffer(float* dst, uint64_t start, uint64_t count) const;
    // Reads with the buffer's state word as the frame stride: a compressed buffer gives its constant.
    void fromAudioBuffer(AudioBuffer const& b);

private:
    // Channels 0 and 1 of every stream, as far as the channel count reaches.
    unsigned walkedChannels() const { return mChannels < 2 ? mChannels : 2; }

    uint64_t mLength;
    unsigned mChannels;
    unsigned mStreams;
    float* mData[MAX_STREAMS][2] = {};
    void* mStorage = nullptr;
};

} // namespace engine
