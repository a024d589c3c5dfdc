// A chain selector of audio effect chains. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/EffectSelectorBase.h"

namespace mvr::core {

class EffectSelector : public EffectSelectorBase {
public:
    // None yet: the effect selector's node (crossfading chains) is not built, so the selector has no node.
    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
