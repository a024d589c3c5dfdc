// A layer of note-effect chains whose notes are merged. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/NoteEffectLayerBase.h"

namespace mvr::core {

class NoteEffectLayer : public NoteEffectLayerBase {
public:
    // A note-effect layer node.
    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
