// A chain selector of audio effect chains. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/EffectSelectorBase.h"

namespace mvr::core {

class EffectSelector : public EffectSelectorBase {
public:
    // An effect selector node.
    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
