/*
 * Translates between the item ids the model stores and the item positions the node works with.
 * Setting an id sends its position to the node; a position the node reports is checked, turned
 * back into an id and stored. When the value type is invalidated, the node is sent a fresh list of
 * ids. Lookups go through the current value type, and an atom without one acts as if it had no
 * items.
 */
#include "src/main/model-cpp/atoms/values/IndexedValueAtom.h"

#include "base/core/OutputStream.h"
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"
#include "model-gen/mavro_core/IndexedValueItemBase.h"
#include "model-gen/mavro_core/IndexedValueTypeBase.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/ProcessorCreator.h"
#include "src/main/model-cpp/atoms/values/IndexedValueAtomNode.h"
#include "src/main/model-cpp/atoms/values/IndexedValueType.h"
#include "src/main/model-cpp/atoms/values/ValueAtom.h"
#include "src/main/model-cpp/atoms/values/ValueProcessors.h"

#include <string>

namespace mvr::core {

namespace {

IndexedValueTypeBase const* indexedType(IndexedValueAtom const* atom) {
    return dynamic_cast<IndexedValueTypeBase const*>(atom->getValueType());
}

} // namespace

int32_t IndexedValueAtom::getItemCount() const {
    IndexedValueTypeBase const* type = indexedType(this);
    return type ? int32_t(type->getItemCount()) : 0;
}

int32_t IndexedValueAtom::getItemIndexWithId(int32_t id) const {
    auto const* type = dynamic_cast<IndexedValueType const*>(getValueType());
    return type ? type->getItemIndexWithId(id) : -1;
}

// Gives -1 for a missing type, an index out of range or an empty slot, so callers need no check of
// their own.
int32_t IndexedValueAtom::getItemIdAt(int32_t index) const {
    IndexedValueTypeBase const* type = indexedType(this);
    if (type == nullptr || index < 0 || uint64_t(index) >= type->getItemCount() ||
        type->getItemAt(uint64_t(index)) == nullptr)
        return -1;
    return type->getItemAt(uint64_t(index))->getId();
}

// The caller owns the list. An empty slot is kept as -1, so a place in the list equals the item's
// position.
ItemIdList* IndexedValueAtom::createItemIdList() const {
    auto* list = new ItemIdList;
    int32_t const count = getItemCount();
    list->ids.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i)
        list->ids.push_back(getItemIdAt(i));
    return list;
}

void IndexedValueAtom::invalidateValueType() {
    ItemIdList* list = createItemIdList();
    // Without a node the message is dropped and the list with it.
    sendMessage(SET_ITEM_IDS, engine::Arguments::createWithInt(int32_t(list->ids.size()))->addOwnedPointer(list));
}

void IndexedValueAtom::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (auto const report = getValueReport<int32_t>(message, arguments)) {
        int32_t const position = report->value;
        int32_t const count = getItemCount();
        // With 3 items, positions 0 to 2 pass and 3 is refused; without a value type the count is
        // 0 and every position is refused.
        if (position < 0 || position >= count) {
            base::core::getError()->writeLine(base::core::StringBuilder("Ignored a report of item position ") +
                                              std::to_string(position) + " from the node of an indexed value with " +
                                              std::to_string(count) + " items");
        } else if (report->report == REPORT_AUTOMATION_VALUE) {
            setValueFromAutomationPlayback(getItemIdAt(position));
        } else {
            // The base setter is called directly because this class's doSetValue would send the
            // value back to the node that has just reported it.
            int32_t const id = getItemIdAt(position);
            setDocumentValueFromEngine(id, report->control);
            IndexedValueAtomBase::doSetValue(id);
        }
    }
    // The base class gets every message, including reports handled or refused above.
    IndexedValueAtomBase::onMessage(message, arguments);
}

void IndexedValueAtom::doSetValue(int32_t id) {
    IndexedValueAtomBase::doSetValue(id);
    // The position is looked up at sending time; without a value type it is -1.
    sendMessage(ValueAtom::SET_VALUE,
                engine::Arguments::createWithIntBool(getItemIndexWithId(id), isAssigningPreset()));
}

engine::ProcessorCreator IndexedValueAtom::getProcessorCreator() const {
    return engine::processorCreator<AbstractIntegerValueAtomProcessor>();
}

EngineObjectNode* IndexedValueAtom::doCreateNode() {
    return new IndexedValueAtomNode(this);
}

} // namespace mvr::core
