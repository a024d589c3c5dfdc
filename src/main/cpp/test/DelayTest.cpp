// Delay lines, allpasses, the quadrature oscillator and the random number generator.
#include "src/main/cpp/dsp/Delay.h"
#include "base/core/Assert.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/dsp/QuadratureOscillator.h"
#include "src/main/cpp/dsp/RandomNumberGenerator.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using Buffer = std::unique_ptr<engine::AudioBuffer, decltype(&std::free)>;

// The deleter is a plain function pointer, so it has to be passed with each buffer; the memory is
// released with free and no destructor runs.
Buffer makeBuffer(uint32_t frames, uint32_t channels) {
    return Buffer(engine::AudioBuffer::create(frames, channels), &std::free);
}

// Values are interleaved by channel and must fit the buffer, as nothing checks the size. Samples
// past the end of the list keep their old contents, so callers process no more frames than they
// filled. The closing call marks the block as real samples rather than a constant.
void fill(engine::AudioBuffer& b, std::vector<float> const& values) {
    for (size_t i = 0; i < values.size(); ++i)
        b.data()[i] = values[i];
    b.afterWrite(false);
}

// All eight pattern slots get the same value, so the constant reads the same for one or two
// channels.
void makeCompressed(engine::AudioBuffer& b, float value) {
    for (int i = 0; i < 8; ++i)
        b.data()[i] = value;
    b.afterWrite(true);
}

