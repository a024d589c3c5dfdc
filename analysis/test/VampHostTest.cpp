// The analysis host's own work in process: its text forms, its configuration file, and runs over
// generated inputs with the probe plug-ins, which report exactly what the host hands them.
#include "analysis/VampHost.h"
#include "analysis/test/AnalysisTestSupport.h"
#include "base/core/Exception.h"
#include "base/core/FileStreams.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

using analysis::test::TemporaryDirectory;
using base::core::String;
using Vamp::Plugin;
using Vamp::RealTime;

// Calls the host's functions directly and compares their results with exact text. The format tests
// write features through a stream and read the file back; the configuration tests parse small
// files; the run tests pass processFile() an opener that returns a generated signal, so no audio
// file is needed and the ranges read can be checked. The parsed settings live in the global
// analysis::settings, which both fixtures clear before and after each test, and which tests with
// several runs must clear between them.
std::string writeTo(std::function<void(base::core::OutputStream&)> const& write) {
    TemporaryDirectory dir;
    std::string const path = dir.file("out.txt");
    {
        auto out = base::core::FileOutputStream::create(String(path.c_str()), false, nullptr, 1024);
        write(*out);
        // The stream is closed before the file is read, so that the returned string holds
        // everything that was written.
        out->close();
    }
    return analysis::test::readWholeFile(path);
}

TEST(VampHostFormat, TimesAndValues) {
    struct TimeCase {
        RealTime time;
        char const* text;
    };
    // The first column is a space or a minus, and the fraction has nine digits padded with zeros.
    // Seconds and nanoseconds carry the same sign, so with zero seconds the minus can come from
    // the nanoseconds alone: (0, -5000000) is "-0.005000000".
    TimeCase const times[] = {
        {RealTime(1, 500000000), " 1.500000000"},   {RealTime(0, 5000000), " 0.005000000"},
        {RealTime(0, 0), " 0.000000000"},           {RealTime(0, -5000000), "-0.005000000"},
        {RealTime(-2, -250000000), "-2.250000000"}, {RealTime(12345, 1), " 12345.000000001"},
    };
    for (TimeCase const& c : times)
        EXPECT_EQ(analysis::formatTime(c.time), c.text);

    struct ValueCase {
        double value;
        char const* text;
    };
    // Six significant digits, with ".0" added where the text has no decimal point: 2 becomes "2.0"
    // and 1e+20 becomes "1e+20.0", while 1.23457e+08 already has a point and stays. 0.1f is not
    // exactly 0.1 as a double, but the difference lies beyond the sixth digit.
    ValueCase const values[] = {{0.25, "0.25"},
                                {2.0, "2.0"},
                                {3.0, "3.0"},
                                {-1.0, "-1.0"},
                                {0.1f, "0.1"},
                                {1e20, "1e+20.0"},
                                {123456789.0, "1.23457e+08"}};
    for (ValueCase const& c : values)
        EXPECT_EQ(analysis::formatValue(c.value), c.text);
}

TEST(VampHostFormat, FeatureLines) {
    Plugin::FeatureSet features;
    Plugin::Feature onset;
    onset.hasTimestamp = true;
    onset.timestamp = RealTime(1, 500000000);
    onset.values = {0.25f};
    features[0].push_back(onset);
    Plugin::Feature whole = onset;
    whole.values = {2.0f};
    features[0].push_back(whole);
    // Without a timestamp the feature takes its time from the position given to writeFeatures():
    // frame 24000 at 48000 Hz is 0.5 s.
    Plugin::Feature untimed;
    untimed.hasTimestamp = false;
    untimed.label = "beat";
    features[0].push_back(untimed);
    Plugin::Feature lasting;
    lasting.hasTimestamp = true;
    lasting.timestamp = RealTime(0, 5000000);
    lasting.hasDuration = true;
    lasting.duration = RealTime(0, 250000000);
    lasting.values = {1.5f, -3.0f};
    lasting.label = "two values";
    features[0].push_back(lasting);
    // Belongs to output 1 and must not show up when output 0 is written.
    Plugin::Feature other = onset;
    features[1].push_back(other);

    std::string const text = writeTo([&](base::core::OutputStream& out) {
        analysis::writeFeatures(out, 24000, 48000, 0, features);
        analysis::writeFeatures(out, 0, 48000, 2, features); // an output without features: nothing
    });
    // Lines keep the order of the feature list and are not sorted by time. The colon appears only
    // with values, a duration follows the time after a comma, and a space stands before the label
    // even when the label is empty, hence the blanks at the line ends.
    EXPECT_EQ(text, " 1.500000000:0.25 \n"
                    " 1.500000000:2.0 \n"
                    " 0.500000000 beat\n"
                    " 0.005000000, 0.250000000:1.5 -3.0 two values\n");
}

