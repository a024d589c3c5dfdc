/*
 * Doubles the frame rate by writing each input frame twice, with no filtering. processf copies a
 * compressed input in one call and otherwise picks the stereo or mono loop by the input's channel
 * count.
 */
#include "src/main/cpp/processor/UpsamplingProcessor.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"

namespace engine {

UpsamplingProcessor::UpsamplingProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env)
    : FixedPortsProcessor(spec), mOutport(spec.actualBufferSize(env), spec.outPorts().numChannels(0)) {}

ProcessableAndProcessFunc UpsamplingProcessor::chooseProcessFunc(ProcessableOptions*) {
    return ProcessableAndProcessFunc::of(this, &UpsamplingProcessor::processf);
}

void UpsamplingProcessor::processf(Context const* context) {
    AudioBuffer const* input = mInport.getBuffer();
    AudioBuffer* output = mOutport.getBuffer();
    unsigned n = context->getLen();
    if (input->isCompressed()) {
        output->copyTo(*input, n);
        return;
    }
    output->afterWrite(false);
    float const* in = input->data();
    float* out = output->data();
    if (input->getChannels() == 2) {
        // n counts output frames, so half as many input frames are read: for n = 8, input frames 0
        // to 3. Stereo input frame 1 fills out[4] to out[7], left in the even places and right in
        // the odd ones.
        for (unsigned k = 0; k < n / 2; ++k) {
            out[4 * k] = out[4 * k + 2] = in[2 * k];
            out[4 * k + 1] = out[4 * k + 3] = in[2 * k + 1];
        }
    } else {
        for (unsigned k = 0; k < n / 2; ++k)
            out[2 * k] = out[2 * k + 1] = in[k];
    }
}

} // namespace engine
