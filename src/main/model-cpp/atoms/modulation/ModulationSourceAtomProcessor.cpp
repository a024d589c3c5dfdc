/*
 * Passes a voice's modulation signal on without copying it. Outport 0 is a proxy whose target is
 * moved when inport 0 is connected or disconnected, so the process function has nothing to do.
 */
#include "src/main/model-cpp/atoms/modulation/ModulationSourceAtomProcessor.h"

namespace mvr::core {

ModulationSourceAtomProcessor::ModulationSourceAtomProcessor(engine::ProcessorSpecification const& specification,
                                                             engine::ProcessorEnvironment const& environment)
    : DynamicPortsProcessor(specification) {
    // The ports must exist before the proxy gets its target, since ownOutport looks outport 0 up
    // among them.
    createPorts(specification, environment);
    updateNeedProcess();
    mForward.setTarget(ownOutport());
}

engine::AudioOutport const* ModulationSourceAtomProcessor::ownOutport() {
    // The qualified call is essential: this class's getOutport calls ownOutport itself, so a
    // virtual call would recurse without end.
    return dynamic_cast<engine::AudioOutport const*>(DynamicPortsProcessor::getOutport(0));
}

engine::Outport* ModulationSourceAtomProcessor::getOutport(unsigned int index) {
    if (index == 0 && ownOutport() != nullptr)
        return &mForward;
    return DynamicPortsProcessor::getOutport(index);
}

void ModulationSourceAtomProcessor::inportWasConnected(unsigned int index) {
    DynamicPortsProcessor::inportWasConnected(index);
    if (index != 0 || ownOutport() == nullptr)
        return;
    engine::Inport const* in = getInport(0);
    auto const* source = in != nullptr ? dynamic_cast<engine::AudioOutport const*>(in->getConnected()) : nullptr;
    // A connected outport that is not an audio outport falls back to the own one.
    mForward.setTarget(source != nullptr ? source : ownOutport());
}

void ModulationSourceAtomProcessor::onDisconnect(unsigned int index) {
    DynamicPortsProcessor::onDisconnect(index);
    if (index == 0)
        mForward.setTarget(ownOutport());
}

engine::ProcessableAndProcessFunc ModulationSourceAtomProcessor::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &ModulationSourceAtomProcessor::processNothing);
}

} // namespace mvr::core
