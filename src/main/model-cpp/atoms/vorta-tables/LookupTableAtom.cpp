/*
 * Packs the model's table into one message block and sends it to the processors. The record and
 * its values share that block, so the pointer inside the record stays good exactly as long as the
 * message's data does.
 */
#include "src/main/model-cpp/atoms/vorta-tables/LookupTableAtom.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/vorta-tables/LookupTableData.h"

#include <memory>
#include <new>

namespace mvr::common_atoms {

LookupTableAtom::~LookupTableAtom() = default;

void LookupTableAtom::createTransferTable(LookupTableData* record, double* values) const {
    record->fill(*this, values);
}

void LookupTableAtom::updateTableOnEngine() {
    uint32_t rows = LookupTableData::rowsOf(*this), columns = LookupTableData::columnsOf(*this);
    // The unique_ptr owns the message until release() hands it to sendMessage, so an exception
    // while filling frees it.
    std::unique_ptr<engine::Arguments> arguments(new engine::Arguments);
    // The data block is 32-byte aligned; the record sits at its start, the values from byte 32.
    auto* block =
        static_cast<unsigned char*>(arguments->addVoidData(uint32_t(LookupTableData::blockSize(rows, columns))));
    auto* record = new (block) LookupTableData;
    createTransferTable(record, reinterpret_cast<double*>(block + LookupTableData::VALUES_OFFSET));
    sendMessage(TABLE_MESSAGE, arguments.release());
}

} // namespace mvr::common_atoms
