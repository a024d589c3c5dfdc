/*
 * Holds just the out-of-line destructor of the table row.
 */
#include "src/main/model-cpp/atoms/vorta-tables/LookupTableRow.h"

namespace mvr::common_atoms {

LookupTableRow::~LookupTableRow() = default;

} // namespace mvr::common_atoms
