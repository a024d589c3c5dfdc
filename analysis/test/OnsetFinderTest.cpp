// The onset finder as a plug-in object: its initialisation, its detector and when its onsets arrive.
#include "analysis/OnsetFinder.h"
#include "analysis/test/AnalysisTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using analysis::OnsetFinder;
using Vamp::RealTime;

constexpr float RATE = 48000.0f;
// At 48000 Hz a block lasts about 1.365 seconds.
constexpr size_t BLOCK = 65536;

// One feature flattened for the tests: its timestamp in seconds, its single value as the rise, and
// the call that delivered it.
struct Onset {
    double seconds;
    float rise;
    int call; // the process() call that returned it; -1 for getRemainingFeatures
};

// Runs the finder over the signal in back-to-back blocks (the last one padded with zeros).
std::vector<Onset> findOnsets(OnsetFinder& finder, std::vector<float> signal, size_t block = BLOCK) {
    std::vector<Onset> onsets;
    // Rounds up, so a partial last block still counts: 201600 frames make 4 blocks of 65536. An
    // empty signal makes none, and only getRemainingFeatures is called.
    size_t const blocks = (signal.size() + block - 1) / block;
    signal.resize(blocks * block, 0.0f);
    auto collect = [&](OnsetFinder::FeatureSet const& features, int call) {
        // Features are keyed by output number. A call without onsets may have no entry for output
        // 0, which counts as an empty list.
        auto const found = features.find(0);
        if (found == features.end())
            return;
        for (auto const& f : found->second) {
            EXPECT_TRUE(f.hasTimestamp);
            EXPECT_EQ(f.values.size(), 1u);
            EXPECT_EQ(f.label, "");
            // The checks above do not stop the test; at(0) throws on an empty value list where an
            // index would read out of bounds.
            onsets.push_back({double(f.timestamp.sec) + f.timestamp.nsec * 1e-9, f.values.at(0), call});
        }
    };
    for (size_t b = 0; b < blocks; ++b) {
        // process expects an array of channel pointers; with one channel, the address of this
        // single pointer serves as that array.
        float const* channel = &signal[b * block];
        collect(finder.process(&channel, RealTime::frame2RealTime(long(b * block), unsigned(RATE))), int(b));
    }
    // The finder holds its latest block back until the next call, so without this the last block's
    // onsets would be lost.
    collect(finder.getRemainingFeatures(), -1);
    return onsets;
}

TEST(OnsetFinder, InitialiseAcceptsOneChannelAndBlocksTheFiltersCanRead) {
    struct Case {
        size_t channels, step, block;
        bool accepted;
    };
    // 7936 is the smallest block accepted and 7935 the largest refused. A step of 0 passes here,
    // although process then refuses to work, as the next test shows.
    Case const cases[] = {
        {1, 65536, 65536, true},  {1, 7936, 7936, true},  {1, 0, 8192, true},     {0, 65536, 65536, false},
        {2, 65536, 65536, false}, {1, 4096, 4096, false}, {1, 7935, 7935, false},
    };
    for (Case const& c : cases) {
        OnsetFinder finder(RATE);
        EXPECT_EQ(finder.initialise(c.channels, c.step, c.block), c.accepted)
            << c.channels << " channels, step " << c.step << ", block " << c.block;
    }
}

TEST(OnsetFinder, ProcessWithoutInitialisationReportsAndReturnsNothing) {
    // Never initialised, and initialised with a step size of 0 (no processing length).
    for (bool initialise : {false, true}) {
        OnsetFinder finder(RATE);
        if (initialise) {
            ASSERT_TRUE(finder.initialise(1, 0, BLOCK));
        }
        std::vector<float> block(BLOCK, 0.5f);
        float const* channel = block.data();
        // Captures only what process writes, so the exact comparison below covers its single
        // message.
        testing::internal::CaptureStderr();
        OnsetFinder::FeatureSet const features = finder.process(&channel, RealTime::zeroTime);
        std::string const error = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(features.empty());
        EXPECT_EQ(error, "ERROR: OnsetFinder::process: OnsetFinder has not been initialised\n");
        EXPECT_TRUE(finder.getRemainingFeatures().empty());
    }
}

