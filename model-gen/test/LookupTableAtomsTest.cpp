// The lookup-table atoms: their members and defaults, the wrap mode that reaches the node at once, the
// table that reaches it only as a snapshot, and the indexed processor's row lookups under the three
// out-of-bounds rules.
#include "model-gen/mavro_common_atoms/ContinuousLookupTableAtomClass.h"
#include "model-gen/mavro_common_atoms/DiscreteLookupTableAtomClass.h"
#include "model-gen/mavro_common_atoms/IndexedLookupTableAtomClass.h"
#include "model-gen/mavro_common_atoms/LookupTableCellClass.h"
#include "model-gen/mavro_common_atoms/LookupTableRowClass.h"
#include "model-gen/mavro_common_atoms/OutOfBoundsMode.h"
#include "model-gen/test/AtomTestSupport.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/MessageRecordingNode.h"
#include "model-gen/test/ModelTestSupport.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/PortList.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/EventInport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/cpp/test/ProcessorTestSupport.h"
#include "src/main/model-cpp/atoms/vorta-tables/ContinuousLookupTableAtom.h"
#include "src/main/model-cpp/atoms/vorta-tables/DiscreteLookupTableAtom.h"
#include "src/main/model-cpp/atoms/vorta-tables/IndexedLookupTableAtom.h"
#include "src/main/model-cpp/atoms/vorta-tables/LookupTableAtomProcessors.h"
#include "src/main/model-cpp/atoms/vorta-tables/LookupTableCell.h"
#include "src/main/model-cpp/atoms/vorta-tables/LookupTableData.h"
#include "src/main/model-cpp/atoms/vorta-tables/LookupTableRow.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace engine::test;
using namespace mvr::common_atoms;
using atomtest::atomWith;
using atomtest::madeFor;
using atomtest::memberIds;
using base::core::SmartPtr;
using componenttest::Journal;

// What a node saw of a table message: the slot, the record and a copy of its values.
struct Snapshot {
    // The defaults differ from what a valid message gives, so a field that was not filled in shows
    // up in the comparison.
    int argumentCount = 0;
    int16_t type = 0;
    bool recordAligned = false;
    bool valuesAligned = false;
    uint32_t rows = 0, columns = 0, count = 0;
    std::vector<double> values;
};

// Records the contents of table messages on top of the journal that the base class keeps, since
// the journal shows a data argument only as "?".
class SnapshotNode : public componenttest::MessageRecordingNode {
public:
    SnapshotNode(mvr::core::Atom const* atom, Journal* journal, std::vector<Snapshot>* snapshots)
        : MessageRecordingNode(atom, journal), mSnapshots(snapshots) {}
    void onMessage(unsigned int id, engine::Arguments const* arguments) override {
        if (id == LookupTableAtom::TABLE_MESSAGE && arguments != nullptr) {
            Snapshot s;
            s.argumentCount = arguments->getCount();
            s.type = arguments->getSlotType(0);
            auto const* record = static_cast<LookupTableData const*>(arguments->getData(0));
            // Both the record and the value array are checked for a 32-byte boundary, separately,
            // because the record only points to the values.
            s.recordAligned = reinterpret_cast<uintptr_t>(record) % 32 == 0;
            s.valuesAligned = reinterpret_cast<uintptr_t>(record->values) % 32 == 0;
            s.rows = record->rowCount;
            s.columns = record->columnCount;
            s.count = record->valueCount;
            // The values are copied while the message is being handled, so the test can compare
            // them later without relying on the lifetime of the arguments.
            s.values.assign(record->values, record->values + record->valueCount);
            mSnapshots->push_back(s);
        }
        // Passed on for every message, table messages included, so the journal stays complete and
        // in order.
        MessageRecordingNode::onMessage(id, arguments);
    }

private:
    // Borrowed from the atom that created the node.
    std::vector<Snapshot>* const mSnapshots;
};

