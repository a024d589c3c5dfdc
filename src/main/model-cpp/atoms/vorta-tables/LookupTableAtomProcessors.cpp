/*
 * Keeps a private copy of the table in each processor and looks cells up in it. The constructor
 * fills the copy straight from the atom; afterwards onMessage replaces the table or the
 * out-of-bounds rule, and getData reads both. The indexed processor calls getData once per audio
 * outport in processf.
 */
#include "src/main/model-cpp/atoms/vorta-tables/LookupTableAtomProcessors.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/ProcessorSpecification.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/model-cpp/atoms/AtomInputs.h"
#include "src/main/model-cpp/atoms/vorta-tables/LookupTableAtom.h"

#include <algorithm>
#include <cstring>

namespace mvr::common_atoms {

LookupTableAtomProcessor::LookupTableAtomProcessor(engine::ProcessorSpecification const& spec,
                                                   engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec) {
    // With another kind of component the table stays 0 x 0, and getData then answers 0.0 for
    // everything.
    if (auto const* atom = dynamic_cast<LookupTableAtom const*>(spec.getComponent())) {
        LookupTableData record;
        // The record is a local used only for its counts: the values go directly into mValues,
        // which has room because fill bounds both counts to 32.
        atom->createTransferTable(&record, mValues.data());
        mRowCount = record.rowCount;
        mColumnCount = record.columnCount;
        mWrapMode = atom->getWrapMode() ? atom->getWrapMode()->getId() : CLIP;
    }
    init(spec, env);
}

void LookupTableAtomProcessor::updateTable(LookupTableData const* record) {
    if (record == nullptr)
        return;
    uint32_t rows = std::min(record->rowCount, LookupTableData::MAX_ROWS);
    uint32_t columns = std::min(record->columnCount, LookupTableData::MAX_COLUMNS);
    // A record with fewer values than its counts say leaves the rest 0.0.
    uint32_t count = record->values ? std::min(record->valueCount, rows * columns) : 0;
    // Only the cells of the new table are cleared; older values may remain behind them, but
    // getData never reaches past rows x columns.
    std::fill(mValues.begin(), mValues.begin() + rows * columns, 0.0);
    if (count != 0)
        std::memcpy(mValues.data(), record->values, count * sizeof(double));
    mRowCount = rows;
    mColumnCount = columns;
}

void LookupTableAtomProcessor::onMessage(unsigned int id, engine::Arguments const* arguments) {
    if (arguments == nullptr || arguments->getCount() < 1)
        return;
    if (id == LookupTableAtom::TABLE_MESSAGE) {
        // Slot type and size are checked before the cast, since the record's fields are read
        // straight from the message's bytes.
        if (arguments->getSlotType(0) == engine::Arguments::DATA &&
            arguments->getDataSize(0) >= sizeof(LookupTableData))
            // Every voice is sent the same record and copies it: the record stays the message's.
            updateTable(static_cast<LookupTableData const*>(arguments->getData(0)));
    } else if (id == LookupTableAtom::WRAP_MODE_MESSAGE) {
        // The id is stored as it comes; in getData a value other than WRAP or ZERO clips.
        mWrapMode = int32_t(arguments->getInt64(0));
    }
}

double LookupTableAtomProcessor::getData(int32_t row, int32_t column) const {
    int64_t const n = mRowCount;
    // An empty table must leave here: below, n is a divisor and n - 1 the upper bound of the
    // clamp.
    if (n == 0 || column < 0 || uint32_t(column) >= mColumnCount)
        return 0.0;
    int64_t r = row;
    switch (mWrapMode) {
    case WRAP:
        // The remainder of a negative number is negative in C++, hence the second step: with 4
        // rows, row -1 gives -1, then 3, and row 5 gives 1.
        r = ((r % n) + n) % n;
        break;
    case ZERO:
        if (r < 0 || r >= n)
            return 0.0;
        break;
    default: // clip
        // With 4 rows, row -1 reads row 0 and row 9 reads row 3.
        r = std::clamp<int64_t>(r, 0, n - 1);
        break;
    }
    return mValues[size_t(column) + size_t(r) * mColumnCount];
}

engine::ProcessableAndProcessFunc IndexedLookupTableAtomProcessor::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &IndexedLookupTableAtomProcessor::processf);
}

// Audio thread: every output a compressed constant for the whole chunk.
void IndexedLookupTableAtomProcessor::processf(engine::Context const*) {
    // The old index is passed as the fallback, so the outputs hold their row between events;
    // before the first event that is row 0.
    mIndex = lastIntValue(*this, 0, mIndex);
    for (unsigned i = 0; i < numOutports(); ++i) {
        auto* outport = dynamic_cast<engine::AudioOutport*>(getOutport(i));
        if (outport == nullptr || outport->getBuffer() == nullptr)
            continue;
        // Outport i reads column i, so an outport beyond the table's columns puts out 0.0.
        float value = float(getData(mIndex, int32_t(i)));
        outport->getBuffer()->afterCompressedWrite<1>(&value);
    }
}

} // namespace mvr::common_atoms
