// The state-variable filter atom's processor run chunk by chunk on the test thread as the audio thread: its
// mode outputs against each other and against the analytic trapezoidal responses (scipy's freqz of the
// impulse response), the cutoff and resonance bounds, the settings that must not change the output, the
// unity-gain shortcut, bypass and enable, the cascades, wider outputs and its messages.
#include "src/main/model-cpp/filter/SvfFilterAtom.h"
#include "model-gen/mavro_common_atoms/SvfFilterAtomClass.h"
#include "model-gen/test/AtomTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/test/DspTestSupport.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/cpp/test/ProcessorTestSupport.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"
#include "src/main/model-cpp/filter/SvfFilterAtomProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace engine::test;
using namespace mvr::common_atoms;
using P = SvfFilterAtomProcessor;

// Frames in a chunk and the length of the buffers made here. Svf::run() cuts its input into pieces
// of this many frames, so test signals are whole multiples of it.
constexpr unsigned BLOCK = 64;
constexpr double RATE = 48000;

// The same length and seed give the same samples again, so filters can be compared bit for bit on
// noise made separately. Values lie within plus or minus 0.5.
std::vector<float> noise(size_t n, unsigned seed = 85) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
    std::vector<float> v(n);
    for (float& x : v)
        x = dist(random);
    return v;
}

// n must be at least 1, since the first sample is written without a check.
std::vector<float> impulse(size_t n) {
    std::vector<float> v(n, 0.0f);
    v[0] = 1.0f;
    return v;
}

// Tests fill this by position, as in Settings{1, 4, 0, 36.0, 1}, so the order of the fields
// matters. `oversampling` is the number of sub-steps, `nonlinearity` an index into
// nonlinearityOf's table (4 is the soft limit) and `clipLevel` is in decibels (36 gives a linear
// level of 63.1). `channels` must be 1, 2, 4 or 8.
struct Settings {
    int32_t oversampling = 1;
    int32_t nonlinearity = 0;
    int32_t resonanceMode = 0;
    double clipLevel = 0.0;
    unsigned channels = 1;
};

// One processor with its sources: constant cutoff, gain and resonance unless a test writes them.
class Svf {
public:
    // The settings go into the atom before the processor is made from it; later changes have to go
    // through messages. The five required inports are then connected, and inport 5, the optional
    // enable, is left for a test to connect. The starting point is LOWPASS12 at 1000 Hz with
    // resonance 0.7 and gain 1.
    explicit Svf(Settings const& s = {}) : mCutoff(BLOCK, 1), mGain(BLOCK, 1), mResonance(BLOCK, 1) {
        atom = modeltest::withDefaults<SvfFilterAtom>(SvfFilterAtomClass::getInstance());
        atom->setInternalOversampling(s.oversampling);
        atom->setNonlinearity(nonlinearityOf(s.nonlinearity));
        atom->setResonanceMode(s.resonanceMode == 0 ? SvfFilterResonanceMode::Q : SvfFilterResonanceMode::R2);
        atom->setClipLevel(s.clipLevel);
        // Channel counts 1, 2, 4 and 8 give port types 0, 1, 2 and 3. Another count would fall to
        // type 0 while the source still carried that count, so source and port would disagree.
        engine::PortType const audio = s.channels == 8 ? 3 : s.channels == 4 ? 2 : s.channels == 2 ? 1 : 0;
        signal = std::make_unique<AudioSource>(BLOCK, s.channels);
        processor = atomtest::madeFor<P>(atom.get(), engine::portList(audio, 24, 0, 0, 0), engine::portList(audio));
        processor->connectInport(0, signal->port());
        processor->connectInport(1, mMode.port());
        processor->connectInport(2, mCutoff.port());
        processor->connectInport(3, mGain.port());
        processor->connectInport(4, mResonance.port());
        setMode(P::LOWPASS12);
        mCutoff.setConstant(1000.0f);
        mGain.setConstant(1.0f);
        mResonance.setConstant(0.7f);
    }

    // The id indexes the table without a bounds check, so it must lie in 0 to 4.
    static SvfFilterNonlinearity* nonlinearityOf(int32_t id) {
        SvfFilterNonlinearity* const values[] = {SvfFilterNonlinearity::NONE, SvfFilterNonlinearity::HARD_CLIP,
                                                 SvfFilterNonlinearity::TANH, SvfFilterNonlinearity::ASSYMETRIC,
                                                 SvfFilterNonlinearity::SOFT_LIMIT};
        return values[id];
    }

    // Starts a new chunk of events and puts the mode at offset 0, so it holds from the first frame
    // of the next chunk. One call serves a run of many chunks.
    void setMode(int32_t mode) {
        mMode.nextChunk();
        mMode.add(engine::IntEvent{0, mode});
    }
    AudioSource& cutoff() { return mCutoff; }
    AudioSource& gain() { return mGain; }
    AudioSource& resonance() { return mResonance; }

    // Runs the samples (frames x channels, interleaved) chunk by chunk; the output, interleaved.
    std::vector<float> run(std::vector<float> const& x) {
        // The channel count comes from the processor's output, not from Settings. The input length
        // must be a multiple of BLOCK times that count, because the last slice is taken at full
        // length too.
        unsigned const c = unsigned(audioOf(processor.get())->getChannels());
        std::vector<float> y;
        for (size_t at = 0; at < x.size(); at += BLOCK * c) {
            signal->setSamples(std::vector<float>(x.begin() + long(at), x.begin() + long(at + BLOCK * c)));
            chunk();
            // The output buffer holds one chunk, so it is copied before the next is processed. The
            // filter state carries over from chunk to chunk, which makes the result one continuous
            // signal.
            float const* out = audioOf(processor.get())->data();
            y.insert(y.end(), out, out + BLOCK * c);
        }
        return y;
    }
    // `frames` may be less than BLOCK; tests pass 0 and 1. Unlike run() this sets no input
    // samples, so the caller must have set them.
    void chunk(unsigned frames = BLOCK) {
        engine::Context context = makeContext(frames, RATE);
        processor->process(&context);
    }
    // A copy, so a test can keep it while further chunks run. The floats come in groups of four
    // lanes: previous input from 0, band from 4, low from 8 and limiter gain from 12.
    std::vector<float> state() const { return {processor->getState(), processor->getState() + P::STATE_SIZE}; }

    // Declared before the processor, so that the processor is destroyed first, while its atom and
    // input source still exist.
    base::core::SmartPtr<SvfFilterAtom> atom;
    std::unique_ptr<AudioSource> signal;
    std::unique_ptr<P> processor;

private:
    EventSource<engine::IntEvent> mMode{24};
    AudioSource mCutoff, mGain, mResonance;
};

// The model is registered once for the suite, before the first atom is made. The engine is made
// anew for each test, at the block length and rate that the helpers use.
class SvfFilter : public ::testing::Test {
protected:
    static void SetUpTestSuite() { modeltest::registeredModel(); }
    TestEngine engine{BLOCK, RATE};
};

// Each call builds a fresh filter, so outputs start from the same initial state and differ by the
// arguments alone. That is what lets tests compare two results with ==.
std::vector<float> outputOf(Settings const& s, int32_t mode, std::vector<float> const& x, float cutoff = 1000,
                            float q = 0.7f, float gain = 1.0f) {
    Svf svf(s);
    svf.setMode(mode);
    svf.cutoff().setConstant(cutoff);
    svf.resonance().setConstant(q);
    svf.gain().setConstant(gain);
    return svf.run(x);
}

} // namespace

