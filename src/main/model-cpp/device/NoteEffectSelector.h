// A chain selector of note-effect chains. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/NoteEffectSelectorBase.h"

namespace mvr::core {

class NoteEffectSelector : public NoteEffectSelectorBase {
public:
    // A note-effect selector node.
    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
