// One row of a lookup table: it owns its cells. A plain model object without a node. Object-manager thread.
#pragma once

#include "model-gen/mavro_common_atoms/LookupTableRowBase.h"

namespace mvr::common_atoms {

class LookupTableRow : public LookupTableRowBase {
public:
    LookupTableRow() = default;
    ~LookupTableRow() override;
};

} // namespace mvr::common_atoms