// hp + k bp + lp = x and notch = x - k bp, frame by frame from one state sequence (the same coefficients).
TEST_F(SvfFilter, TheModeOutputsOfOneFilterDecomposeTheInput) {
    std::vector<float> const x = noise(BLOCK * 8);
    for (int32_t a = 1; a <= 4; ++a) {
        // The limiter (4) scales band and low before an output is formed from them, so the
        // identities must hold with it as well as without it.
        for (int32_t nonlinearity : {0, 4}) {
            Settings s;
            s.oversampling = a;
            s.nonlinearity = nonlinearity;
            // Four separate filters with equal input, cutoff and resonance step through the same
            // states. The mode decides just which combination of them is written.
            auto lp = outputOf(s, P::LOWPASS12, x, 3000, 0.8f);
            auto hp = outputOf(s, P::HIGHPASS12, x, 3000, 0.8f);
            auto bp = outputOf(s, P::BANDPASS, x, 3000, 0.8f);
            auto notch = outputOf(s, P::NOTCH, x, 3000, 0.8f);
            // The damping as the coefficient step computes it (an approximate reciprocal of 0.8).
            engine::AudioBuffer* buffers[5];
            std::vector<std::unique_ptr<engine::AudioBuffer, void (*)(void*)>> owned;
            // Buffers 0 to 2 receive coefficients, 3 is the cutoff and 4 the resonance. create()
            // hands out a raw pointer to be released with free, so the owners take std::free as
            // their deleter.
            for (auto*& b : buffers) {
                b = engine::AudioBuffer::create(BLOCK, 1);
                owned.emplace_back(b, std::free);
            }
            // A constant signal: one value in slot 0, marked as compressed by afterWrite(true),
            // stands for the whole block.
            buffers[3]->data()[0] = 3000;
            buffers[3]->afterWrite(true);
            buffers[4]->data()[0] = 0.8f;
            buffers[4]->afterWrite(true);
            float const k = P::computeCoefficients<1>(*buffers[0], *buffers[1], *buffers[2], *buffers[3], *buffers[4],
                                                      0, 1 / RATE, BLOCK)
                                ->data()[0];
            // 1 / 0.8 is 1.25 and the approximation may be off by 0.0005. Putting 1.25 itself into
            // the sums below could miss by that much times the band, far beyond their tolerance of
            // 2e-6, so the computed k is used.
            EXPECT_NEAR(k, 1.25f, 1.25f * 4e-4f);
            for (size_t i = 0; i < x.size(); ++i) {
                ASSERT_NEAR(hp[i] + k * bp[i] + lp[i], x[i], 2e-6f) << a << " " << nonlinearity << " " << i;
                ASSERT_NEAR(notch[i], x[i] - k * bp[i], 2e-6f) << a << " " << nonlinearity << " " << i;
            }
        }
    }
}

TEST_F(SvfFilter, CutoffsAtAndAboveTheLimitGiveTheLimitsOutput) {
    std::vector<float> const x = noise(BLOCK * 4);
    for (int32_t a = 1; a <= 4; ++a) {
        Settings s;
        s.oversampling = a;
        // The limit 0.495 fs is 23760 Hz and 0.496 fs is 23808 Hz. Cutoffs beyond the limit are
        // clamped to one value, so their outputs agree bit for bit, infinity included. At the
        // limit itself the scaled cutoff may round to a neighbour of the clamp value, hence the
        // tolerance for that one.
        auto const atLimit = outputOf(s, P::LOWPASS12, x, float(0.495 * RATE));
        auto const justAbove = outputOf(s, P::LOWPASS12, x, float(0.496 * RATE));
        for (float cutoff : {30000.0f, 1e6f, INFINITY})
            EXPECT_EQ(outputOf(s, P::LOWPASS12, x, cutoff), justAbove) << a << " " << cutoff;
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR(atLimit[i], justAbove[i], 1e-4f) << a << " " << i;
    }
}

TEST_F(SvfFilter, CutoffZeroHoldsTheLowState) {
    Svf svf;
    svf.run(noise(BLOCK * 3));
    std::vector<float> const before = svf.state();
    // A zero cutoff makes the integrator gain 0 and with it the step factor a, so the step adds
    // nothing to band or low. The lowpass output then repeats low, which is state 8 for the single
    // lane, and none of the new noise gets through.
    svf.cutoff().setConstant(0.0f);
    std::vector<float> const y = svf.run(noise(BLOCK, 3));
    for (float v : y)
        ASSERT_EQ(v, before[8]);
    std::vector<float> after = svf.state();
    // Only the previous input moves.
    for (int i = 4; i < P::STATE_SIZE; ++i)
        EXPECT_EQ(after[size_t(i)], before[size_t(i)]) << i;
}

TEST_F(SvfFilter, AQBelowATenthActsAsATenthAndR2ZeroIsUndamped) {
    std::vector<float> const x = noise(BLOCK * 4);
    // A Q of 0.1 is a damping of 10. Smaller values, zero and negatives are raised to it;
    // otherwise 1 / Q would become infinite, or negative and make the filter grow.
    auto const tenth = outputOf({}, P::BANDPASS, x, 2000, 0.1f);
    for (float q : {0.05f, 0.0f, -3.0f})
        EXPECT_EQ(outputOf({}, P::BANDPASS, x, 2000, q), tenth) << q;

    // In R2 mode the resonance is the damping itself and not its reciprocal, so the floor of 0.1
    // does not apply and zero is a valid setting.
    Settings r2;
    r2.resonanceMode = 1;
    std::vector<float> const ring = outputOf(r2, P::BANDPASS, impulse(BLOCK * 64), 1200, 0.0f);
    // A 1200 Hz tone has a period of 40 frames at 48 kHz, so a window of 400 frames holds ten
    // periods and catches the peak wherever it starts.
    auto peak = [&](size_t from) {
        float m = 0;
        for (size_t i = from; i < from + 400; ++i)
            m = std::max(m, std::fabs(ring[i]));
        return m;
    };
    // Rules out a silent output, for which the ratio below would mean nothing.
    EXPECT_GT(peak(0), 0.01f);
    EXPECT_NEAR(peak(ring.size() - 400) / peak(0), 1.0f, 0.01f) << "no damping: the ringing does not decay";
}

TEST_F(SvfFilter, EveryNonlinearityButTheSoftLimitIsBitIdentical) {
    std::vector<float> x = noise(BLOCK * 4);
    // Samples now reach a magnitude of 4 while the clip level is 0 dB, or 1.0, so a nonlinearity
    // that did act would show.
    for (float& v : x)
        v *= 8;
    for (int32_t mode : {P::LOWPASS12, P::BANDPASS, P::BELL, P::LOSHELF, P::ALLPASS, P::LOWPASS24}) {
        Settings none;
        auto const reference = outputOf(none, mode, x, 1500, 4.0f, 3.0f);
        for (int32_t nonlinearity : {1, 2, 3}) {
            Settings s;
            s.nonlinearity = nonlinearity;
            EXPECT_EQ(outputOf(s, mode, x, 1500, 4.0f, 3.0f), reference) << mode << " " << nonlinearity;
        }
        Settings limited;
        limited.nonlinearity = 4;
        // The soft limit alters the single-stage modes and the bell. Shelves run without it and
        // cascades run with it whatever the setting, so for LOSHELF and LOWPASS24 the setting
        // makes no difference.
        bool const differs = outputOf(limited, mode, x, 1500, 4.0f, 3.0f) != reference;
        EXPECT_EQ(differs, mode != P::LOSHELF && mode != P::LOWPASS24) << mode;
    }
}

TEST_F(SvfFilter, CascadesAtOversamplingOneEqualTwoAndTheBellIgnoresIt) {
    std::vector<float> const x = noise(BLOCK * 4);
    for (int32_t mode : {P::LOWPASS24, P::HIGHPASS24, P::BANDPASS12}) {
        // A cascade takes at least two sub-steps, so the settings 1 and 2 select the same
        // computation.
        Settings one, two;
        two.oversampling = 2;
        EXPECT_EQ(outputOf(one, mode, x, 2500, 1.5f), outputOf(two, mode, x, 2500, 1.5f)) << mode;
    }
    Settings one;
    // The bell runs one step at any of these settings, so 2, 3 and 4 must reproduce the output of
    // 1 exactly.
    auto const bell = outputOf(one, P::BELL, x, 2500, 1.5f, 2.0f);
    for (int32_t a = 2; a <= 4; ++a) {
        Settings s;
        s.oversampling = a;
        EXPECT_EQ(outputOf(s, P::BELL, x, 2500, 1.5f, 2.0f), bell) << a;
    }
}

TEST_F(SvfFilter, AConstantUnityGainSkipsBellAndShelvesAndAPerFrameOneRunsThem) {
    std::vector<float> const x = noise(BLOCK);
    for (int32_t mode : {P::BELL, P::LOSHELF, P::HISHELF}) {
        // Five neighbouring floats, 1.0 and two to each side, given by their bits so that there is
        // no doubt which float is meant. A constant gain in this window counts as unity.
        for (uint32_t bits : {0x3F7FFFFEu, 0x3F7FFFFFu, 0x3F800000u, 0x3F800001u, 0x3F800002u}) {
            Svf svf;
            svf.setMode(mode);
            svf.run(noise(BLOCK * 2, 9));
            std::vector<float> const before = svf.state();
            float g;
            std::memcpy(&g, &bits, sizeof g);
            svf.setMode(mode);
            svf.gain().setConstant(g);
            // The input must come back bit for bit. The state is compared as well, because a shelf
            // that ran at unity gain would also return its input but would move its state.
            EXPECT_EQ(svf.run(x), x) << mode << " " << bits;
            EXPECT_EQ(svf.state(), before) << mode << " " << bits;
        }
        // One unit past that range, or 1.0 as a per-frame signal: the filter runs.
        Svf far;
        far.setMode(mode);
        // 1.00000024 is the float 0x3F800002, the top of the window, and nextafter gives
        // 0x3F800003.
        far.gain().setConstant(std::nextafter(1.00000024f, 2.0f));
        far.run(x);
        EXPECT_NE(far.state(), std::vector<float>(P::STATE_SIZE, 0.0f)) << mode;
        Svf perFrame;
        perFrame.setMode(mode);
        // A per-frame signal is not a constant, even when its samples are equal, so the shortcut
        // does not apply and the kernel runs. The output still equals the input because the added
        // term is scaled by gain - 1, which is 0.
        perFrame.gain().setSamples(std::vector<float>(BLOCK, 1.0f));
        EXPECT_EQ(perFrame.run(x), x) << mode;
        // The bell's input scale is 0 at unity gain, so its state stays 0.
        if (mode != P::BELL) {
            EXPECT_NE(perFrame.state(), std::vector<float>(P::STATE_SIZE, 0.0f)) << mode;
        }
    }
}

