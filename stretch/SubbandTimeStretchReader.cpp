/*
 * Serves stretch grains with source frames, either full band from the inherited ring or from one
 * of the band rings. Band frames are made on demand: readFrames calls fillBands until the filtered
 * count covers the request, and fillBands in turn pulls source frames into the inherited ring.
 * initFilterbank has to come before the first band read.
 */
#include "stretch/SubbandTimeStretchReader.h"

#include "src/main/cpp/vecmath/RealFft.h"

#include <cstring>
#include <new>

namespace mvr::core {

SubbandTimeStretchReader::SubbandTimeStretchReader()
    : mBandRings(new float[size_t(2 * BANDS) * RING_FRAMES]()),
      mInput(static_cast<float*>(vecmath::allocateAligned(BLOCK_FRAMES * sizeof(float)))) {
    if (mInput == nullptr)
        throw std::bad_alloc();
}

SubbandTimeStretchReader::~SubbandTimeStretchReader() {
    vecmath::freeAligned(mInput);
}

void SubbandTimeStretchReader::initFilterbank(float const* splits, float sourceSampleRate) {
    mFilterbank.init(BANDS, 2, KERNEL_LENGTH, KERNEL_CENTRE, splits, sourceSampleRate, false);
}

void SubbandTimeStretchReader::resetAll() {
    // The band rings keep their old contents; with the count at 0, readFrames refills them before
    // it reads.
    reset();
    mFilteredCount = 0;
}

// Stretch tasks.
void SubbandTimeStretchReader::fillBands(TimeStretchReader& source) {
    // The block starts half a kernel early. At count 0 it spans frames -512 to 7679, so 7680
    // source frames must be buffered to give band frames 0 to 7167.
    int64_t const first = mFilteredCount - KERNEL_CENTRE;
    for (int c = 0; c < 2; ++c) {
        bool ok = true;
        while (ok && getBufferedCount() < first + BLOCK_FRAMES)
            ok = fill(source);
        if (ok) {
            float const* ring = channel(c);
            for (int k = 0; k < BLOCK_FRAMES; ++k) {
                int64_t const f = first + k;
                mInput[k] = f < 0 ? 0.0f : ring[f & (RING_FRAMES - 1)];
            }
        } else {
            std::memset(mInput, 0, BLOCK_FRAMES * sizeof(float));
        }
        float* rings[BANDS];
        for (int b = 0; b < BANDS; ++b)
            rings[b] = bandRing(c, b);
        // Output k of the block is band frame first + KERNEL_CENTRE + (k - (KERNEL_LENGTH - 1)), which for the
        // first new output is the filtered count itself: zero phase.
        mFilterbank.filter(mInput, rings, int(mFilteredCount & (RING_FRAMES - 1)), RING_FRAMES);
    }
    // Advanced once, after both channels, because both place their block by the same count.
    mFilteredCount += STEP_FRAMES;
}

// Stretch tasks.
void SubbandTimeStretchReader::readFrames(TimeStretchReader& source, bool fromBands, int band, int64_t start,
                                          int64_t count, int channelIndex, float* out) {
    if (count <= 0)
        return;
    float const* ring;
    if (fromBands) {
        // Ends even when the source fails, since fillBands raises the count on each call.
        while (mFilteredCount < start + count)
            fillBands(source);
        ring = bandRing(channelIndex, band);
    } else {
        while (getBufferedCount() < start + count) {
            if (!fill(source)) {
                std::memset(out, 0, size_t(count) * sizeof(float));
                return;
            }
        }
        ring = channel(channelIndex);
    }
    for (int64_t k = 0; k < count; ++k) {
        // The mask wraps the position into the ring, so a frame more than one ring length behind
        // the count would read newer audio.
        int64_t const f = start + k;
        out[k] = f < 0 ? 0.0f : ring[f & (RING_FRAMES - 1)];
    }
}

} // namespace mvr::core
