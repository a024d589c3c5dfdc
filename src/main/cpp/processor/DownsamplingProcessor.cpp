/*
 * Halves the rate of an audio stream by keeping the even-numbered input frames. The block length
 * comes from the context and counts input frames, so each call produces half as many.
 */
#include "src/main/cpp/processor/DownsamplingProcessor.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"

namespace engine {

// requiredOutportSize can be called this early because it reads no members. 511 and 512 input
// frames both give room for 256.
DownsamplingProcessor::DownsamplingProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env)
    : FixedPortsProcessor(spec),
      mOutport(requiredOutportSize(0, spec.actualBufferSize(env)), spec.outPorts().numChannels(0)) {}

unsigned int DownsamplingProcessor::requiredOutportSize(unsigned int, unsigned int frames) const {
    return (frames + 1) / 2;
}

ProcessableAndProcessFunc DownsamplingProcessor::chooseProcessFunc(ProcessableOptions*) {
    return ProcessableAndProcessFunc::of(this, &DownsamplingProcessor::processf);
}

void DownsamplingProcessor::processf(Context const* context) {
    AudioBuffer const* input = mInport.getBuffer();
    AudioBuffer* output = mOutport.getBuffer();
    unsigned n = context->getLen();
    // A compressed input skips the decimation loops; only the frame count is halved.
    if (input->isCompressed()) {
        output->copyTo(*input, n / 2);
        return;
    }
    output->afterWrite(false);
    float const* in = input->data();
    float* out = output->data();
    if (input->getChannels() == 2) {
        // Output frame 3 fills slots 6 and 7 from slots 12 and 13, which are input frame 6.
        for (unsigned k = 0; k < n / 2; ++k) {
            out[2 * k] = in[4 * k];
            out[2 * k + 1] = in[4 * k + 1];
        }
    } else {
        for (unsigned k = 0; k < n / 2; ++k)
            out[k] = in[2 * k];
    }
}

} // namespace engine
