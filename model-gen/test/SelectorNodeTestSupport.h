// A chain selector's node on a test engine, for the instrument and note-effect selector tests: the
// selector's model at its defaults with chains of one model, an index source and a note source, and one
// block run with the index value in force and a list of note events.
#pragma once

#include "model-gen/mavro_core/NestedDeviceChainClass.h"
#include "model-gen/test/ModelTestSupport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/model-cpp/device/MultiNestedDeviceChainContainer.h"
#include "src/main/model-cpp/device/NestedDeviceChain.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace selectortest {

using Notes = std::vector<std::pair<int, int>>;

// (type, key) of a chain's note input.
inline Notes notesOf(mvr::core::NestedDeviceChainNode const* chain) {
    Notes notes;
    auto const* buffer = chain->filteredNotes();
    for (unsigned i = 0; buffer != nullptr && i < buffer->getCount(); ++i)
        notes.emplace_back(buffer->getEvent(i)->type, buffer->getEvent(i)->key);
    return notes;
}

struct Note {
    int type;
    int key;
    float value = 0.0f;
};

template <typename SelectorNode>
class SelectorRig : public ::testing::Test {
protected:
    // The selector of the given class with `chains` chains.
    void build(pindra::core::ClassDefinition* selectorClass, size_t chains) {
        modeltest::registeredModel();
        selector = modeltest::withDefaults<mvr::core::MultiNestedDeviceChainContainer>(selectorClass);
        chainModel =
            modeltest::withDefaults<mvr::core::NestedDeviceChain>(mvr::core::NestedDeviceChainClass::getInstance());
        node = std::make_unique<SelectorNode>(selector.get());
        node->init();
        node->configureProcessFunc();
        node->connectIndexSource(&index);
        node->connectInport(1, &notes);
        for (size_t i = 0; i < chains; ++i)
            addChain(i);
    }
    mvr::core::NestedDeviceChainNode* addChain(size_t at) {
        auto* chain = new mvr::core::NestedDeviceChainNode(chainModel.get());
        chain->init();
        node->addChildNode(mvr::core::MultiNestedDeviceChainContainerNode::CHAINS, chain, at);
        return chain;
    }
    // One block: the index value in force (none: the index port carries nothing), then the notes.
    void block(std::optional<int> selected, std::vector<Note> const& in) {
        index.getEventBuffer()->clear();
        if (selected) {
            engine::IntEvent value;
            value.time = INT_MIN;
            value.value = *selected;
            index.getEventBuffer()->appendRecord(&value);
        }
        auto* buffer = static_cast<engine::EventBuffer<engine::NoteEvent>*>(notes.getEventBuffer());
        buffer->clear();
        for (Note const& n : in) {
            engine::NoteEvent e;
            e.type = n.type;
            e.key = n.key;
            e.transition.value = n.value;
            buffer->addEvent(e);
        }
        node->process(engine.context());
    }
    mvr::core::NestedDeviceChainNode* chain(size_t i) { return node->getChainAt(i); }

    engine::test::TestEngine engine{256};
    base::core::SmartPtr<mvr::core::MultiNestedDeviceChainContainer> selector;
    base::core::SmartPtr<mvr::core::NestedDeviceChain> chainModel;
    std::unique_ptr<SelectorNode> node;
    engine::DiscreteParameterOutport index{24, 8};
    engine::EventOutport notes{12, 512};
};

} // namespace selectortest
