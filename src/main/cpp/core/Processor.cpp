/*
 * Connects processors' inports to outports and tracks whether a processor with dynamic ports is
 * ready to run. Each connect or disconnect changes the port first and then calls a hook;
 * DynamicPortsProcessor uses the hooks to re-evaluate readiness. init has to create the ports
 * before connections can be made.
 */
#include "src/main/cpp/core/Processor.h"

#include "base/core/Assert.h"
#include "src/main/cpp/port/Inport.h"
#include "src/main/cpp/port/Outport.h"
#include "src/main/cpp/port/Ports.h"

namespace engine {

AudioBuffer const* Processor::getInputAudioBuffer(unsigned int index) {
    Inport const* inport = index < numInports() ? getInport(index) : nullptr;
    return inport != nullptr ? static_cast<AudioBuffer const*>(inport->getReadBuffer()) : nullptr;
}

void Processor::connect(Outport const* outport, unsigned int index) {
    QUENDA_ASSERT(outport != nullptr, "connect needs an outport; use connectInportAllowNull");
    // The hook runs only when the inport reports true. The index must name an existing inport,
    // since the pointer is not checked.
    if (getInport(index)->connect(outport))
        inportWasConnected(index);
}

void Processor::connectInportAllowNull(unsigned int index, Outport const* outport) {
    if (outport == nullptr)
        disconnect(index);
    else
        connect(outport, index);
}

void Processor::disconnect(unsigned int index) {
    // The port is cleared before the hook, so a readiness check made there sees it unconnected.
    getInport(index)->disconnect();
    onDisconnect(index);
}

DynamicPortsProcessor::~DynamicPortsProcessor() = default;

Outport* DynamicPortsProcessor::getOutport(unsigned int index) {
    return index < mOutports.size() ? mOutports[index].get() : nullptr;
}

Inport* DynamicPortsProcessor::getInport(unsigned int index) {
    return index < mInports.size() ? mInports[index].get() : nullptr;
}

void DynamicPortsProcessor::inportWasConnected(unsigned int) {
    // A new connection can only make the processor ready, so there is nothing to check once it is;
    // onDisconnect mirrors this.
    if (!mNeedProcessFlag)
        updateNeedProcess();
}

void DynamicPortsProcessor::onDisconnect(unsigned int) {
    if (mNeedProcessFlag)
        updateNeedProcess();
}

void DynamicPortsProcessor::init(ProcessorSpecification const& spec, ProcessorEnvironment const& env) {
    createPorts(spec, env);
    // With no inports, or only optional ones, the processor becomes ready here and onStartProcess
    // runs during init.
    updateNeedProcess();
}

unsigned int DynamicPortsProcessor::requiredOutportSize(unsigned int, unsigned int frames) {
    return frames;
}

void DynamicPortsProcessor::createPorts(ProcessorSpecification const& spec, ProcessorEnvironment const& env) {
    mInports.reserve(spec.numInPorts());
    mOutports.reserve(spec.numOutPorts());
    for (size_t i = 0; i < spec.numInPorts(); ++i)
        mInports.emplace_back(createInport(spec.inPorts()[i]));
    unsigned int frames = spec.actualBufferSize(env);
    for (size_t j = 0; j < spec.numOutPorts(); ++j)
        mOutports.emplace_back(createOutport(spec.outPorts()[j], requiredOutportSize(unsigned(j), frames)));
}

void DynamicPortsProcessor::updateNeedProcess() {
    bool ready = true;
    for (unsigned int i = 0; i < numInports() && ready; ++i) {
        Inport* inport = getInport(i);
        ready = (inport != nullptr && inport->isConnected()) || isInportOptional(i);
    }
    if (ready && !mNeedProcessFlag) {
        // The flag changes before the callback, so needProcess() already gives the new state
        // inside it; repeated calls without a change trigger nothing.
        mNeedProcessFlag = true;
        onStartProcess();
    } else if (!ready && mNeedProcessFlag) {
        mNeedProcessFlag = false;
        onStopProcess();
    }
}

} // namespace engine
