// The in-house grain stretcher of the stretch (1) and stretch_subbands (3) warp modes: granular overlap-add
// on two alternating voices. Every grain length a new grain starts on the voice that is not playing while
// the other fades out, placed so that it is heard centred on the stretcher's source position (a grain read
// faster than the timeline starts behind it); its start is then moved back by up to a search range so that
// its waveform lines up with what the other voice plays (a decimated squared-difference search that takes
// the nearest candidate that matches, and leaves the grain where it is when none does). A transient ahead
// turns the next grain into an onset grain that starts a fade length before it, plays longer and is never
// moved. With sub-bands each of four bands of a grain is aligned and played from its own offset.
//
// Threads: built, reset and run by the owning engine's stretch tasks ("Audio Task" threads, or the
// rendering thread offline), one at a time. The constructor allocates every buffer; reset and process
// allocate, lock and call the system for nothing. The process-wide fade and onset-extension settings are
// read as relaxed atomics: the fade at the next reset, the extension at the next grain.
#pragma once

#include "model-gen/mavro_core/PreserveTransientsMode.h"
#include "model-gen/mavro_core/WarpGrainSize.h"
#include "model-gen/mavro_core/WarpMode.h"
#include "src/main/cpp/dsp/StereoPolyphaseIIRFilter.h"
#include "src/main/include/engine/vector/AlignedArrays.h"
#include "stretch/SubbandTimeStretchReader.h"
#include "stretch/TimeStretchWorker.h"

#include <cstdint>
#include <memory>

namespace mvr::core {

extern float const SUBBAND_SPLIT_FREQS[4];
extern double const SUBBAND_SEARCH_RANGE_MS[4];

// Decimation by 2^shift: dst[i] is the mean of src[(i << shift) ... (i << shift) + 2^shift).
void undersample(float* dst, int shift, int count, float const* src);
// The same over the mean of two channels.
void undersample2(float* dst, int shift, int count, float const* a, float const* b);
// Sums over n rounded up to a multiple of 4 (four lanes at a time); n = 0 gives 0.
float calcGrainSquaredSum(float const* a, unsigned n);
float calcDiffSquare(float const* a, float const* b, unsigned n);
float calcDiff(float const* a, float const* b, unsigned n);

class DREVANO : public TimeStretchWorker {
public:
    static constexpr int BANDS = SubbandTimeStretchReader::BANDS;
    static constexpr int WINDOW_SAMPLES = 1024;
    static constexpr int SCRATCH_FRAMES = 16384;
    // Source frames every comparison window covers, whatever the decimation.
    static constexpr int MATCH_FRAMES = 512;
    static constexpr int64_t NO_FADE_OUT_LIMIT = (int64_t(1) << 62) - 1;
    static constexpr double ANTI_ALIASING_RATE = 1.2;
    // How near (a share of the reference's energy) a candidate of the grain start's search must come to
    // move the grain.
    static constexpr float NEAREST_MATCH = 0.1f;

    // One grain player. The stretcher sets every field when a grain starts on it.
    struct voice {
        int32_t fadePosition = 0;
        int32_t framesRemaining = 0;
        int32_t bandCount = 0;
        int32_t channelCount = 0;
        bool audible = false;
        int32_t bandOffsets[BANDS] = {};
        int64_t readPosition = 0;
        int64_t step = 0;
        bool active = false;
        int64_t fadeOutLimit = 0;
        bool antiAliasing = false;
        engine::StereoPolyphaseIIRFilter filter;

        voice();
        bool usesSubband() const { return bandCount > 1; }
        void initForGrain(bool audible_, bool antiAliasing_) {
            audible = audible_;
            antiAliasing = antiAliasing_;
        }
        // Renders frameCount frames into left and right (written, or added to with add); stretch tasks.
        void processVoice(TimeStretchReader& reader, DREVANO* stretcher, float* left, float* right, unsigned frameCount,
                          bool, bool add);

