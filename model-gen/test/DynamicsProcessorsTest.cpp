// The dynamics atoms' processors on test signals: the detector's envelope in both modes and against
// scipy's one-pole filter, the gain computer's knee against numpy's evaluation of the curve, the limiter,
// the feedback compressor, the level readout and what a stop of processing resets.
#include "model-gen/test/DocumentRootNodeTestSupport.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/PortList.h"
#include "src/main/cpp/core/ProcessorSpecification.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelperNode.h"
#include "src/main/model-cpp/atoms/dynamics/DynamicsAtomProcessors.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace mvr::common_atoms;

// A multiple of four, so a full chunk has no incomplete group of four. Tests that need one shorten
// the context only; the sources and output() stay at this length.
constexpr uint32_t LEN = 128;

engine::PortList ports(std::vector<engine::PortType> const& types) {
    engine::PortList list(types.size());
    for (size_t i = 0; i < types.size(); ++i)
        list[i] = types[i];
    return list;
}

// The lines python3 prints for a script.
std::vector<double> pythonValues(std::string const& script) {
    // The script stands between double quotes in a shell command, so it must not contain double
    // quotes, dollar signs or backticks. Without python, or when an import fails, the result is
    // empty or too short, which is why callers assert the size before they index. A line that is
    // no number would count as 0.
    FILE* python = popen(("/usr/bin/python3 -c \"" + script + "\"").c_str(), "r");
    std::vector<double> values;
    if (python == nullptr)
        return values;
    char line[128];
    while (std::fgets(line, sizeof line, python) != nullptr)
        values.push_back(std::strtod(line, nullptr));
    pclose(python);
    return values;
}

// The context runs at 48 kHz, so the times in seconds used below become samples by that factor:
// 0.002 s are 96. Processors are locals of the tests and are gone before the sources they read
// from.
class DynamicsProcessorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<rootnodetest::TestEngine>(nullptr, LEN);
        context.setSampleRate(48000);
        context.setLen(LEN);
    }

    // The cast is sound because the creator is the one for P. No component is set, so these
    // processors work without a model or a node.
    template <typename P>
    std::unique_ptr<P> make(std::vector<engine::PortType> const& in, std::vector<engine::PortType> const& out) {
        engine::ProcessorSpecification spec(engine::processorCreator<P>(), ports(in), ports(out), 0);
        std::unique_ptr<P> processor(static_cast<P*>(spec.createInstance(engine::ProcessorEnvironment(1, 0))));
        return processor;
    }

    // A signal source for an input: a buffer of per-sample values (channels interleaved), or a constant.
    struct Source {
        // The buffer holds LEN frames of the given width, and set() copies without checking: the
        // samples must not be more than LEN times channels. The flag of afterWrite tells the
        // readers what is there, true for one repeated pattern and false for a value per sample,
        // so it has to match what was written.
        engine::AudioOutport port;
        Source(uint32_t channels) : port(LEN, channels) {}
        void set(std::vector<float> const& samples) {
            engine::AudioBuffer* b = port.getBuffer();
            std::memcpy(b->data(), samples.data(), samples.size() * sizeof(float));
            b->afterWrite(false);
        }
        void constant(float value) {
            engine::AudioBuffer* b = port.getBuffer();
            for (uint32_t i = 0; i < engine::AudioBuffer::PATTERN_SLOTS; ++i)
                b->data()[i] = value;
            b->afterWrite(true);
        }
    };

    // The sources are held by pointer, so a reference returned here stays valid while the vector
    // grows. Clearing the vector destroys the connected ports; tests do so only when the
    // processors reading them will not run again.
    Source& source(engine::Processor& processor, unsigned index, uint32_t channels = 1) {
        sources.push_back(std::make_unique<Source>(channels));
        processor.getInport(index)->connect(&sources.back()->port);
        return *sources.back();
    }

    // The state is the step from frame to frame: at 2, channel 1 of frame 3 is slot 7, and at 0
    // every frame reads the first slots. All LEN frames are returned even when the context was
    // shorter, so callers must ignore the rest.
    static std::vector<float> output(engine::Processor& processor, unsigned index = 0) {
        engine::AudioBuffer const* b = static_cast<engine::AudioOutport*>(processor.getOutport(index))->getBuffer();
        std::vector<float> values;
        for (uint32_t n = 0; n < LEN; ++n)
            for (uint32_t c = 0; c < b->getChannels(); ++c)
                values.push_back(b->data()[n * uint32_t(b->state) + c]);
        return values;
    }

    // The function is chosen anew for each run, so an input that changed from constant to
    // per-sample values since the last run is taken into account.
    static void run(engine::Processor& processor, engine::Context const* context) {
        processor.chooseProcessFunc(nullptr).call(context);
    }

    // Shares its name with the namespace. In front of :: only namespaces and types are looked up,
    // so engine::Context still means the namespace.
    std::unique_ptr<rootnodetest::TestEngine> engine;
    engine::Context context;
    std::vector<std::unique_ptr<Source>> sources;
};