TEST(VampHostFormat, DecimationFactor) {
    struct Case {
        uint32_t rate;
        int d;
    };
    // The factors fit the whole part of rate / 40000, but at least 1: 79999 stays at 1, 88200
    // gives 2, and 384000 gives 9 because the quotient is 9.6. A decimated signal thus keeps a
    // rate of 40000 or more.
    Case const cases[] = {{8000, 1},  {22050, 1}, {44100, 1},  {48000, 1},  {79999, 1},
                          {88200, 2}, {96000, 2}, {176400, 4}, {192000, 4}, {384000, 9}};
    for (Case const& c : cases)
        EXPECT_EQ(analysis::decimationFactor(c.rate), c.d) << c.rate;
}

class VampHostConfiguration : public testing::Test {
protected:
    // The settings are global to the process, so keys from one test would otherwise be found by
    // the next.
    void SetUp() override { analysis::settings.clear(); }
    void TearDown() override { analysis::settings.clear(); }

    bool parse(std::string const& text) {
        std::string const path = mDir.file("config.txt");
        analysis::test::writeWholeFile(path, text);
        // Captures what the parser prints, so that a test can compare it. The capture ends at
        // GetCapturedStdout(), before the result is returned.
        testing::internal::CaptureStdout();
        bool const parsed = analysis::parseConfigFile(String(path.c_str()));
        mStdout = testing::internal::GetCapturedStdout();
        return parsed;
    }
    // Reads a key as optional: a missing key and a key with an empty value both give "". Telling
    // them apart takes the size of the settings.
    std::string setting(char const* key) { return analysis::getSetting(String(key), false).getStdString(); }

    TemporaryDirectory mDir;
    std::string mStdout;
};

TEST_F(VampHostConfiguration, LinesSplitAtTheFirstEqualsSign) {
    // Covers a carriage return before the line end, a second equals sign, a line without one, an
    // empty line, blanks around key and value, an empty value, keys that differ in case, a
    // repeated key and a last line without a line end.
    ASSERT_TRUE(parse("block_size=65536\r\n"
                      "library=onset-finder\n"
                      "formula=a=b\n"
                      "no equals sign here\n"
                      "\n"
                      " spaced = kept \n"
                      "empty=\n"
                      "Output=upper\n"
                      "output=first\n"
                      "output=second\n"
                      "last=no line end"));
    EXPECT_EQ(mStdout, "Reading configuration file...\nDone.\n");
    EXPECT_EQ(setting("block_size"), "65536");
    EXPECT_EQ(analysis::getSetting(String("block_size"), true).asInt32(10), 65536);
    EXPECT_EQ(setting("library"), "onset-finder");
    EXPECT_EQ(setting("formula"), "a=b");
    EXPECT_EQ(setting(" spaced "), " kept ");
    EXPECT_EQ(setting("empty"), "");
    EXPECT_EQ(setting("Output"), "upper");
    EXPECT_EQ(setting("output"), "second");
    EXPECT_EQ(setting("last"), "no line end");
    // The empty string alone would also fit a stored key without a value. The count below settles
    // it: eight distinct keys, with the repeated "output" counted once and the line without an
    // equals sign not at all.
    EXPECT_EQ(setting("no equals sign here"), "");
    EXPECT_EQ(analysis::settings.size(), 8u);
}

TEST_F(VampHostConfiguration, MissingFileAndMissingKeys) {
    testing::internal::CaptureStdout();
    // Called directly because parse() would create the file. The failure shows as false and as the
    // absence of "Done."; it is not an exception.
    EXPECT_FALSE(analysis::parseConfigFile(String(mDir.file("absent.txt").c_str())));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Reading configuration file...\n");

    ASSERT_TRUE(parse("library=x\n"));
    EXPECT_EQ(setting("plugin"), "");
    try {
        analysis::getSetting(String("plugin"), true);
        // Reached only if the mandatory key does not throw; without it the test would pass
        // silently in that case.
        FAIL() << "no exception";
    } catch (base::core::IOException const& e) {
        EXPECT_EQ(e.getMessage().getStdString(), "Mandatory setting 'plugin' missing.");
    }
}

// Frames of a generated signal: frame f of channel c is value(f, c); frames past the end read as zeros.
class GeneratedInput : public analysis::AnalysisInput {
public:
    GeneratedInput(uint32_t rate, int32_t channels, uint64_t length, std::function<float(uint64_t, int)> value)
        : mRate(rate), mChannels(channels), mLength(length), mValue(std::move(value)) {}

