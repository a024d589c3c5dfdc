/*
 * Builds the processor from its specification in two steps, the base constructor first and then
 * init().
 */
#include "src/main/model-cpp/atoms/IdenticalPortsAtomProcessor.h"

namespace mvr::common_atoms {

IdenticalPortsAtomProcessor::IdenticalPortsAtomProcessor(engine::ProcessorSpecification const& spec,
                                                         engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec) {
    init(spec, env);
}

} // namespace mvr::common_atoms
