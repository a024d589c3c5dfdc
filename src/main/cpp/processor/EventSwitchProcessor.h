#pragma once

#include "src/main/cpp/core/Processor.h"

namespace engine {

// Passes the trigger events of inport 0 while the bool of inport 1 is true, sample-accurately: an event
// takes the switch value in force at its whole sample. Audio thread only once built.
class EventSwitchProcessor : public DynamicPortsProcessor {
public:
    EventSwitchProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env);

    ProcessableAndProcessFunc chooseProcessFunc(ProcessableOptions* options) override;
    void processf(Context const* context);
};

} // namespace engine
