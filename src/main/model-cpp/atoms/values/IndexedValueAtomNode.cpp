#include "src/main/model-cpp/atoms/values/IndexedValueAtomNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/values/IndexedValueAtom.h"

#include <algorithm>

namespace mvr::core {

IndexedValueAtomNode::IndexedValueAtomNode(IndexedValueAtom const* atom)
    : AbstractIntegerValueAtomNode(atom), mItemIds(atom != nullptr ? atom->createItemIdList() : new ItemIdList) {
    if (atom == nullptr)
        return;
    int32_t const count = int32_t(mItemIds->ids.size());
    setRange(0, count < 1 ? 0 : count - 1);
    int32_t const index = atom->getItemIndexWithId(atom->getValue());
    // An id the list lacks starts at the first item rather than reading the list at -1.
    initInitialValue(index >= 0 && index < count ? index : 0);
}

bool IndexedValueAtomNode::isInList(int32_t index) const {
    return index >= 0 && size_t(index) < mItemIds->ids.size();
}

void IndexedValueAtomNode::setIntegerValue(int32_t index, Source source) {
    // -1 is the model's "no such item"; a list not filled in yet takes any position.
    if (source != INITIAL_VALUE && (index < 0 || (!mItemIds->ids.empty() && !isInList(index))))
        return;
    AbstractIntegerValueAtomNode::setIntegerValue(index, source);
}

void IndexedValueAtomNode::setValueIndex(int32_t index) {
    if (!isInList(index))
        return;
    setIntegerValue(index, MODEL_VALUE);
    if (getModelObject() != nullptr)
        sendMessage(ValueAtom::REPORT_AUTOMATION_VALUE, engine::Arguments::createWithInt(index));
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
    if (arguments == nullptr || arguments->getCount() < 2 || arguments->getSlotType(1) != engine::Arguments::POINTER ||
        arguments->getPointer(1) == nullptr)
        return;
    int32_t const count = arguments->getInt(0);
    setRange(0, count < 1 ? 0 : count - 1);
    // Freed on the object-manager thread, not here.
    NodeManager::retire(mItemIds);
    mItemIds = static_cast<ItemIdList*>(arguments->getPointer(1));
    // The same position may name another item now.
    invalidateLastOutput();
    setIntegerValue(std::clamp(getValue(), getMin(), getMax()));
}

} // namespace mvr::core
