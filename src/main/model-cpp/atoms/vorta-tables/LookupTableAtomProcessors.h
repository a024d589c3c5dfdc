// The processors of the lookup-table atoms. Each holds a complete table of its own in storage sized for the
// largest table (32 x 32), so that a new snapshot (message 0) is copied in by every voice and nothing is
// allocated or freed on the audio thread; message 0x400002EB sets the out-of-bounds rule. Built on the
// object-manager thread from the atom's table and wrap mode; audio thread afterwards.
//
// The indexed form answers the row index of its integer inport (its last event in the chunk; the previous
// index while no event arrives) with one constant output per column. The continuous and discrete forms
// hold the table but install no process function.
#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/model-cpp/atoms/vorta-tables/LookupTableData.h"

#include <array>
#include <cstdint>

namespace mvr::common_atoms {

class LookupTableAtomProcessor : public engine::DynamicPortsProcessor {
public:
    enum WrapMode : int32_t { CLIP = 0, WRAP = 1, ZERO = 2 };

    LookupTableAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    // Audio thread.
    void onMessage(unsigned int id, engine::Arguments const* arguments) override;
    // Copies the record's counts and values (bounded to 32 x 32).
    void updateTable(LookupTableData const* record);
    // The cell at `column` of the row the out-of-bounds rule picks for `row`; 0.0 for "zero" out of range
    // and for a column beyond the table.
    double getData(int32_t row, int32_t column) const;

    uint32_t getRowCount() const { return mRowCount; }
    uint32_t getColumnCount() const { return mColumnCount; }
    int32_t getWrapMode() const { return mWrapMode; }

private:
    uint32_t mRowCount = 0;
    uint32_t mColumnCount = 0;
    int32_t mWrapMode = CLIP;
    alignas(32) std::array<double, LookupTableData::MAX_VALUES> mValues{};
};

class IndexedLookupTableAtomProcessor : public LookupTableAtomProcessor {
public:
    using LookupTableAtomProcessor::LookupTableAtomProcessor;

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    // Audio thread.
    void processf(engine::Context const* context);

private:
    int32_t mIndex = 0;
};

class ContinuousLookupTableAtomProcessor : public LookupTableAtomProcessor {
public:
    using LookupTableAtomProcessor::LookupTableAtomProcessor;
};

class DiscreteLookupTableAtomProcessor : public LookupTableAtomProcessor {
public:
    using LookupTableAtomProcessor::LookupTableAtomProcessor;
};

} // namespace mvr::common_atoms
