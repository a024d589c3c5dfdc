// The slot and block queries of a track's launcher column: counts and indexes, navigation with and
// without blocks, across blocks, and the order in which random choices take their candidates.
#include "src/main/model-cpp/matrix/LauncherSlotQueries.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/matrix/MatrixSlotNode.h"
#include "src/main/model-cpp/matrix/MatrixTrackSlotsNode.h"
#include "src/main/model-cpp/timeline/InstrumentNoteClipEventNode.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using mvr::core::LauncherSlotQueries;
using mvr::core::NoteClipEventNode;

// A column from a layout such as "AB.C": a letter is a slot holding that clip, "." an empty slot.
class Column {
public:
    // The position in the string is the slot index, so "AB.C" gives four slots with clips at 0, 1
    // and 3. Letters within a layout have to differ: a repeated one would overwrite its entry in
    // byName, and the earlier clip could no longer be looked up.
    explicit Column(std::string const& layout) : node(nullptr) {
        for (size_t i = 0; i < layout.size(); ++i) {
            auto* slot = new mvr::core::MatrixSlotNode(nullptr);
            node.addChildNode(mvr::core::MatrixTrackSlotsNode::SLOTS, slot, i);
            slots.push_back(slot);
            if (layout[i] == '.')
                continue;
            auto clip = std::make_unique<mvr::core::InstrumentNoteClipEventNode>(nullptr);
            // The arguments carry a raw pointer to the clip. Ownership stays with the unique_ptr,
            // which moves into clips below without changing the clip's address, so the keys and
            // values stored in both maps stay valid.
            std::unique_ptr<engine::Arguments> arguments(engine::Arguments::createWithNodePointer(clip.get()));
            slot->onMessage(mvr::core::MatrixSlotNode::SET_CLIP, arguments.get());
            names[clip.get()] = std::string(1, layout[i]);
            byName[layout[i]] = clip.get();
            clips.push_back(std::move(clip));
        }
        // Handed over once the slots are filled, so the queries start from the complete column.
        queries.setSlots(&node);
    }

    // '-' stands for no clip. Any other letter missing from the layout makes at() throw
    // std::out_of_range, so a mistyped test row fails instead of passing a null pointer.
    NoteClipEventNode* operator[](char name) const { return name == '-' ? nullptr : byName.at(name); }
    std::string name(NoteClipEventNode const* clip) const { return clip ? names.at(clip) : "none"; }

    // Declared before node and therefore destroyed after it: the slots were given raw pointers to
    // these clips and must go first.
    std::vector<std::unique_ptr<NoteClipEventNode>> clips;
    mvr::core::MatrixTrackSlotsNode node; // owns the slot nodes
    std::vector<mvr::core::MatrixSlotNode*> slots;
    std::map<NoteClipEventNode const*, std::string> names;
    std::map<char, NoteClipEventNode*> byName;
    // Declared last, so it is destroyed before the node that setSlots gave it.
    LauncherSlotQueries queries{7u};
};

using Query = std::function<NoteClipEventNode*(LauncherSlotQueries&, Column const&)>;

// The query gets the column as well as the queries, because the clip pointers exist only once the
// column for that row has been built; the lambdas turn letters into pointers through it.
struct Row {
    char const* layout;
    char const* query;
    Query run;
    char const* expected;
};

