// A track's column of clip-launcher slots. Its node holds the slots' nodes as children of type 0, in
// column order: an addition is queued after the model's insertion, a removal or clearing before the
// model's, so that the node never holds a slot the model let go. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/MatrixTrackSlotsBase.h"

namespace mvr::core {

class MatrixTrackSlots : public MatrixTrackSlotsBase {
public:
    MatrixTrackSlots() = default;
    ~MatrixTrackSlots() override = default;

    void doAddSlot(MatrixSlot* slot, uint64_t index) override;
    void doRemoveSlot(MatrixSlot* slot, uint64_t index, bool deleted) override;
    void doClearSlots() override;
    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
