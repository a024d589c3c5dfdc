// Records into the action's slot. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/RecordIntoSlotQueuedMatrixActionBase.h"

namespace mvr::core {

class RecordIntoSlotQueuedMatrixAction : public RecordIntoSlotQueuedMatrixActionBase {
public:
    RecordIntoSlotQueuedMatrixAction() = default;
    ~RecordIntoSlotQueuedMatrixAction() override = default;
};

} // namespace mvr::core