    uint32_t getSampleRate() const override { return mRate; }
    int32_t getChannelCount() const override { return mChannels; }
    uint64_t getLength() const override { return mLength; }
    void readRange(uint64_t first, uint64_t last, engine::SampleData& into) override {
        // Records the request as it came, so that tests can check which frames the host read and
        // in which order.
        ranges.emplace_back(first, last);
        // Both ends of the range are included: frames 12 to 14 are three frames.
        EXPECT_LE(last - first + 1, into.length());
        for (int c = 0; c < mChannels; ++c) {
            // Channels are addressed in pairs, side first and then pair: channel 2 is data(0, 1),
            // and channel 3 would be data(1, 1).
            float* channel = into.data(unsigned(c % 2), unsigned(c / 2));
            for (uint64_t f = first; f <= last; ++f)
                channel[f - first] = f < mLength ? mValue(f, c) : 0.0f;
        }
    }
    void close() override { closed = true; }

    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    bool closed = false;

private:
    uint32_t mRate;
    int32_t mChannels;
    uint64_t mLength;
    std::function<float(uint64_t, int)> mValue;
};

class VampHostRun : public testing::Test {
protected:
    // The Vamp SDK searches the directories in VAMP_PATH for plug-in libraries. It is set once,
    // before the first run of the suite, and replaces a value from the environment.
    static void SetUpTestSuite() { setenv("VAMP_PATH", analysis::test::vampPath().c_str(), 1); }
    void SetUp() override { analysis::settings.clear(); }
    void TearDown() override { analysis::settings.clear(); }

    // Runs the host over the input with the configuration; the exit status.
    int run(std::string const& configuration, std::unique_ptr<GeneratedInput> input) {
        // The opener has to hand over an object that the host then owns, while the test wants to
        // read the ranges after the run. So the input is shared: the host gets a ForwardingInput,
        // and mOwner keeps the real one alive. mInput stays valid until the next run() replaces
        // mOwner.
        mOwner = std::shared_ptr<GeneratedInput>(std::move(input));
        mInput = mOwner.get();
        std::shared_ptr<GeneratedInput> owner = mOwner;
        std::string const config = mDir.file("config.txt");
        analysis::test::writeWholeFile(config, configuration);
        testing::internal::CaptureStdout();
        // processFile() parses the configuration into the global settings without run() clearing
        // them first, which is why tests that loop over cases do it themselves.
        int const status = analysis::processFile(
            String(config.c_str()), String("generated.wav"), String(output().c_str()), [&](String const& path) {
                EXPECT_EQ(path.getStdString(), "generated.wav");
                return std::unique_ptr<analysis::AnalysisInput>(new ForwardingInput(owner));
            });
        mStdout = testing::internal::GetCapturedStdout();
        // The flag sits in the shared input, so it can still be read when the host has let go of
        // its wrapper.
        mClosed = owner->closed;
        return status;
    }
    std::string output() const { return mDir.file("features.txt"); }
    std::string features() const { return analysis::test::readWholeFile(output()); }
    bool outputExists() const { return std::filesystem::exists(output()); }

    // The step size equals the block size, so blocks neither overlap nor leave gaps. The block
    // size is not checked here, so that 0 and negative sizes can be tried.
    static std::string probe(char const* plugin, int blockSize, char const* output = "samples") {
        return std::string("library=analysis-probe\nplugin=") + plugin + "\nblock_size=" + std::to_string(blockSize) +
               "\nstep_size=" + std::to_string(blockSize) + "\noutput=" + output + "\n";
    }

    // The host owns what the opener returns; the test keeps looking at the generated input.
    class ForwardingInput : public analysis::AnalysisInput {
    public:
        explicit ForwardingInput(std::shared_ptr<GeneratedInput> input) : mInput(std::move(input)) {}
        uint32_t getSampleRate() const override { return mInput->getSampleRate(); }
        int32_t getChannelCount() const override { return mInput->getChannelCount(); }
        uint64_t getLength() const override { return mInput->getLength(); }
        void readRange(uint64_t first, uint64_t last, engine::SampleData& into) override {
            mInput->readRange(first, last, into);
        }
        void close() override { mInput->close(); }

    private:
        std::shared_ptr<GeneratedInput> mInput;
    };

    TemporaryDirectory mDir;
    std::shared_ptr<GeneratedInput> mOwner;
    // Does not own the input; mOwner does.
    GeneratedInput* mInput = nullptr;
    std::string mStdout;
    bool mClosed = false;
};

