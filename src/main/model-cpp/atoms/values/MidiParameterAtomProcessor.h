// The processor of a MIDI parameter atom's voices: it has no ports and does nothing, since the atom's node
// builds and sends the MIDI messages itself. It exists so that every atom answers a processor creator.
#pragma once

#include "src/main/cpp/core/Processor.h"

namespace mvr::core {

class MidiParameterAtomProcessor final : public engine::FixedPortsProcessor<MidiParameterAtomProcessor> {
public:
    MidiParameterAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const&)
        : FixedPortsProcessor<MidiParameterAtomProcessor>(spec) {}

    engine::Outport* getOutport(unsigned int) override { return nullptr; }
    engine::Inport* getInport(unsigned int) override { return nullptr; }
    unsigned int numInports() const override { return 0; }
    unsigned int numOutports() const override { return 0; }
    // Nothing to run.
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc();
    }
};

} // namespace mvr::core
