/*
 * Finds an item by a linear scan, so a lookup costs time in proportion to the list's length.
 */
#include "src/main/model-cpp/atoms/values/IndexedValueType.h"

#include "model-gen/mavro_core/IndexedValueItemBase.h"

namespace mvr::core {

IndexedValueType::~IndexedValueType() = default;

int32_t IndexedValueType::getItemIndexWithId(int32_t id) const {
    uint64_t count = getItemCount();
    for (uint64_t i = 0; i < count; ++i) {
        IndexedValueItemBase const* item = getItemAt(i);
        // A null entry is skipped but still takes up a position.
        if (item != nullptr && item->getId() == id)
            return int32_t(i);
    }
    return -1;
}

} // namespace mvr::core
