/*
 * Mixes the connected audio inports into one output buffer. The constructor makes the ports and
 * resolves their types once, so that processf only walks the stored pointers on each chunk.
 */
#include "src/main/model-cpp/atoms/audio-utility/SumProcessor.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/AudioOutport.h"

namespace mvr::core {

SumProcessor::SumProcessor(engine::ProcessorSpecification const& specification,
                           engine::ProcessorEnvironment const& environment)
    : DynamicPortsProcessor(specification) {
    // The ports must exist before the loop below can look them up and size mInputs.
    createPorts(specification, environment);
    updateNeedProcess();
    mInputs.reserve(numInports());
    for (unsigned int i = 0; i < numInports(); ++i)
        mInputs.push_back(dynamic_cast<engine::AudioInport const*>(getInport(i)));
    mSum = numOutports() > 0 ? dynamic_cast<engine::AudioOutport*>(getOutport(0)) : nullptr;
}

engine::ProcessableAndProcessFunc SumProcessor::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &SumProcessor::processf);
}

void SumProcessor::processf(engine::Context const* context) {
    engine::AudioBuffer* sum = mSum != nullptr ? mSum->getBuffer() : nullptr;
    if (sum == nullptr)
        return;
    // Clearing comes first because add accumulates: inputs of 0.25 and 0.5 give 0.75, and without
    // it the previous chunk's sum would be added too.
    sum->clear();
    uint32_t const frames = context->getLen();
    for (engine::AudioInport const* in : mInputs) {
        if (in == nullptr || !in->isConnected())
            continue;
        if (engine::AudioBuffer const* buffer = in->getBuffer())
            sum->add(*buffer, frames);
    }
}

} // namespace mvr::core