// The value tells where a sample came from: frame 3 of channel 2 is 203. This is unambiguous for
// inputs of up to 100 frames, and the small whole numbers print exactly.
std::unique_ptr<GeneratedInput> ramp(uint32_t rate, int channels, uint64_t length) {
    return std::make_unique<GeneratedInput>(rate, channels, length,
                                            [](uint64_t f, int c) { return float(f) + 100.0f * float(c); });
}

TEST_F(VampHostRun, ProgressLinesAndParameters) {
    // The gain of 2 doubles the ramp, which shows that the parameter reached the plug-in. The
    // unknown key "bogus" neither stops the run nor appears in the output.
    ASSERT_EQ(run(probe("mono", 6) + "gain=2\nbogus=3\n", ramp(48000, 1, 6)), 0);
    EXPECT_EQ(mStdout, "Reading configuration file...\n"
                       "Done.\n"
                       "\n"
                       "Library: analysis-probe\n"
                       "Plug-in: mono\n"
                       "Block size: 6\n"
                       "Step size: 6\n"
                       "Sample-rate: 48000.0\n"
                       "Channels (file): 1\n"
                       "Channels (plugin): 1\n"
                       "\n"
                       "Parameters:\n"
                       "gain : 2.0\n"
                       "Output: Samples (samples)\n"
                       "\n"
                       "Processing...\n"
                       "Done.\n");
    EXPECT_EQ(features(), " 0.000000000:0.0 2.0 4.0 6.0 8.0 10.0 1\n"
                          " 0.000125000 end\n");
    EXPECT_TRUE(mClosed);
}

// Blocks follow each other without overlap; the last one is padded with zeros; features without a time
// of their own are at their block's start, the remaining ones at the end of the input.
TEST_F(VampHostRun, BackToBackBlocksAndTheLastOnePadded) {
    ASSERT_EQ(run(probe("mono", 6), ramp(48000, 1, 15)), 0);
    EXPECT_EQ(features(), " 0.000000000:0.0 1.0 2.0 3.0 4.0 5.0 1\n"
                          " 0.000125000:6.0 7.0 8.0 9.0 10.0 11.0 1\n"
                          " 0.000250000:12.0 13.0 14.0 0.0 0.0 0.0 1\n"
                          " 0.000312500 end\n");
    // The last request stops at frame 14, the end of the input. The zeros in the last block
    // therefore come from the host and not from the input's own filling past its end.
    EXPECT_EQ(mInput->ranges, (std::vector<std::pair<uint64_t, uint64_t>>{{0, 5}, {6, 11}, {12, 14}}));
}

