// The drum pads' node routing one chunk of notes to its pads: the first pad of a key whose channel filter
// passes, the override channel, the chokes a note-on fires, wrapped MIDI left out, and note inputs that
// hold only the current chunk. Real nested chains under a real drum-pads model object.
#include "model-gen/mavro_core/DrumChokeClass.h"
#include "model-gen/mavro_core/DrumPadsClass.h"
#include "model-gen/mavro_core/NestedDeviceChainClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/include/engine/event/EventBuffer.h"
#include "src/main/include/engine/event/Events.h"
#include "src/main/model-cpp/device/NestedDeviceChain.h"
#include "src/main/model-cpp/device/NestedDeviceChainNode.h"
#include "src/main/model-cpp/sampler/DrumChoke.h"
#include "src/main/model-cpp/sampler/DrumPads.h"
#include "src/main/model-cpp/sampler/DrumPadsNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;

// One pad of a test layout. A filter of -1 lets a note of another channel through, while 9 passes
// channel 9 and drops channel 3. An override of -1 keeps the note's own channel, and 2 turns
// channel 5 into 2.
struct Pad {
    int key;
    int filter;
    int override;
};

class DrumPadRoutingTest : public componenttest::NodeChangeFixture {
protected:
    // Builds the whole model first and creates the node hierarchy last, so the node finds its pads
    // and chokes in place. The order of the layout matters: it is the order in which pads of the
    // same key are tried, and at(i) reads the pad made from layout[i].
    void build(std::vector<Pad> const& layout, std::vector<std::pair<int, int>> const& chokes) {
        pads = modeltest::withDefaults<mvr::core::DrumPads>(mvr::core::DrumPadsClass::getInstance());
        for (size_t i = 0; i < layout.size(); ++i) {
            auto chain =
                modeltest::withDefaults<mvr::core::NestedDeviceChain>(mvr::core::NestedDeviceChainClass::getInstance());
            chain->doSetPlayNote(layout[i].key);
            chain->doSetFilterNoteChannel(layout[i].filter);
            chain->doSetOverrideNoteChannel(layout[i].override);
            chain->doSetHasDedicatedNoteInput(true);
            pads->doAddNestedDeviceChain(chain.get(), i);
            chains.push_back(chain);
        }
        for (auto const& [src, dst] : chokes) {
            auto choke = modeltest::withDefaults<mvr::core::DrumChoke>(mvr::core::DrumChokeClass::getInstance());
            choke->doSetSrcKey(src);
            choke->doSetDstKey(dst);
            // The current count as the index appends the choke, so chokes keep the order of the
            // test's list.
            pads->doAddChoke(choke.get(), pads->getChokeCount());
            kept.push_back(choke);
        }
        // The cast gives null if the model creates another kind of node, which the check below
        // then reports.
        change([&] { node = dynamic_cast<mvr::core::DrumPadsNode*>(pads->createEngineObjectNodeHierarchy()); });
        ASSERT_NE(node, nullptr);
        ASSERT_EQ(node->getChainCount(), layout.size());
    }
    // The model references go inside a node change, and idle() runs before the base fixture is
    // torn down. The raw node pointer must not be used after this.
    void TearDown() override {
        change([&] {
            chains.clear();
            kept.clear();
            pads = nullptr;
        });
        idle();
        NodeChangeFixture::TearDown();
    }
    // The tests use type 0 for a note-on, 1 for a note-off and 8 for a choke; members not set here
    // keep their defaults.
    static engine::NoteEvent note(int type, int key, int channel, int time = 0) {
        engine::NoteEvent e;
        e.time = time;
        e.type = type;
        e.key = key;
        e.channel = channel;
        return e;
    }
    // Hands the events straight to processNotes as one chunk, without going through the node's
    // inports. The buffer dies on return while at() reads the pads afterwards, so what a pad holds
    // must not point into it.
    void route(std::vector<engine::NoteEvent> const& events) {
        engine::EventBuffer<engine::NoteEvent> buffer(64);
        for (auto const& e : events)
            buffer.addEvent(e);
        node->processNotes(&buffer);
    }
    // What pad i holds, as "<type>:<key>:<channel>" per event.
    std::vector<std::string> at(size_t i) const {
        std::vector<std::string> out;
        // A pad with no note input at all reads as an empty list, the same as a pad whose input
        // holds no events.
        auto* input = node->getChainAt(i)->filteredNotes();
        for (unsigned n = 0; input && n < input->getCount(); ++n) {
            auto const* e = static_cast<engine::NoteEvent const*>(input->getRecord(n));
            out.push_back(std::to_string(e->type) + ":" + std::to_string(e->key) + ":" + std::to_string(e->channel));
        }
        return out;
    }

