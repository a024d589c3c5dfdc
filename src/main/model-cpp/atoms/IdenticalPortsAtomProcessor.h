#pragma once

#include "src/main/cpp/core/Processor.h"

namespace mvr::common_atoms {

// The ports its processor description lists and a process function that does nothing: it runs only for an atom
// whose class answers no processor of its own.
class IdenticalPortsAtomProcessor : public engine::DynamicPortsProcessor {
public:
    IdenticalPortsAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &IdenticalPortsAtomProcessor::processf);
    }
    void processf(engine::Context const*) {}
};

} // namespace mvr::common_atoms
