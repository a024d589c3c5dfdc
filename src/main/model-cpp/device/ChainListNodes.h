// The list hooks of chains and chain containers mirror their lists into child type 0 of their node. Each
// record carries the index the list really gives the item, so the node's children never diverge from the
// model; an item the list does not hold queues nothing. The node holds the items' nodes in its owning
// list: an item's object does not retire its node while it is listed, and should the list's node go first
// (retired on its own) the items forget the nodes it destroyed. Object-manager thread, inside an open
// change.
#pragma once

#include <cstdint>
#include <vector>

namespace mvr::core {

class EngineObject;
class EngineObjectNode;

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
// The list's node took these nodes of its items when it was built.
void holdItemNodes(std::vector<EngineObjectNode*> const& nodes);
// An item out of the list owns its node again.
void letGoOfItem(EngineObject* item);
// Before the list lets all its items go; true when the clearing was queued.
bool queueClear(EngineObject* owner, unsigned int childType);
template <typename List, typename Item>
void queueClear(List* list, unsigned int childType, uint64_t count, Item* (List::*at)(uint64_t) const) {
    if (!queueClear(list, childType))
        return;
    for (uint64_t i = 0; i < count; ++i)
        letGoOfItem((list->*at)(i));
}

} // namespace chainlist
} // namespace mvr::core