// ---- gain detector ----

TEST_F(DynamicsProcessorsTest, TheDetectorFollowsTheLevelAndSettlesOnAConstant) {
    struct Case {
        char const* what;
        uint32_t channels;
        int32_t mode;
    };
    for (Case c : {Case{"peak, mono", 1, 0}, Case{"mean square, two channels", 2, 1}, Case{"peak, two", 2, 0}}) {
        SCOPED_TRACE(c.what);
        sources.clear();
        // The type of the signal input follows the channel count: 1 for two channels, 0 for one.
        auto detector = make<GainDetectorAtomProcessor>({c.channels == 2 ? 1u : 0u, 0, 0, 25}, {0});
        Source& signal = source(*detector, 0, c.channels);
        source(*detector, 1).constant(0.0f);  // attack
        source(*detector, 2).constant(0.05f); // release
        // The mode arrives as an event record and not as samples. It is appended before the first
        // run, so the very first chunk is already measured in it.
        engine::DiscreteParameterOutport mode(25, 4);
        engine::IntEvent const ordinal{INT_MIN, c.mode};
        mode.getEventBuffer()->appendRecord(&ordinal);
        detector->getInport(3)->connect(&mode);
        // Rising: the envelope is the detector at once (attack 0).
        std::vector<float> rising;
        // The second channel has half the size and the opposite sign. The peak must therefore come
        // from the first channel alone, while the mean square takes in both.
        for (uint32_t n = 0; n < LEN; ++n)
            for (uint32_t ch = 0; ch < c.channels; ++ch)
                rising.push_back(ch == 0 ? 0.001f * float(n + 1) : -0.0005f * float(n + 1));
        signal.set(rising);
        run(*detector, &context);
        std::vector<float> const out = output(*detector);
        for (uint32_t n = 0; n < LEN; n += 17) {
            // With channels s and -s/2 the mean square is (s² + 0.25 s²) / 2 = 0.625 s². At sample
            // 0, s is 0.001: -60 dB as a peak and about -62.04 dB as a mean square.
            double const s = 0.001 * double(n + 1);
            double const expected =
                c.mode == 1 ? 10.0 * std::log10((s * s + 0.25 * s * s) * 0.5) : 20.0 * std::log10(s);
            EXPECT_NEAR(expected, out[n], 1e-3) << "sample " << n;
        }
        // A constant 0.5 on every channel: -6.02 dB in either mode.
        signal.constant(0.5f);
        // 400 chunks are 51200 samples, more than 21 release times of 2400 samples, so what is
        // left of the ramp cannot count and the value has to stay put.
        for (int k = 0; k < 400; ++k)
            run(*detector, &context);
        EXPECT_NEAR(-6.0206, output(*detector).back(), 1e-3);
        // A stop forgets the envelope.
        detector->stopProcessing();
        EXPECT_EQ(0.0f, detector->getEnvelope());
    }
}

// With attack equal to release the smoothing no longer depends on the direction, which makes it a
// linear filter that scipy can reproduce. The mode input is left unconnected; the reference takes
// absolute values, as in the peak mode.
TEST_F(DynamicsProcessorsTest, WithEqualTimesTheDetectorIsScipysOnePoleFilter) {
    auto detector = make<GainDetectorAtomProcessor>({0, 0, 0, 25}, {0});
    Source& signal = source(*detector, 0);
    source(*detector, 1).constant(0.002f);
    source(*detector, 2).constant(0.002f);
    std::vector<double> produced;
    // One detector gets four chunks of a signal that runs on through i, so the envelope has to
    // carry over from chunk to chunk to match one filter run over 512 samples.
    for (uint32_t chunk = 0; chunk < 4; ++chunk) {
        std::vector<float> samples;
        for (uint32_t n = 0; n < LEN; ++n) {
            uint32_t const i = chunk * LEN + n;
            samples.push_back(float(0.8 * std::sin(0.013 * double(i)) * std::cos(0.0021 * double(i))));
        }
        signal.set(samples);
        run(*detector, &context);
        for (float db : output(*detector))
            produced.push_back(std::pow(10.0, double(db) / 20.0));
    }
    // The input and the coefficient are rounded to 32-bit floats as in the processor, and only
    // then filtered in double precision. For 96 samples c is exp(-1/96), about 0.98964, and each
    // output is (1 - c) times the input plus c times the last output.
    std::vector<double> const reference = pythonValues(
        "import numpy as np\n"
        "from scipy.signal import lfilter\n"
        "i = np.arange(512)\n"
        "x = np.abs((0.8 * np.sin(0.013 * i) * np.cos(0.0021 * i)).astype(np.float32)).astype(np.float64)\n"
        "c = float(np.exp(np.float32(-1.0) / (np.float32(0.002) * np.float32(48000))))\n"
        "for v in lfilter([1 - c], [1, -c], x): print(repr(float(v)))\n");
    ASSERT_EQ(produced.size(), reference.size()) << "python3 with numpy and scipy is needed";
    for (size_t n = 0; n < produced.size(); ++n)
        ASSERT_NEAR(reference[n], produced[n], 1e-5) << "sample " << n;
}

