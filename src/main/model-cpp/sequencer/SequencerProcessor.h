// The base of every sequencer: a processor that runs once per chunk on the audio thread, reads control
// events from its event inport and writes timed events to its outports. Built on the object-manager
// thread; audio thread afterwards.
#pragma once

#include "src/main/cpp/core/Processor.h"

namespace mvr::core {

class SequencerProcessor : public engine::Processor {
public:
    explicit SequencerProcessor(engine::ProcessorSpecification const& specification) : Processor(specification) {}
    ~SequencerProcessor() override = default;

    using Processor::init;
    // Called by the creating node once the processor is built; nothing by default.
    virtual void init(engine::ProcessorSpecification const& /*specification*/,
                      engine::ProcessorEnvironment const& /*environment*/) {}
};

} // namespace mvr::core
