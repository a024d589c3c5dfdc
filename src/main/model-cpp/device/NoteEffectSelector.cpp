/*
 * Makes the selector's engine node, a NoteEffectSelectorNode bound to this object.
 */
#include "src/main/model-cpp/device/NoteEffectSelector.h"

#include "src/main/model-cpp/device/NoteEffectSelectorNode.h"

namespace mvr::core {

EngineObjectNode* NoteEffectSelector::doCreateNode() {
    return new NoteEffectSelectorNode(this);
}

} // namespace mvr::core
