// The output side of a routing point: the chosen destination bus and the source that carries the signal
// there. The generated hooks only store; the node stands for the object. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/DestinationSelectorBase.h"

namespace mvr::core {

class DestinationSelector : public DestinationSelectorBase {
public:
    DestinationSelector() = default;
    ~DestinationSelector() override = default;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