// Replaces the node an atom creates with a recording one that writes into the atom's own vectors.
// The atom therefore has to outlive its node.
template <typename A>
class Captured : public A {
public:
    mvr::core::EngineObjectNode* doCreateNode() override { return new SnapshotNode(this, &sent, &snapshots); }
    Journal sent;
    std::vector<Snapshot> snapshots;
};

template <typename A>
SmartPtr<Captured<A>> captured(pindra::core::ClassDefinition* definition) {
    return modeltest::withDefaults<Captured<A>>(new Captured<A>, definition);
}

// Rows of cells as the application sends them: row r, cell c holds values[r][c].
void fillTable(LookupTableAtom* atom, std::vector<std::vector<double>> const& values) {
    // Adds rows and cells but leaves the atom's row and column counts alone. A test that wants a
    // size other than the default 3 by 3 sets the counts itself; surplus rows are stored and left
    // out of the snapshot.
    for (size_t r = 0; r < values.size(); ++r) {
        auto row = modeltest::withDefaults<LookupTableRow>(LookupTableRowClass::getInstance());
        for (size_t c = 0; c < values[r].size(); ++c) {
            auto cell = modeltest::withDefaults<LookupTableCell>(LookupTableCellClass::getInstance());
            cell->doSetValue(values[r][c]);
            row->doAddCell(cell.get(), c);
        }
        atom->doAddRowData(row.get(), r);
    }
}

class LookupTableAtoms : public atomtest::AtomNodeFixture {
protected:
    TestEngine engine{64};
};

} // namespace

TEST(LookupTableAtomClasses, MembersComeInWireOrderWithTheirDefaults) {
    modeltest::registeredModel();
    std::vector<int32_t> const shared = atomWith({742, 743, 744, 745, 746, 747, 748});
    std::vector<int32_t> indexed = shared;
    // The indexed atom has the shared members in the same order and one more at the end.
    indexed.push_back(5316);
    EXPECT_EQ(memberIds(DiscreteLookupTableAtomClass::getInstance()), shared);
    EXPECT_EQ(memberIds(ContinuousLookupTableAtomClass::getInstance()), shared);
    EXPECT_EQ(memberIds(IndexedLookupTableAtomClass::getInstance()), indexed);
    EXPECT_EQ(memberIds(LookupTableRowClass::getInstance()), (std::vector<int32_t>{14, 726}));
    EXPECT_EQ(memberIds(LookupTableCellClass::getInstance()), (std::vector<int32_t>{14, 739}));

    auto discrete = modeltest::withDefaults<DiscreteLookupTableAtom>(DiscreteLookupTableAtomClass::getInstance());
    // The counts are 3 by 3 although there is no row data yet: the size is a setting of its own
    // and is not derived from the rows present.
    EXPECT_EQ(discrete->getColumnCount(), 3);
    EXPECT_EQ(discrete->getRowCount(), 3);
    EXPECT_EQ(discrete->getMinValue(), 0.0);
    EXPECT_EQ(discrete->getMaxValue(), 1.0);
    EXPECT_EQ(discrete->getWrapMode(), &OutOfBoundsMode::CLIP_VALUE);
    EXPECT_EQ(discrete->getRowDataCount(), 0u);
    auto indexedAtom = modeltest::withDefaults<IndexedLookupTableAtom>(IndexedLookupTableAtomClass::getInstance());
    EXPECT_TRUE(indexedAtom->getOutputSmoothing());
    auto cell = modeltest::withDefaults<LookupTableCell>(LookupTableCellClass::getInstance());
    EXPECT_EQ(cell->getValue(), 0.0);

    // The counts live in one signed byte each; both ends of their range come back unchanged.
    for (int32_t count : {1, 32}) {
        discrete->doSetRowCount(count);
        discrete->doSetColumnCount(count);
        EXPECT_EQ(discrete->getRowCount(), count);
        EXPECT_EQ(discrete->getColumnCount(), count);
    }
}