// ---- dynamics gain computer ----

TEST_F(DynamicsProcessorsTest, TheGainComputersKneesGiveTheCurve) {
    struct Case {
        float x, tl, sl, kl, tu, su, ku, gain;
    };
    // By the curve of the next test, the first case lies 10 above -20 and at slope 0.5 loses 5 dB,
    // a gain of 0.5623. The second lies between the thresholds: 1. The third sits on -20 with knee
    // 6: 6² / 24 = 1.5, halved to 0.75 dB, gives 0.9173. The last lies 10 below -60 and gains 10
    // dB at slope 1: 3.162.
    for (Case c : {Case{-10, -60, 0, 0, -20, 0.5f, 0, 0.5623f}, Case{-30, -60, 0, 0, -20, 0.5f, 0, 1.0f},
                   Case{-20, -60, 0, 0, -20, 0.5f, 6, 0.917276f}, Case{-70, -60, 1, 0, -20, 0.5f, 0, 3.16228f}}) {
        SCOPED_TRACE(c.x);
        auto computer = make<DynamicsGainComputerAtomProcessor>({0, 0, 0, 0, 0, 0, 0}, {0});
        // The order is that of the inputs 0 to 6, the same as that of the fields.
        float const values[] = {c.x, c.tl, c.sl, c.kl, c.tu, c.su, c.ku};
        for (unsigned i = 0; i < 7; ++i)
            source(*computer, i).constant(values[i]);
        run(*computer, &context);
        EXPECT_NEAR(c.gain, output(*computer)[LEN - 1], 1e-4);
    }
}

TEST_F(DynamicsProcessorsTest, TheGainComputerMatchesNumpyFromMinus100To20Db) {
    // 1201 levels in 0.1 dB steps, with both knees soft.
    float const tl = -50, sl = 2, kl = 8, tu = -18, su = 0.75f, ku = 5;
    std::vector<double> produced;
    // Ten chunks are needed, and the last starts at 1152 with 49 levels left. It is filled up with
    // the final level, and the filling is dropped again when the output is collected.
    for (uint32_t start = 0; start < 1201; start += LEN) {
        sources.clear();
        auto computer = make<DynamicsGainComputerAtomProcessor>({0, 0, 0, 0, 0, 0, 0}, {0});
        std::vector<float> levels;
        for (uint32_t n = 0; n < LEN; ++n)
            levels.push_back(float(-100.0 + 0.1 * double(std::min(start + n, 1200u))));
        source(*computer, 0).set(levels);
        float const constants[] = {tl, sl, kl, tu, su, ku};
        for (unsigned i = 0; i < 6; ++i)
            source(*computer, i + 1).constant(constants[i]);
        run(*computer, &context);
        std::vector<float> const out = output(*computer);
        for (uint32_t n = 0; n < LEN && start + n <= 1200; ++n)
            produced.push_back(out[n]);
    }
    // The script repeats the six constants as numbers, so both places must change together. A term
    // is 0 up to -k, a itself from k on, and (a + k)² / (4 k) between, which meets both ends. At
    // -18 dB the upper term is 25 / 20 = 1.25, and times 0.75 it takes off 0.94 dB.
    std::vector<double> const reference =
        pythonValues("import numpy as np\n"
                     "x = -100.0 + 0.1 * np.arange(1201)\n"
                     "def term(a, k):\n"
                     "    over = np.maximum(0, a)\n"
                     "    return np.where(over >= k, over, np.maximum(0, a + k) ** 2 / (4 * k))\n"
                     "g = term(-50 - x, 8) * 2 - term(x + 18, 5) * 0.75\n"
                     "for v in 10 ** (g / 20): print(repr(float(v)))\n");
    ASSERT_EQ(produced.size(), reference.size()) << "python3 with numpy is needed";
    // The tolerance grows with gains above 1: at -100 dB the curve gives +100 dB, a gain of
    // 100000, where a 32-bit float cannot hold a fixed 1e-4.
    for (size_t n = 0; n < produced.size(); ++n)
        ASSERT_NEAR(reference[n], produced[n], 1e-4 * std::max(1.0, reference[n])) << "level " << n;
}

