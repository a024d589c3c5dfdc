/*
 * Declares a processor with one event inport and one event outport, both held as members. The
 * processor keeps no note state of its own: each call of processf works from the events in the
 * inport's buffer.
 */
#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/port/EventInport.h"
#include "src/main/cpp/port/EventOutport.h"

namespace mvr::common_atoms {

// Emits a plain event (time only) at the time of every note-on of its note inport.
class NoteTriggerAtomProcessor : public engine::FixedPortsProcessor<NoteTriggerAtomProcessor> {
public:
    static constexpr unsigned INITIAL_CAPACITY = 32;

    NoteTriggerAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    // An index other than 0 gives null, in step with the counts of 1 below; a port added here
    // needs both changed.
    engine::Inport* getInport(unsigned int index) override { return index == 0 ? &mInport : nullptr; }
    engine::Outport* getOutport(unsigned int index) override { return index == 0 ? &mOutport : nullptr; }
    unsigned int numInports() const override { return 1; }
    unsigned int numOutports() const override { return 1; }
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;

    void processf(engine::Context const* context);

private:
    engine::EventInport mInport;
    engine::EventOutport mOutport;
};

} // namespace mvr::common_atoms