TEST_F(LookupTableAtoms, OnlyAChangedWrapModeReachesTheNodeAndEditsWaitForTheUpdate) {
    auto atom = captured<IndexedLookupTableAtom>(IndexedLookupTableAtomClass::getInstance());
    auto node = nodeOf(atom.get());
    change([&] {
        atom->doSetWrapMode(&OutOfBoundsMode::WRAP_VALUE);
        // Setting the same mode again must send nothing, which is why three calls leave two
        // journal entries below.
        atom->doSetWrapMode(&OutOfBoundsMode::WRAP_VALUE);
        atom->doSetWrapMode(&OutOfBoundsMode::ZERO_VALUE);
        fillTable(atom.get(), {{1, 2}, {3, 4}});
        atom->getRowDataAt(0)->getCellAt(0)->doSetValue(9);
        atom->doSetRowCount(2);
        atom->doSetColumnCount(2);
        atom->doSetMinValue(-1);
        atom->doSetMaxValue(10);
        atom->doSetOutputSmoothing(false);
        // Leaves row 1 with a single cell while the column count is 2, so the later snapshot has a
        // gap to fill.
        atom->getRowDataAt(1)->doRemoveCell(atom->getRowDataAt(1)->getCellAt(1), 1, true);
    });
    // The last number of each entry is the mode: 1 for wrap and 2 for zero, the same numbers the
    // processor tests send. No entry comes from the row, count, range or smoothing edits.
    EXPECT_EQ(atom->sent, (Journal{"1073742571 code 2 1", "1073742571 code 2 2"}));
    EXPECT_TRUE(atom->snapshots.empty());

    // The operation from the application: the table as it is now, the missing cell as 0.0.
    change([&] {
        IndexedLookupTableAtomClass::getInstance()->getUpdateTableOnEngineOperationDefinition()->invoke(atom.get(), {});
    });
    ASSERT_EQ(atom->snapshots.size(), 1u);
    // The filled table was 1, 2 / 3, 4. The edit made the first cell 9 and the removal took out
    // the 4, whose place is kept as 0 so that the rows stay two values wide.
    EXPECT_EQ(atom->snapshots[0].values, (std::vector<double>{9, 2, 3, 0}));
    finish(node);
}

