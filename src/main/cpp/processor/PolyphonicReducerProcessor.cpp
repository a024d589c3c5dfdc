/*
 * Builds and hands out the ports where many voices come together into one set of outputs.
 * createPorts makes an inport for each pair of port and voice, then the shared outports, and the
 * getters index into those lists. Inputs are reached through getVoiceInport alone.
 */
#include "src/main/cpp/processor/PolyphonicReducerProcessor.h"

#include "base/core/Assert.h"
#include "src/main/cpp/port/Ports.h"

namespace engine {

PolyphonicReducerProcessor::PolyphonicReducerProcessor(ProcessorSpecification const& spec,
                                                       ProcessorEnvironment const& env, unsigned numVoices)
    : Processor(spec) {
    createPorts(spec, env, numVoices);
}

PolyphonicReducerProcessor::~PolyphonicReducerProcessor() {
    mOutports.clear();
    mInports.clear();
}

void PolyphonicReducerProcessor::createPorts(ProcessorSpecification const& spec, ProcessorEnvironment const& env,
                                             unsigned numVoices) {
    mNumVoices = numVoices;
    mInportsPerVoice = uint16_t(spec.numInPorts());
    mInports.reserve(size_t(numVoices) * mInportsPerVoice);
    for (size_t p = 0; p < spec.numInPorts(); ++p) {
        // The order of these loops has to match the index in getVoiceInport: with 8 voices, port 1
        // of voice 3 is element 3 + 1 * 8 = 11.
        for (unsigned v = 0; v < numVoices; ++v)
            mInports.emplace_back(createInport(spec.inPorts()[p]));
    }
    // One frame count, worked out once, sizes each of the outports.
    unsigned int const frames = spec.actualBufferSize(env);
    for (size_t p = 0; p < spec.numOutPorts(); ++p)
        mOutports.emplace_back(createOutport(spec.outPorts()[p], frames));
}

Outport* PolyphonicReducerProcessor::getOutport(unsigned int index) {
    return mOutports.at(index).get();
}

Inport* PolyphonicReducerProcessor::getInport(unsigned int) {
    QUENDA_ILLEGAL_STATE("a polyphonic reducer's inports are reached per voice");
}

Inport* PolyphonicReducerProcessor::getVoiceInport(unsigned int port, unsigned int voice) {
    return mInports.at(size_t(voice) + size_t(port) * mNumVoices).get();
}

} // namespace engine
