/*
 * Halves the frame rate: the even and the odd frame of each input pair run through the two
 * branches of the polyphase filter, and each output sample is the average of both branches.
 * chooseProcessFunc picks the stereo or mono loop from the output's channels. Either loop runs
 * only when passCompressedInput has not already dealt with the chunk.
 */
#include "src/main/cpp/processor/PolyphaseDownsamplingProcessor.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"

namespace engine {

PolyphaseDownsamplingProcessor::PolyphaseDownsamplingProcessor(ProcessorSpecification const& spec,
                                                               ProcessorEnvironment const& env)
    : HalfratePolyphaseBaseProcessor(spec, env) {
    mFilter.initCoefficients(4, true);
}

ProcessableAndProcessFunc PolyphaseDownsamplingProcessor::chooseProcessFunc(ProcessableOptions*) {
    return hasStereoOutput() ? ProcessableAndProcessFunc::of(this, &PolyphaseDownsamplingProcessor::processStereo)
                             : ProcessableAndProcessFunc::of(this, &PolyphaseDownsamplingProcessor::processMono);
}

void PolyphaseDownsamplingProcessor::processStereo(Context const* context) {
    if (passCompressedInput(context))
        return;
    AudioBuffer* output = mOutport.getBuffer();
    unsigned n = context->getLen();
    if (n >= 2) {
        float const* in = mInport.getBuffer()->data();
        float* out = output->data();
        float* odd = mFilter.previousInput;
        for (unsigned j = 0; j < n / 2; ++j) {
            // Lanes 0 and 1 take this pair's even frame, lanes 2 and 3 the odd frame kept from the
            // pair before. Output 1 thus combines input frames 2 and 1. The kept frame has to be
            // read before the next two lines overwrite it.
            float v[4] = {in[4 * j], in[4 * j + 1], odd[0], odd[1]};
            odd[0] = in[4 * j + 2];
            odd[1] = in[4 * j + 3];
            runPolyphaseSections(mFilter, v);
            out[2 * j] = (v[0] + v[2]) * 0.5f;
            out[2 * j + 1] = (v[1] + v[3]) * 0.5f;
        }
    }
    output->afterFullWrite<2>();
}

void PolyphaseDownsamplingProcessor::processMono(Context const* context) {
    if (passCompressedInput(context))
        return;
    AudioBuffer* output = mOutport.getBuffer();
    unsigned n = context->getLen();
    if (n >= 2) {
        float const* in = mInport.getBuffer()->data();
        float* out = output->data();
        float* odd = mFilter.previousInput;
        for (unsigned j = 0; j < n / 2; ++j) {
            // The mono sample fills both lanes of its branch, so lanes 0 and 2 alone give the
            // output. Both delay slots are written as well, which keeps the lane pairs equal.
            float v[4] = {in[2 * j], in[2 * j], odd[0], odd[0]};
            odd[0] = odd[1] = in[2 * j + 1];
            runPolyphaseSections(mFilter, v);
            out[j] = (v[0] + v[2]) * 0.5f;
        }
    }
    output->afterWrite(false);
}

} // namespace engine
