// The input of a track, a sidechain or an audio-input routing: the chosen source bus and its
// compensation delay. Each change from the application is stored (when it differs) and then sent to
// the node, also when it did not change. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/SourceSelectorBase.h"

namespace mvr::core {

class SourceSelector : public SourceSelectorBase {
public:
    SourceSelector() = default;
    ~SourceSelector() override = default;

    // The node starts with the current source's node (created when it has none), delay and flag.
    EngineObjectNode* doCreateNode() override;
    void doSetEngineSource(SourceIoBusBase* source) override;
    void doSetCompensationDelay(int32_t delay) override;
    void doSetShouldCompensateDelay(bool compensate) override;
};

} // namespace mvr::core
