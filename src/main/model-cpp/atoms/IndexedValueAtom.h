// A value chosen from the items of its value type: the model keeps the item's id, the node its index.
// Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/IndexedValueAtomBase.h"

namespace mvr::core {

class IndexedValueAtom : public IndexedValueAtomBase {
public:
    IndexedValueAtom() = default;
    ~IndexedValueAtom() override = default;

    // Stores the id; message 2 carries the item's index (-1 when the value type has no such item).
    void doSetValue(int32_t id) override;
    EngineObjectNode* doCreateNode() override;

    // The index of the item with this id in the value type; -1 when absent.
    int32_t getItemIndexWithId(int32_t id) const;
    // The id of the item at this index; -1 when absent.
    int32_t getItemIdAt(int32_t index) const;
    int32_t getItemCount() const;
};

} // namespace mvr::core
