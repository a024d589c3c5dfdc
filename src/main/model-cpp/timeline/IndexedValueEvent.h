// An indexed automation point. The model holds the item's id; its node holds the item's position in the
// automated parameter's item list (message 4). Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/IndexedValueEventBase.h"

#include <cstdint>

namespace mvr::core {

class IndexedValueEvent : public IndexedValueEventBase {
public:
    IndexedValueEvent() = default;
    ~IndexedValueEvent() override = default;

    void doSetValue(int32_t id) override;
    // The index of the item with that id in the automated parameter's list; -1 when the event is not
    // inside an automation timeline whose value atom has such an item.
    int32_t getIndexForId(int32_t id) const;
    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