    using Events = std::vector<std::string>;
    // The node builds its note merge for the engine.
    engine::test::TestEngine engine{256};
    SmartPtr<mvr::core::DrumPads> pads;
    std::vector<SmartPtr<mvr::core::NestedDeviceChain>> chains;
    std::vector<SmartPtr<mvr::core::DrumChoke>> kept;
    // Not owned here: the node belongs to the hierarchy built from pads.
    mvr::core::DrumPadsNode* node = nullptr;
};

TEST_F(DrumPadRoutingTest, TheFirstPadOfAKeyWhoseChannelPassesGetsTheNote) {
    // Pads 0 and 1 share key 36 with no filter, so pad 0 takes the note and pad 1 stays empty. Pad
    // 2 listens to channel 9, and pad 3 rewrites the channel to 2.
    build({{36, -1, -1}, {36, -1, -1}, {38, 9, -1}, {40, -1, 2}}, {});
    // The event of type 7 and the note on key 99, which has no pad, must show up nowhere.
    route({note(0, 36, 0), note(0, 38, 3), note(0, 38, 9), note(0, 40, 5), note(7, 0, 0), note(0, 99, 0)});
    EXPECT_EQ(at(0), Events{"0:36:0"});
    EXPECT_EQ(at(1), Events{});
    EXPECT_EQ(at(2), Events{"0:38:9"});
    EXPECT_EQ(at(3), Events{"0:40:2"});
    // The set has 128 bits and to_string puts bit 0 last, so the tail from 124 holds pads 3, 2, 1,
    // 0. "1101" means that pad 1 alone got nothing.
    EXPECT_EQ(node->getWrittenSet().to_string().substr(124), "1101");
    EXPECT_TRUE(node->getChainAt(0)->isNoteInputRelevant());

    // A chunk without notes leaves the inputs empty; the pads stay active.
    route({});
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(at(i), Events{}) << i;
    // The written set describes one chunk and is emptied by the next, while the active set carries
    // over.
    EXPECT_TRUE(node->getWrittenSet().none());
    for (size_t i : {0, 2, 3})
        EXPECT_TRUE(node->getActiveSet().test(i)) << i;
    EXPECT_FALSE(node->getChainAt(0)->isNoteInputRelevant());
}

TEST_F(DrumPadRoutingTest, ANoteOnChokesItsTargetsAndANoteOffDoesNot) {
    // Key 36 chokes 46, 42 and itself. The choke from 40 to 42 must not fire, since key 40 is not
    // played; a second event at pad 1 would show it.
    build({{36, -1, -1}, {42, -1, -1}, {46, -1, -1}}, {{36, 46}, {36, 42}, {36, 36}, {40, 42}});
    route({note(0, 36, 1, 512)});
    EXPECT_EQ(at(0), (Events{"0:36:1", "8:36:1"})) << "the pad chokes itself right after its note-on";
    EXPECT_EQ(at(1), Events{"8:42:1"});
    EXPECT_EQ(at(2), Events{"8:46:1"});
    // The second chunk also shows that the chokes of the first are gone from all three inputs.
    route({note(1, 36, 1)});
    EXPECT_EQ(at(0), Events{"1:36:1"});
    EXPECT_EQ(at(1), Events{});
    EXPECT_EQ(at(2), Events{});
}

TEST_F(DrumPadRoutingTest, KeysOutsideTheMidiRangeReachNoPad) {
    build({{36, -1, -1}}, {});
    // Keys run from 0 to 127. The valid note comes last, to show that routing goes on after the
    // two that are dropped.
    route({note(0, 200, 0), note(0, -5, 0), note(0, 36, 0)});
    EXPECT_EQ(at(0), Events{"0:36:0"});
}

} // namespace