TEST(OnsetFinder, ParametersAndTheNoiseFloorAmplitude) {
    OnsetFinder finder(RATE);
    EXPECT_EQ(finder.getParameter("RaiseThreshold"), 12.0f);
    EXPECT_EQ(finder.getParameter("NoiseFloor"), -60.0f);
    // Decibels become an amplitude as 10^(dB / 20): -60 gives 0.001, and -20 further down gives
    // 0.1.
    EXPECT_FLOAT_EQ(finder.getNoiseFloorAmplitude(), 0.001f);
    finder.setParameter("NoiseFloor", -20.0f);
    EXPECT_EQ(finder.getParameter("NoiseFloor"), -20.0f);
    EXPECT_FLOAT_EQ(finder.getNoiseFloorAmplitude(), 0.1f);
    finder.setParameter("RaiseThreshold", 30.0f);
    EXPECT_EQ(finder.getParameter("RaiseThreshold"), 30.0f);
    // Setting an unknown name is ignored, and reading it gives 0.
    finder.setParameter("Other", 5.0f);
    EXPECT_EQ(finder.getParameter("Other"), 0.0f);

    OnsetFinder::ParameterList const parameters = finder.getParameterDescriptors();
    ASSERT_EQ(parameters.size(), 2u);
    EXPECT_EQ(parameters[0].identifier, "RaiseThreshold");
    EXPECT_EQ(parameters[0].name, "Attack Threshold");
    EXPECT_EQ(parameters[0].unit, "%");
    EXPECT_EQ(parameters[0].minValue, 0.0f);
    EXPECT_EQ(parameters[0].maxValue, 100.0f);
    EXPECT_EQ(parameters[1].identifier, "NoiseFloor");
    EXPECT_EQ(parameters[1].description, "Level in decibels required for an onset to be considered as detected.");
    EXPECT_EQ(parameters[1].minValue, -100.0f);
    EXPECT_EQ(parameters[1].maxValue, -20.0f);

    OnsetFinder::OutputList const outputs = finder.getOutputDescriptors();
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].identifier, "transients");
    EXPECT_EQ(outputs[0].name, "Transients");
    EXPECT_EQ(outputs[0].description, "The locations of transients");
    EXPECT_EQ(outputs[0].binCount, 1u);
    EXPECT_EQ(outputs[0].sampleType, OnsetFinder::OutputDescriptor::VariableSampleRate);
    EXPECT_EQ(outputs[0].sampleRate, RATE);
    EXPECT_FALSE(outputs[0].hasDuration);
}

// One step per four samples of the processing length min(step, block).
TEST(OnsetFinder, DetectorStepsPerBlock) {
    struct Case {
        size_t step, block;
        uint64_t steps;
    };
    // Steps are a quarter of the processing length, rounded up: 5 samples give 2 steps, 1 to 4
    // give 1. In the last case the block limits the length, so 8192 / 4 = 2048.
    Case const cases[] = {{65536, 65536, 16384}, {1, 8192, 1}, {2, 8192, 1},        {3, 8192, 1},
                          {4, 8192, 1},          {5, 8192, 2}, {100000, 8192, 2048}};
    for (Case const& c : cases) {
        OnsetFinder finder(RATE);
        ASSERT_TRUE(finder.initialise(1, c.step, c.block));
        std::vector<float> block(c.block, 0.0f);
        float const* channel = block.data();
        finder.process(&channel, RealTime::zeroTime);
        EXPECT_EQ(finder.getStepCount(), 0u); // the first block waits for its successor
        finder.process(&channel, RealTime::frame2RealTime(long(c.block), unsigned(RATE)));
        EXPECT_EQ(finder.getStepCount(), c.steps) << "step " << c.step << ", block " << c.block;
        // Works off the block that was still held back, which brings the total to two blocks'
        // steps.
        finder.getRemainingFeatures();
        EXPECT_EQ(finder.getStepCount(), 2 * c.steps);
    }
}

// Clicks are found within a few milliseconds (the detector's approximate reciprocal differs between
// processors), each reported by the call after the one that delivered its block, the last block's by
// getRemainingFeatures.
TEST(OnsetFinder, FindsClicksAndReportsEachBlockOneCallLate) {
    std::vector<double> const clicks = {0.25, 0.9, 1.2, 1.6, 2.3, 3.5, 4.05};
    OnsetFinder finder(RATE);
    ASSERT_TRUE(finder.initialise(1, BLOCK, BLOCK));
    std::vector<Onset> const onsets = findOnsets(finder, analysis::test::clickSignal(unsigned(RATE), 4.2, clicks));
    ASSERT_EQ(onsets.size(), clicks.size());
    // Index of the block holding the signal's end: 201600 / 65536 is 3.08, so block 3.
    int const lastBlock = int(4.2 * RATE / double(BLOCK));
    for (size_t i = 0; i < clicks.size(); ++i) {
        EXPECT_NEAR(onsets[i].seconds, clicks[i], 0.003) << "click " << i;
        // The click at 1.2 s is frame 57600, in block 0, and is due from call 1; the one at 1.6 s
        // is frame 76800, in block 1, due from call 2.
        int const block = int(clicks[i] * RATE / double(BLOCK));
        EXPECT_EQ(onsets[i].call, block == lastBlock ? -1 : block + 1) << "click " << i;
        // The default threshold of 12 is a percentage, so it corresponds to a rise of 0.12.
        EXPECT_GT(onsets[i].rise, 0.12f);
        EXPECT_LE(onsets[i].rise, 2.0f);
    }
}