TEST(SampleDelay, DelaysByWholeFramesAndPassesThroughAtZero) {
    engine::SampleDelay delay(100, 2);
    // The ring length is the requested length rounded up to a power of two, here 100 to 128, with
    // a floor of 8.
    EXPECT_EQ(delay.ringFrames(), 128u);
    EXPECT_EQ(engine::SampleDelay(3, 1).ringFrames(), 8u) << "never less than 8";
    // A delay equal to the whole ring is the longest one allowed.
    delay.setDelayTime(128);
    uint32_t const block = 64;
    Buffer in = makeBuffer(block, 2), out = makeBuffer(block, 2);
    std::vector<float> produced;
    // Six blocks make 384 frames, three times round the ring. Samples start at 1 so that they
    // differ from the initial silence, and the right channel is the negated left so that swapped
    // channels would show.
    for (int b = 0; b < 6; ++b) {
        std::vector<float> v(2 * block);
        for (uint32_t f = 0; f < block; ++f) {
            v[2 * f] = float(b * block + f + 1);
            v[2 * f + 1] = -float(b * block + f + 1);
        }
        fill(*in, v);
        delay.process(*in, *out, block);
        EXPECT_EQ(out->state, 2);
        produced.insert(produced.end(), out->data(), out->data() + 2 * block);
    }
    for (uint32_t f = 0; f < 6 * block; ++f) {
        // Frame 128 brings back the first sample, 1, and frame 383 brings back 256.
        float const expected = f < 128 ? 0.0f : float(f - 128 + 1);
        ASSERT_EQ(produced[2 * f], expected) << f;
        ASSERT_EQ(produced[2 * f + 1], -expected) << f;
    }

    // No delay time is set here, so this also pins the initial delay of 0.
    engine::SampleDelay through(100, 1);
    Buffer mono = makeBuffer(16, 1), monoOut = makeBuffer(16, 1);
    fill(*mono, std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    through.process(*mono, *monoOut, 16);
    EXPECT_EQ(std::vector<float>(monoOut->data(), monoOut->data() + 16),
              std::vector<float>(mono->data(), mono->data() + 16));
}

TEST(SampleDelay, SilenceThenTheSamplesWrittenMeanwhile) {
    engine::SampleDelay delay(16, 1);
    delay.setDelayTime(4);
    Buffer in = makeBuffer(128, 1), out = makeBuffer(128, 1);
    std::vector<float> ramp(128);
    for (int i = 0; i < 128; ++i)
        ramp[size_t(i)] = float(i + 1);
    fill(*in, ramp);
    // Silence mutes the output but not the writing. Without it sample 4 would already carry a 1;
    // with it the first 64 outputs are 0 and output 64 is 61, a value pushed while muted.
    delay.setTimeToSilence(64);
    delay.process(*in, *out, 128);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(out->data()[i], 0.0f) << i;
    for (int i = 64; i < 128; ++i)
        ASSERT_EQ(out->data()[i], float(i - 4 + 1)) << i;
}

TEST(SampleDelay, CompressedInputIsReadAsItsConstant) {
    engine::SampleDelay delay(32, 2);
    delay.setDelayTime(10);
    Buffer in = makeBuffer(32, 2), out = makeBuffer(32, 2);
    // The constant has to be written into the ring frame by frame: frames 0 to 9 still read the
    // initial zeros and frame 10 is the first to read 0.5.
    makeCompressed(*in, 0.5f);
    delay.process(*in, *out, 32);
    for (int f = 0; f < 32; ++f)
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ(out->data()[2 * f + c], f < 10 ? 0.0f : 0.5f) << f;
}

TEST(SampleDelay, ADelayLongerThanTheRingFailsTheAssertionAndIsStored) {
    engine::SampleDelay delay(100, 1);
    try {
        // The ring holds 128 frames, so 129 is the smallest delay that is refused. FAIL is reached
        // only if nothing was thrown.
        delay.setDelayTime(129);
        FAIL() << "no assertion";
    } catch (base::core::AssertionFailedException const& e) {
        EXPECT_NE(e.getMessage().getStdString().find("time <= _cbufLen"), std::string::npos)
            << e.getMessage().getStdString();
    }
    // The new time is kept even though the call threw, so catching the exception does not bring
    // back the previous delay.
    EXPECT_EQ(delay.delayTime(), 129u);
}

// A block pushed in one call reads and leaves what the same values pushed one at a time do: blocks shorter
// and longer than the delay, across the ring's wrap, a delay of the whole ring and of 0, one and two channels.
TEST(SampleDelay, ABlockPushedAtOnceEqualsSinglePushes) {
    struct Case {
        unsigned channels, delay, before, block;
    };
    for (Case c : std::vector<Case>{{1, 3, 0, 2},
                                    {1, 3, 0, 10},
                                    {1, 5, 13, 9},
                                    {1, 16, 7, 16},
                                    {1, 16, 3, 5},
                                    {1, 0, 4, 6},
                                    {1, 7, 2, 40},
                                    {2, 6, 11, 12},
                                    {2, 16, 5, 20}}) {
        // Both objects get the same settings and history and differ only in how the block is
        // pushed. The earlier pushes move the write position: 13 of them followed by a block of 9
        // cross the end of a 16-frame ring.
        engine::SampleDelay once(16, c.channels), single(16, c.channels);
        once.setDelayTime(c.delay);
        single.setDelayTime(c.delay);
        float value = 0.0f;
        for (unsigned i = 0; i < c.before; ++i) {
            value += 1.0f;
            once.pushAndRead(value);
            single.pushAndRead(value);
        }
        // The outputs start at -1, which no expected value equals, since the ring holds zeros and
        // positive numbers; an entry left unwritten would show.
        std::vector<float> in(c.block), out(c.block, -1.0f);
        // The count goes on from the earlier pushes, so no value occurs twice and a wrong read
        // position cannot match by chance. With a delay of 3 and no earlier pushes, the inputs 1
        // to 10 come out as 0, 0, 0, 1 to 7.
        for (float& v : in)
            v = value += 1.0f;
        once.pushAndRead(in.data(), out.data(), c.block);
        // The single push happens inside the comparison, so each value enters the second delay
        // exactly once, in order.
        for (unsigned i = 0; i < c.block; ++i)
            EXPECT_EQ(out[i], single.pushAndRead(in[i])) << c.delay << " " << c.before << " " << c.block << " at " << i;
        // Compares what is stored in the ring, before the pushes below overwrite it.
        for (unsigned age = 0; age < 16; ++age)
            EXPECT_EQ(once.readBack(age), single.readBack(age)) << c.delay << " " << c.before << " age " << age;
        // Equal outputs so far could still hide a different write position; 20 more pushes are
        // enough to go round the 16-frame ring.
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(once.pushAndRead(float(-i)), single.pushAndRead(float(-i))) << c.delay << " " << c.before;
    }
}

// Sample-by-sample reference of (k + z^-D) / (1 + k z^-D).
std::vector<float> allpassReference(std::vector<float> const& x, std::vector<float> const& k, unsigned d) {
    std::vector<float> v(x.size()), y(x.size());
    for (size_t n = 0; n < x.size(); ++n) {
        // Before sample d nothing has been stored, so the delayed value is 0; the test also keeps
        // the unsigned n - d from wrapping.
        float const delayed = n >= d ? v[n - d] : 0.0f;
        // The line stores v, not the input or the output. Here k may change with each sample, and
        // the same k[n] must be used for both v and y.
        v[n] = x[n] - k[n] * delayed;
        y[n] = k[n] * v[n] + delayed;
    }
    return y;
}

TEST(Allpass, ImpulseResponseAndPureDelay) {
    engine::Allpass allpass(32);
    allpass.setDelayTime(8, 0);
    Buffer k = makeBuffer(32, 1), in = makeBuffer(32, 1), out = makeBuffer(32, 1);
    makeCompressed(*k, 0.5f);
    std::vector<float> impulse(32, 0.0f);
    impulse[0] = 1;
    fill(*in, impulse);
    allpass.process(*k, *in, *out, 32);
    for (int n = 0; n < 32; ++n) {
        // With k = 0.5 the line holds 1, -0.5, 0.25 and -0.125 at samples 0, 8, 16 and 24. Sample
        // 8 is then 0.5 * -0.5 + 1 = 0.75, and sample 16 is 0.5 * 0.25 - 0.5 = -0.375.
        float const expected = n == 0 ? 0.5f : n == 8 ? 0.75f : n == 16 ? -0.375f : n == 24 ? 0.1875f : 0.0f;
        EXPECT_FLOAT_EQ(out->data()[n], expected) << n;
    }

    // With k = 0 the recurrence shrinks to y[n] = x[n - 5]. A new object is used so that no tail
    // of the first response is left in the line.
    engine::Allpass delayOnly(16);
    delayOnly.setDelayTime(5, 0);
    makeCompressed(*k, 0.0f);
    fill(*in, impulse);
    delayOnly.process(*k, *in, *out, 32);
    for (int n = 0; n < 32; ++n)
        EXPECT_EQ(out->data()[n], n == 5 ? 1.0f : 0.0f) << n;
}

TEST(Allpass, GroupsOfFourEqualTheRecurrenceAcrossCallsOfAnyLength) {
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> dist(-0.9f, 0.9f);
    std::vector<float> x(300), kv(300);
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] = dist(rng);
        kv[i] = dist(rng);
    }
    std::vector<float> const expected = allpassReference(x, kv, 6);
    engine::Allpass allpass(64);
    allpass.setDelayTime(6, 0);
    Buffer k = makeBuffer(128, 1), in = makeBuffer(128, 1), out = makeBuffer(128, 1);
    size_t at = 0;
    // The lengths add up to 300. 37 and 51 leave remainders of 1 and 3 after groups of four, so
    // the next call starts in the middle of what one long run would have grouped.
    for (unsigned frames : {37u, 51u, 100u, 112u}) {
        fill(*k, std::vector<float>(kv.begin() + long(at), kv.begin() + long(at + frames)));
        fill(*in, std::vector<float>(x.begin() + long(at), x.begin() + long(at + frames)));
        allpass.process(*k, *in, *out, frames);
        for (unsigned n = 0; n < frames; ++n)
            ASSERT_NEAR(out->data()[n], expected[at + n], 1e-6) << at + n;
        at += frames;
    }
}