TEST_F(SvfFilter, BypassAndAFalseEnableCopyTheInputAndFreezeTheState) {
    std::vector<float> const x = noise(BLOCK);
    // Bypass wins over a true enable, and an unconnected enable counts as true.
    struct Case {
        bool bypass;
        int enable; // -1 unconnected, else the value
        bool copies;
    } const cases[] = {{true, -1, true}, {true, 1, true}, {false, 0, true}, {false, 1, false}, {false, -1, false}};
    for (auto const& c : cases) {
        Svf svf;
        BoolSource enable;
        // The enable starts out true so that the first run filters and builds up a state. The
        // value under test is set after that.
        if (c.enable >= 0) {
            svf.processor->connectInport(5, enable.port());
            enable.start(true);
        }
        svf.run(noise(BLOCK, 4));
        std::vector<float> const before = svf.state();
        // From a zero state the freeze check below could pass without proving anything.
        ASSERT_NE(before, std::vector<float>(P::STATE_SIZE, 0.0f));
        if (c.enable >= 0)
            enable.start(c.enable == 1);
        svf.setMode(c.bypass ? P::BYPASS : P::LOWPASS12);
        std::vector<float> const y = svf.run(x);
        EXPECT_EQ(y == x, c.copies) << c.bypass << " " << c.enable;
        EXPECT_EQ(svf.state() == before, c.copies) << c.bypass << " " << c.enable;
    }
}

// Modes that are no member of the enumeration copy the input, never leaving stale samples.
TEST_F(SvfFilter, ModesOutsideTheEnumerationCopyTheInput) {
    std::vector<float> const x = noise(BLOCK);
    for (int32_t mode : {9, 10, -1, 14, 1000}) {
        Svf svf;
        // Leaves filtered noise in the output first, so a mode that wrote nothing would give back
        // those samples instead of x.
        svf.run(noise(BLOCK, 2));
        std::vector<float> const before = svf.state();
        svf.setMode(mode);
        EXPECT_EQ(svf.run(x), x) << mode;
        EXPECT_EQ(svf.state(), before) << mode;
    }
}

TEST_F(SvfFilter, TheLimiterCoefficientFallsWithTheClipLevel) {
    // Returns the limiter coefficient for one inverse clip level. Buffers 0 to 3 receive
    // coefficients, the limiter's in 3, while 4 is the cutoff and 5 the resonance.
    auto d = [](float inverseClipLevel) {
        std::vector<std::unique_ptr<engine::AudioBuffer, void (*)(void*)>> owned;
        engine::AudioBuffer* b[6];
        for (auto*& x : b) {
            x = engine::AudioBuffer::create(BLOCK, 1);
            owned.emplace_back(x, std::free);
        }
        b[4]->data()[0] = 1000;
        b[4]->afterWrite(true);
        b[5]->data()[0] = 2.0f;
        b[5]->afterWrite(true);
        P::computeCoefficientsWithDrive<1>(*b[0], *b[1], *b[2], *b[3], *b[4], *b[5], 0, inverseClipLevel, 1 / RATE,
                                           BLOCK);
        // Constant cutoff and resonance must give a constant coefficient, so slot 0 speaks for the
        // whole block.
        EXPECT_TRUE(b[3]->isCompressed());
        return b[3]->data()[0];
    };
    // 36 dB is 10^(36 / 20) = 10^1.8 = 63.0957 as a linear level.
    Svf loud(Settings{1, 4, 0, 36.0, 1});
    EXPECT_FLOAT_EQ(loud.processor->getClipLevel(), float(std::pow(10.0, 1.8)));
    EXPECT_FLOAT_EQ(loud.processor->getInverseClipLevel(), 1.0f / float(std::pow(10.0, 1.8)));
    // The coefficient is proportional to the inverse clip level: 1 against 1 / 63.0957 gives a
    // ratio of 63.0957, not its square.
    float const ratio = d(1.0f) / d(loud.processor->getInverseClipLevel());
    EXPECT_NEAR(ratio, 63.0957f, 0.01f);
}

TEST_F(SvfFilter, AChunkOfNoFramesKeepsTheState) {
    for (int32_t mode : {P::LOWPASS12, P::BELL, P::HISHELF, P::HIGHPASS24}) {
        Svf svf(Settings{2, 4, 0, 0.0, 2});
        svf.setMode(mode);
        // Away from unity, so that bell and shelf do not take their shortcut and the zero-length
        // chunk finds a state it could spoil.
        svf.gain().setConstant(2.0f);
        svf.run(noise(BLOCK * 2 * 2));
        std::vector<float> const before = svf.state();
        svf.chunk(0);
        EXPECT_EQ(svf.state(), before) << mode;
    }
}

TEST_F(SvfFilter, TheSecondStageOfACascadeLagsByOneFrame) {
    auto firstNonZero = [](std::vector<float> const& y) {
        size_t i = 0;
        while (i < y.size() && y[i] == 0.0f)
            ++i;
        return i;
    };
    // The second stage reads what the first stage put out one frame earlier, so an impulse at
    // frame 0 reaches the cascade's output at frame 1.
    std::vector<float> const x = impulse(BLOCK);
    EXPECT_EQ(firstNonZero(outputOf({}, P::LOWPASS12, x)), 0u);
    EXPECT_EQ(firstNonZero(outputOf({}, P::LOWPASS24, x)), 1u);
}

TEST_F(SvfFilter, FourChannelCascadesRepeatTheFirstTwoChannels) {
    std::vector<float> const x = noise(BLOCK * 4 * 2);
    for (int32_t mode : {P::LOWPASS24, P::HIGHPASS24, P::BANDPASS12}) {
        Settings quad;
        quad.channels = 4;
        std::vector<float> const y = outputOf(quad, mode, x, 3000, 1.0f);
        std::vector<float> other = x;
        for (size_t f = 0; f < other.size() / 4; ++f)
            other[4 * f + 2] = other[4 * f + 3] = 0.25f; // channels 2 and 3 are not read
        EXPECT_EQ(outputOf(quad, mode, other, 3000, 1.0f), y) << mode;
        // A cascade uses two lanes for a channel, one for each stage, so four lanes carry two
        // channels and outputs 2 and 3 are copies of 0 and 1. A stereo filter fed with the first
        // two channels must give the same samples.
        Settings stereo;
        stereo.channels = 2;
        std::vector<float> pair;
        for (size_t f = 0; f < x.size() / 4; ++f) {
            pair.push_back(x[4 * f]);
            pair.push_back(x[4 * f + 1]);
        }
        std::vector<float> const y2 = outputOf(stereo, mode, pair, 3000, 1.0f);
        for (size_t f = 0; f < y.size() / 4; ++f) {
            ASSERT_EQ(y[4 * f], y2[2 * f]) << mode << " " << f;
            ASSERT_EQ(y[4 * f + 1], y2[2 * f + 1]) << mode << " " << f;
            ASSERT_EQ(y[4 * f + 2], y[4 * f]) << mode << " " << f;
            ASSERT_EQ(y[4 * f + 3], y[4 * f + 1]) << mode << " " << f;
        }
    }
}

