/*
 * Keeps the index range and the item id list of the node in step. The constructor takes both from
 * the atom, a SET_ITEM_IDS message replaces both, and other messages go to the base class.
 */
#include "src/main/model-cpp/atoms/IndexedValueAtomNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/IndexedValueAtom.h"

namespace mvr::core {

IndexedValueAtomNode::IndexedValueAtomNode(IndexedValueAtom const* atom)
    : AbstractIntegerValueAtomNode(atom), mItemIds(atom != nullptr ? atom->createItemIdList() : new ItemIdList) {
    if (atom == nullptr)
        return;
    int32_t const count = int32_t(mItemIds->ids.size());
    // Five items give the range 0 to 4; an empty list gives 0 to 0, not an upper bound of -1.
    setRange(0, count < 1 ? 0 : count - 1);
    initInitialValue(atom->getItemIndexWithId(atom->getValue()));
}

IndexedValueAtomNode::~IndexedValueAtomNode() {
    delete mItemIds;
}

// Audio thread.
void IndexedValueAtomNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message != IndexedValueAtom::SET_ITEM_IDS) {
        AbstractIntegerValueAtomNode::onMessage(message, arguments);
        return;
    }
    // Slot 0 holds the item count and slot 1 the new list; without a list the old one and its
    // range stay in force.
    if (arguments == nullptr || arguments->getCount() < 2 || arguments->getSlotType(1) != engine::Arguments::POINTER ||
        arguments->getPointer(1) == nullptr)
        return;
    int32_t const count = arguments->getInt(0);
    setRange(0, count < 1 ? 0 : count - 1);
    // Freed on the object-manager thread, not here.
    NodeManager::retire(mItemIds);
    // The node owns the list from here on; its destructor deletes it.
    mItemIds = static_cast<ItemIdList*>(arguments->getPointer(1));
}

} // namespace mvr::core
