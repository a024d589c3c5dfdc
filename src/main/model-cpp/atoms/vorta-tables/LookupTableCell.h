// One cell of a lookup table: its value. A plain model object without a node. Object-manager thread.
#pragma once

#include "model-gen/mavro_common_atoms/LookupTableCellBase.h"

namespace mvr::common_atoms {

class LookupTableCell : public LookupTableCellBase {
public:
    LookupTableCell() = default;
    ~LookupTableCell() override;
};

} // namespace mvr::common_atoms