    private:
        template <int Read, int Bands, int Channels>
        void render(TimeStretchReader& reader, DREVANO& stretcher, float* left, float* right, unsigned frameCount,
                    bool add);
    };

    // Throws std::bad_alloc. reset() must run before the first process().
    DREVANO(int channelCount, int sourceSampleRate, int outputSampleRate, bool useSubbands,
            PreserveTransientsModeEnum preserveTransientsMode, bool onsetFlag, WarpGrainSizeEnum grainSize);
    ~DREVANO() override;

    void reset() override;
    void process(TimeStretchReader& reader, TimeStretchWriter& writer, unsigned frameCount, engine::SampleTime rate,
                 float pitchFactor, float formantShift, engine::BeatTime beatTimeDiff) override;

    void startGrain(TimeStretchReader& reader, int, float pitchFactor, engine::BeatTime);
    void processRange(TimeStretchReader& reader, TimeStretchWriter& writer, unsigned frameCount,
                      engine::SampleTime rate);
    bool scheduleOnset(int frames);
    int calculateGrainLength(bool onsetGrain) const;

    void stop(bool keepFades);
    void extendGrain(int frames);
    void setTimeToStartNextGrain(int frames);
    void setWarpMode(WarpModeEnum mode, WarpGrainSizeEnum size);
    void setOnsetBehaviour(PreserveTransientsModeEnum mode, bool flag);
    int64_t calculateGrainTime(engine::BeatTime) const;
    void updateFadeLength();
    void updateParameters();
    void validateGrains() {}

    // The grain start's alignment search for one band as a stand-alone measure: the index of the best of
    // count candidate windows (0 when count <= 0).
    int bestSimilarityMatchSimpleDifferential(int, engine::float_array const& reference,
                                              engine::float_array const& candidates, int count, int length) const;
    // Two further measures, unused by the grain start; both return a negated lag.
    static int bestSimilarityNaiveCrossCorrelation(float const* a, float const* b);
    static int bestSimilarityPeaks(float const* a, float const* b);
    // The offset (between -P and 0) for band `band` of a grain starting at P against the previous voice's
    // position Q, searched over range R.
    int32_t alignBand(TimeStretchReader& source, int band, int64_t P, int64_t Q, int32_t R, bool fromBands);
    // The largest search span the scratch and the windows hold at this decimation.
    int32_t maxSearchSpan() const;

    SubbandTimeStretchReader& getReader() { return reader; }

    // The state, read by the tests.
    int32_t sourceSampleRate;
    double sourceSampleRateD;
    int32_t outputSampleRate;
    double outputSampleRateD;
    voice voices[2];
    int32_t currentVoice = 0;
    int64_t position = 0;
    int32_t framesToNextGrain = 0;
    bool onsetGrainPending = true;
    int32_t onsetStartCorrection = 0;
    bool startAtFullGain = false;
    int64_t lastOnsetGrainStart = 0;
    int32_t grainStartRequest = -1;
    int64_t nextOnset = 0;
    int32_t fadeLength = 0;
    int32_t searchRange = 0;
    int32_t bandSearchRanges[BANDS] = {};
    int32_t undersampleShift = 2;
    bool useSubbands;
    PreserveTransientsModeEnum preserveTransientsMode;
    bool onsetFlag;
    WarpGrainSizeEnum grainSize;
    WarpModeEnum warpMode = WarpModeEnum::RAW;
    engine::float_array referenceWindow;
    engine::float_array candidateWindow;

private:
    // Frames held by the rendering: source frames up to `last` in the full band (false when a read
    // failed) or the bands.
    bool ensureFullBand(TimeStretchReader& source, int64_t last);
    void ensureBands(TimeStretchReader& source, int64_t last);

    SubbandTimeStretchReader reader;
    engine::float_array mScratch[2];
    engine::float_array mRangeLeft;
    engine::float_array mRangeRight;
    float const* mFadeTable = nullptr;
    // The rate of the current call, which places the grains it starts.
    engine::SampleTime mRate = 0;
};

} // namespace mvr::core
