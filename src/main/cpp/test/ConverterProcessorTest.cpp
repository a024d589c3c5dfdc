/*
 * Runs the channel converter and the plain and polyphase resamplers on small hand-filled blocks
 * and checks the samples that come out. Each test builds a source port, connects it to a processor
 * made from a one-in, one-out specification, lets the processor choose its process function and
 * then processes one or more blocks. That order matters, because the choice is made after the
 * input is connected. The buffer's state field ties the checks together: 0 means compressed, one
 * constant per channel, and otherwise it is the channel count of real samples.
 */
#include "src/main/cpp/test/EngineTestSupport.h"

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/processor/ChannelConverterProcessor.h"
#include "src/main/cpp/processor/DownsamplingProcessor.h"
#include "src/main/cpp/processor/PolyphaseDownsamplingProcessor.h"
#include "src/main/cpp/processor/PolyphaseUpsamplingProcessor.h"
#include "src/main/cpp/processor/UpsamplingProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

using namespace engine;
using engine::test::TestEngine;

namespace {

// Frames per block at the lower rate; the resampler tests use twice this, 128, at the higher rate.
constexpr unsigned BLOCK = 64;

// The caller owns the processor, which outlives the specification and environment used to create
// it. Port type 0 goes with one-channel sources below, 1 with two-channel ones.
template <typename T>
std::unique_ptr<Processor> make(PortType in, PortType out, int level) {
    ProcessorSpecification spec(processorCreator<T>(), portList(in), portList(out), level);
    std::unique_ptr<Processor> p(spec.createInstance(ProcessorEnvironment()));
    return p;
}

Context contextOf(unsigned len) {
    Context c;
    c.setSampleRate(48000);
    c.setLen(len);
    return c;
}

// The cast is unchecked, so it holds only for processors whose first outport carries audio. The
// pointer is not the caller's to free.
AudioBuffer* output(Processor* p) {
    return static_cast<AudioOutport*>(p->getOutport(0))->getBuffer();
}

class ConverterProcessors : public ::testing::Test {
protected:
    // Googletest builds a new fixture for each test, so this engine is up before the body creates
    // any port or processor.
    TestEngine engine{BLOCK};
};

} // namespace

TEST_F(ConverterProcessors, CompressedInputPassesThroughEveryResampler) {
    AudioOutport source(BLOCK * 2, 2);
    float* pattern = source.getBuffer()->data();
    pattern[0] = 0.3f;
    pattern[1] = -0.3f;
    source.getBuffer()->afterWrite(true);
    std::unique_ptr<Processor> processors[] = {
        make<PolyphaseUpsamplingProcessor>(1, 1, 1), make<PolyphaseDownsamplingProcessor>(1, 1, 1),
        make<UpsamplingProcessor>(1, 1, 1), make<DownsamplingProcessor>(1, 1, 1)};
    Context context = contextOf(BLOCK * 2);
    for (auto& p : processors) {
        p->connectInport(0, &source);
        p->configureProcessFunc();
        p->process(&context);
        AudioBuffer* out = output(p.get());
        EXPECT_TRUE(out->isCompressed());
        EXPECT_EQ(std::memcmp(out->data(), pattern, 32), 0);
    }
    // Entry 0 is the polyphase upsampler. Its output memory is still zero, which shows that the
    // compressed block was copied without running the filter.
    auto* polyphase = static_cast<PolyphaseUpsamplingProcessor*>(processors[0].get());
    for (unsigned k = 0; k < polyphase->getFilter().order; ++k)
        EXPECT_EQ(polyphase->getFilter().sections[k].y1[0], 0.0f);
}