TEST(NestedAllpass, EqualsTheRecurrence) {
    unsigned const d1 = 7, d2 = 5;
    float const k1 = 0.6f, k2 = -0.4f;
    std::vector<float> x(200), outer(200), inner(200), expected(200);
    std::mt19937 rng(4);
    std::uniform_real_distribution<float> dist(-1, 1);
    for (auto& v : x)
        v = dist(rng);
    for (size_t n = 0; n < x.size(); ++n) {
        // d comes from the outer line and e from the inner one. The outer line is fed with the
        // output of the inner allpass, k2 * v + e, rather than with v as in the single allpass.
        // For the first sample both are 0, so the output is 0.6 * x[0] and the outer line stores
        // -0.4 * x[0].
        float const d = n >= d1 ? outer[n - d1] : 0.0f;
        float const e = n >= d2 ? inner[n - d2] : 0.0f;
        expected[n] = k1 * (x[n] - k1 * d) + d;
        float const v = x[n] - k1 * d - k2 * e;
        outer[n] = k2 * v + e;
        inner[n] = v;
    }
    engine::NestedAllpass allpass(32);
    allpass.setDelayTime(d1, d2, 0);
    Buffer in = makeBuffer(100, 1), out = makeBuffer(100, 1), c1 = makeBuffer(100, 1), c2 = makeBuffer(100, 1);
    makeCompressed(*c1, k1);
    makeCompressed(*c2, k2);
    // Two calls of 100 frames must join without a seam, so the expected values run on through
    // both.
    for (size_t at = 0; at < 200; at += 100) {
        fill(*in, std::vector<float>(x.begin() + long(at), x.begin() + long(at + 100)));
        // The readers and the writer are made again for each block, after the input has been
        // refilled.
        engine::AudioBufferReader r = in->reader(), r1 = c1->reader(), r2 = c2->reader();
        engine::AudioBufferWriter w = out->writer();
        allpass.process(r, w, r1, r2, 100);
        EXPECT_EQ(out->state, 1);
        for (size_t n = 0; n < 100; ++n)
            ASSERT_NEAR(out->data()[n], expected[at + n], 1e-6) << at + n;
    }
}

