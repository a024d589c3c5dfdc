// The instrument selector's node: the index picks the chain for new notes, note-offs follow the chain
// that got the note-on (also after a chain was inserted before it), and a deselected chain runs on.
#include "src/main/model-cpp/device/InstrumentSelectorNode.h"
#include "model-gen/mavro_core/ChainSelectorClass.h"
#include "model-gen/mavro_core/IndexedValueItemBase.h"
#include "model-gen/mavro_core/IndexedValueItemClass.h"
#include "model-gen/mavro_core/IndexedValueTypeBase.h"
#include "model-gen/mavro_core/IndexedValueTypeClass.h"
#include "model-gen/mavro_core/InstrumentSelectorClass.h"
#include "model-gen/mavro_core/NestedDeviceChainClass.h"
#include "model-gen/mavro_core/NoteEffectSelectorClass.h"
#include "model-gen/mavro_core/ValueAtomClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "model-gen/test/SelectorNodeTestSupport.h"
#include "pindra/core/PropertyDefinition.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/model-cpp/device/ChainSelectorIndexedValueAtom.h"
#include "src/main/model-cpp/device/InstrumentSelector.h"
#include "src/main/model-cpp/device/MultiNestedDeviceChainContainer.h"
#include "src/main/model-cpp/device/NestedDeviceChain.h"
#include "src/main/model-cpp/device/NoteEffectSelectorNode.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <tuple>
#include <vector>

