/*
 * Makes the layer's engine node, a NoteEffectLayerNode bound to this object.
 */
#include "src/main/model-cpp/device/NoteEffectLayer.h"

#include "src/main/model-cpp/device/NoteEffectLayerNode.h"

namespace mvr::core {

EngineObjectNode* NoteEffectLayer::doCreateNode() {
    return new NoteEffectLayerNode(this);
}

} // namespace mvr::core