TEST(LauncherSlotQueriesTest, NavigationTables) {
    auto q = [](auto f) { return Query(f); };
    // A block is a run of filled slots, so "AB.C" has block 0 with A and B and block 1 with C.
    // From B, in the first block, the first clip of the previous block is expected to be A, yet
    // the last clip of the previous block is none; with a leading empty slot, as in ".AB", the
    // first is none too. Random queries appear here only where at most one clip can be chosen,
    // which keeps the results independent of the generator.
    Row const rows[] = {
        {"AB.C", "firstInPreviousBlock(C)",
         q([](auto& s, auto const& c) { return s.getFirstClipInPreviousBlock(c['C']); }), "A"},
        {"AB.C", "firstInPreviousBlock(B)",
         q([](auto& s, auto const& c) { return s.getFirstClipInPreviousBlock(c['B']); }), "A"},
        {"AB.C", "lastInPreviousBlock(C)",
         q([](auto& s, auto const& c) { return s.getLastClipInPreviousBlock(c['C']); }), "B"},
        {"AB.C", "lastInPreviousBlock(B)",
         q([](auto& s, auto const& c) { return s.getLastClipInPreviousBlock(c['B']); }), "none"},
        {"AB.C", "firstInNextBlock(B)", q([](auto& s, auto const& c) { return s.getFirstClipInNextBlock(c['B']); }),
         "C"},
        {"AB.C", "firstInNextBlock(C)", q([](auto& s, auto const& c) { return s.getFirstClipInNextBlock(c['C']); }),
         "none"},
        {"AB.C", "roundRobinInBlock(B)", q([](auto& s, auto const& c) { return s.getRoundRobinClipInBlock(c['B']); }),
         "A"},
        {"AB.C", "roundRobinInBlock(A)", q([](auto& s, auto const& c) { return s.getRoundRobinClipInBlock(c['A']); }),
         "B"},
        {"AB.C", "roundRobin(C)", q([](auto& s, auto const& c) { return s.getRoundRobinClip(c['C']); }), "A"},
        {"AB.C", "roundRobin(none)", q([](auto& s, auto const&) { return s.getRoundRobinClip(nullptr); }), "C"},
        {"AB.C", "next(B)", q([](auto& s, auto const& c) { return s.getNextClip(c['B']); }), "C"},
        {"AB.C", "next(C)", q([](auto& s, auto const& c) { return s.getNextClip(c['C']); }), "none"},
        {"AB.C", "previous(C)", q([](auto& s, auto const& c) { return s.getPreviousClip(c['C']); }), "B"},
        {"AB.C", "previous(A)", q([](auto& s, auto const& c) { return s.getPreviousClip(c['A']); }), "none"},
        {"AB.C", "nextInBlock(B)", q([](auto& s, auto const& c) { return s.getNextClipInBlock(c['B']); }), "none"},
        {"AB.C", "nextInBlock(C)", q([](auto& s, auto const& c) { return s.getNextClipInBlock(c['C']); }), "none"},
        {"AB.C", "previousInBlock(B)", q([](auto& s, auto const& c) { return s.getPreviousClipInBlock(c['B']); }), "A"},
        {"AB.C", "previousInBlock(C)", q([](auto& s, auto const& c) { return s.getPreviousClipInBlock(c['C']); }),
         "none"},
        {"AB.C", "firstInBlock(B)", q([](auto& s, auto const& c) { return s.getFirstClipInBlock(c['B']); }), "A"},
        {"AB.C", "lastInBlock(A)", q([](auto& s, auto const& c) { return s.getLastClipInBlock(c['A']); }), "B"},
        {"AB.C", "firstInBlock(1)", q([](auto& s, auto const&) { return s.getFirstClipInBlock(1); }), "C"},
        {"AB.C", "firstInBlock(2)", q([](auto& s, auto const&) { return s.getFirstClipInBlock(2); }), "none"},
        {"AB.C", "first", q([](auto& s, auto const&) { return s.getFirstClip(); }), "A"},
        {"AB.C", "last", q([](auto& s, auto const&) { return s.getLastClip(); }), "C"},
        {".AB", "firstInPreviousBlock(A)",
         q([](auto& s, auto const& c) { return s.getFirstClipInPreviousBlock(c['A']); }), "none"},
        {".AB", "randomInPreviousBlock(A)",
         q([](auto& s, auto const& c) { return s.getRandomClipInPreviousBlock(c['A']); }), "none"},
        {".AB", "first", q([](auto& s, auto const&) { return s.getFirstClip(); }), "A"},
        {"ABC", "firstInOtherBlock(B)", q([](auto& s, auto const& c) { return s.getFirstClipInOtherBlock(c['B']); }),
         "none"},
        {"ABC", "randomInOtherBlock(B)", q([](auto& s, auto const& c) { return s.getRandomClipInOtherBlock(c['B']); }),
         "none"},
        {"A.B", "otherInBlock(A)", q([](auto& s, auto const& c) { return s.getOtherClipInBlock(c['A']); }), "none"},
        {"A.B", "randomInBlock(A)", q([](auto& s, auto const& c) { return s.getRandomClipInBlock(c['A']); }), "A"},
        {"A.B", "firstInOtherBlock(A)", q([](auto& s, auto const& c) { return s.getFirstClipInOtherBlock(c['A']); }),
         "B"},
        {"A..", "other(A)", q([](auto& s, auto const& c) { return s.getOtherClip(c['A']); }), "none"},
        {"", "first", q([](auto& s, auto const&) { return s.getFirstClip(); }), "none"},
        {"", "random", q([](auto& s, auto const&) { return s.getRandomClip(); }), "none"},
        {"", "roundRobin(none)", q([](auto& s, auto const&) { return s.getRoundRobinClip(nullptr); }), "none"},
        {"", "firstInPreviousBlock(none)",
         q([](auto& s, auto const&) { return s.getFirstClipInPreviousBlock(nullptr); }), "none"},
    };
    for (Row const& row : rows) {
        // A new column for each row keeps the generator state and clips of one query from
        // affecting the next.
        Column column(row.layout);
        EXPECT_EQ(row.expected, column.name(row.run(column.queries, column))) << row.layout << " " << row.query;
    }
}

