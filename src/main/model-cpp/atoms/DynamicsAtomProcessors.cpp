#include "src/main/model-cpp/atoms/DynamicsAtomProcessors.h"

namespace mvr::common_atoms {

DynamicsPortsProcessor::DynamicsPortsProcessor(engine::ProcessorSpecification const& spec,
                                               engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec) {
    init(spec, env);
}

void DynamicsGainComputerAtomProcessor::setParentProcessable(engine::Processable* parent) {
    DynamicsPortsProcessor::setParentProcessable(parent);
    mParentNode = parent;
}

FeedbackCompressorAtomProcessor::FeedbackCompressorAtomProcessor(engine::ProcessorSpecification const& spec,
                                                                 engine::ProcessorEnvironment const& env)
    : FixedPortsProcessor(spec) {
    unsigned const frames = spec.actualBufferSize(env);
    for (unsigned i = 0; i < OUTPUTS; ++i) {
        // An output the specification does not list, or lists with a type that is not audio, has no
        // channels.
        unsigned const channels = i < spec.numOutPorts() ? spec.outPorts().numChannels(i) : 0;
        mOutputs[i].allocate(frames, channels);
    }
}

} // namespace mvr::common_atoms
