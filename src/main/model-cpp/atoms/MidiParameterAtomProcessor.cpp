/*
 * Hands the specification to the base; the environment goes unused, as there are no port buffers
 * to size.
 */
#include "src/main/model-cpp/atoms/MidiParameterAtomProcessor.h"

namespace mvr::core {

MidiParameterAtomProcessor::MidiParameterAtomProcessor(engine::ProcessorSpecification const& spec,
                                                       engine::ProcessorEnvironment const&)
    : FixedPortsProcessor(spec) {}

} // namespace mvr::core