namespace {

using mvr::core::NestedDeviceChainNode;

using selectortest::Notes;
using selectortest::notesOf;

// Sends notes and chain choices to selector nodes, one block at a time, and reads from each chain
// node which events reached it. The choice comes from an index event in the first two groups of
// tests and from MIDI program changes in the last. That last group starts from model objects: the
// model builds the selector's node, the chain nodes are added by hand, and the chosen index
// travels back to the index atom as a message that can be read after idle(). The rig used by the
// first group starts with two chains.
class InstrumentSelector : public selectortest::SelectorRig<mvr::core::InstrumentSelectorNode> {
protected:
    void SetUp() override { build(mvr::core::InstrumentSelectorClass::getInstance(), 2); }
};

constexpr int ON = engine::NoteEvent::NOTE_ON;
constexpr int OFF = engine::NoteEvent::NOTE_OFF;
// The tests set no key on such an event, so it shows up in the note lists as {MIDI, 0}.
constexpr int MIDI = engine::NoteEvent::WRAPPED_MIDI;

TEST_F(InstrumentSelector, ANoteOffGoesToTheChainThatGotTheNoteOn) {
    block(0, {{ON, 48}});
    EXPECT_EQ(notesOf(chain(0)), (Notes{{ON, 48}}));
    EXPECT_EQ(notesOf(chain(1)), Notes{});
    // The index moves to chain 1 while key 48 is still held. Sending the note-off there would
    // leave the note sounding in chain 0.
    block(1, {{OFF, 48}});
    // The list holds the note-off alone, so a chain's notes are those of the current block and do
    // not pile up.
    EXPECT_EQ(notesOf(chain(0)), (Notes{{OFF, 48}}));
    EXPECT_EQ(notesOf(chain(1)), Notes{});
}

TEST_F(InstrumentSelector, IndexValuesOutsideTheChainsAreLimited) {
    block(7, {{ON, 50}});
    EXPECT_EQ(notesOf(chain(1)), (Notes{{ON, 50}}));
    // The values are clamped, not wrapped. With two chains 7 gives 1 either way, but -5 would wrap
    // to 1 and is expected to give 0.
    block(-5, {{ON, 51}});
    EXPECT_EQ(notesOf(chain(0)), (Notes{{ON, 51}}));
}

TEST_F(InstrumentSelector, InsertingAChainKeepsNoteOffsOnTheRenumberedChain) {
    block(0, {{ON, 60}});
    NestedDeviceChainNode* original = chain(0);
    // The new chain takes position 0 and moves the original to 1. A note-off that followed the
    // remembered position instead of the chain would now reach the new one.
    addChain(0);
    // The rest of the test relies on this shift, so it stops here if the chain did not move.
    ASSERT_EQ(chain(1), original);
    block(0, {{OFF, 60}});
    EXPECT_EQ(notesOf(original), (Notes{{OFF, 60}}));
    EXPECT_EQ(notesOf(chain(0)), Notes{});
}

TEST(NoteEffectSelector, NotesPassWithoutChainsAndGoToTheSelectedChainWithThem) {
    engine::test::TestEngine engine{256};
    modeltest::registeredModel();
    auto selector = modeltest::withDefaults<mvr::core::MultiNestedDeviceChainContainer>(
        mvr::core::NoteEffectSelectorClass::getInstance());
    auto chainModel =
        modeltest::withDefaults<mvr::core::NestedDeviceChain>(mvr::core::NestedDeviceChainClass::getInstance());
    auto node = std::make_unique<mvr::core::NoteEffectSelectorNode>(selector.get());
    node->init();
    node->configureProcessFunc();
    engine::DiscreteParameterOutport index{24, 8};
    engine::EventOutport notes{12, 16};
    node->connectIndexSource(&index);
    node->connectInport(1, &notes);
    engine::IntEvent value;
    // The earliest possible time puts the index value in force before the note is reached.
    value.time = INT_MIN;
    // Index 1 names no chain during the first call, because none exists yet, and the note must
    // pass all the same.
    value.value = 1;
    index.getEventBuffer()->appendRecord(&value);
    engine::NoteEvent on;
    on.key = 67;
    static_cast<engine::EventBuffer<engine::NoteEvent>*>(notes.getEventBuffer())->addEvent(on);

    node->process(engine.context());
    EXPECT_EQ(node->getOutport(1)->getNumEvents(), 1); // no chains: passed through

    // The chains are added to a node that has already processed a block. Neither input buffer is
    // cleared, so the second call sees the same index and note and only the chains differ.
    for (size_t i = 0; i < 2; ++i) {
        // Both nodes are built on the same chain model, so their position alone tells them apart.
        auto* chain = new NestedDeviceChainNode(chainModel.get());
        chain->init();
        node->addChildNode(mvr::core::MultiNestedDeviceChainContainerNode::CHAINS, chain, i);
    }
    node->process(engine.context());
    EXPECT_EQ(notesOf(node->getChainAt(0)), Notes{});
    EXPECT_EQ(notesOf(node->getChainAt(1)), (Notes{{ON, 67}}));
}

// A selector index atom that keeps the indices its node reports.
class ReportingIndexAtom : public mvr::core::ChainSelectorIndexedValueAtom {
public:
    // Keeps the first argument of each report and ignores other messages as well as reports
    // without arguments. Nothing is passed on to the base class.
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        if (message == REPORT_AUTOMATION_VALUE && arguments != nullptr && arguments->getCount() > 0)
            reported.push_back(arguments->getInt(0));
    }
    std::vector<int> reported;
};

