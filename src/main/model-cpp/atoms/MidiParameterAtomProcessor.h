// One voice of a MIDI parameter atom. The atom's node builds and sends the MIDI messages itself, so the
// processor has no ports and does no work; it exists because every atom makes one processor per voice.
// Audio thread once built.
#pragma once

#include "src/main/cpp/core/Processor.h"

namespace mvr::core {

class MidiParameterAtomProcessor : public engine::FixedPortsProcessor<MidiParameterAtomProcessor> {
public:
    MidiParameterAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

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
