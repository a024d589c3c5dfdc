/*
 * Holds just the out-of-line destructor of the table cell.
 */
#include "src/main/model-cpp/atoms/vorta-tables/LookupTableCell.h"

namespace mvr::common_atoms {

LookupTableCell::~LookupTableCell() = default;

} // namespace mvr::common_atoms
