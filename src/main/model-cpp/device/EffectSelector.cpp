#include "src/main/model-cpp/device/EffectSelector.h"

namespace mvr::core {

EngineObjectNode* EffectSelector::doCreateNode() {
    return nullptr;
}

} // namespace mvr::core
