// The Vamp plug-in OnsetFinder: finds the onsets (transients) of a mono signal.
//
// Each block is split into four bands (BandSplitter); a detector then makes one step per four band
// samples: slow and fast envelopes per band, the sum of the logarithms of their ratios, a 24-step and
// a doubled 200-step running mean of that sum, and a rise from a trough to the next peak of the smoothed
// curve reported as one onset, dated by looking back to the half-rise point. A block is analysed when
// the next one arrives (its filters need the samples after it), so its onsets come with the next
// process() call; the last block's come from getRemainingFeatures().
//
// Life: created by the host with the input rate -> initialise (allocates the block buffers and designs
// the filters) -> process per block -> getRemainingFeatures -> destroyed. The detector state carries on
// across blocks. One host thread at a time; process() allocates only the features it returns.
#pragma once

#include "analysis/Averager.h"
#include "analysis/BandSplitter.h"
#include "base/core/Object.h"
#include "src/main/cpp/dsp/Delay.h"
#include "src/main/cpp/io/SampleData.h"

#include <vamp-sdk/Plugin.h>

#include <cstdint>
#include <xmmintrin.h>

namespace analysis {

class OnsetFinder : public Vamp::Plugin {
public:
    static constexpr unsigned SLOTS = 3;
    static constexpr unsigned STEP_SAMPLES = 4;

    explicit OnsetFinder(float inputSampleRate);
    ~OnsetFinder() override;

    unsigned int getVampApiVersion() const override { return 2; }
    std::string getIdentifier() const override { return "OnsetFinder"; }
    std::string getName() const override { return "Onset Finder"; }
    std::string getDescription() const override { return "Detect transients"; }
    std::string getMaker() const override { return "Quenda Studio"; }
    std::string getCopyright() const override { return "Copyright Quenda Studio. All rights reserved."; }
    int getPluginVersion() const override { return 2; }

    ParameterList getParameterDescriptors() const override;
    float getParameter(std::string identifier) const override;
    void setParameter(std::string identifier, float value) override;

    ProgramList getPrograms() const override { return {}; }
    std::string getCurrentProgram() const override { return ""; }
    void selectProgram(std::string) override {}

    // Refuses a channel count other than 1 and a block shorter than the filters' first segment.
    bool initialise(size_t channels, size_t stepSize, size_t blockSize) override;
    void reset() override;

    InputDomain getInputDomain() const override { return TimeDomain; }
    size_t getPreferredBlockSize() const override { return 65536; }
    size_t getPreferredStepSize() const override { return 0; }
    size_t getMinChannelCount() const override { return 1; }
    size_t getMaxChannelCount() const override { return 1; }

    OutputList getOutputDescriptors() const override;
    FeatureSet process(float const* const* inputBuffers, Vamp::RealTime timestamp) override;
    FeatureSet getRemainingFeatures() override;

    // For tests: detector steps made so far, and the noise floor as an amplitude.
    uint64_t getStepCount() const { return mSteps; }
    float getNoiseFloorAmplitude() const { return mNoiseFloorAmplitude; }

private:
    // Filters the block in slot `current` with its neighbours (-1: none) and runs the detector over it.
    void analyse(int previous, int current, int next, FeatureSet& features);
    void detectorStep(__m128 x, __m128 floor, uint64_t position, Vamp::RealTime const& blockStart,
                      FeatureSet& features);

    float mInputSampleRate;
    Vamp::RealTime mLastOnset;
    uint64_t mProcessingLength = 0;
    BandSplitter mSplitter;
    int32_t mChannels = 0;
    int32_t mBlockSize = 0;
    int32_t mBlocksReceived = 0;
    int32_t mSlotIndex = 0;
    base::core::SmartPtr<engine::SampleData> mSlots[SLOTS];
    Vamp::RealTime mSlotTimes[SLOTS];
    base::core::SmartPtr<engine::SampleData> mBandOutput;
    __m128 mSlow;
    __m128 mFast;
    float mTroughValue = 0.0f;
    int32_t mStepsSinceTrough = 0;
    Averager mAverage200;
    Averager mAverage24;
    engine::SampleDelay mAverage24History;
    engine::SampleDelay mCurveHistory;
    float mRaiseThreshold = 12.0f;
    float mNoiseFloor = -60.0f;
    float mNoiseFloorAmplitude = 0.001f;
    uint64_t mSteps = 0;
};

} // namespace analysis
