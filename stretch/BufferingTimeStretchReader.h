// The source ring that most stretch workers embed: frames pulled from the engine's reader in chunks of
// 2048 and kept for N frames per channel, with sinc-interpolated samples at 32.32 positions.
//
// Threads: inside the owning worker's stretch tasks only; no locks, no allocation after construction.
#pragma once

#include "src/main/cpp/dsp/SharedConstants.h"
#include "stretch/TimeStretchReader.h"

#include <cstdint>
#include <memory>

namespace mvr::core {

template <int N>
class BufferingTimeStretchReader {
public:
    static constexpr int RING_FRAMES = N;
    static constexpr int CHUNK_FRAMES = 2048;
    static_assert((N & (N - 1)) == 0, "the ring wraps with a mask");

    BufferingTimeStretchReader() : mRing(new float[2 * size_t(N)]()) {}
    virtual ~BufferingTimeStretchReader() = default;
    BufferingTimeStretchReader(BufferingTimeStretchReader const&) = delete;
    BufferingTimeStretchReader& operator=(BufferingTimeStretchReader const&) = delete;

    // Called after each chunk entered the ring.
    virtual void onFramesBuffered(int64_t firstFrame, int count) {
        (void)firstFrame;
        (void)count;
    }

    void reset() { mBufferedCount = 0; }
    int64_t getBufferedCount() const { return mBufferedCount; }
    float* channel(int c) { return mRing.get() + size_t(c) * N; }
    float const* channel(int c) const { return mRing.get() + size_t(c) * N; }
    // Frame f (not below 0, within the last N buffered frames) of channel c.
    float at(int c, int64_t f) const { return channel(c)[f & (N - 1)]; }

    // Reads one more chunk into the ring; false on a read underrun (nothing buffered).
    bool fill(TimeStretchReader& reader) {
        float const* left = nullptr;
        float const* right = nullptr;
        if (!reader.read(CHUNK_FRAMES, left, right))
            return false;
        int const start = int(mBufferedCount & (N - 1));
        float* l = channel(0);
        float* r = channel(1);
        // N is a multiple of the chunk, so a chunk never wraps.
        for (int i = 0; i < CHUNK_FRAMES; ++i) {
            l[start + i] = left[i];
            r[start + i] = right[i];
        }
        onFramesBuffered(mBufferedCount, CHUNK_FRAMES);
        mBufferedCount += CHUNK_FRAMES;
        return true;
    }

    // The sample of one channel at a 32.32 position: a 16-tap windowed sinc over the frames i - 7 ... i + 8
    // around the integer frame i, frames before the start reading as zeros. 0 on a read underrun; the
    // missing chunk is read again by the next fetch that needs it.
    float getInterpolatedSample(TimeStretchReader& reader, int64_t position, int c) {
        int64_t const i = position >> 32;
        while (mBufferedCount < i + 9) {
            if (!fill(reader))
                return 0.0f;
        }
        return interpolate(channel(c), position);
    }

    // The same interpolation on any ring of N frames indexed like the source ring (all 16 frames buffered).
    static float interpolate(float const* ring, int64_t position) {
        int64_t const i = position >> 32;
        alignas(16) float taps[16];
        for (int k = 0; k < 16; ++k) {
            int64_t const f = i - 7 + k;
            taps[k] = f < 0 ? 0.0f : ring[f & (N - 1)];
        }
        return engine::shared_constants::sinc_table_default.lookup(uint32_t(uint64_t(position)), taps, 0);
    }

private:
    static_assert(N % CHUNK_FRAMES == 0);
    int64_t mBufferedCount = 0;
    std::unique_ptr<float[]> mRing;
};

} // namespace mvr::core
