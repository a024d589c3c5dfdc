// The value type of an indexed value atom: its list of items, each with an id. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/IndexedValueTypeBase.h"

namespace mvr::core {

class IndexedValueType : public IndexedValueTypeBase {
public:
    IndexedValueType() = default;
    ~IndexedValueType() override;

    // The position of the first item, in list order, whose id is id; -1 when none has it. Reads the list
    // through the virtual accessors, so a subclass that replaces them is searched through them.
    int32_t getItemIndexWithId(int32_t id) const;
};

} // namespace mvr::core
