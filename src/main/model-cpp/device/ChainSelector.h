// A container that plays one of its nested chains at a time, picked by its indexed value atom. Object-manager thread
// only.
#pragma once

#include "model-gen/mavro_core/ChainSelectorBase.h"

namespace mvr::core {

class ChainSelector : public ChainSelectorBase {
public:
    // A chain selector node.
    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
