/*
 * Converts the channel layout or sample width of one audio stream, a block at a time. The
 * constructor fixes the input format from the specification, chooseProcessFunc picks one of three
 * loops to suit it, and the chosen loop reads the inport's buffer and fills the outport's
 * interleaved one. The loops do not test the layout again, so they depend on that choice. Each
 * ends with afterWrite, which is told whether a compressed pattern or a full block was written.
 */
#include "src/main/cpp/processor/ChannelConverterProcessor.h"

#include "base/core/Assert.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"

namespace engine {

namespace {

// The place this report has always named, kept so that reports read the same.
constexpr char const* UNSUPPORTED_REPORT_FILE = "src/main/cpp/processor/ChannelConverterProcessor";
constexpr int UNSUPPORTED_REPORT_LINE = 49;

void reportUnsupportedLayout() {
    // Static, so one flag serves all converters. assertionFailed gets its address, and once it is
    // true later calls return at the first test.
    static bool skipAlways = false;
    if (!base::core::ARE_ASSERTIONS_ENABLED || skipAlways)
        return;
    if (base::core::assertionFailed(base::core::String("false"), base::core::String("TODO"), UNSUPPORTED_REPORT_FILE,
                                    UNSUPPORTED_REPORT_LINE, &skipAlways))
        base::core::breakIntoDebugger();
    // The flag was false on entry, so if it is true here it was set during this call.
    if (skipAlways)
        base::core::assertionIgnored(base::core::String("false"), base::core::String("TODO"), UNSUPPORTED_REPORT_FILE,
                                     UNSUPPORTED_REPORT_LINE);
}

} // namespace

ChannelConverterProcessor::ChannelConverterProcessor(ProcessorSpecification const& spec,
                                                     ProcessorEnvironment const& env)
    : FixedPortsProcessor(spec), mOutport(spec.actualBufferSize(env), spec.outPorts().numChannels(0)),
      mInputChannels(uint8_t(spec.inPorts().numChannels(0))), mInputIs64Bit(spec.inPorts().isAudio64Port(0)),
      mOutputIs64Bit(spec.outPorts().isAudio64Port(0)) {}

ProcessableAndProcessFunc ChannelConverterProcessor::chooseProcessFunc(ProcessableOptions*) {
    AudioBuffer const* output = mOutport.getBuffer();
    // Without a buffer the count is 0, which matches neither float case below.
    unsigned outputChannels = output ? output->getChannels() : 0;
    if (!mInputIs64Bit && !mOutputIs64Bit) {
        if (mInputChannels == 1 && outputChannels == 2)
            return ProcessableAndProcessFunc::of(this, &ChannelConverterProcessor::processMonoToStereo);
        if (mInputChannels == 2 && outputChannels == 1)
            return ProcessableAndProcessFunc::of(this, &ChannelConverterProcessor::processStereoToMono);
    }
    // Equal channel counts are accepted here because going from double to float is work in itself.
    // Float input with 2 channels in and 2 out matches nothing and ends in the report below.
    if (mInputIs64Bit && !mOutputIs64Bit &&
        (outputChannels == mInputChannels || (mInputChannels == 1 && outputChannels == 2) ||
         (mInputChannels == 2 && outputChannels == 1)))
        return ProcessableAndProcessFunc::of(this, &ChannelConverterProcessor::processFrom64Bit);
    reportUnsupportedLayout();
    return {};
}

void ChannelConverterProcessor::processMonoToStereo(Context const* context) {
    AudioBuffer const* input = mInport.getBuffer();
    AudioBuffer* output = mOutport.getBuffer();
    bool compressed = input->isCompressed();
    // A compressed input is converted as its pattern only: its first 4 frames.
    unsigned frames = compressed ? 4 : context->getLen();
    float const* in = input->data();
    float* out = output->data();
    // Input frame 3 goes to slots 6 and 7, so the 4 frames of a pattern fill 8 output slots.
    for (unsigned i = 0; i < frames; ++i)
        out[2 * i] = out[2 * i + 1] = in[i];
    output->afterWrite(compressed);
}

void ChannelConverterProcessor::processStereoToMono(Context const* context) {
    AudioBuffer const* input = mInport.getBuffer();
    AudioBuffer* output = mOutport.getBuffer();
    bool compressed = input->isCompressed();
    unsigned frames = compressed ? 4 : context->getLen();
    float const* in = input->data();
    float* out = output->data();
    // Halving the sum keeps the level: 0.5 and 0.25 give 0.375, and two equal channels come out
    // unchanged.
    for (unsigned i = 0; i < frames; ++i)
        out[i] = (in[2 * i] + in[2 * i + 1]) * 0.5f;
    output->afterWrite(compressed);
}

void ChannelConverterProcessor::processFrom64Bit(Context const* context) {
    AudioBuffer const* input = mInport.getBuffer();
    AudioBuffer* output = mOutport.getBuffer();
    unsigned const inChannels = mInputChannels;
    unsigned const outChannels = output->getChannels();
    auto const* in = reinterpret_cast<double const*>(input->data());
    float* out = output->data();
    // Computes one output sample from an interleaved input frame. With 2 input channels, frame 3
    // starts at value 6; the cast to size_t widens the product before it is formed.
    auto sample = [&](unsigned frame, unsigned channel) -> float {
        double const* values = in + size_t(frame) * inChannels;
        if (inChannels == outChannels)
            return float(values[channel]);
        if (inChannels == 1)
            return float(values[0]);
        // Only 2 to 1 is left here, since chooseProcessFunc admits no other unequal pair. The mean
        // is taken in double and rounded to float once.
        return float((values[0] + values[1]) * 0.5);
    };
    // Only frame 0 is read in this branch, whatever the block length. With stereo on both sides,
    // even slots get values[0] and odd slots values[1].
    if (input->isCompressed()) {
        // One constant per channel, at the start of the pattern; the float pattern repeats it in its 8 slots.
        for (unsigned slot = 0; slot < AudioBuffer::PATTERN_SLOTS; ++slot)
            out[slot] = sample(0, slot % outChannels);
        output->afterWrite(true);
        return;
    }
    unsigned const frames = context->getLen();
    for (unsigned frame = 0; frame < frames; ++frame) {
        for (unsigned channel = 0; channel < outChannels; ++channel)
            out[size_t(frame) * outChannels + channel] = sample(frame, channel);
    }
    output->afterWrite(false);
}

} // namespace engine
