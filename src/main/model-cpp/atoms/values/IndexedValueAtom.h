// A value chosen from the items of its value type: the model keeps the item's id, the node its index.
// Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/IndexedValueAtomBase.h"

namespace mvr::core {

struct ItemIdList;

class IndexedValueAtom : public IndexedValueAtomBase {
public:
    enum Message : unsigned int {
        SET_ITEM_IDS = 20, // int32 item count; owned ItemIdList: the ids in item order
    };

    IndexedValueAtom() = default;
    ~IndexedValueAtom() override = default;

    // Stores the id; message 2 carries the item's index (-1 when the value type has no such item).
    void doSetValue(int32_t id) override;
    // The value type's items changed: the node takes a new list of their ids (message 20).
    void invalidateValueType() override;
    // 0 and 1 carry an item position of the node's list; the id of the value type's item there is what
    // "set_value_from_automation_playback" and "set_document_value_from_engine" carry (and what 1 stores).
    // A position outside the value type's items (a stale list) is ignored with a line on standard error.
    // Then, as every other number, the value atom's handling.
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    EngineObjectNode* doCreateNode() override;
    // One AbstractIntegerValueAtomProcessor per voice, which its node runs while a mapping is polyphonic.
    bool shouldCreateProcessors() const override { return true; }
    engine::ProcessorCreator getProcessorCreator() const override;

    // The index of the item with this id in the value type; -1 when absent.
    int32_t getItemIndexWithId(int32_t id) const;
    // The id of the item at this index; -1 when absent.
    int32_t getItemIdAt(int32_t index) const;
    int32_t getItemCount() const;
    // A new list of the items' ids in item order; the caller owns it.
    ItemIdList* createItemIdList() const;
};

} // namespace mvr::core
