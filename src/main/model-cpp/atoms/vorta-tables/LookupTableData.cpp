/*
 * Flattens the atom's rows and cells into a record and a caller-supplied array. rowsOf and
 * columnsOf bound the counts for both the block size and the fill, so storage sized with them fits
 * what fill writes.
 */
#include "src/main/model-cpp/atoms/vorta-tables/LookupTableData.h"

#include "src/main/model-cpp/atoms/vorta-tables/LookupTableAtom.h"
#include "src/main/model-cpp/atoms/vorta-tables/LookupTableCell.h"
#include "src/main/model-cpp/atoms/vorta-tables/LookupTableRow.h"

#include <algorithm>

namespace mvr::common_atoms {

size_t LookupTableData::blockSize(uint32_t rows, uint32_t columns) {
    // A 3 x 3 table has 72 bytes of values, rounded up to 96, which makes a block of 128 bytes; an
    // empty table still takes 32.
    size_t bytes = size_t(rows) * columns * sizeof(double);
    return VALUES_OFFSET + (bytes + 31) / 32 * 32;
}

uint32_t LookupTableData::rowsOf(LookupTableAtom const& atom) {
    // A count of -1 becomes 0 and a count of 40 becomes 32.
    return uint32_t(std::clamp(atom.getRowCount(), 0, int32_t(MAX_ROWS)));
}

uint32_t LookupTableData::columnsOf(LookupTableAtom const& atom) {
    return uint32_t(std::clamp(atom.getColumnCount(), 0, int32_t(MAX_COLUMNS)));
}

void LookupTableData::fill(LookupTableAtom const& atom, double* storage) {
    rowCount = rowsOf(atom);
    columnCount = columnsOf(atom);
    // The record only borrows the storage, which must outlive its use.
    values = storage;
    valueCount = rowCount * columnCount;
    for (uint32_t r = 0; r < rowCount; ++r) {
        LookupTableRow const* row = atom.getRowDataAt(r);
        for (uint32_t c = 0; c < columnCount; ++c) {
            LookupTableCell const* cell = row ? row->getCellAt(c) : nullptr;
            storage[c + r * columnCount] = cell ? cell->getValue() : 0.0;
        }
    }
}

} // namespace mvr::common_atoms
