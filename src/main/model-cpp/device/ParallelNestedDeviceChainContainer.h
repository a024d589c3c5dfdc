// Instrument and effect layers: every nested chain runs and their audio is summed. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/ParallelNestedDeviceChainContainerBase.h"

namespace mvr::core {

class ParallelNestedDeviceChainContainer : public ParallelNestedDeviceChainContainerBase {
public:
    // A parallel container node.
    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