TEST_F(ConverterProcessors, PlainResamplersRepeatAndDecimate) {
    AudioOutport ramp(BLOCK * 2, 1);
    for (unsigned i = 0; i < BLOCK * 2; ++i)
        ramp.getBuffer()->data()[i] = float(i);
    ramp.getBuffer()->afterWrite(false);

    auto down = make<DownsamplingProcessor>(0, 0, 1);
    down->connectInport(0, &ramp);
    down->configureProcessFunc();
    // The context length counts frames at the higher rate for both directions: the downsampler
    // turns 128 frames into 64, the upsampler turns 64 into 128.
    Context doubled = contextOf(BLOCK * 2);
    down->process(&doubled);
    EXPECT_EQ(output(down.get())->frames, BLOCK);
    for (unsigned k = 0; k < BLOCK; ++k)
        ASSERT_EQ(output(down.get())->data()[k], float(2 * k));

    auto up = make<UpsamplingProcessor>(0, 0, 1);
    up->connectInport(0, &ramp);
    up->configureProcessFunc();
    up->process(&doubled);
    // Integer division repeats each input frame twice: outputs 6 and 7 are both 3. The last
    // output, 127, is 63, so the second half of the ramp is not read.
    for (unsigned k = 0; k < BLOCK * 2; ++k)
        ASSERT_EQ(output(up.get())->data()[k], float(k / 2));
    EXPECT_EQ(output(up.get())->state, 1);
}

TEST_F(ConverterProcessors, PolyphaseDownsamplerCarriesTheOddFrameAcrossBlocks) {
    AudioOutport input(BLOCK * 2, 2);
    AudioBuffer* in = input.getBuffer();
    auto down = make<PolyphaseDownsamplingProcessor>(1, 1, 1);
    auto* filter = &static_cast<PolyphaseDownsamplingProcessor*>(down.get())->getFilter();
    EXPECT_EQ(filter->order, 4u);
    down->connectInport(0, &input);
    down->configureProcessFunc();
    Context doubled = contextOf(BLOCK * 2);
    for (unsigned i = 0; i < BLOCK * 4; ++i)
        in->data()[i] = float(i % 7);
    in->afterWrite(false);
    // The 128 stereo frames take indexes 0 to 255, so the last frame sits at 254 and 255, holding
    // 254 % 7 = 2 and 255 % 7 = 3.
    down->process(&doubled);
    // The last odd frame waits for the next block's first output frame.
    EXPECT_EQ(filter->previousInput[0], in->data()[4 * BLOCK - 2]);
    EXPECT_EQ(filter->previousInput[1], in->data()[4 * BLOCK - 1]);

    // A DC input settles to the same DC at the lower rate.
    for (unsigned i = 0; i < BLOCK * 4; ++i)
        in->data()[i] = 0.5f;
    // The same block is fed 20 times so that the response to the earlier pattern dies away. Only
    // the last output frame, number 63 at indexes 126 and 127, is compared.
    for (int block = 0; block < 20; ++block)
        down->process(&doubled);
    AudioBuffer* out = output(down.get());
    EXPECT_EQ(out->state, 2);
    EXPECT_NEAR(out->data()[2 * (BLOCK - 1)], 0.5f, 1e-4f);
    EXPECT_NEAR(out->data()[2 * (BLOCK - 1) + 1], 0.5f, 1e-4f);

    // One frame at the higher rate is only half an output frame; the output must still be marked
    // as two channels.
    Context tiny = contextOf(1);
    down->process(&tiny);
    EXPECT_EQ(out->state, 2);
}

TEST_F(ConverterProcessors, PolyphaseUpsamplerSettlesToAConstant) {
    AudioOutport input(BLOCK, 1);
    for (unsigned i = 0; i < BLOCK; ++i)
        input.getBuffer()->data()[i] = 0.25f;
    input.getBuffer()->afterWrite(false);
    auto up = make<PolyphaseUpsamplingProcessor>(0, 0, 1);
    EXPECT_EQ(static_cast<PolyphaseUpsamplingProcessor*>(up.get())->getFilter().order, 2u);
    up->connectInport(0, &input);
    up->configureProcessFunc();
    Context doubled = contextOf(BLOCK * 2);
    // The filter keeps its memory between calls, so 20 equal blocks act as one long constant
    // input. The last two frames are checked because they cover both an even and an odd output
    // position.
    for (int block = 0; block < 20; ++block)
        up->process(&doubled);
    AudioBuffer* out = output(up.get());
    EXPECT_EQ(out->state, 1);
    EXPECT_NEAR(out->data()[2 * BLOCK - 2], 0.25f, 1e-4f);
    EXPECT_NEAR(out->data()[2 * BLOCK - 1], 0.25f, 1e-4f);
}