// Every d-th frame at rate / d; positions and times stay those of the file.
TEST_F(VampHostRun, HighRatesAreDecimated) {
    struct Case {
        uint32_t rate;
        char const* progress;
        char const* lines;
        std::vector<std::pair<uint64_t, uint64_t>> ranges;
    };
    // At 96000 Hz the factor is 2, so a block of 6 samples spans 12 file frames. The 17 frames
    // give 8 whole steps: reading ends at frame 15, frame 16 is dropped, and the end is at 16 /
    // 96000 s. At 192000 Hz the factor 4 leaves 4 samples in one padded block. At 44100 Hz nothing
    // is dropped and the end is at 17 / 44100 s.
    Case const cases[] = {
        {96000,
         "Sample-rate: 96000.0\n",
         " 0.000000000:0.0 2.0 4.0 6.0 8.0 10.0 1\n 0.000125000:12.0 14.0 0.0 0.0 0.0 0.0 1\n 0.000166667 end\n",
         {{0, 11}, {12, 15}}},
        {192000, "Sample-rate: 192000.0\n", " 0.000000000:0.0 4.0 8.0 12.0 0.0 0.0 1\n 0.000083333 end\n", {{0, 15}}},
        {44100,
         "Sample-rate: 44100.0\n",
         " 0.000000000:0.0 1.0 2.0 3.0 4.0 5.0 1\n 0.000136054:6.0 7.0 8.0 9.0 10.0 11.0 1\n"
         " 0.000272109:12.0 13.0 14.0 15.0 16.0 0.0 1\n 0.000385488 end\n",
         {{0, 5}, {6, 11}, {12, 16}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.rate);
        analysis::settings.clear();
        ASSERT_EQ(run(probe("mono", 6), ramp(c.rate, 1, 17)), 0);
        EXPECT_NE(mStdout.find(c.progress), std::string::npos) << mStdout;
        EXPECT_EQ(features(), c.lines);
        EXPECT_EQ(mInput->ranges, c.ranges);
    }
}

TEST_F(VampHostRun, ChannelsMixedForAOneChannelPlugInAndCopiedOtherwise) {
    struct Case {
        char const* plugin;
        int channels;
        char const* pluginChannels;
        char const* lines;
    };
    // "any" takes up to 8 channels, so it gets as many as the file has, and its values list one
    // whole channel after another. Three channels also reach into the second channel pair of the
    // sample buffer.
    Case const cases[] = {
        // The mean of all channels: (f + (f + 100)) / 2 and (f + (f + 100) + (f + 200)) / 3.
        {"mono", 2, "Channels (plugin): 1\n", " 0.000000000:50.0 51.0 52.0 53.0 54.0 55.0 1\n"},
        {"mono", 3, "Channels (plugin): 1\n", " 0.000000000:100.0 101.0 102.0 103.0 104.0 105.0 1\n"},
        {"any", 2, "Channels (plugin): 2\n",
         " 0.000000000:0.0 1.0 2.0 3.0 4.0 5.0 100.0 101.0 102.0 103.0 104.0 105.0 2\n"},
        {"any", 3, "Channels (plugin): 3\n",
         " 0.000000000:0.0 1.0 2.0 3.0 4.0 5.0 100.0 101.0 102.0 103.0 104.0 105.0 200.0 201.0 202.0 203.0 204.0 205.0 "
         "3\n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.plugin << " " << c.channels);
        analysis::settings.clear();
        ASSERT_EQ(run(probe(c.plugin, 6), ramp(48000, c.channels, 6)), 0);
        EXPECT_NE(mStdout.find(c.pluginChannels), std::string::npos) << mStdout;
        // The end is the same in all cases: 6 frames at 48000 Hz.
        EXPECT_EQ(features(), std::string(c.lines) + " 0.000125000 end\n");
    }
}

TEST_F(VampHostRun, AnEmptyInputGivesOnlyTheRemainingFeatures) {
    ASSERT_EQ(run(probe("mono", 6), ramp(48000, 2, 0)), 0);
    EXPECT_EQ(features(), " 0.000000000 end\n");
    // Not even an empty range may be requested from the input.
    EXPECT_TRUE(mInput->ranges.empty());
}

TEST_F(VampHostRun, TheOutputIsMatchedWithoutRegardToCase) {
    ASSERT_EQ(run(probe("mono", 6, "TIMES"), ramp(48000, 1, 12)), 0);
    // The line shows the plug-in's name for the output, then the identifier as the configuration
    // spells it.
    EXPECT_NE(mStdout.find("Output: Times (TIMES)\n"), std::string::npos) << mStdout;
    // These are the times handed to process(), for frames 0 and 6. The probe's "end" feature
    // belongs to "samples", so no line follows.
    EXPECT_EQ(features(), " 0.000000000 \n 0.000125000 \n");
}

// Each failure prints its line, ends with status 1 and leaves no output file.
TEST_F(VampHostRun, FailuresLeaveNoOutputFile) {
    struct Case {
        std::string configuration;
        int channels;
        char const* line;
    };
    Case const cases[] = {
        {"library=analysis-probe\nplugin=nosuch\nblock_size=6\nstep_size=6\noutput=samples\n", 1,
         "Failed to load plug-in analysis-probe:nosuch\n"},
        {probe("stereo-only", 6), 1,
         "Failed to negotiate a channel-count between input data (1 channels) and plug-in (min:2, max:2)\n"},
        {probe("mono", 6, "nothing"), 1, "Output 'nothing' not found.\n"},
        {probe("refuses", 6), 1, "Failed to initialize plug-in.\n"},
        {probe("mono", 0), 1, "Invalid block size 0: it must be at least 1.\n"},
        {probe("mono", -4), 1, "Invalid block size -4: it must be at least 1.\n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.line);
        analysis::settings.clear();
        EXPECT_EQ(run(c.configuration, ramp(48000, c.channels, 12)), 1);
        // The message has to be the very end of what was printed. The length is compared first
        // because the subtraction would wrap around for a shorter text.
        EXPECT_TRUE(mStdout.size() >= strlen(c.line) &&
                    mStdout.compare(mStdout.size() - strlen(c.line), std::string::npos, c.line) == 0)
            << mStdout;
        // No case in this test succeeds and each test has its own directory, so a file here can
        // only come from a failed run.
        EXPECT_FALSE(outputExists());
    }
}

} // namespace