// Rises of at most 0.12 never pass the default threshold of 12; at 0 only the slope test decides.
TEST(OnsetFinder, RiseThreshold) {
    std::vector<double> clicks;
    // No click times, so this is the noise alone; the bursts are added in the loop.
    std::vector<float> signal = analysis::test::clickSignal(unsigned(RATE), 6.0, {}, 0.0f, 0.004f);
    // Bursts of growing level over the noise: small ones rise little.
    for (int i = 0; i < 11; ++i) {
        double const t = 0.3 + 0.5 * i;
        // The peaks grow geometrically from 0.02 at i = 0 through about 0.126 at i = 5 to 0.8 at i
        // = 10. The noise argument is 0, so adding a burst leaves the noise level as it was.
        std::vector<float> const burst =
            analysis::test::clickSignal(unsigned(RATE), 6.0, {t}, 0.02f * std::pow(40.0f, float(i) / 10.0f), 0.0f);
        for (size_t k = 0; k < signal.size(); ++k)
            signal[k] += burst[k];
    }
    OnsetFinder all(RATE);
    // With the threshold at 0 this run also reports the small rises, which gives the reference
    // list for the run with defaults.
    all.setParameter("RaiseThreshold", 0.0f);
    ASSERT_TRUE(all.initialise(1, BLOCK, BLOCK));
    std::vector<Onset> const everything = findOnsets(all, signal);

    OnsetFinder defaults(RATE);
    ASSERT_TRUE(defaults.initialise(1, BLOCK, BLOCK));
    std::vector<Onset> const passed = findOnsets(defaults, signal);

    // The expected onsets are those of the first run whose rise is strictly above 0.12; a rise of
    // exactly 0.12 counts as small.
    std::vector<double> expected;
    bool small = false;
    for (Onset const& o : everything) {
        if (o.rise > 0.12f)
            expected.push_back(o.seconds);
        else
            small = true;
    }
    // Both groups must occur: without small rises the two runs would agree even if the threshold
    // had no effect, and without large ones there would be nothing to compare.
    ASSERT_TRUE(small) << "no rise of 0.12 or less among " << everything.size();
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(passed.size(), expected.size());
    for (size_t i = 0; i < passed.size(); ++i) {
        // Both runs see the same samples in the same blocks, so the threshold may drop onsets but
        // must not move the remaining ones.
        EXPECT_DOUBLE_EQ(passed[i].seconds, expected[i]);
        EXPECT_GT(passed[i].rise, 0.12f);
    }
}

// A click after a stretch of digital silence: the detector's curve is exactly flat before it.
TEST(OnsetFinder, FindsClicksAfterDigitalSilence) {
    std::vector<double> const clicks = {0.5, 1.25, 2.0};
    OnsetFinder finder(RATE);
    ASSERT_TRUE(finder.initialise(1, BLOCK, BLOCK));
    // The last argument switches the noise off, so samples outside the bursts are exactly zero.
    std::vector<Onset> const onsets =
        findOnsets(finder, analysis::test::clickSignal(unsigned(RATE), 2.5, clicks, 0.8f, 0.0f));
    ASSERT_EQ(onsets.size(), clicks.size());
    for (size_t i = 0; i < clicks.size(); ++i)
        EXPECT_NEAR(onsets[i].seconds, clicks[i], 0.003);
}

TEST(OnsetFinder, SilenceAndAnEmptyRunGiveNoOnsets) {
    OnsetFinder finder(RATE);
    ASSERT_TRUE(finder.initialise(1, BLOCK, BLOCK));
    EXPECT_TRUE(finder.getRemainingFeatures().empty()); // nothing received yet
    // The same finder goes on to receive three blocks of zeros without a second initialise.
    EXPECT_TRUE(findOnsets(finder, std::vector<float>(3 * BLOCK, 0.0f)).empty());
}

} // namespace
