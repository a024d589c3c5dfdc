/*
 * Builds and hands out the ports where one set of inputs fans out to many voices. createPorts
 * fills both port lists during construction, and every later lookup computes an index into them.
 * getOutport and the typed getters go through the virtual getVoiceOutport, so an override of that
 * one method changes them too.
 */
#include "src/main/cpp/processor/PolyphonicExpanderProcessor.h"

#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/cpp/port/Ports.h"

namespace engine {

PolyphonicExpanderProcessor::PolyphonicExpanderProcessor(ProcessorSpecification const& spec,
                                                         ProcessorEnvironment const& env, unsigned numVoices)
    : Processor(spec) {
    createPorts(spec, env, numVoices);
}

PolyphonicExpanderProcessor::~PolyphonicExpanderProcessor() {
    mOutports.clear();
    mInports.clear();
}

void PolyphonicExpanderProcessor::createPorts(ProcessorSpecification const& spec, ProcessorEnvironment const& env,
                                              unsigned numVoices) {
    mNumVoices = numVoices;
    mOutportsPerVoice = uint16_t(spec.numOutPorts());
    mOutports.reserve(size_t(numVoices) * mOutportsPerVoice);
    for (size_t p = 0; p < spec.numInPorts(); ++p)
        mInports.emplace_back(createInport(spec.inPorts()[p]));
    unsigned int const frames = spec.actualBufferSize(env);
    for (size_t p = 0; p < spec.numOutPorts(); ++p) {
        // Voices are the inner loop, which produces the layout the lookup relies on: with 4
        // voices, port 1 of voice 2 is element 2 + 1 * 4 = 6.
        for (unsigned v = 0; v < numVoices; ++v)
            mOutports.emplace_back(createOutport(spec.outPorts()[p], frames));
    }
}

Outport* PolyphonicExpanderProcessor::getOutport(unsigned int port) {
    return getVoiceOutport(port, 0);
}

Inport* PolyphonicExpanderProcessor::getInport(unsigned int index) {
    return mInports.at(index).get();
}

Outport* PolyphonicExpanderProcessor::getVoiceOutport(unsigned int port, unsigned int voice) {
    return mOutports.at(size_t(voice) + size_t(port) * mNumVoices).get();
}

AudioOutport* PolyphonicExpanderProcessor::getVoiceAudioOutport(unsigned int port, unsigned int voice) {
    // The cast is unchecked: the caller must know from the specification that this port carries
    // audio. The event getter below has the same precondition for event ports.
    return static_cast<AudioOutport*>(getVoiceOutport(port, voice));
}

EventOutport* PolyphonicExpanderProcessor::getVoiceEventOutport(unsigned int port, unsigned int voice) {
    return static_cast<EventOutport*>(getVoiceOutport(port, voice));
}

} // namespace engine