TEST_F(LookupTableAtoms, TheSnapshotHoldsTheCountsAndTheValuesRowAfterRow) {
    auto atom = captured<DiscreteLookupTableAtom>(DiscreteLookupTableAtomClass::getInstance());
    auto node = nodeOf(atom.get());
    change([&] {
        atom->doSetRowCount(2);
        atom->doSetColumnCount(3);
        // Three rows are supplied for a row count of 2; the third must not reach the node.
        fillTable(atom.get(), {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
        // Called after the counts and rows are set, because the snapshot holds the state at the
        // time of the update.
        atom->updateTableOnEngine();
    });
    ASSERT_EQ(atom->snapshots.size(), 1u);
    Snapshot const& s = atom->snapshots[0];
    EXPECT_EQ(s.argumentCount, 1);
    EXPECT_EQ(s.type, engine::Arguments::DATA);
    EXPECT_TRUE(s.recordAligned);
    EXPECT_TRUE(s.valuesAligned);
    EXPECT_EQ(s.rows, 2u);
    EXPECT_EQ(s.columns, 3u);
    // Two rows of three columns make six values, although the atom holds nine cells.
    EXPECT_EQ(s.count, 6u);
    EXPECT_EQ(s.values, (std::vector<double>{1, 2, 3, 4, 5, 6}));
    // A single entry shows that changing the counts and rows sent no message of its own.
    EXPECT_EQ(atom->sent, (Journal{"0 code 6 ?"}));
    finish(node);
}

namespace {

// An indexed processor with three columns of outputs (and a fourth beyond them) fed row indices.
struct IndexedRig {
    // Runs a processor directly, without a node. The atom is declared before the processor, so it
    // is destroyed after it.
    TestEngine engine{64};
    SmartPtr<IndexedLookupTableAtom> atom;
    std::unique_ptr<IndexedLookupTableAtomProcessor> processor;
    engine::DiscreteParameterOutport index{24, 8};
    engine::Context context = makeContext(64);

    IndexedRig() {
        atom = modeltest::withDefaults<IndexedLookupTableAtom>(IndexedLookupTableAtomClass::getInstance());
        // The tens digit is the row and the units digit is the column plus one, so an output of 12
        // identifies row 1, column 1. The table must be filled before the processor is made,
        // because the rig sends no table message and the processor takes its values from the atom.
        fillTable(atom.get(), {{1, 2, 3}, {11, 12, 13}, {21, 22, 23}});
        processor =
            madeFor<IndexedLookupTableAtomProcessor>(atom.get(), engine::portList(24), engine::portList(0, 0, 0, 0));
        processor->connectInport(0, &index);
    }
    std::vector<float> run(std::vector<int32_t> const& indices) {
        // Events of the previous run are removed first; otherwise a run without indices would see
        // old ones.
        index.clear();
        for (size_t i = 0; i < indices.size(); ++i) {
            // The time stamps rise with the position, so the last index in the list is also the
            // latest event of the chunk.
            engine::IntEvent event{engine::time_fx1616(i * 256), indices[i]};
            index.getEventBuffer()->appendRecord(&event);
        }
        processor->processf(&context);
        std::vector<float> out;
        for (unsigned i = 0; i < 4; ++i) {
            engine::AudioBuffer const* buffer = audioOf(processor.get(), i);
            // A compressed buffer has one value for the whole chunk, so reading the first sample
            // is enough. The check is an EXPECT because the fatal ASSERT macros can't be used in a
            // function that returns a value.
            EXPECT_TRUE(buffer->isCompressed());
            out.push_back(buffer->data()[0]);
        }
        return out;
    }
    void setWrapMode(int64_t mode) {
        std::unique_ptr<engine::Arguments> arguments(engine::Arguments::createWithInt64(mode));
        processor->onMessage(LookupTableAtom::WRAP_MODE_MESSAGE, arguments.get());
    }
};

} // namespace

TEST(IndexedLookupTableProcessing, TheOutOfBoundsRulesPickTheRow) {
    // Mode 1 wraps over the three rows: 4 becomes 1, -1 becomes 2, and both -3 and 3 become 0.
    // Mode 0 clips, so 7 gives row 2 and -5 gives row 0. Mode 2 outputs zeros for a row outside
    // the table and leaves a valid index such as 2 unchanged. The fourth outport has no column and
    // stays 0 under each of them.
    struct Case {
        int64_t mode;
        int32_t index;
        std::vector<float> expected; // the three columns, then the outport beyond them
    } const cases[] = {
        {1, 4, {11, 12, 13, 0}}, {1, -1, {21, 22, 23, 0}}, {1, -3, {1, 2, 3, 0}},   {1, 3, {1, 2, 3, 0}},
        {0, 7, {21, 22, 23, 0}}, {0, -5, {1, 2, 3, 0}},    {0, 1, {11, 12, 13, 0}}, {2, 7, {0, 0, 0, 0}},
        {2, -5, {0, 0, 0, 0}},   {2, 2, {21, 22, 23, 0}},
    };
    // One rig serves all cases, so the mode is set before each run and doesn't depend on the case
    // before.
    IndexedRig rig;
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.index));
        rig.setWrapMode(c.mode);
        EXPECT_EQ(rig.run({c.index}), c.expected);
    }
}

TEST(IndexedLookupTableProcessing, OnlyTheLastIndexOfAChunkCountsAndTheWrapModeActsNextChunk) {
    IndexedRig rig;
    // Of the indices 2, 0 and 1 only the final 1 counts, which selects the row starting with 11.
    EXPECT_EQ(rig.run({2, 0, 1}), (std::vector<float>{11, 12, 13, 0}));
    // Without an event the row stays.
    EXPECT_EQ(rig.run({}), (std::vector<float>{11, 12, 13, 0}));
    // No mode has been set yet, so the default clipping turns -1 into row 0. After the switch to
    // mode 1 the same index wraps to row 2.
    EXPECT_EQ(rig.run({-1}), (std::vector<float>{1, 2, 3, 0}));
    rig.setWrapMode(1);
    EXPECT_EQ(rig.run({-1}), (std::vector<float>{21, 22, 23, 0}));
}

