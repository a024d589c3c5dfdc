// The source buffer of the grain stretcher: the last 65536 frames of both channels, and on demand the same
// frames split into four linear-phase bands (zero delay, summing to the full band) so that a grain can play
// each band from its own offset. The split runs by FFT fast convolution in steps of 7168 frames.
//
// Threads: inside the owning stretcher's stretch tasks only. Everything is allocated by the constructor
// and initFilterbank; fillBands and readFrames allocate and lock nothing.
#pragma once

#include "src/main/cpp/dsp/FirFilterbank.h"
#include "stretch/BufferingTimeStretchReader.h"

#include <cstdint>
#include <memory>

namespace mvr::core {

class SubbandTimeStretchReader : public BufferingTimeStretchReader<65536> {
public:
    static constexpr int BANDS = 4;
    static constexpr int KERNEL_LENGTH = 1025;
    static constexpr int KERNEL_CENTRE = 512;
    static constexpr int BLOCK_FRAMES = 8192;
    // New band frames per filter block: the block less the kernel's reach.
    static constexpr int STEP_FRAMES = BLOCK_FRAMES - KERNEL_LENGTH + 1;

    // Throws std::bad_alloc.
    SubbandTimeStretchReader();
    ~SubbandTimeStretchReader() override;

    // Designs the four band kernels for the source rate (split points: the first three of `splits`).
    void initFilterbank(float const* splits, float sourceSampleRate);
    // Both counts back to 0.
    void resetAll();

    // Splits the next STEP_FRAMES frames of both channels into the band rings. A failed source read leaves
    // that channel's block silent; the filtered count advances in any case.
    void fillBands(TimeStretchReader& source);
    // count frames of one channel, full band or band `band`, from `start` into out; frames before 0 are 0.
    // A failed full-band read clears all count frames.
    void readFrames(TimeStretchReader& source, bool fromBands, int band, int64_t start, int64_t count, int channel,
                    float* out);

    int64_t getFilteredCount() const { return mFilteredCount; }
    float* bandRing(int channel, int band) { return mBandRings.get() + size_t(channel * BANDS + band) * RING_FRAMES; }
    float const* bandRing(int channel, int band) const {
        return mBandRings.get() + size_t(channel * BANDS + band) * RING_FRAMES;
    }
    engine::firFilterbank const& getFilterbank() const { return mFilterbank; }

private:
    int64_t mFilteredCount = 0;
    engine::firFilterbank mFilterbank;
    std::unique_ptr<float[]> mBandRings;
    float* mInput; // one filter block, aligned
};

} // namespace mvr::core
