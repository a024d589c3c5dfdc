// The flat snapshot of a lookup table that travels from the model to the processors: the two counts and
// the values row after row (row r, column c at c + r x column count). In a node message it is one data
// block: the 24-byte record, then from byte 32 the 32-byte-aligned values, so that releasing the message
// releases both. Built on the object-manager thread; read by the audio thread after the hand-over.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mvr::common_atoms {

class LookupTableAtom;

struct LookupTableData {
    static constexpr uint32_t MAX_ROWS = 32;
    static constexpr uint32_t MAX_COLUMNS = 32;
    static constexpr uint32_t MAX_VALUES = MAX_ROWS * MAX_COLUMNS;
    // Where the values start in a message's data block.
    static constexpr size_t VALUES_OFFSET = 32;

    uint32_t rowCount = 0;
    uint32_t columnCount = 0;
    double* values = nullptr;
    uint32_t valueCount = 0;

    // The bytes of a message block for a table of these counts (values rounded up to 32 bytes).
    static size_t blockSize(uint32_t rows, uint32_t columns);
    // The counts the atom's table has, bounded to what a snapshot holds (at most 32 x 32).
    static uint32_t rowsOf(LookupTableAtom const& atom);
    static uint32_t columnsOf(LookupTableAtom const& atom);

    // Fills the record from the atom into `storage`, which holds rowsOf x columnsOf doubles. A row or cell
    // the model does not have reads as 0.0.
    void fill(LookupTableAtom const& atom, double* storage);
};

static_assert(sizeof(LookupTableData) == 24);
static_assert(offsetof(LookupTableData, values) == 8);
static_assert(offsetof(LookupTableData, valueCount) == 16);

} // namespace mvr::common_atoms
