// One voice of a plug-in parameter atom. The atom's node does all the work (values, automation and
// modulation go to the plug-in from there), so the processor only holds the ports the atom lists and
// runs nothing. Audio thread once built.
#pragma once

#include "src/main/cpp/core/Processor.h"

namespace mvr::core {

class PluginDeviceParameterAtomProcessor : public engine::DynamicPortsProcessor {
public:
    PluginDeviceParameterAtomProcessor(engine::ProcessorSpecification const& spec,
                                       engine::ProcessorEnvironment const& env);

    // Nothing to run.
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc();
    }
};

} // namespace mvr::core
