/*
 * Checks the sample arithmetic of AudioBuffer against plain scalar loops and values worked out by
 * hand. A buffer is either compressed, one value per channel standing for every frame, or full,
 * with the channels of each frame side by side; constant() and ramp() build the two forms and at()
 * reads both. The fixture selects a vector width before each test and puts the old one back
 * afterwards. The tests look at the form of a result as well as its samples, and compare bit
 * patterns where rounding, NaN or the sign of zero matters.
 */
#include "base/core/Assert.h"
#include "src/main/cpp/dsp/AudioBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace engine;

namespace {

// The memory behind a created buffer is released with free, so the default deleter, which calls
// delete, must not be used for it.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using BufferPtr = std::unique_ptr<AudioBuffer, FreeDeleter>;

// With one channel, 13 samples are three vectors of four and one left over, or one vector of eight
// and five left over.
constexpr uint32_t FRAMES = 13; // not a multiple of 4: the tails matter

BufferPtr make(uint32_t channels, uint32_t frames = FRAMES) {
    return BufferPtr(AudioBuffer::create(frames, channels));
}

// Compressed, one value per channel.
BufferPtr constant(std::vector<float> const& values) {
    // The number of values decides the number of channels.
    BufferPtr b = make(uint32_t(values.size()));
    std::memcpy(b->data(), values.data(), values.size() * sizeof(float));
    // Has to follow the write: the flag declares what the data now holds, true for one value per
    // channel and false for a sample per frame.
    b->afterWrite(true);
    return b;
}

// Full, sample (f, c) = start + f * step + c * channelStep.
BufferPtr ramp(uint32_t channels, float start, float step, float channelStep = 0.5f) {
    BufferPtr b = make(channels);
    for (uint32_t f = 0; f < FRAMES; ++f)
        for (uint32_t c = 0; c < channels; ++c)
            b->data()[f * channels + c] = start + float(f) * step + float(c) * channelStep;
    b->afterWrite(false);
    return b;
}

// The value of frame f, channel c, whatever the form.
float at(AudioBuffer const& b, uint32_t f, uint32_t c) {
    // The state serves as the stride: 0 when compressed, the channel count when full. For a stereo
    // buffer, frame 3 of channel 1 is index 3 * 2 + 1 = 7 when full, and index 1 for every frame
    // when compressed.
    return b.data()[f * uint32_t(b.state) + c];
}

// Comparing bits tells -0 from +0 and lets a NaN equal itself, neither of which float equality
// does. Comparison masks need this too, since all bits set is a NaN.
uint32_t bitsOf(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// Every case runs at both vector widths: the SSE path stays covered on a processor that picks AVX.
class AudioBufferArithmetic : public ::testing::TestWithParam<ArithmeticWidth> {
protected:
    void SetUp() override {
        // The width is a setting shared by all tests, so the old one is saved before the attempt
        // to change it. TearDown also runs after a skip and then restores a valid value.
        before = getArithmeticWidth();
        if (!setArithmeticWidth(GetParam()))
            GTEST_SKIP() << "the processor lacks this vector width";
    }
    void TearDown() override { setArithmeticWidth(before); }
    ArithmeticWidth before = ArithmeticWidth::SSE;
};

// Runs each TEST_P of this fixture once per width and ends its name in SSE or AVX, so a failure
// shows which path broke.
INSTANTIATE_TEST_SUITE_P(Widths, AudioBufferArithmetic,
                         ::testing::Values(ArithmeticWidth::SSE, ArithmeticWidth::AVX),
                         [](auto const& info) { return info.param == ArithmeticWidth::SSE ? "SSE" : "AVX"; });

TEST_P(AudioBufferArithmetic, CompressedInputsGiveCompressedResults) {
    BufferPtr a = constant({0.5f, 0.25f}), b = constant({0.25f, 0.25f}), d = make(2);
    d->addTo(*a, *b, FRAMES);
    EXPECT_TRUE(d->isCompressed());
    EXPECT_TRUE(d->isBufferStateValid());
    EXPECT_EQ(at(*d, 0, 0), 0.75f);
    EXPECT_EQ(at(*d, 0, 1), 0.5f);

    // Each of the eight channels gets its own value, 1 + 10 = 11 up to 8 + 80 = 88, so swapped or
    // repeated vector lanes would show.
    std::vector<float> ones, tens, sums;
    for (int c = 1; c <= 8; ++c) {
        ones.push_back(float(c));
        tens.push_back(float(10 * c));
        sums.push_back(float(11 * c));
    }
    BufferPtr a8 = constant(ones), b8 = constant(tens), d8 = make(8);
    d8->addTo(*a8, *b8, FRAMES);
    EXPECT_TRUE(d8->isCompressed());
    for (uint32_t c = 0; c < 8; ++c)
        EXPECT_EQ(at(*d8, 0, c), sums[c]) << c;
}

// Every channel count, every mix of forms: the result sample by sample against a plain loop.
TEST_P(AudioBufferArithmetic, BinaryOperationsMatchAPlainLoopForEveryLayout) {
    struct Op {
        char const* name;
        void (AudioBuffer::*member)(AudioBuffer const&, AudioBuffer const&, uint32_t);
        float (*reference)(float, float);
    };
    Op const ops[] = {
        {"addTo", &AudioBuffer::addTo, [](float x, float y) { return x + y; }},
        {"subTo", &AudioBuffer::subTo, [](float x, float y) { return x - y; }},
        {"mulTo", &AudioBuffer::mulTo, [](float x, float y) { return x * y; }},
        {"maxTo", &AudioBuffer::maxTo, [](float x, float y) { return x > y ? x : y; }},
        {"minTo", &AudioBuffer::minTo, [](float x, float y) { return x < y ? x : y; }},
    };
    for (uint32_t channels : {1u, 2u, 4u, 8u})
        for (int forms = 0; forms < 4; ++forms)
            for (auto const& op : ops) {
                SCOPED_TRACE(std::string(op.name) + " channels " + std::to_string(channels) + " forms " +
                             std::to_string(forms));
                std::vector<float> values;
                for (uint32_t c = 0; c < channels; ++c)
                    values.push_back(0.75f - 0.125f * float(c));
                // Bit 0 of forms selects the form of a, bit 1 that of b; forms 2, for example, is
                // a full a with a compressed b.
                BufferPtr a = (forms & 1) ? constant(values) : ramp(channels, -1.0f, 0.25f);
                BufferPtr b = (forms & 2) ? constant(values) : ramp(channels, 2.0f, -0.375f, -0.25f);
                BufferPtr d = make(channels);
                ((*d).*op.member)(*a, *b, FRAMES);
                // Only two compressed operands can give a compressed result. One full operand
                // makes the result vary by frame.
                EXPECT_EQ(d->isCompressed(), forms == 3);
                // Reading both operands through at() lets one loop serve all four mixes. Each
                // operation rounds once here and in the reference, so equality can be exact.
                for (uint32_t f = 0; f < FRAMES; ++f)
                    for (uint32_t c = 0; c < channels; ++c)
                        ASSERT_EQ(at(*d, f, c), op.reference(at(*a, f, c), at(*b, f, c))) << f << " " << c;
            }
}

// The multiply-add forms and the forms with a float, one IEEE operation at a time in the order the
// comment of each gives (no fused multiply-add at any width): every channel count and mix of forms.
TEST_P(AudioBufferArithmetic, MultiplyAddAndFloatFormsMatchAPlainLoopForEveryForm) {
    struct Op {
        char const* name;
        void (*apply)(AudioBuffer& d, AudioBuffer const& a, AudioBuffer const& b);
        float (*reference)(float d, float a, float b);
    };
    // Being constexpr, it can be read by lambdas that capture nothing, and only such lambdas
    // convert to the function pointers in the table.
    constexpr float X = 0.375f;
    Op const ops[] = {
        {"madd", [](AudioBuffer& d, AudioBuffer const& a, AudioBuffer const& b) { d.madd(a, b, FRAMES); },
         [](float d, float a, float b) { return d + a * b; }},
        {"madd float", [](AudioBuffer& d, AudioBuffer const& a, AudioBuffer const&) { d.madd(a, X, FRAMES); },
         [](float d, float a, float) { return d + a * X; }},
        {"maddTo a b x", [](AudioBuffer& d, AudioBuffer const& a, AudioBuffer const& b) { d.maddTo(a, b, X, FRAMES); },
         [](float, float a, float b) { return a * b + X; }},
        {"maddTo a x b", [](AudioBuffer& d, AudioBuffer const& a, AudioBuffer const& b) { d.maddTo(a, X, b, FRAMES); },
         [](float, float a, float b) { return a * X + b; }},
        {"add", [](AudioBuffer& d, AudioBuffer const& a, AudioBuffer const&) { d.add(a, FRAMES); },
         [](float d, float a, float) { return d + a; }},
        {"mul", [](AudioBuffer& d, AudioBuffer const& a, AudioBuffer const&) { d.mul(a, FRAMES); },
         [](float d, float a, float) { return d * a; }},
        {"mul float", [](AudioBuffer& d, AudioBuffer const&, AudioBuffer const&) { d.mul(X, FRAMES); },
         [](float d, float, float) { return d * X; }},
        {"mulTo float", [](AudioBuffer& d, AudioBuffer const& a, AudioBuffer const&) { d.mulTo(a, X, FRAMES); },
         [](float, float a, float) { return a * X; }},
        {"add float", [](AudioBuffer& d, AudioBuffer const&, AudioBuffer const&) { d.add(X, FRAMES); },
         [](float d, float, float) { return d + X; }},
        {"subTo float", [](AudioBuffer& d, AudioBuffer const& a, AudioBuffer const&) { d.subTo(a, X, FRAMES); },
         [](float, float a, float) { return a - X; }},
    };
    for (uint32_t channels : {1u, 2u, 4u, 8u})
        for (int forms = 0; forms < 8; ++forms)
            for (auto const& op : ops) {
                SCOPED_TRACE(std::string(op.name) + " channels " + std::to_string(channels) + " forms " +
                             std::to_string(forms));
                std::vector<float> values;
                // These decimals have no exact binary form, so products and sums get rounded. A
                // fused multiply-add, which rounds once instead of twice, could then differ in the
                // last bit.
                for (uint32_t c = 0; c < channels; ++c)
                    values.push_back(0.3f - 0.17f * float(c));
                BufferPtr a = (forms & 1) ? constant(values) : ramp(channels, -1.1f, 0.23f);
                BufferPtr b = (forms & 2) ? constant(values) : ramp(channels, 2.3f, -0.37f, -0.29f);
                // A third bit is needed because several of these operations read the destination
                // as well, which makes eight mixes of forms.
                BufferPtr d = (forms & 4) ? constant(values) : ramp(channels, 0.7f, 0.011f, 0.13f);
                // The operation overwrites d, and the reference needs its old samples, so they are
                // copied first. The copy can be compressed, which at() handles.
                BufferPtr before = make(channels);
                before->copyTo(*d, FRAMES);
                op.apply(*d, *a, *b);
                for (uint32_t f = 0; f < FRAMES; ++f)
                    for (uint32_t c = 0; c < channels; ++c)
                        ASSERT_EQ(bitsOf(at(*d, f, c)),
                                  bitsOf(op.reference(at(*before, f, c), at(*a, f, c), at(*b, f, c))))
                            << f << " " << c;
            }
}

// A sum of many buffers gives, bit for bit and form for form, what copyTo of the first and add() of each
// further one give: every channel count, counts across the passes of five operands, and mixes of full,
// compressed and silent buffers (a silent one after the first leaves a compressed or -0 sum alone).
TEST_P(AudioBufferArithmetic, SumsOfManyBuffersGiveTheSamplesOfRepeatedAdds) {
    for (uint32_t channels : {1u, 2u, 3u, 8u})
        for (uint32_t count : {1u, 2u, 4u, 5u, 6u, 9u, 13u})
            for (int seed = 0; seed < 4; ++seed)
                for (bool accumulate : {false, true}) {
                    SCOPED_TRACE("channels " + std::to_string(channels) + " count " + std::to_string(count) + " seed " +
                                 std::to_string(seed) + (accumulate ? " accumulating" : ""));
                    std::vector<BufferPtr> sources;
                    for (uint32_t i = 0; i < count; ++i) {
                        // As 7 leaves 1 when divided by 3, seeds 0 to 2 rotate through ramp,
                        // constant and silence, each starting at a different one. Seed 3
                        // alternates constant and silence and has no full source at all.
                        int const form = (seed == 3) ? 1 + int(i % 2) : int((i * 7 + uint32_t(seed)) % 3);
                        std::vector<float> values;
                        // With seed 3 the first source is -0 in every channel and the second is
                        // silent. Really adding +0 to -0 would give +0, so the bits reveal whether
                        // silence was skipped.
                        for (uint32_t c = 0; c < channels; ++c)
                            values.push_back(seed == 3 && i == 0 ? -0.0f : 0.1f * float(i + 1) + 0.01f * float(c));
                        if (form == 0)
                            sources.push_back(ramp(channels, 0.3f * float(i) - 1.0f, 0.0625f + 0.01f * float(i)));
                        else if (form == 1)
                            sources.push_back(constant(values));
                        else
                            sources.push_back(constant(std::vector<float>(channels, 0.0f)));
                    }
                    // sumOf takes an array of plain pointers; the vector of owners above keeps the
                    // buffers alive for the call.
                    std::vector<AudioBuffer const*> pointers;
                    for (auto const& b : sources)
                        pointers.push_back(b.get());

                    // When accumulating, both destinations start from the same full ramp, so its
                    // samples are part of the sum and the result stays full.
                    BufferPtr expected = accumulate ? ramp(channels, 0.7f, -0.03f) : make(channels);
                    BufferPtr summed = accumulate ? ramp(channels, 0.7f, -0.03f) : make(channels);
                    for (uint32_t i = 0; i < count; ++i) {
                        // Without accumulation the old content of the destination must not count,
                        // so the first source replaces it. Copying also passes on the source's
                        // form, which an addition to a full buffer would not.
                        if (i == 0 && !accumulate)
                            expected->copyTo(*sources[0], FRAMES);
                        else
                            expected->add(*sources[i], FRAMES);
                    }
                    summed->sumOf(pointers.data(), count, FRAMES, accumulate);

                    ASSERT_EQ(summed->isCompressed(), expected->isCompressed());
                    for (uint32_t f = 0; f < FRAMES; ++f)
                        for (uint32_t c = 0; c < channels; ++c)
                            ASSERT_EQ(bitsOf(at(*summed, f, c)), bitsOf(at(*expected, f, c))) << f << " " << c;
                }
}

TEST_P(AudioBufferArithmetic, InPlaceFormsReadACompressedDestinationBeforeOverwritingIt) {
    // A compressed destination keeps its values in the first slots of the storage that the full
    // result will fill. Writing frame 0 before reading them would make later frames start from a
    // wrong value.
    BufferPtr d = constant({1.0f, 2.0f}), b = ramp(2, 0.0f, 1.0f);
    d->add(*b, FRAMES);
    EXPECT_FALSE(d->isCompressed());
    for (uint32_t f = 0; f < FRAMES; ++f) {
        EXPECT_EQ(at(*d, f, 0), 1.0f + float(f));
        EXPECT_EQ(at(*d, f, 1), 2.0f + float(f) + 0.5f);
    }
    BufferPtr m = constant({1.0f});
    BufferPtr r = ramp(1, 0.0f, 0.5f);
    BufferPtr sum = make(1);
    sum->addTo(*m, *r, FRAMES);
    EXPECT_FALSE(sum->isCompressed());
    // The last frame lies in the tail: 1 + 12 * 0.5 = 7.
    EXPECT_EQ(at(*sum, 12, 0), 7.0f);
}

TEST_P(AudioBufferArithmetic, OneChannelOperandsApplyToEveryChannelOfTheirFrame) {
    // The one-channel operand full, or held (compressed) as a gain held for the chunk is.
    for (bool held : {false, true})
        for (uint32_t channels : {2u, 4u, 8u}) {
            SCOPED_TRACE(::testing::Message() << channels << (held ? " held" : " full"));
            BufferPtr a = ramp(channels, 1.0f, 1.0f), m = held ? constant({0.375f}) : ramp(1, 0.5f, 0.25f);
            BufferPtr d = make(channels);
            d->mulTo(*a, *m, FRAMES);
            BufferPtr e = make(channels);
            e->mulTo(*m, *a, FRAMES); // either side may be the one-channel operand
            BufferPtr g = ramp(channels, 1.0f, 1.0f);
            g->addScalar(*m, FRAMES);
            BufferPtr h = ramp(channels, 0.25f, 0.5f);
            // The template arguments fix the channel counts of the destination and the second
            // operand at compile time. Four channels have no call here, so h then keeps its ramp.
            if (channels == 2)
                h->madd<2, 1>(*a, *m, FRAMES);
            else if (channels == 8)
                h->madd<8, 1>(*a, *m, FRAMES);
            BufferPtr in = ramp(channels, 1.0f, 1.0f);
            // This buffer starts with the same samples as a, so the same product is expected when
            // the destination is itself an operand.
            in->mul(*m, FRAMES); // the destination as an operand
            for (uint32_t f = 0; f < FRAMES; ++f)
                for (uint32_t c = 0; c < channels; ++c) {
                    float const x = at(*a, f, c), v = at(*m, f, 0);
                    ASSERT_EQ(at(*d, f, c), x * v);
                    ASSERT_EQ(at(*e, f, c), at(*d, f, c));
                    ASSERT_EQ(at(*g, f, c), x + v);
                    ASSERT_EQ(at(*in, f, c), x * v);
                    // Recomputes the starting ramp of h, which madd has overwritten.
                    float const before = 0.25f + float(f) * 0.5f + float(c) * 0.5f;
                    // For two channels and a full m, frame 1 of channel 1 gives 1.25 + 2.5 * 0.75
                    // = 3.125. All these values are exact in binary, so the order of rounding does
                    // not matter.
                    ASSERT_EQ(at(*h, f, c), channels == 4 ? before : before + x * v);
                }
            EXPECT_NE(0, d->state) << "a full operand gives a full result";
        }
    // Channel 1 of the ramp already starts 0.5 higher, so adding the single value 0.5 gives f + 1
    // there and f + 0.5 in channel 0.
    BufferPtr stereo = ramp(2, 0.0f, 1.0f), half = constant({0.5f}), d = make(2);
    d->addTo<2, 1>(*stereo, *half, FRAMES);
    for (uint32_t f = 0; f < FRAMES; ++f) {
        EXPECT_EQ(at(*d, f, 0), float(f) + 0.5f);
        EXPECT_EQ(at(*d, f, 1), float(f) + 1.0f);
    }
    BufferPtr octa = ramp(8, 0.0f, 1.0f), d8 = make(8);
    d8->madd<8, 1>(*octa, *half, FRAMES); // d8 is silent: 0 + octa * 0.5
    EXPECT_EQ(at(*d8, 3, 7), (3.0f + 3.5f) * 0.5f);
}

TEST_P(AudioBufferArithmetic, IdentityOperandsAreShortcuts) {
    BufferPtr d = constant({0.5f});
    // Adding 0 or multiplying by 1 must leave the form alone too: a compressed buffer stays
    // compressed.
    d->add(0.0f, FRAMES);
    d->mul(1.0f, FRAMES);
    EXPECT_TRUE(d->isCompressed());
    BufferPtr full = ramp(1, 0.0f, 1.0f);
    BufferPtr zero = constant({0.0f}), one = constant({1.0f});
    full->add(*zero, FRAMES);
    full->mul(*one, FRAMES);
    EXPECT_EQ(at(*full, 5, 0), 5.0f);

    BufferPtr product = make(2);
    // The destination first holds 3 in every frame, so a shortcut for a zero factor that merely
    // skipped the work would leave old samples behind. The result must become silent.
    product->setUncompressedValue(3.0f, FRAMES);
    product->mulTo<2, 1>(*ramp(2, 1.0f, 1.0f), *zero, FRAMES);
    EXPECT_TRUE(product->isSilent());
}

TEST_P(AudioBufferArithmetic, MasksSelectAndBits) {
    // The ramp runs from -3 to 3 and is exactly 0 at frame 6. There a > b is false, the mask is
    // clear, and SELECTTo takes a.
    BufferPtr a = ramp(1, -3.0f, 0.5f), b = constant({0.0f}), mask = make(1), d = make(1), inverse = make(1);
    mask->greaterThan(*a, *b, FRAMES);
    d->SELECTTo(*a, *b, *mask, FRAMES); // b where a > b: the smaller
    inverse->NOTTo(*mask, FRAMES);
    for (uint32_t f = 0; f < FRAMES; ++f) {
        float const x = at(*a, f, 0);
        EXPECT_EQ(bitsOf(at(*mask, f, 0)), x > 0 ? 0xFFFFFFFFu : 0u);
        EXPECT_EQ(bitsOf(at(*inverse, f, 0)), x > 0 ? 0u : 0xFFFFFFFFu);
        EXPECT_EQ(at(*d, f, 0), x < 0 ? x : 0.0f);
    }
    // A NaN compares false with everything, itself included. The negated comparisons therefore
    // give a full mask and the plain ones an empty mask, so notLessThan cannot be replaced by a
    // greater-or-equal test.
    BufferPtr nan = constant({std::nanf("")}), one = constant({1.0f}), r = make(1);
    r->notEqual(*nan, *one, FRAMES);
    EXPECT_EQ(bitsOf(at(*r, 0, 0)), 0xFFFFFFFFu);
    r->notLessThan(*nan, *one, FRAMES);
    EXPECT_EQ(bitsOf(at(*r, 0, 0)), 0xFFFFFFFFu);
    r->equal(*nan, *nan, FRAMES);
    EXPECT_EQ(bitsOf(at(*r, 0, 0)), 0u);
    r->lessThanOrEqual(*nan, *one, FRAMES);
    EXPECT_EQ(bitsOf(at(*r, 0, 0)), 0u);

    BufferPtr s = ramp(2, 1.0f, 1.0f);
    // -0 has only the sign bit set, so XOR flips the sign and nothing else: frame 4 of channel 1
    // goes from 1 + 4 + 0.5 = 5.5 to -5.5.
    s->XOR(-0.0f, FRAMES);
    EXPECT_EQ(at(*s, 4, 1), -5.5f);
    // +0 has no bits set, so AND clears the sample, sign included. The bits are compared because
    // -0 would pass as equal to 0.
    s->AND(0.0f, FRAMES);
    EXPECT_EQ(bitsOf(at(*s, 4, 1)), 0u);
}

TEST_P(AudioBufferArithmetic, Crossfades) {
    struct Case {
        float v;
        float power;
    };
    // With 1 on both sides the result is the sum of the two weights: 0.625 + 0.625 = 1.25 in the
    // middle, and 1 at either end, where a single side remains.
    for (Case c : {Case{0.5f, 1.25f}, Case{0.0f, 1.0f}, Case{1.0f, 1.0f}}) {
        BufferPtr d = constant({1.0f, 1.0f}), b = constant({1.0f, 1.0f}), m = constant({c.v});
        d->mixEqualPower(*b, *m, FRAMES);
        EXPECT_TRUE(d->isCompressed());
        EXPECT_FLOAT_EQ(at(*d, 0, 0), c.power) << c.v;
    }
    // A step of 0 gives a full buffer that holds the same value in every frame, so the result must
    // be full although nothing varies. The mix value weighs b: 0.25 * 10 + 0.75 * 2 = 4.
    BufferPtr d = constant({2.0f}), b = constant({10.0f}), m = ramp(1, 0.25f, 0.0f);
    d->mixEqualGain(*b, *m, FRAMES);
    EXPECT_FALSE(d->isCompressed());
    EXPECT_EQ(at(*d, 7, 0), 0.25f * 10.0f + 0.75f * 2.0f);
    // The power forms at v = 0.5 weigh each side 0.625.
    BufferPtr p = constant({4.0f}), q = constant({0.0f}), half = constant({0.5f});
    p->mixEqualPowerReverse(*q, *half, FRAMES);
    EXPECT_FLOAT_EQ(at(*p, 0, 0), 2.5f);
}

TEST_P(AudioBufferArithmetic, PowersRootsAndRounding) {
    BufferPtr d = constant({-2.0f});
    d->powerOf(3, FRAMES);
    EXPECT_EQ(at(*d, 0, 0), -8.0f);
    // An exponent that is not supported throws before anything is written, so the -8 from the cube
    // is still there afterwards.
    EXPECT_THROW(d->powerOf(5, FRAMES), base::core::AssertionFailedException);
    EXPECT_EQ(at(*d, 0, 0), -8.0f);

    BufferPtr r = make(1);
    // The first six are ties, which go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and 0.5
    // gives 0. Rounding halves away from zero would fail on them.
    float const halves[8] = {2.5f, 3.5f, -2.5f, 0.5f, 1.5f, -0.5f, 2.4f, 2.6f};
    std::memcpy(r->data(), halves, sizeof halves);
    r->afterWrite(false);
    // Only the first eight frames were written, so only these are rounded and compared.
    r->round(8);
    float const rounded[8] = {2, 4, -2, 0, 2, -0.0f, 2, 3};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(r->data()[i], rounded[i]) << i;

    BufferPtr four = constant({4.0f}), q = make(1);
    q->rcpTo(*four, FRAMES);
    // The reciprocal may be an estimate: the tolerance is relative, 1.5 / 4096 of 0.25, or about
    // 0.00009. The square root below has to be exact.
    EXPECT_NEAR(at(*q, 0, 0), 0.25f, 0.25f * 1.5f / 4096.0f);
    q->sqrtTo(*four, FRAMES);
    EXPECT_EQ(at(*q, 0, 0), 2.0f);
    BufferPtr cube = constant({27.0f});
    q->cubicRootTo(*cube, FRAMES);
    EXPECT_TRUE(q->isCompressed());
    EXPECT_FLOAT_EQ(at(*q, 0, 0), 3.0f);
}

TEST_P(AudioBufferArithmetic, TranscendentalFunctionsKeepTheForm) {
    BufferPtr zero = constant({0.0f});
    zero->exp(FPU_PRECISION_24_BITS, FRAMES);
    EXPECT_TRUE(zero->isCompressed());
    EXPECT_EQ(at(*zero, 0, 0), 1.0f);
    EXPECT_EQ(zero->data()[7], 1.0f); // the whole pattern

    BufferPtr r = ramp(2, 0.0f, 0.125f), t = make(2);
    t->tanhTo(*r, FPU_PRECISION_21_BITS, FRAMES);
    EXPECT_FALSE(t->isCompressed());
    // Frame 12 of channel 1 holds 12 * 0.125 + 0.5 = 2, a sample from the end of the buffer.
    EXPECT_NEAR(at(*t, 12, 1), std::tanh(at(*r, 12, 1)), 1e-6);
    BufferPtr untouched = ramp(1, 1.0f, 1.0f);
    // With this precision value log must leave the samples as they were: frame 2 still holds 1 + 2
    // = 3, where a logarithm would give about 1.1.
    untouched->log(fpu_precision(3), FRAMES);
    EXPECT_EQ(at(*untouched, 2, 0), 3.0f);
}

TEST_P(AudioBufferArithmetic, FloatFormsKeepTheSourceForm) {
    BufferPtr a = constant({1.0f, -1.0f}), d = make(2);
    // The product comes first: 1 * 2 + 0.5 = 2.5 and -1 * 2 + 0.5 = -1.5.
    d->MultiplyThenAddTo(*a, 2.0f, 0.5f, FRAMES);
    EXPECT_TRUE(d->isCompressed());
    EXPECT_EQ(at(*d, 0, 0), 2.5f);
    EXPECT_EQ(at(*d, 0, 1), -1.5f);
    BufferPtr f = ramp(2, 0.0f, 1.0f);
    // The float is the left operand here, so frame 3 of channel 1 is 10 - 3.5 = 6.5. The
    // destination was compressed and takes the full form of its source.
    d->subTo(10.0f, *f, FRAMES);
    EXPECT_FALSE(d->isCompressed());
    EXPECT_EQ(at(*d, 3, 1), 10.0f - 3.5f);
    // Frame 0 of channel 0 holds 10 - 0 and is cut to the upper limit, 8.
    d->limitRange(0.0f, 8.0f, FRAMES);
    EXPECT_EQ(at(*d, 0, 0), 8.0f);
    // The same buffer serves as factor and addend, giving three times the sample: 2 * 2 + 2 = 6.
    d->maddTo(*f, 2.0f, *f, FRAMES);
    EXPECT_EQ(at(*d, 2, 0), 6.0f);
}

} // namespace

// The tangent in place covers a compressed buffer's whole pattern (8 values) and a full one's frames.
TEST_P(AudioBufferArithmetic, TanInPlaceCoversThePatternOrTheFramesAtElevenBits) {
    BufferPtr c = constant({0.5f, -1.25f});
    AudioBuffer::tanInPlace(*c, FRAMES);
    EXPECT_TRUE(c->isCompressed());
    // Reads the slots directly, because at() would only reach the first two of a compressed stereo
    // buffer. The two channel values alternate through the pattern.
    for (uint32_t i = 0; i < AudioBuffer::PATTERN_SLOTS; ++i)
        EXPECT_NEAR(c->data()[i], std::tan(i % 2 ? -1.25f : 0.5f), std::fabs(std::tan(1.25f)) * 0x1p-11f) << i;
    BufferPtr r = ramp(1, -1.5f, 0.25f);
    AudioBuffer::tanInPlace(*r, FRAMES);
    EXPECT_FALSE(r->isCompressed());
    for (uint32_t f = 0; f < FRAMES; ++f) {
        float const x = -1.5f + float(f) * 0.25f;
        // The error limit is relative, since the tangent grows to about 14 at the ends of this
        // ramp. The small constant covers frame 6, where x and the relative part are both 0.
        EXPECT_NEAR(r->data()[f], std::tan(x), std::fabs(std::tan(x)) * 0x1p-11f + 1e-7f) << f;
    }
}

TEST_P(AudioBufferArithmetic, ConstantOneMeansCompressedWithinTwoUnitsOfOne) {
    // Hides the function of the same name above and works the other way, from a bit pattern to the
    // float it encodes.
    auto bitsOf = [](uint32_t bits) {
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    };
    // 0x3F800000 is 1.0, and neighbouring patterns are neighbouring floats, so the accepted range
    // runs from 0x3F7FFFFE to 0x3F800002. One step further on either side is refused, and so is
    // -1.
    struct Case {
        uint32_t bits;
        bool one;
    } const cases[] = {{0x3F7FFFFD, false}, {0x3F7FFFFE, true},  {0x3F800000, true},
                       {0x3F800002, true},  {0x3F800003, false}, {0xBF800000, false}};
    for (auto const& c : cases) {
        EXPECT_EQ(AudioBuffer::isConstantOne(*constant({bitsOf(c.bits)})), c.one) << std::hex << c.bits;
        // Every channel must hold it.
        EXPECT_EQ(AudioBuffer::isConstantOne(*constant({1.0f, bitsOf(c.bits), 1.0f, 1.0f})), c.one) << c.bits;
    }
    // Ones in every frame are not enough: a full buffer is refused for its form, whatever its
    // samples hold.
    BufferPtr full = make(1);
    full->setUncompressedValue(1.0f, FRAMES);
    EXPECT_FALSE(AudioBuffer::isConstantOne(*full));
    // Without channels there is no value that could differ from one, so the answer is true.
    BufferPtr none = make(0);
    EXPECT_TRUE(AudioBuffer::isConstantOne(*none));
}