TEST_F(DynamicsProcessorsTest, TheLevelReadoutWritesCompleteGroupsOnlyWhenWatchedAndDue) {
    auto computer = make<DynamicsGainComputerAtomProcessor>({0, 0, 0, 0, 0, 0, 0}, {0});
    // The 7.0 is a value that the levels below cannot give, so an untouched memory is recognised
    // after the runs that must not write.
    float memory[2] = {7.0f, 7.0f};
    mvr::core::EngineSharedMemoryHelperNode helper(nullptr, memory, sizeof memory);
    computer->setAnalysisHelperNode(&helper);
    std::vector<float> levels(LEN, -30.0f);
    levels[5] = -50.0f;
    levels[9] = -5.0f;
    levels[LEN - 1] = 10.0f; // in a complete group too: 128 is a multiple of four
    source(*computer, 0).set(levels);
    for (unsigned i = 1; i < 7; ++i)
        source(*computer, i).constant(0.0f);
    // 126 frames are 31 groups of four and two more. Sample 127 with its 10.0 is now out of reach,
    // so the maximum must be the -5.0 at sample 9.
    context.setLen(LEN - 2); // the last two samples' group is incomplete
    struct Step {
        char const* what;
        bool watched, due;
        float minimum, maximum;
    };
    // The order matters, since all three runs share the memory: the two that must leave the 7.0
    // alone come before the one that writes.
    for (Step s : {Step{"not watched", false, true, 7.0f, 7.0f}, Step{"watched, not due", true, false, 7.0f, 7.0f},
                   Step{"watched and due", true, true, -50.0f, -5.0f}}) {
        SCOPED_TRACE(s.what);
        helper.setObserved(s.watched);
        context.setShouldPoll(s.due);
        run(*computer, &context);
        EXPECT_EQ(s.minimum, memory[0]);
        EXPECT_EQ(s.maximum, memory[1]);
    }
    computer->stopProcessing();
    // Stopping overwrites the readout with zeros, so a reader does not keep showing the last
    // levels.
    EXPECT_EQ(0.0f, memory[0]);
    EXPECT_EQ(0.0f, memory[1]);
}

// ---- limiter and feedback compressor ----

TEST_F(DynamicsProcessorsTest, TheLimiterFallsAtOnceAndRecoversWithItsRelease) {
    auto limiter = make<LimiterGainComputerAtomProcessor>({0, 0, 0}, {0});
    Source& level = source(*limiter, 0);
    source(*limiter, 1).constant(0.5f);
    Source& release = source(*limiter, 2);
    // Release 0: the gain is the target exactly.
    release.constant(0.0f);
    // The target is threshold over level, but at most 1: 0.5 / 0.25 = 2 becomes 1, a level of 1.0
    // gives 0.5 and 0.75 gives 0.667. With no release each sample shows its own target.
    std::vector<float> levels(LEN, 0.25f);
    levels[3] = 1.0f;
    levels[4] = 0.75f;
    level.set(levels);
    run(*limiter, &context);
    std::vector<float> out = output(*limiter);
    EXPECT_EQ(1.0f, out[2]);
    EXPECT_EQ(0.5f, out[3]) << "twice the threshold halves the gain in the same sample";
    EXPECT_FLOAT_EQ(0.5f / 0.75f, out[4]);
    EXPECT_EQ(1.0f, out[5]);
    // Release of 64 samples: after one release time 90 % of the way back.
    release.constant(64.0f / 48000.0f);
    // The gain drops to 0.5 at sample 0 with 0.5 to recover. After 64 samples a tenth of that,
    // 0.05, is still missing, hence 0.95.
    levels.assign(LEN, 0.25f);
    levels[0] = 1.0f;
    level.set(levels);
    run(*limiter, &context);
    out = output(*limiter);
    EXPECT_EQ(0.5f, out[0]);
    EXPECT_NEAR(0.95f, out[64], 1e-5);
    // 0 / 0 holds the gain; a negative release follows at once.
    sources.clear();
    // A new limiter is needed for its starting gain of 1, the value that is then held.
    auto blank = make<LimiterGainComputerAtomProcessor>({0, 0, 0}, {0});
    source(*blank, 0).constant(0.0f);
    source(*blank, 1).constant(0.0f);
    source(*blank, 2).constant(-1.0f);
    run(*blank, &context);
    for (float g : output(*blank))
        ASSERT_EQ(1.0f, g);
}