// Eight channels take the one-lane kernels: channel 0 filtered as a mono signal, the others passed.
TEST_F(SvfFilter, EightChannelsFilterTheFirstAndPassTheOthers) {
    std::vector<float> const x = noise(BLOCK * 8 * 2);
    std::vector<float> mono;
    for (size_t f = 0; f < x.size() / 8; ++f)
        mono.push_back(x[8 * f]);
    // One mode from each family: single stage, bell, shelf and cascade. The gain of 2 passed below
    // keeps bell and shelf off the unity shortcut.
    for (int32_t mode : {P::LOWPASS12, P::BELL, P::LOSHELF, P::LOWPASS24}) {
        Settings octo;
        octo.channels = 8;
        std::vector<float> const y = outputOf(octo, mode, x, 2000, 1.0f, 2.0f);
        std::vector<float> const y1 = outputOf({}, mode, mono, 2000, 1.0f, 2.0f);
        for (size_t f = 0; f < y1.size(); ++f) {
            ASSERT_EQ(y[8 * f], y1[f]) << mode << " " << f;
            for (size_t c = 1; c < 8; ++c)
                ASSERT_EQ(y[8 * f + c], x[8 * f + c]) << mode << " " << f << " " << c;
        }
    }
}

TEST_F(SvfFilter, ABellGainAtOrBelowZeroKeepsTheStateFinite) {
    std::vector<float> const x = noise(BLOCK * 4);
    // The analytic damping of a bell is 1 / (Q sqrt(G)), which is infinite at G = 0 and not a real
    // number below it, so the processor has to bound the gain before using it.
    for (float gain : {0.0f, -1.0f, -INFINITY}) {
        for (int32_t nonlinearity : {0, 4}) {
            Settings s;
            s.nonlinearity = nonlinearity;
            Svf svf(s);
            svf.setMode(P::BELL);
            svf.gain().setConstant(gain);
            for (float v : svf.run(x))
                ASSERT_TRUE(std::isfinite(v)) << gain;
            // A NaN in the state would feed back into later chunks, so the state is checked along
            // with the output.
            for (float v : svf.state())
                ASSERT_TRUE(std::isfinite(v)) << gain;
        }
    }
}

TEST_F(SvfFilter, MessagesChangeTheSettingsFromTheNextChunk) {
    Svf svf;
    // The arguments are freed when this returns, so the handler must take what it needs during the
    // call.
    auto send = [&](unsigned id, engine::Arguments* arguments) {
        std::unique_ptr<engine::Arguments> owned(arguments);
        svf.processor->onMessage(id, arguments);
    };
    // The function chosen for one sub-step without the limiter. The comparisons below show which
    // messages select another function and which lead back to this one.
    auto const linearOne = svf.processor->getProcessFunc();
    send(P::MESSAGE_SET_INTERNAL_OVERSAMPLING, engine::Arguments::createWithInt(3));
    EXPECT_EQ(svf.processor->getInternalOversampling(), 3);
    EXPECT_NE(svf.processor->getProcessFunc(), linearOne);
    // There is no kernel for five sub-steps, so the processor is left without a function. A valid
    // count is sent before a chunk runs.
    send(P::MESSAGE_SET_INTERNAL_OVERSAMPLING, engine::Arguments::createWithInt(5));
    EXPECT_FALSE(svf.processor->getProcessFunc().hasFunction()) << "no function outside 1 to 4";
    send(P::MESSAGE_SET_INTERNAL_OVERSAMPLING, engine::Arguments::createWithInt(1));
    EXPECT_EQ(svf.processor->getProcessFunc(), linearOne);
    send(P::MESSAGE_SET_NONLINEARITY, engine::Arguments::createWithInt(4));
    EXPECT_EQ(svf.processor->getNonlinearity(), 4);
    EXPECT_NE(svf.processor->getProcessFunc(), linearOne);
    send(P::MESSAGE_SET_NONLINEARITY, engine::Arguments::createWithInt(0));
    // The message carries a linear level, whereas the atom's own setting is in decibels: 2.0 is
    // kept as it is and its inverse is 0.5.
    send(P::MESSAGE_SET_CLIP_LEVEL, engine::Arguments::createWithFloat(2.0f));
    EXPECT_EQ(svf.processor->getClipLevel(), 2.0f);
    EXPECT_EQ(svf.processor->getInverseClipLevel(), 0.5f);
    // The resonance mode is read by the next chunk's coefficients; the function stays.
    std::vector<float> const x = noise(BLOCK);
    svf.setMode(P::BANDPASS);
    svf.resonance().setConstant(0.0f);
    // Clears the state, as is done again before the second run, so the two outputs differ by the
    // resonance mode alone. A resonance of 0 acts as Q 0.1, damping 10, in the first mode and
    // means no damping in the second.
    svf.processor->startProcessing();
    std::vector<float> const damped = svf.run(x);
    send(P::MESSAGE_SET_RESONANCE_MODE, engine::Arguments::createWithInt(1));
    EXPECT_EQ(svf.processor->getResonanceMode(), 1);
    EXPECT_EQ(svf.processor->getProcessFunc(), linearOne);
    // The clip level is 20 log10(2), about 6.02 dB, which converts to the linear 2.0 set by
    // message above. This filter is therefore configured as the other one now is, and equal
    // outputs show that messages and construction lead to the same behaviour.
    Svf fresh(Settings{1, 0, 1, 2.0 * std::log10(2.0) * 10, 1});
    fresh.setMode(P::BANDPASS);
    fresh.resonance().setConstant(0.0f);
    svf.processor->startProcessing();
    std::vector<float> const undamped = svf.run(x);
    EXPECT_EQ(undamped, fresh.run(x));
    EXPECT_NE(undamped, damped);
    // An unknown id must be ignored; its argument 7 must not end up as the resonance mode.
    send(99, engine::Arguments::createWithInt(7));
    EXPECT_EQ(svf.processor->getResonanceMode(), 1);
}

TEST_F(SvfFilter, TheProcessorHasSixInportsOfWhichTheEnableIsOptional) {
    Svf svf;
    EXPECT_EQ(svf.processor->numInports(), 6u);
    EXPECT_EQ(svf.processor->numOutports(), 1u);
    EXPECT_EQ(svf.processor->getInport(6), nullptr);
    EXPECT_EQ(svf.processor->getOutport(1), nullptr);
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ(svf.processor->isInportOptional(i), i == 5) << i;
    svf.run(noise(BLOCK));
    EXPECT_NE(svf.state(), std::vector<float>(P::STATE_SIZE, 0.0f));
    // startProcessing clears the whole state, the limiter gain included, not just the signal
    // lanes.
    svf.processor->startProcessing();
    EXPECT_EQ(svf.state(), std::vector<float>(P::STATE_SIZE, 0.0f));
}

TEST_F(SvfFilter, ChunksAllocateNothing) {
    std::vector<float> const x = noise(BLOCK * 4);
    std::vector<std::unique_ptr<Svf>> filters;
    for (int32_t mode : {int32_t(P::LOWPASS12), int32_t(P::BELL), int32_t(P::LOSHELF), int32_t(P::HIGHPASS24),
                         int32_t(P::BYPASS), int32_t(9)}) {
        filters.push_back(std::make_unique<Svf>(Settings{3, 4, 0, 6.0, 4}));
        filters.back()->setMode(mode);
        filters.back()->signal->setSamples(x);
        // A per-frame cutoff needs a block of coefficients rather than a single value, and the
        // room for them must not come from the heap either.
        filters.back()->cutoff().setSamples(std::vector<float>(BLOCK, 800.0f));
    }
    // Filters, events and samples are in place before counting starts. chunk() is called here
    // because run() builds vectors of its own, which would be counted.
    enginetest::startCountingAllocationsOnThisThread();
    for (auto& f : filters)
        f->chunk();
    EXPECT_EQ(enginetest::stopCountingAllocations(), 0);
}

