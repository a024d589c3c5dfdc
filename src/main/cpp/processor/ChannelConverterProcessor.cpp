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
    static bool skipAlways = false;
    if (!base::core::ARE_ASSERTIONS_ENABLED || skipAlways)
        return;
    if (base::core::assertionFailed(base::core::String("false"), base::core::String("TODO"), UNSUPPORTED_REPORT_FILE,
                                    UNSUPPORTED_REPORT_LINE, &skipAlways))
        base::core::breakIntoDebugger();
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
    unsigned outputChannels = output ? output->getChannels() : 0;
    if (!mInputIs64Bit && !mOutputIs64Bit) {
        if (mInputChannels == 1 && outputChannels == 2)
            return ProcessableAndProcessFunc::of(this, &ChannelConverterProcessor::processMonoToStereo);
        if (mInputChannels == 2 && outputChannels == 1)
            return ProcessableAndProcessFunc::of(this, &ChannelConverterProcessor::processStereoToMono);
    }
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
    for (unsigned i = 0; i < frames; ++i)
        out[i] = (in[2 * i] + in[2 * i + 1]) * 0.5f;
    output->afterWrite(compressed);
}

} // namespace engine