// The four-frame paths (mono inputs) and the frame-by-frame one (a two-channel level, read on its first
// channel) give the same gains, also for undefined ratios, and a chunk that ends inside a group of four.
TEST_F(DynamicsProcessorsTest, TheLimitersFourFramePathGivesTheFrameByFrameGains) {
    std::vector<float> levels(LEN), thresholds(LEN), interleaved;
    // The zeros are placed to meet in different ways: both at samples 0 and 77 for 0 / 0, the
    // level alone for an infinite ratio, the threshold alone for a target of 0. The 9.0 in the
    // second channel would show at once if it were read.
    for (uint32_t n = 0; n < LEN; ++n) {
        levels[n] = n % 7 == 0 ? 0.0f : 0.1f * float(n % 13);
        thresholds[n] = n % 11 == 0 ? 0.0f : 0.45f;
        interleaved.insert(interleaved.end(), {levels[n], 9.0f});
    }
    // 125 frames are 31 groups and one single frame. Both limiters are made anew for each length,
    // so they start from the same gain.
    for (uint32_t frames : {LEN, LEN - 3}) {
        SCOPED_TRACE(frames);
        context.setLen(frames);
        sources.clear();
        auto vector = make<LimiterGainComputerAtomProcessor>({0, 0, 0}, {0});
        auto scalar = make<LimiterGainComputerAtomProcessor>({0, 0, 0}, {0});
        source(*vector, 0).set(levels);
        source(*scalar, 0, 2).set(interleaved);
        for (auto* limiter : {vector.get(), scalar.get()}) {
            source(*limiter, 1).set(thresholds);
            source(*limiter, 2).constant(32.0f / 48000.0f);
            run(*limiter, &context);
        }
        // The gains must be equal to the last bit, so a change to the arithmetic of one path has
        // to be made in the other too.
        std::vector<float> const a = output(*vector), b = output(*scalar);
        for (uint32_t n = 0; n < frames; ++n)
            ASSERT_EQ(a[n], b[n]) << "frame " << n;
    }
}

TEST_F(DynamicsProcessorsTest, TheFeedbackCompressorWithoutAmountPassesTheSignal) {
    // The signal input and the first output share the type for the width; the second output, the
    // gain, stays mono.
    for (uint32_t channels : {1u, 2u}) {
        SCOPED_TRACE(channels);
        sources.clear();
        engine::PortType const type = channels == 2 ? 1 : 0;
        auto compressor = make<FeedbackCompressorAtomProcessor>({type, 0, 0, 0, 0, 0, 0}, {type, 0});
        std::vector<float> samples;
        for (uint32_t n = 0; n < LEN * channels; ++n)
            samples.push_back(0.9f * std::sin(0.1f * float(n)));
        source(*compressor, 0, channels).set(samples);
        source(*compressor, 1).constant(0.1f);
        Source& amount = source(*compressor, 2);
        amount.constant(0.0f);
        source(*compressor, 5).constant(-0.01f); // a negative time counts as 0
        source(*compressor, 6).constant(0.05f);
        run(*compressor, &context);
        // Without amount the gain is exactly 1.0, so the samples come through bit for bit and no
        // tolerance is needed.
        EXPECT_EQ(samples, output(*compressor, 0));
        for (float g : output(*compressor, 1))
            ASSERT_EQ(1.0f, g);
        // Full amount with an immediate attack: the gain drops below 1 and stays a number.
        amount.constant(1.0f);
        // The same compressor runs on with its state from the first chunk, and only the amount has
        // changed, through the source already connected. The loop after it guards against the
        // feedback driving the gain to zero, to infinity or to NaN.
        run(*compressor, &context);
        std::vector<float> const gains = output(*compressor, 1);
        EXPECT_LT(gains.back(), 1.0f);
        for (float g : gains)
            ASSERT_TRUE(std::isfinite(g) && g > 0.0f);
    }
}

} // namespace