// The kernels at one sub-step against the bilinear transforms of the analog prototypes whose cutoff the
// tangent prewarps, and with sub-steps against the same step run in double precision with exact
// coefficients for N times the rate (g = tan(pi fc / (N fs)), the input sum held): |H| from scipy's freqz of
// the impulse response within 0.1 dB below 0.4 fs (where the response is above -30 dB: the approximate
// reciprocals leave the notch a floor near -78 dB).
TEST_F(SvfFilter, MagnitudeResponsesFollowTheAnalyticCurves) {
    TemporaryDirectory dir;
    ASSERT_TRUE(dir.valid());
    struct Case {
        int32_t mode;
        char const* name;
        float cutoff, q, gain;
        // Cases that leave it out run one step. Above 1 the mode has to be lp, hp or bp, the three
        // outputs the script's stepped branch can produce.
        int32_t steps = 1;
    } const cases[] = {
        {P::LOWPASS12, "lp", 5000, 2.0f, 1, 2},  {P::LOWPASS12, "lp", 5000, 2.0f, 1, 3},
        {P::LOWPASS12, "lp", 12000, 0.7f, 1, 4}, {P::BANDPASS, "bp", 3000, 4.0f, 1, 3},
        {P::HIGHPASS12, "hp", 8000, 1.0f, 1, 2}, {P::LOWPASS12, "lp", 1000, 0.707f, 1},
        {P::LOWPASS12, "lp", 9000, 3.0f, 1},     {P::HIGHPASS12, "hp", 2500, 1.2f, 1},
        {P::BANDPASS, "bp", 4000, 2.0f, 1},      {P::NOTCH, "notch", 3000, 0.9f, 1},
        {P::ALLPASS, "ap", 2000, 0.7f, 1},       {P::BELL, "bell", 1500, 1.4f, 4.0f},
        {P::BELL, "bell", 6000, 0.8f, 0.25f},    {P::LOSHELF, "lo", 800, 0.7f, 2.5f},
        {P::HISHELF, "hi", 5000, 0.7f, 0.4f},
    };
    for (auto const& c : cases) {
        Settings settings;
        settings.oversampling = c.steps;
        // 8192 frames give the response time to die away, since freqz treats whatever would follow
        // the last sample as zero.
        std::vector<float> const h = outputOf(settings, c.mode, impulse(BLOCK * 128), c.cutoff, c.q, c.gain);
        writeRaw(dir.file("h.raw"), h);
        char script[3072];
        // S is scaled so that it equals j at the cutoff, where lp is 1 / (jk), a magnitude of 2 or
        // about 6 dB for Q 2. With N > 1 this closed form does not describe the held input, so A
        // is replaced by the response of the stepped recurrence. The doubled percent signs leave
        // single ones for Python, and the arguments at the end must follow the order of the
        // placeholders.
        std::snprintf(
            script, sizeof script,
            "import numpy as n, scipy.signal as s\n"
            "h = n.fromfile('%s', n.float32).astype(n.float64)\n"
            "fs, fc, Q, G, mode, N = %.17g, %.9g, %.9g, %.9g, '%s', %d\n"
            "w, H = s.freqz(h, worN=4096, fs=fs)\n"
            "sel = (w > 10) & (w < 0.4 * fs)\n"
            "w, H = w[sel], H[sel]\n"
            "g = n.tan(n.pi * fc / fs)\n"
            "S = 1j * n.tan(n.pi * w / fs) / g\n"
            "k = 1 / (Q * n.sqrt(G)) if mode == 'bell' else (1.0 if mode in ('lo', 'hi') else 1 / Q)\n"
            "D = S * S + k * S + 1\n"
            "LP, BP, HP = 1 / D, S / D, S * S / D\n"
            "A = {'lp': LP, 'hp': HP, 'bp': BP, 'notch': 1 - k * BP, 'ap': 1 - 2 * k * BP,\n"
            "     'bell': 1 + (G - 1) * k * BP, 'lo': 1 + (G - 1) * (LP + BP), 'hi': 1 + (G - 1) * (1 - LP)}[mode]\n"
            "if N > 1:\n"
            "    g = n.tan(n.pi * fc / (N * fs)); k = 1 / Q; a = g / (1 + g * (g + k))\n"
            "    x = n.zeros(len(h)); x[0] = 1; y = n.zeros(len(h)); b = l = xp = 0.0\n"
            "    for i in range(len(h)):\n"
            "        sm = x[i] + xp; xp = x[i]\n"
            "        for j in range(N):\n"
            "            v = sm - 2 * l; b, l = b + a * v - 2 * a * (k + g) * b, l + g * a * v + 2 * a * b\n"
            "        y[i] = {'lp': l, 'bp': b, 'hp': x[i] - l - k * b}[mode]\n"
            "    A = s.freqz(y, worN=4096, fs=fs)[1][sel]\n"
            "keep = n.abs(A) > 0.03\n"
            "err = n.max(n.abs(20 * n.log10(n.abs(H[keep])) - 20 * n.log10(n.abs(A[keep]))))\n"
            "open('%s', 'w').write('%%.6f' %% err)\n",
            dir.file("h.raw").c_str(), RATE, c.cutoff, c.q, c.gain, c.name, c.steps, dir.file("err.txt").c_str());
        std::string const path = dir.file("check.py");
        FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(script, f);
        std::fclose(f);
        // A failing script stops the test here, before an err.txt left by the previous case could
        // be taken for this one's.
        ASSERT_EQ(run(std::string(debianPython()) + " " + path), 0) << "python3-scipy is needed";
        FILE* e = std::fopen(dir.file("err.txt").c_str(), "r");
        ASSERT_NE(e, nullptr);
        // Starts far above the bound, so a result that cannot be read also fails the comparison.
        double err = 1e9;
        EXPECT_EQ(std::fscanf(e, "%lf", &err), 1);
        std::fclose(e);
        EXPECT_LT(err, 0.1) << c.name << " " << c.cutoff << " " << c.steps;
    }
}

namespace {

// The same samples through sox's effect, as 32-bit floats; empty when sox could not run.
std::vector<float> throughSox(std::vector<float> const& x, std::string const& effect) {
    // mkdtemp writes the directory name over the six X's, so this has to be a writable array and
    // not a string literal.
    char dir[] = "/tmp/svf-sox-XXXXXX";
    if (mkdtemp(dir) == nullptr)
        return {};
    std::string const in = std::string(dir) + "/in.f32", out = std::string(dir) + "/out.f32";
    if (FILE* f = std::fopen(in.c_str(), "wb")) {
        std::fwrite(x.data(), sizeof(float), x.size(), f);
        std::fclose(f);
    }
    // The samples have no header, so format, rate and channel count are spelled out, and 48000 has
    // to match RATE. -D turns off dither, which would add noise to the comparison.
    std::string const command = "sox -D -t f32 -r 48000 -c 1 " + in + " -t f32 " + out + " " + effect + " 2>/dev/null";
    std::vector<float> y;
    if (std::system(command.c_str()) == 0)
        if (FILE* f = std::fopen(out.c_str(), "rb")) {
            // Sized for the full signal and then cut to the number of samples read, so a short
            // output fails the caller's size check.
            y.resize(x.size());
            y.resize(std::fread(y.data(), sizeof(float), y.size(), f));
            std::fclose(f);
        }
    std::remove(in.c_str());
    std::remove(out.c_str());
    rmdir(dir);
    return y;
}

} // namespace

// At one sub-step, linear and with constant settings the modes are the prewarped bilinear prototypes that
// sox's biquads also are.
TEST_F(SvfFilter, ModesMatchSoxsBiquadsOfTheSamePrototypes) {
    // Gain 2 is 20 log10(2) = 6.0206 dB for the equalizer effect, and 0.5 is the same with a minus
    // sign. bandpass -c keeps the skirt gain constant, so its peak equals Q, here 0.7. The band
    // output S / D has the same peak, since at S = j it is 1 / k.
    struct Case {
        int32_t mode;
        float gain;
        char const* effect;
    } const cases[] = {
        {P::LOWPASS12, 1.0f, "lowpass -2 1000 0.7q"},  {P::HIGHPASS12, 1.0f, "highpass -2 1000 0.7q"},
        {P::NOTCH, 1.0f, "bandreject 1000 0.7q"},      {P::BANDPASS, 1.0f, "bandpass -c 1000 0.7q"},
        {P::BELL, 2.0f, "equalizer 1000 0.7q 6.0206"}, {P::BELL, 0.5f, "equalizer 1000 0.7q -6.0206"},
    };
    std::vector<float> const x = noise(BLOCK * 64);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.effect);
        std::vector<float> const peer = throughSox(x, c.effect);
        ASSERT_EQ(peer.size(), x.size()) << "sox did not run";
        std::vector<float> const y = outputOf(Settings{}, c.mode, x, 1000.0f, 0.7f, c.gain);
        float worst = 0;
        for (size_t i = 0; i < x.size(); ++i)
            worst = std::max(worst, std::abs(y[i] - peer[i]));
        EXPECT_LT(worst, 2e-3f);
    }
}

