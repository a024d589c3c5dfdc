// A stand-in for processing whose latency only the engine knows: its node passes the signal through and
// reports the latency it reads from its latency input, which this component hands on to the application
// as "set_latency_from_engine", one invocation per report. The settings are the application's; the engine
// only keeps them. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/ProcessingDelayPlaceholderComponentBase.h"

namespace mvr::common_atoms {

class ProcessingDelayPlaceholderComponent : public ProcessingDelayPlaceholderComponentBase {
public:
    ProcessingDelayPlaceholderComponent() = default;
    ~ProcessingDelayPlaceholderComponent() override;

    // The audio node.
    mvr::core::EngineObjectNode* doCreateNode() override;
    // Message 0 (int32 frames) from the node: setLatencyFromEngine. Other ids are ignored.
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
};

} // namespace mvr::common_atoms
