/*
 * Doubles the frame rate by feeding each input frame to both branches of the polyphase filter and
 * writing the two branch results as consecutive output frames. chooseProcessFunc picks the stereo
 * or mono loop from the output's channels. Either loop is skipped when passCompressedInput has
 * dealt with the chunk. Apart from the state inside mFilter nothing is carried from one input
 * frame to the next.
 */
#include "src/main/cpp/processor/PolyphaseUpsamplingProcessor.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"

namespace engine {

PolyphaseUpsamplingProcessor::PolyphaseUpsamplingProcessor(ProcessorSpecification const& spec,
                                                           ProcessorEnvironment const& env)
    : HalfratePolyphaseBaseProcessor(spec, env) {
    mFilter.initCoefficients(2, true);
}

ProcessableAndProcessFunc PolyphaseUpsamplingProcessor::chooseProcessFunc(ProcessableOptions*) {
    return hasStereoOutput() ? ProcessableAndProcessFunc::of(this, &PolyphaseUpsamplingProcessor::processStereo)
                             : ProcessableAndProcessFunc::of(this, &PolyphaseUpsamplingProcessor::processMono);
}

void PolyphaseUpsamplingProcessor::processStereo(Context const* context) {
    if (passCompressedInput(context))
        return;
    AudioBuffer* output = mOutport.getBuffer();
    unsigned n = context->getLen();
    if (n >= 2) {
        float const* in = mInport.getBuffer()->data();
        float* out = output->data();
        // The context counts output frames, so n = 8 reads 4 input frames and writes 8. Input
        // frame 1 ends up in out[4] to out[7].
        for (unsigned i = 0; i < n / 2; ++i) {
            // Left and right of the same frame go in twice: lanes 0 and 1 come out as the earlier
            // output frame, lanes 2 and 3 as the later one.
            float v[4] = {in[2 * i], in[2 * i + 1], in[2 * i], in[2 * i + 1]};
            runPolyphaseSections(mFilter, v);
            out[4 * i] = v[0];
            out[4 * i + 1] = v[1];
            out[4 * i + 2] = v[2];
            out[4 * i + 3] = v[3];
        }
    }
    output->afterFullWrite<2>();
}

void PolyphaseUpsamplingProcessor::processMono(Context const* context) {
    if (passCompressedInput(context))
        return;
    AudioBuffer* output = mOutport.getBuffer();
    unsigned n = context->getLen();
    if (n >= 2) {
        float const* in = mInport.getBuffer()->data();
        float* out = output->data();
        for (unsigned i = 0; i < n / 2; ++i) {
            // Lanes 1 and 3 are carried along but never read.
            float v[4] = {in[i], in[i], in[i], in[i]};
            runPolyphaseSections(mFilter, v);
            out[2 * i] = v[0];
            out[2 * i + 1] = v[2];
        }
    }
    output->afterWrite(false);
}

} // namespace engine