namespace {

// The per-frame float coefficients one chunk's kernel computes from the same sources, through the
// processor's own coefficient steps.
struct FrameCoefficients {
    // `g` is the integrator gain, `k` the damping, `a` the step factor, `d` the limiter
    // coefficient and `c` the bell's input scale. Each holds BLOCK values even where the
    // processor's buffer is constant. Where a kind computes no such coefficient, a fixed value
    // fills the vector.
    std::vector<float> g, k, a, d, c;
};

enum class Kind { SINGLE, BELL, SHELF, CASCADE };

// Groups the modes by the coefficient step and recurrence they need. Modes not named here, from
// lowpass to allpass, count as a single stage.
Kind kindOf(int32_t mode) {
    switch (mode) {
    case P::BELL:
        return Kind::BELL;
    case P::LOSHELF:
    case P::HISHELF:
        return Kind::SHELF;
    case P::LOWPASS24:
    case P::HIGHPASS24:
    case P::BANDPASS12:
        return Kind::CASCADE;
    default:
        return Kind::SINGLE;
    }
}

// The coefficient steps take the sub-step count as a template argument, so a runtime count has to
// become a type. The callable receives an integral_constant and reads its value at compile time. A
// count other than 1, 2 or 3 is treated as 4.
template <typename F>
void withSteps(int steps, F f) {
    switch (steps) {
    case 1:
        return f(std::integral_constant<int, 1>{});
    case 2:
        return f(std::integral_constant<int, 2>{});
    case 3:
        return f(std::integral_constant<int, 3>{});
    default:
        return f(std::integral_constant<int, 4>{});
    }
}

// Runs the coefficient step for this kind with the processor's own resonance mode and inverse clip
// level. b[0] to b[4] stand for g, k, a, d and c in that order. Because the reference then works
// with the same float coefficients as the kernel, their approximation errors drop out of the
// comparison and what remains is the recurrence itself.
FrameCoefficients coefficientsOf(Kind kind, int steps, bool limited, P const& p, engine::AudioBuffer const& cutoff,
                                 engine::AudioBuffer const& resonance, engine::AudioBuffer const& gain) {
    std::vector<std::unique_ptr<engine::AudioBuffer, void (*)(void*)>> owned;
    engine::AudioBuffer* b[5];
    for (auto*& x : b) {
        x = engine::AudioBuffer::create(BLOCK, 1);
        owned.emplace_back(x, std::free);
    }
    double const period = 1 / RATE;
    // The damping is read from the buffer that the step returns, which need not be b[1].
    engine::AudioBuffer const* damping = b[1];
    withSteps(steps, [&](auto n) {
        constexpr int N = decltype(n)::value;
        switch (kind) {
        case Kind::SINGLE:
        case Kind::CASCADE:
            damping = limited ? P::computeCoefficientsWithDrive<N>(*b[0], *b[1], *b[2], *b[3], cutoff, resonance,
                                                                   p.getResonanceMode(), p.getInverseClipLevel(),
                                                                   period, BLOCK)
                              : P::computeCoefficients<N>(*b[0], *b[1], *b[2], cutoff, resonance, p.getResonanceMode(),
                                                          period, BLOCK);
            break;
        case Kind::SHELF:
            P::computeShelfCoefficients<N>(*b[0], *b[2], cutoff, period, BLOCK);
            break;
        case Kind::BELL:
            // The bell step has no sub-step parameter and takes the gain as a further input.
            // Without the limiter it gets a null pointer in place of that coefficient's buffer.
            P::computeBellCoefficients(*b[0], *b[1], *b[2], *b[4], limited ? b[3] : nullptr, cutoff, resonance, gain,
                                       p.getInverseClipLevel(), period, BLOCK);
            break;
        }
    });
    auto frames = [](engine::AudioBuffer const* x) {
        std::vector<float> v(BLOCK);
        // A compressed buffer has its one value in slot 0, so that slot is repeated for each
        // frame.
        for (unsigned i = 0; i < BLOCK; ++i)
            v[i] = x->data()[x->isCompressed() ? 0 : i];
        return v;
    };
    FrameCoefficients out;
    out.g = frames(b[0]);
    // The shelf step yields no damping buffer; the damping of a shelf is fixed at 1.
    out.k = kind == Kind::SHELF ? std::vector<float>(BLOCK, 1.0f) : frames(damping);
    out.a = frames(b[2]);
    out.d = limited ? frames(b[3]) : std::vector<float>(BLOCK, 0.0f);
    out.c = kind == Kind::BELL ? frames(b[4]) : std::vector<float>(BLOCK, 0.0f);
    return out;
}

// The filter's recurrence in double precision, four lanes, from zero state.
struct DoubleSvf {
    // Previous input, band, low, limiter gain and last cascade output, one of each per lane. Zero
    // is also what startProcessing leaves in the processor, the limiter gain included, so both
    // sides start alike.
    double xp[4] = {}, b[4] = {}, l[4] = {}, m[4] = {}, y[4] = {};

    // One trapezoidal step, where `s` is the sum of the current and the previous input. Both new
    // values are computed from the old band and low before either is stored; storing the band
    // first would feed the new value into low.
    void subStep(int lane, double s, double g, double k, double a, double d, bool limit) {
        double const v = s - 2 * l[lane];
        double nb = b[lane] + a * v - 2 * a * (g + k) * b[lane];
        double nl = l[lane] + g * a * v + 2 * a * b[lane];
        if (limit) {
            // The gain applied here was set by the previous limited step. The next one comes from
            // the band just scaled and has a floor of 0.1: with d = 2 a band of 0.5 gives 1 - 0.5
            // = 0.5, while a band of 1 gives -1, which is raised to 0.1.
            nb *= m[lane];
            nl *= m[lane];
            m[lane] = std::max(1 - nb * nb * d, 0.1);
        }
        b[lane] = nb;
        l[lane] = nl;
    }
    // The input sum is held over the sub-steps. The limiter acts in the first of them, so it runs
    // once per frame whatever n is.
    void subSteps(int lane, int n, double s, double g, double k, double a, double d, bool limited) {
        for (int j = 0; j < n; ++j)
            subStep(lane, s, g, k, a, d, limited && j == 0);
    }

    // One frame of `channels` interleaved inputs; writes `channels` outputs.
    void frame(int32_t mode, int steps, bool limited, unsigned channels, float const* x, float gainValue,
               FrameCoefficients const& c, unsigned i, double* out) {
        // Coefficients are picked per frame, so constant and modulated settings take the same
        // path. There are four lanes, so `channels` may be at most 4, and `out` needs room for
        // that many values.
        double const g = c.g[i], k = c.k[i], a = c.a[i], d = c.d[i];
        switch (kindOf(mode)) {
        case Kind::SINGLE:
        case Kind::SHELF:
            for (unsigned ch = 0; ch < channels; ++ch) {
                int const lane = int(ch);
                double const xv = x[ch];
                // The previous input is replaced after the sub-steps, which still need the old one
                // for their sum. The outputs are formed from the states that the last sub-step
                // leaves.
                subSteps(lane, steps, xv + xp[lane], g, k, a, d, limited);
                xp[lane] = xv;
                double const lo = l[lane], bp = b[lane];
                switch (mode) {
                case P::LOWPASS12:
                    out[ch] = lo;
                    break;
                case P::HIGHPASS12:
                    out[ch] = xv - lo - k * bp;
                    break;
                case P::BANDPASS:
                    out[ch] = bp;
                    break;
                case P::NOTCH:
                    out[ch] = xv - k * bp;
                    break;
                case P::ALLPASS:
                    out[ch] = xv - 2 * k * bp;
                    break;
                case P::LOSHELF:
                    // For a settled constant input low equals x and band is 0, so this gives gain
                    // times x, while the high shelf below returns x unchanged.
                    out[ch] = xv + (double(gainValue) - 1) * (lo + bp);
                    break;
                default: // HISHELF
                    out[ch] = xv + (double(gainValue) - 1) * (xv - lo);
                    break;
                }
            }
            break;
        case Kind::BELL:
            for (unsigned ch = 0; ch < channels; ++ch) {
                int const lane = int(ch);
                // The input is scaled before filtering and the scaled value is kept as the
                // previous input. When the gain changes between frames, each half of the sum
                // therefore carries the scale of its own frame.
                double const u = double(c.c[i]) * x[ch];
                subSteps(lane, 1, u + xp[lane], g, k, a, d, limited);
                xp[lane] = u;
                out[ch] = x[ch] + b[lane];
            }
            break;
        case Kind::CASCADE: {
            // Lanes 0 and 1 are the first stage of the two channels, lanes 2 and 3 the second. `u`
            // takes y[0] and y[1] before the loop overwrites them, which is where the lag of one
            // frame between the stages comes from.
            double const u[4] = {x[0], channels > 1 ? double(x[1]) : 0.0, y[0], y[1]};
            // Each stage runs with the root of the damping, so k = 4 gives 2 per stage. The max
            // keeps a negative k from turning into NaN.
            double const ks = std::sqrt(std::max(k, 0.0));
            for (int lane = 0; lane < 4; ++lane) {
                subSteps(lane, steps, u[lane] + xp[lane], g, ks, a, d, true);
                xp[lane] = u[lane];
                y[lane] = mode == P::LOWPASS24    ? l[lane]
                          : mode == P::BANDPASS12 ? b[lane]
                                                  : u[lane] - l[lane] - ks * b[lane];
            }
            // ch & 1 selects second-stage lane 2 or 3, so channels 2 and 3 repeat channels 0 and
            // 1.
            for (unsigned ch = 0; ch < channels; ++ch)
                out[ch] = y[2 + (ch & 1)];
            break;
        }
        }
    }
};

} // namespace

