/*
 * Shared ground for half-rate processors: it owns the output buffer, tells whether it is stereo
 * and offers a shortcut for compressed input.
 */
#include "src/main/cpp/processor/HalfratePolyphaseBaseProcessor.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"

namespace engine {

HalfratePolyphaseBaseProcessor::HalfratePolyphaseBaseProcessor(ProcessorSpecification const& spec,
                                                               ProcessorEnvironment const& env)
    : Processor(spec), mOutport(spec.actualBufferSize(env), spec.outPorts().numChannels(0)) {}

bool HalfratePolyphaseBaseProcessor::hasStereoOutput() const {
    AudioBuffer const* output = mOutport.getBuffer();
    return output != nullptr && output->getChannels() == 2;
}

// True means the output is already written and the caller has no filtering to do. A missing input
// gives false, just as an uncompressed one does, so callers must check for it themselves.
bool HalfratePolyphaseBaseProcessor::passCompressedInput(Context const* context) {
    AudioBuffer const* input = mInport.getBuffer();
    if (input == nullptr || !input->isCompressed())
        return false;
    mOutport.getBuffer()->copyTo(*input, context->getLen());
    return true;
}

} // namespace engine
