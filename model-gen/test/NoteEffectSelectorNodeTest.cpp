// The note-effect selector's note routing: a note goes to the selected chain's dedicated note input and
// is recorded there once per key, its note-off follows it whatever is selected by then, events of the
// other kinds go to the selected chain without touching the records, and nothing passes before a chain
// was selected. A chain's note input holds what it was made for; more is dropped and counted.
#include "src/main/model-cpp/device/NoteEffectSelectorNode.h"
#include "model-gen/mavro_core/NestedDeviceChainClass.h"
#include "model-gen/mavro_core/NoteEffectSelectorClass.h"
#include "model-gen/test/ModelTestSupport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"
#include "src/main/model-cpp/device/MultiNestedDeviceChainContainer.h"
#include "src/main/model-cpp/device/NestedDeviceChain.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <optional>
#include <vector>

namespace {

using mvr::core::NestedDeviceChainNode;

// Each test drives one selector node with three chain children block by block and then reads two
// things: what arrived in the chains' note inputs and what the node's ChainSelection recorded.
// block() fills two outports the fixture owns, one for the selected index and one for the notes,
// and processes the node once over them. A chain's note input shows the latest block, while the
// records carry over, so a test holds keys in one call and checks what becomes of them in the
// next.
constexpr int ON = engine::NoteEvent::NOTE_ON;
constexpr int OFF = engine::NoteEvent::NOTE_OFF;

struct Note {
    int type;
    int key;
    float value = 0.0f;
};

// (type, key) of a chain's note input.
using Notes = std::vector<std::pair<int, int>>;

// Lists the events in buffer order. A chain without a buffer gives an empty list, the same as an
// empty buffer, so a test that needs the buffer itself has to check the pointer on its own.
Notes notesOf(NestedDeviceChainNode const* chain) {
    Notes notes;
    auto const* buffer = chain->filteredNotes();
    for (unsigned i = 0; buffer != nullptr && i < buffer->getCount(); ++i)
        notes.emplace_back(buffer->getEvent(i)->type, buffer->getEvent(i)->key);
    return notes;
}

class NoteEffectSelectorRouting : public ::testing::Test {
protected:
    // The models come first because the node and the chain nodes are constructed from their raw
    // pointers. The three chain nodes share the one chainModel and differ only in their index.
    void SetUp() override {
        modeltest::registeredModel();
        selector = modeltest::withDefaults<mvr::core::MultiNestedDeviceChainContainer>(
            mvr::core::NoteEffectSelectorClass::getInstance());
        chainModel =
            modeltest::withDefaults<mvr::core::NestedDeviceChain>(mvr::core::NestedDeviceChainClass::getInstance());
        node = std::make_unique<mvr::core::NoteEffectSelectorNode>(selector.get());
        node->init();
        node->configureProcessFunc();
        node->connectIndexSource(&index);
        node->connectInport(1, &notes);
        for (size_t i = 0; i < 3; ++i) {
            // The raw pointer goes into child slot i of the node; the fixture neither keeps nor
            // deletes it.
            auto* chain = new NestedDeviceChainNode(chainModel.get());
            chain->init();
            node->addChildNode(mvr::core::MultiNestedDeviceChainContainerNode::CHAINS, chain, i);
        }
    }
    // One block: the index value in force (none: the index port carries nothing), then the notes.
    void block(std::optional<int> selected, std::vector<Note> const& in) {
        // Without this the value of the block before would still be in the port, and a block
        // without a selection could not be told from one that repeats it.
        index.getEventBuffer()->clear();
        if (selected) {
            engine::IntEvent value;
            // The smallest int puts the value ahead of the notes in time, so it is in force from
            // the first event on.
            value.time = INT_MIN;
            value.value = *selected;
            index.getEventBuffer()->appendRecord(&value);
        }
        // The cast is unchecked and relies on the port having been made for note events.
        auto* buffer = static_cast<engine::EventBuffer<engine::NoteEvent>*>(notes.getEventBuffer());
        buffer->clear();
        for (Note const& n : in) {
            // Time and channel stay as constructed, so only their order in the list separates the
            // events of a block in time.
            engine::NoteEvent e;
            e.type = n.type;
            e.key = n.key;
            e.transition.value = n.value;
            buffer->addEvent(e);
        }
        node->process(engine.context());
    }
    mvr::core::ChainSelection const& selection() const { return node->getSelection(); }