// Every mode, sub-step count, processing and lane count against the recurrence run in double precision on
// the float coefficients the chunk's steps compute: constant settings, per-frame cutoff, resonance and gain,
// and "R2" damping.
TEST_F(SvfFilter, EveryKernelFollowsTheRecurrenceInDoublePrecision) {
    enum Form { CONSTANT, MODULATED, R2 };
    int32_t const modes[] = {P::LOWPASS12, P::HIGHPASS12, P::BANDPASS,  P::BELL,       P::NOTCH,     P::LOSHELF,
                             P::HISHELF,   P::ALLPASS,    P::LOWPASS24, P::HIGHPASS24, P::BANDPASS12};
    constexpr int CHUNKS = 4;
    for (int32_t mode : modes)
        for (int32_t a = 1; a <= 4; ++a)
            for (int32_t nonlinearity : {0, 4})
                for (unsigned channels : {1u, 2u, 4u})
                    for (Form form : {CONSTANT, MODULATED, R2}) {
                        SCOPED_TRACE(::testing::Message() << "mode " << mode << " A " << a << " B " << nonlinearity
                                                          << " C " << channels << " form " << int(form));
                        Svf svf(Settings{a, nonlinearity, form == R2 ? 1 : 0, 6.0, channels});
                        svf.setMode(mode);
                        svf.processor->startProcessing();
                        Kind const kind = kindOf(mode);
                        // Follows the processor's choice: one step for bells, at least two for
                        // cascades, otherwise the setting. Coefficients are computed for this
                        // count and the reference takes as many steps; if the two numbers
                        // differed, the reference would be another filter.
                        int const steps = kind == Kind::BELL ? 1 : kind == Kind::CASCADE ? std::max(a, 2) : a;
                        // Cascades limit at either setting and shelves at neither; for the rest
                        // the setting decides.
                        bool const limited = kind == Kind::CASCADE || (kind != Kind::SHELF && nonlinearity == 4);
                        std::vector<float> const x = noise(BLOCK * CHUNKS * channels, unsigned(mode * 7 + a));
                        DoubleSvf reference;
                        double worst = 0;
                        for (int chunk = 0; chunk < CHUNKS; ++chunk) {
                            std::vector<float> cutoff(BLOCK), q(BLOCK), gain(BLOCK);
                            for (unsigned i = 0; i < BLOCK; ++i) {
                                // t counts frames over the whole run, so the modulation continues
                                // smoothly over chunk borders. The cutoff stays within 500 to 7500
                                // Hz, the resonance within 0.6 to 1.6 and the gain within 0.5 to
                                // 2.3.
                                double const t = double(chunk * int(BLOCK) + int(i));
                                cutoff[i] = float(4000 + 3500 * std::sin(0.05 * t));
                                q[i] = float(1.1 + 0.5 * std::sin(0.031 * t));
                                gain[i] = float(1.4 + 0.9 * std::sin(0.017 * t));
                            }
                            if (form == MODULATED) {
                                svf.cutoff().setSamples(cutoff);
                                svf.resonance().setSamples(q);
                                svf.gain().setSamples(gain);
                            } else {
                                // In R2 form 0.6 is the damping itself; otherwise 1.2 is a Q and
                                // the damping is 1 / 1.2 = 0.83. The gain of 2 keeps bell and
                                // shelves off the unity shortcut.
                                svf.cutoff().setConstant(2000.0f);
                                svf.resonance().setConstant(form == R2 ? 0.6f : 1.2f);
                                svf.gain().setConstant(2.0f);
                            }
                            // Taken from the source buffers that the coming chunk will read,
                            // before the next round of the loop replaces their contents.
                            FrameCoefficients const c =
                                coefficientsOf(kind, steps, limited, *svf.processor, *svf.cutoff().buffer(),
                                               *svf.resonance().buffer(), *svf.gain().buffer());
                            std::vector<float> const in(x.begin() + long(chunk * BLOCK * channels),
                                                        x.begin() + long((chunk + 1) * BLOCK * channels));
                            svf.signal->setSamples(in);
                            svf.chunk();
                            float const* y = audioOf(svf.processor.get())->data();
                            for (unsigned i = 0; i < BLOCK; ++i) {
                                double expected[4];
                                float const gainValue = form == MODULATED ? gain[i] : 2.0f;
                                // The reference steps through the four chunks without a reset, so
                                // a mistake in the state that the processor carries from one chunk
                                // to the next would show as a growing difference.
                                reference.frame(mode, steps, limited, channels, in.data() + i * channels, gainValue, c,
                                                i, expected);
                                for (unsigned ch = 0; ch < channels; ++ch)
                                    worst = std::max(worst, std::fabs(double(y[i * channels + ch]) - expected[ch]));
                            }
                        }
                        EXPECT_LT(worst, 1e-5);
                    }
}

// The limiter gain starts at 0: the first frame after startProcessing leaves band and low at 0 in every
// lane, and the gain is then max(1 - 0, 0.1) = 1.
TEST_F(SvfFilter, TheFirstLimitedFrameAfterStartLeavesBandAndLowAtZero) {
    for (int32_t mode : {P::LOWPASS12, P::HIGHPASS12, P::BANDPASS, P::BELL, P::NOTCH, P::ALLPASS})
        for (unsigned channels : {1u, 2u, 4u}) {
            SCOPED_TRACE(::testing::Message() << mode << " " << channels);
            Svf svf(Settings{1, 4, 0, 0.0, channels});
            svf.setMode(mode);
            // Off unity, since a skipped bell would not move its limiter gain from 0 to 1.
            svf.gain().setConstant(2.0f);
            svf.run(noise(BLOCK * channels, 5)); // a state that is not zero
            // The limiter gain is at least 0.1 after the run above, so this has to reset it along
            // with the signal states for the frame below to come out as zero.
            svf.processor->startProcessing();
            std::vector<float> frame(channels);
            for (unsigned c = 0; c < channels; ++c)
                frame[c] = 0.75f + 0.1f * float(c);
            svf.signal->setSamples(frame);
            svf.chunk(1);
            std::vector<float> const s = svf.state();
            // Lanes beyond the channel count are checked too: they step along with the others and
            // must end with the same values.
            for (int lane = 0; lane < 4; ++lane) {
                EXPECT_EQ(s[size_t(4 + lane)], 0.0f) << "band, lane " << lane;
                EXPECT_EQ(s[size_t(8 + lane)], 0.0f) << "low, lane " << lane;
                EXPECT_EQ(s[size_t(12 + lane)], 1.0f) << "limiter gain, lane " << lane;
            }
            float const* y = audioOf(svf.processor.get())->data();
            // These two write low or band directly, so their output is 0. The other modes add the
            // input, which is not 0.
            if (mode == P::LOWPASS12 || mode == P::BANDPASS) {
                for (unsigned c = 0; c < channels; ++c)
                    EXPECT_EQ(y[c], 0.0f) << c;
            }
        }
}

// The cutoff limits are 0.495 P_N rounded to float with the multipliers pi, pi / 2, the value 1.0471975824055166
// the limit of three sub-steps was taken from, and pi / 4; a cutoff above 0.495 fs gives exactly the limit's g.
TEST_F(SvfFilter, TheCutoffLimitsAreExactAndBoundTheIntegratorGain) {
    struct Case {
        int n;
        uint32_t bits;
        double multiplier;
    } const cases[] = {{1, 0x3FC70D23u, 3.141592653589793},
                       {2, 0x3F470D23u, 1.5707963267948966},
                       {3, 0x3F04B36Du, 1.0471975824055166},
                       {4, 0x3EC70D23u, 0.7853981633974483}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.n);
        uint32_t bits;
        std::memcpy(&bits, &P::CUTOFF_LIMIT[c.n], sizeof bits);
        EXPECT_EQ(bits, c.bits);
        // The table is indexed by the sub-step count. For one step the limit is 0.495 pi = 1.5551,
        // just below pi / 2, where the tangent would go to infinity.
        EXPECT_EQ(P::CUTOFF_LIMIT[c.n], float(0.495 * c.multiplier));
        std::vector<std::unique_ptr<engine::AudioBuffer, void (*)(void*)>> owned;
        engine::AudioBuffer* b[6];
        for (auto*& x : b) {
            x = engine::AudioBuffer::create(BLOCK, 1);
            owned.emplace_back(x, std::free);
        }
        // Rises from 0.4951 fs in steps of 0.01 fs, that is from 23764.8 to 54004.8 Hz, so each
        // frame lies above the limit and takes the clamped path.
        for (unsigned i = 0; i < BLOCK; ++i)
            b[3]->data()[i] = float(RATE * (0.4951 + 0.01 * i));
        b[3]->afterWrite(false);
        b[4]->data()[0] = 1.0f;
        b[4]->afterWrite(true);
        withSteps(c.n, [&](auto n) {
            P::computeCoefficients<decltype(n)::value>(*b[0], *b[1], *b[2], *b[3], *b[4], 0, 1 / RATE, BLOCK);
        });
        // The expected value is the tangent of the limit, computed by tanInPlace. Exact equality
        // in each frame shows that the scaled cutoff is clamped before the tangent is taken, not
        // afterwards.
        b[5]->data()[0] = P::CUTOFF_LIMIT[c.n];
        b[5]->afterWrite(true);
        engine::AudioBuffer::tanInPlace(*b[5], BLOCK);
        for (unsigned i = 0; i < BLOCK; ++i)
            ASSERT_EQ(b[0]->data()[i], b[5]->data()[0]) << i;
    }
}

