// The shared half of the lookup-table atoms: a table of up to 32 x 32 doubles kept as rows owning cells.
// Edits only change the model; "update_table_on_engine" sends the whole table to the processors as one
// snapshot (message 0), and a new "wrap_mode" goes to them at once (the generated hook). Object-manager
// thread only.
#pragma once

#include "model-gen/mavro_common_atoms/LookupTableAtomBase.h"

namespace mvr::common_atoms {

struct LookupTableData;

class LookupTableAtom : public LookupTableAtomBase {
public:
    static constexpr unsigned int TABLE_MESSAGE = 0;

    LookupTableAtom() = default;
    ~LookupTableAtom() override;

    // Sends the current table to the node as message 0: one data argument holding the snapshot record and
    // its values.
    void updateTableOnEngine() override;
    // Fills a snapshot record from the model into `values` (LookupTableData::rowsOf x columnsOf doubles).
    void createTransferTable(LookupTableData* record, double* values) const;
};

} // namespace mvr::common_atoms
