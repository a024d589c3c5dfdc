// The "stretch_subbands_24" warp mode. The reader splits the source into B bands, follows each band's
// amplitude envelope and keeps every band divided by it (flattened). The worker runs one read voice per
// band at the sample's own speed; a voice that drifted too far from the timeline jumps back near it at an
// upward zero crossing, to the best-matching position, with a crossfade. Each band is then multiplied by
// the source's envelope at the timeline, so the loudness contour stays in time while the fine structure is
// re-used. At transients every band restarts together.
//
// Threads: built and run by the voice's stretch tasks; process allocates and locks nothing. The large
// rings are zeroed pages from the system. The fade time and filter length are read at construction, the
// amplifier switch and the solo band (relaxed atomics) on every band sample.
#pragma once

#include "model-gen/mavro_core/PreserveTransientsMode.h"
#include "model-gen/mavro_core/WarpGrainSize.h"
#include "src/main/cpp/dsp/Delay.h"
#include "src/main/cpp/dsp/FirFilterbank.h"
#include "stretch/BufferingTimeStretchReader.h"
#include "stretch/TimeStretchWorker.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace mvr::core {

// Zero-filled floats straight from the system (calloc of this size maps fresh pages).
struct ZeroedFloats {
    explicit ZeroedFloats(size_t count);
    float* get() const { return data.get(); }
    struct Free {
        void operator()(float* p) const { std::free(p); }
    };
    std::unique_ptr<float, Free> data;
};

template <int B, int C>
class SubbandEnvelopeFollowingTimeStretchReader : public BufferingTimeStretchReader<65536> {
public:
    static_assert(B == 24, "band edges exist for 24 bands");
    static_assert(C == 1 || C == 2);
    static constexpr int KERNEL_LENGTH = 4097;
    static constexpr int ALIGNMENT = 2048;
    static constexpr int BLOCK_FRAMES = 8192;
    static constexpr int STEP_FRAMES = 4096;
    // A band's averaging lines hold at most this many frames.
    static constexpr int MAX_ENVELOPE_LENGTH = 16384;
    static constexpr float EDGES[24] = {100,  200,  300,  400,  510,  630,  770,  920,  1080, 1270, 1480,  1720,
                                        2000, 2320, 2700, 3150, 3700, 4400, 5300, 6400, 7700, 9500, 12000, 20000};

    explicit SubbandEnvelopeFollowingTimeStretchReader(float sourceRate);
    ~SubbandEnvelopeFollowingTimeStretchReader() override;

    // Both averaging lines of band k get length frames (1 ... MAX_ENVELOPE_LENGTH).
    void setEnvelopeLength(int band, int length);
    int envelopeLength(int band) const { return mLength[band]; }
    void resetAll() {
        reset();
        mFilteredCount = 0;
    }

    // Splits, follows and flattens the next STEP_FRAMES source frames.
    void fillUntil(TimeStretchReader& reader);
    void fillTo(TimeStretchReader& reader, int64_t filtered) {
        while (mFilteredCount < filtered)
            fillUntil(reader);
    }
    int64_t getFilteredCount() const { return mFilteredCount; }

    float band(int c, int b, int64_t frame) const { return mBands.get()[(size_t(c) * B + b) * RING + idx(frame)]; }
    float envelope(int c, int b, int64_t frame) const { return mEnvelope.get()[(idx(frame) * B + b) * C + c]; }
    float flattened(int c, int b, int64_t frame) const {
        return frame < 0 ? 0.0f : mFlattened.get()[(idx(frame) * B + b) * C + c];
    }
    // What a band's zero crossings are looked for in: the flattened band, summed over the channels.
    float crossingSignal(int b, int64_t frame) const {
        if (frame < 0)
            return 0.0f;
        if constexpr (C == 2)
            return mSum.get()[idx(frame) * B + b];
        else
            return flattened(0, b, frame);
    }
    float derivativeScale(int b) const { return mDerivativeScale[b]; }
    engine::firFilterbank const& getFilterbank() const { return mBank; }