TEST_F(ConverterProcessors, ChannelConversionKeepsTheFormOfItsInput) {
    AudioOutport mono(BLOCK, 1);
    mono.getBuffer()->data()[0] = 0.8f;
    mono.getBuffer()->afterWrite(true);
    auto toStereo = make<ChannelConverterProcessor>(0, 1, 0);
    toStereo->connectInport(0, &mono);
    toStereo->configureProcessFunc();
    Context context = contextOf(BLOCK);
    toStereo->process(&context);
    EXPECT_TRUE(output(toStereo.get())->compressedValueEquals(0.8f));

    AudioOutport stereo(BLOCK, 2);
    // The two channels of a frame always add up to 1, for example 10 and -9, so the mono result is
    // 0.5 only if they are averaged, not summed.
    for (unsigned f = 0; f < BLOCK; ++f) {
        stereo.getBuffer()->data()[2 * f] = float(f);
        stereo.getBuffer()->data()[2 * f + 1] = -float(f) + 1;
    }
    stereo.getBuffer()->afterWrite(false);
    auto toMono = make<ChannelConverterProcessor>(1, 0, 0);
    toMono->connectInport(0, &stereo);
    toMono->configureProcessFunc();
    toMono->process(&context);
    AudioBuffer* out = output(toMono.get());
    EXPECT_EQ(out->state, 1);
    for (unsigned f = 0; f < BLOCK; ++f)
        ASSERT_EQ(out->data()[f], 0.5f);
}

// 64-bit input is rounded to float, channel for channel or mono to stereo and stereo to mono as for
// float input; a compressed input gives a compressed output of the same constants.
TEST_F(ConverterProcessors, SixtyFourBitInputIsRoundedToFloat) {
    struct Case {
        PortType in;
        PortType out;
    };
    Context context = contextOf(BLOCK);
    for (Case const c : {Case{4, 0}, Case{5, 1}, Case{4, 1}, Case{5, 0}, Case{6, 2}}) {
        SCOPED_TRACE(std::to_string(c.in) + " to " + std::to_string(c.out));
        unsigned const inChannels = numChannels(c.in);
        unsigned const outChannels = numChannels(c.out);
        // The stereo average is taken in double and narrowed once at the end. Averaging two values
        // already rounded to float could differ in the last bit, and the comparison below is
        // exact.
        auto expected = [&](double const* in, unsigned frame, unsigned channel) {
            double const* values = in + size_t(frame) * inChannels;
            if (inChannels == outChannels)
                return float(values[channel]);
            return inChannels == 1 ? float(values[0]) : float((values[0] + values[1]) * 0.5);
        };
        Audio64Outport source(BLOCK, inChannels);
        // The port stores doubles behind a float pointer, so all indexing here must go through the
        // cast pointer.
        auto* in = reinterpret_cast<double*>(source.getBuffer()->data());
        auto converter = make<ChannelConverterProcessor>(c.in, c.out, 0);
        converter->connectInport(0, &source);
        converter->configureProcessFunc();
        // Stops before process() if no function was chosen for this pair of port types.
        ASSERT_TRUE(converter->getProcessFunc().hasFunction());

        // Floats near 1234 are about 0.00012 apart, while these values differ by far smaller
        // steps, so the test sees how each double is rounded.
        for (unsigned i = 0; i < BLOCK * inChannels; ++i)
            in[i] = 1234.56789 + double(i) * 1e-7 * (i % 2 == 0 ? 1.0 : -3.0);
        source.getBuffer()->afterWrite(false);
        converter->process(&context);
        AudioBuffer const* out = output(converter.get());
        ASSERT_EQ(out->state, int32_t(outChannels));
        for (unsigned f = 0; f < BLOCK; ++f) {
            for (unsigned ch = 0; ch < outChannels; ++ch)
                ASSERT_EQ(out->data()[f * outChannels + ch], expected(in, f, ch)) << f << " " << ch;
        }

        for (unsigned ch = 0; ch < inChannels; ++ch)
            in[ch] = 0.1 * double(ch + 1);
        source.getBuffer()->state = 0; // compressed: one constant per channel
        converter->process(&context);
        ASSERT_TRUE(out->isCompressed());
        // The whole pattern must be filled, not just the first frame: for stereo output the slots
        // alternate left and right. Stereo 0.1 and 0.2 converted to mono give 0.15 in each slot.
        for (unsigned slot = 0; slot < AudioBuffer::PATTERN_SLOTS; ++slot)
            ASSERT_EQ(out->data()[slot], expected(in, 0, slot % outChannels)) << slot;
    }
}