    engine::test::TestEngine engine{256};
    // Declared before node and therefore destroyed after it, as the node was given this object's
    // raw pointer.
    base::core::SmartPtr<mvr::core::MultiNestedDeviceChainContainer> selector;
    base::core::SmartPtr<mvr::core::NestedDeviceChain> chainModel;
    std::unique_ptr<mvr::core::NoteEffectSelectorNode> node;
    engine::DiscreteParameterOutport index{24, 8};
    engine::EventOutport notes{12, 512};
};

TEST_F(NoteEffectSelectorRouting, ANoteOnReachesTheSelectedChainAndIsListedThereOnce) {
    // Both strikes of key 60 arrive, which makes three events, but the record counts keys: 60 and
    // 64 give 2.
    block(2, {{ON, 60}, {ON, 60}, {ON, 64}});
    EXPECT_EQ(notesOf(node->getChainAt(2)), (Notes{{ON, 60}, {ON, 60}, {ON, 64}}));
    EXPECT_EQ(notesOf(node->getChainAt(0)), Notes{});
    EXPECT_EQ(selection().getChainOfKey(60), 2);
    EXPECT_EQ(selection().getChainOfKey(64), 2);
    EXPECT_TRUE(selection().isHeldOn(2, 60));
    EXPECT_EQ(selection().getHeldCount(2), 2) << "the repeated key is listed once";
    // Its note-off follows it to chain 2 although chain 0 is selected by now.
    block(0, {{OFF, 60}});
    EXPECT_EQ(notesOf(node->getChainAt(2)), (Notes{{OFF, 60}}));
    EXPECT_EQ(notesOf(node->getChainAt(0)), Notes{});
    EXPECT_EQ(selection().getChainOfKey(60), mvr::core::ChainSelection::NONE);
    EXPECT_FALSE(selection().isHeldOn(2, 60));
    // One note-off clears key 60 although it was struck twice; key 64 remains, so 2 becomes 1.
    EXPECT_EQ(selection().getHeldCount(2), 1);
}

TEST_F(NoteEffectSelectorRouting, ExpressionsGoToTheSelectedChainAndChangeNoRecord) {
    block(2, {{ON, 60}});
    int const kinds[] = {engine::NoteEvent::TRANSPOSE, engine::NoteEvent::AMPLITUDE, engine::NoteEvent::PAN,
                         engine::NoteEvent::TIMBRE,    engine::NoteEvent::PRESSURE,  engine::NoteEvent::NOTE_CHOKE};
    for (int kind : kinds) {
        SCOPED_TRACE(kind);
        // Of key 60, held by chain 2, and of a key nobody holds.
        block(1, {{kind, 60, 0.5f}, {kind, 70, 0.25f}});
        // Chain 1 is selected while chain 2 holds key 60: these kinds follow the selection, where
        // a note-off would follow the record. That includes the choke, which leaves key 60 held.
        EXPECT_EQ(notesOf(node->getChainAt(1)), (Notes{{kind, 60}, {kind, 70}}));
        EXPECT_EQ(notesOf(node->getChainAt(2)), Notes{});
        EXPECT_EQ(node->getChainAt(1)->filteredNotes()->getEvent(0)->transition.value, 0.5f);
        EXPECT_EQ(selection().getChainOfKey(60), 2);
        EXPECT_EQ(selection().getChainOfKey(70), mvr::core::ChainSelection::NONE);
        EXPECT_EQ(selection().getHeldCount(1), 0);
        EXPECT_EQ(selection().getHeldCount(2), 1);
    }
}

TEST_F(NoteEffectSelectorRouting, BeforeAnyChainIsSelectedNothingPasses) {
    ASSERT_EQ(selection().getCurrentChain(), mvr::core::ChainSelection::NONE);
    // The empty index port leaves the current chain at NONE, so the note-on opens no record and
    // the note-off finds none to close.
    block(std::nullopt, {{ON, 60}, {engine::NoteEvent::PRESSURE, 60}, {OFF, 60}});
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(notesOf(node->getChainAt(i)), Notes{}) << i;
    EXPECT_EQ(selection().getChainOfKey(60), mvr::core::ChainSelection::NONE);
    for (int chain = 0; chain < 3; ++chain)
        EXPECT_EQ(selection().getHeldCount(chain), 0);
}

TEST_F(NoteEffectSelectorRouting, AChainsFullNoteInputDropsAndCountsWithoutGrowing) {
    int const room = NestedDeviceChainNode::DEDICATED_NOTE_CAPACITY;
    std::vector<Note> burst;
    // The burst is 44 events longer than the input. The remainder keeps keys within 0 to 127, and
    // repeated keys do not matter because pressure leaves no record.
    for (int i = 0; i < room + 44; ++i)
        burst.push_back({engine::NoteEvent::PRESSURE, i % 128});
    // Selects chain 1 in advance, so the counted block below does not include a change of
    // selection.
    block(1, {});
    auto const* input = node->getChainAt(1)->filteredNotes();
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->getCapacity(), room) << "made with the chain node";
    // Counting starts once burst is built. Filling the note port inside block() is counted too, so
    // the burst must also fit that port without growing it.
    enginetest::startCountingAllocationsOnThisThread();
    block(1, burst);
    EXPECT_EQ(enginetest::stopCountingAllocations(), 0);
    EXPECT_EQ(input->getCount(), room);
    EXPECT_EQ(input->getCapacity(), room);
    EXPECT_EQ(node->getDroppedNoteEvents(), 44u);
}

} // namespace