    // The rings themselves, for the worker's per-sample loop (frame f at index f mod RING, as above).
    static constexpr int RING = 65536;
    static_assert(RING % STEP_FRAMES == 0, "a block of the band rings never wraps");
    float const* envelopeRing() const { return mEnvelope.get(); }
    float const* flattenedRing() const { return mFlattened.get(); }

private:
    static size_t idx(int64_t frame) { return size_t(frame & (RING - 1)); }

    int64_t mFilteredCount = 0;
    engine::firFilterbank mBank;
    float* mInput;
    ZeroedFloats mBands{size_t(C) * B * RING};
    ZeroedFloats mEnvelope{size_t(RING) * B * C};
    ZeroedFloats mFlattened{size_t(RING) * B * C};
    ZeroedFloats mSum{C == 2 ? size_t(RING) * B : 1};
    ZeroedFloats mFollower{size_t(3) * STEP_FRAMES}; // the envelope follower's amplitudes, line outputs, averages
    float mDerivativeScale[B];
    float mPrevious[B][C] = {};
    int mLength[B] = {};
    float mScale[B] = {};
    double mSums[B][C][2] = {};
    std::vector<std::unique_ptr<engine::SampleDelay>> mLines; // [band][channel][2]
};

template <int B, int C>
class MK2TimeStretchWorker : public TimeStretchWorker {
public:
    using Reader = SubbandEnvelopeFollowingTimeStretchReader<B, C>;
    static constexpr int64_t NO_TRANSIENT = INT64_MAX;

    MK2TimeStretchWorker(int32_t channels, int32_t sourceRate, int32_t engineRate,
                         PreserveTransientsModeEnum preserveTransients, WarpGrainSizeEnum grainSize);

    // Per-band drift limits in milliseconds.
    static std::array<double, B> getTimes();

    void reset() override;
    void process(TimeStretchReader& reader, TimeStretchWriter& writer, unsigned frames, engine::SampleTime rate,
                 float pitchFactor, float formantShift, engine::BeatTime beatTimeDiff) override;
    // The new read position of band k near target: the least-cost match of the old voice's last two
    // flattened frames within range frames around it; the first of equal costs wins.
    int64_t findBestOffset(TimeStretchReader& reader, int band, int64_t oldPosition, int64_t target, int64_t range);

    Reader& getReader() { return mReader; }
    int32_t envelopeLength(int band) const { return mReader.envelopeLength(band); }
    int32_t longestEnvelopeLength() const { return mLongest; }
    int32_t crossfadeLength(int band) const { return mCrossfade[band]; }
    engine::SampleTime getCurrentPosition(int band) const { return mCurrent[band]; }
    engine::SampleTime getOldPosition(int band) const { return mOld[band]; }
    int32_t getFadeCounter(int band) const { return mFadeCounter[band]; }
    int32_t getFadeTotal(int band) const { return mFadeTotal[band]; }
    engine::SampleTime getTimelinePosition() const { return mTimeline; }

private:
    // The flattened band at a 32.32 position, per channel, linearly interpolated; flattened is the
    // reader's ring and length the band's envelope length.
    void readBand(TimeStretchReader& reader, float const* flattened, int band, int64_t length, int64_t position,
                  float* out);

    Reader mReader;
    int32_t mLongest = 0;
    int32_t mCrossfade[B];
    engine::SampleTime mCurrent[B] = {};
    engine::SampleTime mOld[B] = {};
    int32_t mFadeCounter[B] = {};
    int32_t mFadeTotal[B] = {};
    engine::SampleTime mTimeline = 0;
    int32_t mPreserveTransients;
    int32_t mGrainSize;
    int64_t mNextTransient = NO_TRANSIENT;
};

extern template class SubbandEnvelopeFollowingTimeStretchReader<24, 1>;
extern template class SubbandEnvelopeFollowingTimeStretchReader<24, 2>;
extern template class MK2TimeStretchWorker<24, 1>;
extern template class MK2TimeStretchWorker<24, 2>;

} // namespace mvr::core
