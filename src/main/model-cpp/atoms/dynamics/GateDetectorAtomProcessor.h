#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/core/TimeTypes.h"

#include <cstdint>

namespace mvr::common_atoms {

// Opens a gate (outport 0, bool events) when the level of inport 0 exceeds the opening level (inport 1)
// and closes it once the level has stayed below the closing level (inport 2) for the hold time in seconds
// (inport 3). The gate holds false before the first chunk.
class GateDetectorAtomProcessor : public engine::DynamicPortsProcessor {
public:
    GateDetectorAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void processf(engine::Context const* context);

    bool isGateOpen() const { return mGateOpen; }
    int32_t getHoldCounter() const { return mHoldCounter; }

private:
    void putGate(engine::time_fx1616 time, bool open);

    bool mGateOpen = false;
    int32_t mHoldCounter = 0;
};

} // namespace mvr::common_atoms
