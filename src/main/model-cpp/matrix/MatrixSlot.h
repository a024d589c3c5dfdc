// One slot of a track's clip-launcher column. A change of its clip reaches its node as message 0 with
// the clip's node (none when emptied). Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/MatrixSlotBase.h"

namespace mvr::core {

class MatrixSlot : public MatrixSlotBase {
public:
    MatrixSlot() = default;
    ~MatrixSlot() override = default;

    void doSetClip(NoteClipEvent* clip) override;
    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