// The integrator gain's tangent keeps 11 correct bits (relative error below 2^-11) over [0, M_1], every
// 4099th float and the limit itself.
TEST_F(SvfFilter, TheTangentHasElevenCorrectBitsUpToTheLimit) {
    uint32_t limitBits;
    std::memcpy(&limitBits, &P::CUTOFF_LIMIT[1], sizeof limitBits);
    std::vector<float> values;
    // Counting through bit patterns visits the non-negative floats in rising order and gives each
    // power-of-two range its share, tiny values included. The odd stride makes the low mantissa
    // bits vary as well. This gives about 261,000 values.
    for (uint32_t bits = 0; bits < limitBits; bits += 4099) {
        float v;
        std::memcpy(&v, &bits, sizeof v);
        values.push_back(v);
    }
    // The stride would step over the end, so the last 65 floats up to and including the limit are
    // added one by one. The tangent is steepest there.
    for (uint32_t bits = limitBits - 64; bits <= limitBits; ++bits) {
        float v;
        std::memcpy(&v, &bits, sizeof v);
        values.push_back(v);
    }
    std::unique_ptr<engine::AudioBuffer, void (*)(void*)> buffer(engine::AudioBuffer::create(256, 1), std::free);
    double worst = 0;
    float worstAt = 0;
    for (size_t at = 0; at < values.size(); at += 256) {
        size_t const count = std::min<size_t>(256, values.size() - at);
        // The tangent is computed over full blocks of 256, so a short last block is padded with
        // its final value. The padding is not judged, because the check below stops at `count`.
        for (size_t i = 0; i < 256; ++i)
            buffer->data()[i] = values[at + std::min(i, count - 1)];
        buffer->afterWrite(false);
        engine::AudioBuffer::tanInPlace(*buffer, 256);
        for (size_t i = 0; i < count; ++i) {
            double const x = values[at + i];
            double const exact = std::tan(x);
            // At zero a relative error would be 0 / 0, so the absolute error is taken there.
            double const error =
                x == 0 ? std::fabs(double(buffer->data()[i])) : std::fabs(buffer->data()[i] / exact - 1);
            if (error > worst) {
                worst = error;
                worstAt = float(x);
            }
        }
    }
    // 2^-11 is about 0.00049.
    EXPECT_LT(worst, 0x1p-11) << "at " << worstAt;
}

// At one sub-step, linear and with constant settings every single-stage, bell and shelf mode is scipy's
// bilinear transform of its analog prototype at the prewarped cutoff 2 fs tan(pi fc / fs), run by lfilter.
TEST_F(SvfFilter, ModesMatchScipysBilinearTransformsOfTheirPrototypes) {
    TemporaryDirectory dir;
    ASSERT_TRUE(dir.valid());
    struct Case {
        int32_t mode;
        char const* name;
        float cutoff, q, gain;
    } const cases[] = {
        {P::LOWPASS12, "lp", 1000, 0.7f, 1},  {P::LOWPASS12, "lp", 6000, 2.5f, 1}, {P::HIGHPASS12, "hp", 1000, 0.7f, 1},
        {P::HIGHPASS12, "hp", 9000, 1.3f, 1}, {P::BANDPASS, "bp", 1000, 0.7f, 1},  {P::BANDPASS, "bp", 4000, 3.0f, 1},
        {P::NOTCH, "notch", 1000, 0.7f, 1},   {P::NOTCH, "notch", 7000, 1.5f, 1},  {P::BELL, "bell", 1000, 0.7f, 2.0f},
        {P::BELL, "bell", 3000, 2.0f, 0.3f},  {P::ALLPASS, "ap", 2000, 0.9f, 1},   {P::LOSHELF, "lo", 500, 0.7f, 3.0f},
        {P::HISHELF, "hi", 5000, 0.7f, 0.5f},
    };
    std::vector<float> const x = noise(BLOCK * 32);
    writeRaw(dir.file("x.raw"), x);
    std::string list;
    for (size_t i = 0; i < std::size(cases); ++i) {
        Case const& c = cases[i];
        // Each case gets its own numbered output file, and its line in cases.txt ties that number
        // to the parameters. One Python run can then check them together instead of starting once
        // per case.
        writeRaw(dir.file("y" + std::to_string(i) + ".raw"), outputOf(Settings{}, c.mode, x, c.cutoff, c.q, c.gain));
        char line[128];
        std::snprintf(line, sizeof line, "%zu %s %.9g %.9g %.9g\n", i, c.name, c.cutoff, c.q, c.gain);
        list += line;
    }
    char script[2048];
    // bilinear replaces s by 2 fs (z - 1) / (z + 1), so a prototype corner at w = 2 fs tan(pi fc /
    // fs) lands on fc. For fc = 12000, a quarter of fs, the tangent would be 1 and w 96000.
    // lfilter starts from a zero state, as does the fresh filter behind each output file.
    std::snprintf(script, sizeof script,
                  "import numpy as n, scipy.signal as s\n"
                  "d = '%s'; fs = %.17g\n"
                  "x = n.fromfile(d + '/x.raw', n.float32).astype(n.float64)\n"
                  "out = []\n"
                  "for line in open(d + '/cases.txt'):\n"
                  "    i, mode, fc, Q, G = line.split(); fc, Q, G = float(fc), float(Q), float(G)\n"
                  "    w = 2 * fs * n.tan(n.pi * fc / fs)\n"
                  "    k = 1 / (Q * n.sqrt(G)) if mode == 'bell' else (1.0 if mode in ('lo', 'hi') else 1 / Q)\n"
                  "    a = [1, k * w, w * w]\n"
                  "    b = {'lp': [0, 0, w * w], 'hp': [1, 0, 0], 'bp': [0, w, 0], 'notch': [1, 0, w * w],\n"
                  "         'ap': [1, -k * w, w * w], 'bell': [1, G * k * w, w * w],\n"
                  "         'lo': [1, G * w, G * w * w], 'hi': [G, G * w, w * w]}[mode]\n"
                  "    bz, az = s.bilinear(b, a, fs)\n"
                  "    y = n.fromfile(d + '/y' + i + '.raw', n.float32)\n"
                  "    out.append('%%.9f' %% n.max(n.abs(y - s.lfilter(bz, az, x))))\n"
                  "open(d + '/err.txt', 'w').write(' '.join(out))\n",
                  dir.file(".").c_str(), RATE);
    // Both files are written and closed before Python starts, because the script reads cases.txt
    // as it runs.
    for (auto const& [name, text] : {std::pair{"cases.txt", list.c_str()}, {"check.py", script}}) {
        FILE* f = std::fopen(dir.file(name).c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(text, f);
        std::fclose(f);
    }
    ASSERT_EQ(run(std::string(debianPython()) + " " + dir.file("check.py")), 0) << "python3-scipy is needed";
    FILE* e = std::fopen(dir.file("err.txt").c_str(), "r");
    ASSERT_NE(e, nullptr);
    // err.txt holds one number per case in the order of cases.txt, so the loop reads on through
    // the one open file. A missing number leaves err at 1e9 and fails its case.
    for (Case const& c : cases) {
        double err = 1e9;
        EXPECT_EQ(std::fscanf(e, "%lf", &err), 1);
        EXPECT_LT(err, 2e-3) << c.name << " " << c.cutoff << " Q " << c.q << " G " << c.gain;
    }
    std::fclose(e);
}
