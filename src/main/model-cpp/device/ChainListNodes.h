// The list hooks of chains and chain containers mirror their lists into child type 0 of their node. Each
// record carries the index the list really gives the item, so the node's children never diverge from the
// model; an item the list does not hold queues nothing. Object-manager thread, inside an open change.
#pragma once

#include <cstdint>

namespace mvr::core {

class EngineObject;

namespace chainlist {

// After the list took the item at `index`: builds the item's node when it has none and queues its addition.
void queueAdd(EngineObject* owner, unsigned int childType, EngineObject* item, uint64_t index);
// The index the generated removal takes the item out at: `index` when it holds the item, else the item's
// first index (count when absent).
template <typename List, typename Item>
uint64_t removalIndex(List const* list, Item const* item, uint64_t index, uint64_t count,
                      Item* (List::*at)(uint64_t) const, uint64_t (List::*indexOf)(Item const*) const) {
    if (index < count && (list->*at)(index) == item)
        return index;
    return (list->*indexOf)(item);
}
// Before the list lets the item go; nothing when index >= count (the item is absent).
void queueRemove(EngineObject* owner, unsigned int childType, EngineObject* item, uint64_t index, uint64_t count);
void queueClear(EngineObject* owner, unsigned int childType);

} // namespace chainlist
} // namespace mvr::core
