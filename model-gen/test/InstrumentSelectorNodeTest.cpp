// The instrument selector's node: the index picks the chain for new notes, note-offs follow the chain
// that got the note-on (also after a chain was inserted before it), and a deselected chain runs on.
#include "src/main/model-cpp/device/InstrumentSelectorNode.h"
#include "model-gen/mavro_core/InstrumentSelectorClass.h"
#include "model-gen/mavro_core/NestedDeviceChainClass.h"
#include "model-gen/mavro_core/NoteEffectSelectorClass.h"
#include "model-gen/test/ModelTestSupport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/cpp/test/EngineTestSupport.h"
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

// (type, key) of a chain's note input.
using Notes = std::vector<std::pair<int, int>>;

Notes notesOf(NestedDeviceChainNode const* chain) {
    Notes notes;
    auto const* buffer = chain->filteredNotes();
    for (unsigned i = 0; buffer != nullptr && i < buffer->getCount(); ++i)
        notes.emplace_back(buffer->getEvent(i)->type, buffer->getEvent(i)->key);
    return notes;
}

class InstrumentSelector : public ::testing::Test {
protected:
    void SetUp() override {
        modeltest::registeredModel();
        selector = modeltest::withDefaults<mvr::core::MultiNestedDeviceChainContainer>(
            mvr::core::InstrumentSelectorClass::getInstance());
        chainModel =
            modeltest::withDefaults<mvr::core::NestedDeviceChain>(mvr::core::NestedDeviceChainClass::getInstance());
        node = std::make_unique<mvr::core::InstrumentSelectorNode>(selector.get());
        node->init();
        node->configureProcessFunc();
        node->connectIndexSource(&index);
        node->connectInport(1, &notes);
        addChain(0);
        addChain(1);
    }
    NestedDeviceChainNode* addChain(size_t at) {
        auto* chain = new NestedDeviceChainNode(chainModel.get());
        chain->init();
        node->addChildNode(mvr::core::MultiNestedDeviceChainContainerNode::CHAINS, chain, at);
        return chain;
    }
    // One block: the carried-over index, then the notes.
    void block(int selected, Notes const& in) {
        index.getEventBuffer()->clear();
        engine::IntEvent value;
        value.time = INT_MIN;
        value.value = selected;
        index.getEventBuffer()->appendRecord(&value);
        auto* buffer = static_cast<engine::EventBuffer<engine::NoteEvent>*>(notes.getEventBuffer());
        buffer->clear();
        for (auto [type, key] : in) {
            engine::NoteEvent e;
            e.type = type;
            e.key = key;
            buffer->addEvent(e);
        }
        node->process(engine.context());
    }
    NestedDeviceChainNode* chain(size_t i) { return node->getChainAt(i); }

    engine::test::TestEngine engine{256};
    base::core::SmartPtr<mvr::core::MultiNestedDeviceChainContainer> selector;
    base::core::SmartPtr<mvr::core::NestedDeviceChain> chainModel;
    std::unique_ptr<mvr::core::InstrumentSelectorNode> node;
    engine::DiscreteParameterOutport index{24, 8};
    engine::EventOutport notes{12, 16};
};

constexpr int ON = engine::NoteEvent::NOTE_ON;
constexpr int OFF = engine::NoteEvent::NOTE_OFF;

TEST_F(InstrumentSelector, ANoteOffGoesToTheChainThatGotTheNoteOn) {
    block(0, {{ON, 48}});
    EXPECT_EQ(notesOf(chain(0)), (Notes{{ON, 48}}));
    EXPECT_EQ(notesOf(chain(1)), Notes{});
    block(1, {{OFF, 48}});
    EXPECT_EQ(notesOf(chain(0)), (Notes{{OFF, 48}}));
    EXPECT_EQ(notesOf(chain(1)), Notes{});
}

TEST_F(InstrumentSelector, IndexValuesOutsideTheChainsAreLimited) {
    block(7, {{ON, 50}});
    EXPECT_EQ(notesOf(chain(1)), (Notes{{ON, 50}}));
    block(-5, {{ON, 51}});
    EXPECT_EQ(notesOf(chain(0)), (Notes{{ON, 51}}));
}

TEST_F(InstrumentSelector, InsertingAChainKeepsNoteOffsOnTheRenumberedChain) {
    block(0, {{ON, 60}});
    NestedDeviceChainNode* original = chain(0);
    addChain(0);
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
    value.time = INT_MIN;
    value.value = 1;
    index.getEventBuffer()->appendRecord(&value);
    engine::NoteEvent on;
    on.key = 67;
    static_cast<engine::EventBuffer<engine::NoteEvent>*>(notes.getEventBuffer())->addEvent(on);

    node->process(engine.context());
    EXPECT_EQ(node->getOutport(1)->getNumEvents(), 1); // no chains: passed through

    for (size_t i = 0; i < 2; ++i) {
        auto* chain = new NestedDeviceChainNode(chainModel.get());
        chain->init();
        node->addChildNode(mvr::core::MultiNestedDeviceChainContainerNode::CHAINS, chain, i);
    }
    node->process(engine.context());
    EXPECT_EQ(notesOf(node->getChainAt(0)), Notes{});
    EXPECT_EQ(notesOf(node->getChainAt(1)), (Notes{{ON, 67}}));
}

} // namespace
