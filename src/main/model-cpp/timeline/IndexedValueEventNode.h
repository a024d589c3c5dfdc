// The node of an indexed automation point: the position of its item in the automated parameter's item
// list (never the item's id). Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/timeline/EventNode.h"

#include <cstdint>

namespace mvr::core {

class IndexedValueEvent;

class IndexedValueEventNode : public EventNode {
public:
    static constexpr unsigned int SET_INDEX = 4;

    explicit IndexedValueEventNode(IndexedValueEvent const* event);

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;

    int32_t getIndex() const { return mIndex; }
    void setIndex(int32_t index) { mIndex = index; }

private:
    int32_t mIndex = 0;
};

} // namespace mvr::core