// The selector as a document gives it: its index atom (two items) read into the selector, their nodes
// made by the model; program changes on the note input choose the chain.
class SelectorProgramChange : public componenttest::NodeChangeFixture {
protected:
    void SetUp() override {
        NodeChangeFixture::SetUp();
        selector =
            modeltest::withDefaults<mvr::core::InstrumentSelector>(mvr::core::InstrumentSelectorClass::getInstance());
        // Created by hand because the reporting subclass is needed, so its defaults have to be
        // written here too.
        atom = base::core::SmartPtr<ReportingIndexAtom>(new ReportingIndexAtom);
        atom->afterAllocation();
        for (pindra::core::PropertyDefinition* property : atom->getDefinition()->getPropertyDefinitions())
            property->initWithDefaultInitialValue(atom.get());
        type =
            modeltest::withDefaults<mvr::core::IndexedValueTypeBase>(mvr::core::IndexedValueTypeClass::getInstance());
        // The ids 10 and 20 differ on purpose from the positions 0 and 1. A program number, and
        // the index reported for it, means a position in this list and not an id.
        for (int32_t id : {10, 20}) {
            auto item = modeltest::withDefaults<mvr::core::IndexedValueItemBase>(
                mvr::core::IndexedValueItemClass::getInstance());
            item->doSetId(id);
            type->doAddItem(item.get(), type->getItemCount());
        }
        // The links are made from the bottom up, type into atom and then atom into selector,
        // before any node exists. The nodes are thus created with both items already known.
        mvr::core::ValueAtomClass::getInstance()->getValueTypeRelationshipDefinition()->initValue(atom.get(),
                                                                                                  type.get());
        mvr::core::ChainSelectorClass::getInstance()->getIndexedValueAtomRelationshipDefinition()->initValue(
            selector.get(), atom.get());
        chainModel =
            modeltest::withDefaults<mvr::core::NestedDeviceChain>(mvr::core::NestedDeviceChainClass::getInstance());
        change([&] { selector->createEngineObjectNodeHierarchy(); });
        node = dynamic_cast<mvr::core::InstrumentSelectorNode*>(selector->getNode());
        ASSERT_NE(node, nullptr);
        // Two chains to match the two items. A program number is checked against the items, so
        // both counts have to agree for each valid program to have its chain.
        for (size_t i = 0; i < 2; ++i) {
            auto* chain = new NestedDeviceChainNode(chainModel.get());
            chain->init();
            node->addChildNode(mvr::core::MultiNestedDeviceChainContainerNode::CHAINS, chain, i);
        }
        node->connectInport(1, &notes);
    }
    // The nodes are deleted through their objects while those still live, and idle() lets that
    // finish before the base fixture is taken down. The atom's node has to be deleted separately
    // from the selector's.
    void TearDown() override {
        change([&] {
            selector->deleteEngineObjectNode();
            atom->deleteEngineObjectNode();
        });
        idle();
        NodeChangeFixture::TearDown();
    }
    // One block: a program change, then a note-on of the key.
    void block(int program, int key) {
        auto* buffer = static_cast<engine::EventBuffer<engine::NoteEvent>*>(notes.getEventBuffer());
        // The port's buffer is used again for each block; without clearing it the previous program
        // change and note would be processed once more.
        buffer->clear();
        engine::NoteEvent change;
        change.type = engine::NoteEvent::WRAPPED_MIDI;
        // The low byte is the MIDI status for a program change on the first channel and the next
        // byte is the program, so program 3 gives 0x03C0.
        change.midi = 0xC0 | (program << 8);
        buffer->addEvent(change);
        engine::NoteEvent on;
        // The note is added second and placed later in the block, so the program change already
        // applies to it.
        on.time = 10 << 8;
        on.key = key;
        buffer->addEvent(on);
        node->process(engine.context());
    }

    engine::test::TestEngine engine{256};
    base::core::SmartPtr<mvr::core::InstrumentSelector> selector;
    base::core::SmartPtr<ReportingIndexAtom> atom;
    base::core::SmartPtr<mvr::core::IndexedValueTypeBase> type;
    base::core::SmartPtr<mvr::core::NestedDeviceChain> chainModel;
    // Only borrowed: the node is deleted through the selector in TearDown(), so no test may delete
    // it.
    mvr::core::InstrumentSelectorNode* node = nullptr;
    engine::EventOutport notes{12, 16};
};

TEST_F(SelectorProgramChange, AProgramBeyondTheItemsIsIgnoredAndOneWithinSelectsAndIsReported) {
    // The program change itself goes on to the chain it selected, as other MIDI messages do.
    block(3, 60);
    // Program 3 is beyond the two items, so the selection stays at chain 0, and that chain still
    // receives the message itself.
    EXPECT_EQ(notesOf(node->getChainAt(0)), (Notes{{MIDI, 0}, {ON, 60}}));
    EXPECT_EQ(notesOf(node->getChainAt(1)), Notes{});
    block(1, 61);
    EXPECT_EQ(notesOf(node->getChainAt(1)), (Notes{{MIDI, 0}, {ON, 61}}));
    EXPECT_EQ(node->getSelection().getCurrentChain(), 1);
    block(0, 62);
    EXPECT_EQ(notesOf(node->getChainAt(0)), (Notes{{MIDI, 0}, {ON, 62}}));
    // The reports reach the atom only when pending messages are handled, so they are read after
    // this call. The ignored program 3 leaves no entry, not even a repeat of the current index.
    idle();
    EXPECT_EQ(atom->reported, (std::vector<int>{1, 0}));
}

} // namespace
