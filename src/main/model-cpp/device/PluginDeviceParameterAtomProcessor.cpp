/*
 * Hands the specification to the dynamic-ports base, then calls init in the constructor body, once
 * that base is built.
 */
#include "src/main/model-cpp/device/PluginDeviceParameterAtomProcessor.h"

namespace mvr::core {

PluginDeviceParameterAtomProcessor::PluginDeviceParameterAtomProcessor(engine::ProcessorSpecification const& spec,
                                                                       engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec) {
    init(spec, env);
}

} // namespace mvr::core
