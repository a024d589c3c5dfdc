// The engine side of a value chosen from a list: the position of the chosen item, within 0 .. items - 1,
// and the items' ids in list order. Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/cpp/NodeManager.h"
#include "src/main/model-cpp/atoms/values/AbstractIntegerValueAtomNode.h"

#include <cstdint>
#include <vector>

namespace mvr::core {

class IndexedValueAtom;

// The ids of a list's items, in item order: made on the object-manager thread, handed to the node with
// the message that replaces its list, and retired from there when replaced in turn.
struct ItemIdList final : RetiredBlock {
    std::vector<int32_t> ids;
};

class alignas(64) IndexedValueAtomNode : public AbstractIntegerValueAtomNode {
public:
    explicit IndexedValueAtomNode(IndexedValueAtom const* atom);
    ~IndexedValueAtomNode() override;

    // Message 20 (int32 count, owned ItemIdList): the item list changed; before the base's messages.
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;

    // The ids of the items, in list order.
    std::vector<int32_t> const& getItemIds() const { return mItemIds->ids; }
    using AbstractIntegerValueAtomNode::setIntegerValue;
    // A position outside the list (an id the list lacks) keeps the current position.
    void setIntegerValue(int32_t index, Source source) override;
    // A chain selector chose the item at `index`: set as the model's value would be and reported as the
    // automation's value; positions outside the list are ignored.
    void setValueIndex(int32_t index);

private:
    bool isInList(int32_t index) const;

    // Never null: owned, the replaced one retired.
    ItemIdList* mItemIds;
};

} // namespace mvr::core