TEST(QuadratureOscillator, QuarterTurnPerSample) {
    engine::QuadratureOscillator osc;
    osc.setRate(M_PI / 2);
    Buffer first = makeBuffer(8, 1), second = makeBuffer(8, 1);
    osc.process(*first, *second, 8);
    float const sine[8] = {1, 0, -1, 0, 1, 0, -1, 0};
    // Despite its name this is the negated cosine. The oscillator steps before it writes, so
    // sample n stands at angle (n + 1) * pi / 2: sample 0 gives sin = 1 and -cos = 0, sample 1
    // gives 0 and 1.
    float const cosine[8] = {0, 1, 0, -1, 0, 1, 0, -1};
    for (int n = 0; n < 8; ++n) {
        EXPECT_NEAR(first->data()[n], sine[n], 1e-12) << n;
        EXPECT_NEAR(second->data()[n], cosine[n], 1e-12) << n;
    }
}

TEST(QuadratureOscillator, StereoLanesMultiplyAndOtherChannelCounts) {
    engine::QuadratureOscillator osc;
    // One rate per channel, in radians per sample: left 0.1, right 0.2.
    osc.setRate(0.1, 0.2);
    Buffer in = makeBuffer(16, 2), first = makeBuffer(16, 2), second = makeBuffer(16, 2);
    for (int i = 0; i < 8; ++i)
        in->data()[i] = i % 2 ? -2.0f : 0.5f;
    in->afterWrite(true);
    osc.processMultiply(*in, *first, *second, 16);
    for (int n = 0; n < 16; ++n) {
        EXPECT_NEAR(first->data()[2 * n], 0.5 * std::sin(0.1 * (n + 1)), 1e-6) << n;
        EXPECT_NEAR(second->data()[2 * n], -0.5 * std::cos(0.1 * (n + 1)), 1e-6) << n;
        EXPECT_NEAR(first->data()[2 * n + 1], -2 * std::sin(0.2 * (n + 1)), 1e-6) << n;
    }
    // Back to the starting angle, so the first step is 0.1 again and sample 0 is multiplied by
    // sin(0.1) a second time.
    osc.reset();
    osc.processMultiplyInPlace(*first, *second, 16); // multiplies the values just written
    EXPECT_NEAR(first->data()[0], 0.5 * std::sin(0.1) * std::sin(0.1), 1e-6);

    Buffer quad = makeBuffer(16, 4), quad2 = makeBuffer(16, 4);
    // Remembered to show that the unsupported channel count does not advance the oscillator
    // either.
    double const x = osc.x(0);
    osc.process(*quad, *quad2, 16);
    EXPECT_EQ(quad->state, 0) << "four channels produce nothing";
    EXPECT_EQ(osc.x(0), x);

    // Scales the state back to length 1, which keeps rounding in the repeated rotation from
    // changing the amplitude.
    osc.normalizeState();
    EXPECT_NEAR(osc.x(1) * osc.x(1) + osc.y(1) * osc.y(1), 1.0, 1e-12);
}

TEST(RandomNumberGenerator, RangesIncludeBothEnds) {
    // The mapping is compared exactly at the two ends of the integer range, so both limits can
    // really be returned.
    EXPECT_EQ(engine::RandomNumberGenerator::bipolarOf(0), -1.0f);
    EXPECT_EQ(engine::RandomNumberGenerator::bipolarOf(INT_MAX), 1.0f);
    EXPECT_EQ(engine::RandomNumberGenerator::unipolarOf(0), 0.0f);
    EXPECT_EQ(engine::RandomNumberGenerator::unipolarOf(INT_MAX), 1.0f);
    engine::RandomNumberGenerator rng(42);
    EXPECT_EQ(rng.seed(), 42);
    for (int i = 0; i < 1000; ++i) {
        // Both values come from the same generator, one draw after the other, so the two ranges
        // are tested on an interleaved sequence.
        float const u = rng.getUnipolar(), b = rng.getBipolar();
        ASSERT_GE(u, 0.0f);
        ASSERT_LE(u, 1.0f);
        ASSERT_GE(b, -1.0f);
        ASSERT_LE(b, 1.0f);
    }
}

} // namespace