TEST_F(LookupTableAtoms, EveryVoiceTakesACompleteTableOfItsOwnFromOneMessage) {
    auto atom = modeltest::withDefaults<IndexedLookupTableAtom>(IndexedLookupTableAtomClass::getInstance());
    fillTable(atom.get(), {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    std::vector<std::unique_ptr<IndexedLookupTableAtomProcessor>> voices;
    for (int v = 0; v < 2; ++v)
        voices.push_back(
            madeFor<IndexedLookupTableAtomProcessor>(atom.get(), engine::portList(24), engine::portList(0, 0)));
    EXPECT_EQ(voices[0]->getData(2, 2), 9.0) << "built from the atom";

    // A 2 x 2 table sent once, read by both voices as the node hands it on.
    LookupTableData record;
    std::vector<double> values{10, 20, 30, 40};
    record.rowCount = 2;
    record.columnCount = 2;
    // The record points to the sender's buffer and doesn't own it. Copying the record into the
    // arguments copies this pointer, not the four numbers, so each voice has to copy the values
    // while it handles the message.
    record.values = values.data();
    record.valueCount = 4;
    std::unique_ptr<engine::Arguments> arguments(new engine::Arguments);
    arguments->addVoidDataByCopy(&record, sizeof record);
    for (auto& voice : voices)
        voice->onMessage(LookupTableAtom::TABLE_MESSAGE, arguments.get());
    // The size stays at four, so the values are overwritten in place. A voice that had kept the
    // pointer would now return -1.
    values.assign(4, -1); // the sender's buffer is no longer read
    for (auto& voice : voices) {
        EXPECT_EQ(voice->getRowCount(), 2u);
        EXPECT_EQ(voice->getColumnCount(), 2u);
        // Values lie row after row with a stride of two columns: row 1, column 0 is element 2,
        // which is 30.
        EXPECT_EQ(voice->getData(1, 0), 30.0);
        EXPECT_EQ(voice->getData(1, 1), 40.0);
        // Column 2 was valid in the old 3 by 3 table and is now outside the table, so it must read
        // as 0 and show neither the old value nor memory past the end.
        EXPECT_EQ(voice->getData(1, 2), 0.0);
    }
}

TEST(LookupTableProcessing, TheContinuousAndDiscreteProcessorsHoldTheTableButComputeNothing) {
    TestEngine engine{64};
    auto continuous = modeltest::withDefaults<ContinuousLookupTableAtom>(ContinuousLookupTableAtomClass::getInstance());
    auto discrete = modeltest::withDefaults<DiscreteLookupTableAtom>(DiscreteLookupTableAtomClass::getInstance());
    fillTable(continuous.get(), {{1, 2, 3}});
    fillTable(discrete.get(), {{4, 5, 6}});
    auto c = madeFor<ContinuousLookupTableAtomProcessor>(continuous.get(), engine::portList(0), engine::portList(0));
    auto d = madeFor<DiscreteLookupTableAtomProcessor>(discrete.get(), engine::portList(24), engine::portList(0));
    EXPECT_EQ(c->getData(0, 1), 2.0);
    // Row -4 is clipped to row 0 under the default mode, and its third cell is 6.
    EXPECT_EQ(d->getData(-4, 2), 6.0);
    // The choice comes back without a function to run, so these two kinds provide the table for
    // lookups and process no audio or events.
    EXPECT_FALSE(c->chooseProcessFunc(nullptr).hasFunction());
    EXPECT_FALSE(d->chooseProcessFunc(nullptr).hasFunction());
}
