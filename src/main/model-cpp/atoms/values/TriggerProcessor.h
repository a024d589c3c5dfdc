// One voice of a trigger atom: each trigger the atom's node passes on (message 0) becomes one event at
// the start of the next chunk on outport 0; triggers that arrive between two chunks fire once. Its ports
// come from the atom's specification. Audio thread once built.
#pragma once

#include "src/main/cpp/core/Processor.h"

namespace mvr::core {

class TriggerProcessor : public engine::DynamicPortsProcessor {
public:
    TriggerProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    void onMessage(unsigned int id, engine::Arguments const* arguments) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void processf(engine::Context const* context);

    bool isTriggerPending() const { return mTriggerPending; }

private:
    bool mTriggerPending = false;
};

} // namespace mvr::core