TEST(LauncherSlotQueriesTest, CountsIndexesAndFreeSlots) {
    Column column("AB.C");
    LauncherSlotQueries& s = column.queries;
    EXPECT_EQ(4, s.numSlots());
    EXPECT_EQ(2, s.calculateClipBlockCount());
    EXPECT_EQ(-1, s.calculateClipBlockIndex(-1));
    // Slot 2 is empty and still counts to the block before it; the index goes up at slot 3, where
    // the next run of clips begins.
    EXPECT_EQ(0, s.calculateClipBlockIndex(2));
    EXPECT_EQ(1, s.calculateClipBlockIndex(3));
    EXPECT_EQ(1, s.calculateClipBlockIndex(column['C']));
    // A null clip matches the first slot without one, here slot 2. That agrees with the table
    // above, where the round robin from no clip goes on to C and not to A.
    EXPECT_EQ(2, s.findClipIndex(nullptr));
    EXPECT_EQ(-1, s.findSlotIndex(nullptr));
    EXPECT_EQ(3, s.findSlotIndex(column.slots[3]));
    EXPECT_EQ(column['C'], s.getClipFromSlot(column.slots[3]));
    EXPECT_EQ(column.slots[2], s.getNextFreeSlot(column.slots[1]));
    // Slot 2 is free, but the slot directly after slot 0 holds B, so the result is null: the
    // search doesn't run on past a filled slot.
    EXPECT_EQ(nullptr, s.getNextFreeSlot(column.slots[0]));
    // Slot 3 is the last one, so nothing follows it.
    EXPECT_EQ(nullptr, s.getNextFreeSlot(column.slots[3]));

    Column blocks("AB.D");
    EXPECT_EQ(2, blocks.queries.calculateClipBlockCount());
    Column three("A.B.C");
    EXPECT_EQ(3, three.queries.calculateClipBlockCount());
    // A column without slots has to answer with zero counts, -1 and null instead of reading a
    // slot.
    Column empty("");
    EXPECT_EQ(0, empty.queries.numSlots());
    EXPECT_EQ(0, empty.queries.calculateClipBlockCount());
    EXPECT_EQ(-1, empty.queries.calculateClipBlockIndex(nullptr));
    EXPECT_EQ(nullptr, empty.queries.getNextFreeSlot(nullptr));
}

// The same seed, the same draws: the n-th candidate in the documented order is chosen.
TEST(LauncherSlotQueriesTest, RandomChoicesFollowTheCandidateOrder) {
    // Draws a number from 0 to n inclusive without bias, by rejecting the top of the generator's
    // range. For n = 3, range is 4, scale is 1073741823 and the limit is 4294967292; the four
    // generator values from there up are drawn again, and the others divide into 0 to 3. The
    // 64-bit types keep n + 1 and the product from overflowing.
    auto draw = [](std::mt19937& generator, uint32_t n) {
        uint64_t const range = uint64_t(n) + 1, scale = 0xFFFFFFFFull / range;
        uint64_t v;
        do
            v = generator();
        while (v >= range * scale);
        return uint32_t(v / scale);
    };
    // The candidates string lists the clips in the order the query must collect them, so a draw of
    // i stands for its i-th letter.
    struct Case {
        char const* layout;
        char self;
        std::function<NoteClipEventNode*(LauncherSlotQueries&, NoteClipEventNode*)> run;
        std::string candidates;
    };
    // Within a block the order is the clip itself, then backwards to the block's start, then
    // forwards: from C in ABCD that is C, B, A, D. The "other" query drops C and keeps the rest in
    // place. Across the whole column the order is plain slot order.
    Case const cases[] = {
        {".ABCD.E", 'C', [](auto& s, auto* c) { return s.getRandomClipInBlock(c); }, "CBAD"},
        {".ABCD.E", 'C', [](auto& s, auto* c) { return s.getOtherClipInBlock(c); }, "BAD"},
        {"AB.CD.E", 'C', [](auto& s, auto* c) { return s.getOtherClip(c); }, "ABDE"},
        {"AB.CD.E", 'C', [](auto& s, auto*) { return s.getRandomClip(); }, "ABCDE"},
        // Blocks other than C's (block 1): 0 and 2, by their first clips.
        {"AB.CD.E", 'C', [](auto& s, auto* c) { return s.getFirstClipInOtherBlock(c); }, "AE"},
    };
    for (Case const& c : cases) {
        Column column(c.layout);
        for (uint32_t seed = 1; seed <= 12; ++seed) {
            // Both generators restart from the same seed, so the query has to make its choice with
            // the first draw, as the reference does. An additional draw before it would shift the
            // results.
            column.queries.seed(seed);
            std::mt19937 reference(seed);
            // draw takes the highest index, not the count, hence the minus one. The candidates
            // must not be empty, since the subtraction would wrap around.
            char expected = c.candidates[draw(reference, uint32_t(c.candidates.size() - 1))];
            EXPECT_EQ(std::string(1, expected), column.name(c.run(column.queries, column[c.self])))
                << c.layout << " " << c.candidates << " seed " << seed;
        }
    }
}

} // namespace
