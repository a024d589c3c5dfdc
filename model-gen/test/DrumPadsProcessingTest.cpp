// The drum pads' node over whole chunks, built through the node manager: the device's notes and its
// preview player's merged and routed to the pad of their key, only pads with work run, their outputs
// summed exactly, a pad that fell asleep stopped and woken by its next note, start and stop, nothing
// allocated while processing, and the parts the node built for itself gone with it.
#include "model-gen/mavro_core/DrumPadsClass.h"
#include "model-gen/mavro_core/NestedDeviceChainClass.h"
#include "model-gen/mavro_core/NoteObserverAtomClass.h"
#include "model-gen/mavro_core/PreviewNotePlayerClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"
#include "src/main/include/engine/event/EventBuffer.h"
#include "src/main/include/engine/event/Events.h"
#include "src/main/model-cpp/analysis/NoteObserverAtom.h"
#include "src/main/model-cpp/analysis/NoteObserverAtomNode.h"
#include "src/main/model-cpp/device/NestedDeviceChain.h"
#include "src/main/model-cpp/device/NestedDeviceChainNode.h"
#include "src/main/model-cpp/preview/PreviewNotePlayer.h"
#include "src/main/model-cpp/preview/PreviewNotePlayerNode.h"
#include "src/main/model-cpp/sampler/DrumPads.h"
#include "src/main/model-cpp/sampler/DrumPadsNode.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using base::core::SmartPtr;
using mvr::core::NestedDeviceChainNode;

constexpr uint32_t FRAMES = 256;
// Counted from the chunk that holds the note-on: that chunk sounds and so does the one after it.
constexpr int TAIL = 2;

// A pad that sounds its level for TAIL chunks after a note-on (a choke ends it at once) and then, at the
// first chunk without notes, goes to sleep as a chain with nothing left to do does.
class SoundingPadNode : public NestedDeviceChainNode {
public:
    SoundingPadNode(mvr::core::NestedDeviceChain const* chain, float level)
        : NestedDeviceChainNode(chain), mLevel(level) {}

    // Outport 0 is the pad's own buffer, which lets the test decide exactly what the parent has to
    // sum.
    engine::Outport* getOutport(unsigned int index) override {
        return index == 0 ? &mOut : NestedDeviceChainNode::getOutport(index);
    }
    // Puts sound() in place of the chain's own processing, so no nested devices are needed.
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &SoundingPadNode::sound);
    }
    // With TAIL at 2, a note-on sets mLeft to 2. That chunk sounds and leaves 1, the next sounds
    // and leaves 0, and the third clears the output and, if it has no notes, puts the pad to
    // sleep.
    void sound(engine::Context const* context) {
        ++runs;
        auto const* notes = filteredNotes();
        unsigned const count = notes != nullptr ? notes->getCount() : 0;
        for (unsigned i = 0; i < count; ++i) {
            // Events apply in order and the last one decides: a note-on followed by a choke in the
            // same chunk leaves mLeft at 0, so the pad is silent for that chunk.
            int const type = notes->getEvent(i)->type;
            if (type == engine::NoteEvent::NOTE_ON)
                mLeft = TAIL;
            else if (type == engine::NoteEvent::NOTE_CHOKE)
                mLeft = 0;
        }
        if (mLeft > 0) {
            --mLeft;
            mOut.getBuffer()->setUncompressedValue(mLevel, context->getLen());
            return;
        }
        mOut.getBuffer()->clear();
        // A silent chunk that still brought events, such as a choke, keeps the pad awake until the
        // first empty one.
        if (count == 0) {
            // The pad is disabled before the parent is notified, so the parent finds the new state
            // when it looks.
            setDisabled(true);
            reconfigureAndNotifyParent();
        }
    }

    // Counts silent chunks too, so it tells whether the parent ran the pad, not whether the pad
    // sounded.
    int runs = 0;

private:
    float const mLevel;
    // Chunks still to sound, from 0 to TAIL.
    int mLeft = 0;
    engine::AudioOutport mOut{1024, 2};
};

class SoundingPad : public mvr::core::NestedDeviceChain {
public:
    explicit SoundingPad(float level) : mLevel(level) {}
    // The hook through which the hierarchy gets the test's node for this chain; the cast in pad()
    // relies on it.
    mvr::core::EngineObjectNode* doCreateNode() override { return new SoundingPadNode(this, mLevel); }

private:
    float const mLevel;
};

class DrumPadsProcessing : public componenttest::NodeChangeFixture {
protected:
    // The preview player, the observer and the pads are all attached to the model before the
    // hierarchy is created, because the node builds its parts from what it finds there. The input
    // is then connected before the process function is configured.
    void SetUp() override {
        NodeChangeFixture::SetUp();
        pads = modeltest::withDefaults<mvr::core::DrumPads>(mvr::core::DrumPadsClass::getInstance());
        preview =
            modeltest::withDefaults<mvr::core::PreviewNotePlayer>(mvr::core::PreviewNotePlayerClass::getInstance());
        observer =
            modeltest::withDefaults<mvr::core::NoteObserverAtom>(mvr::core::NoteObserverAtomClass::getInstance());
        auto* definition = mvr::core::DrumPadsClass::getInstance();
        definition->getPreviewNotePlayerRelationshipDefinition()->initValue(pads.get(), preview.get());
        definition->getNoteObserverRelationshipDefinition()->initValue(pads.get(), observer.get());
        // The levels are powers of two, so their sums are exact in float and each combination of
        // pads has its own sum: 36 with 42 gives 1.25, and all three give 1.75.
        struct {
            int key;
            float level;
        } const layout[] = {{36, 0.25f}, {38, 0.5f}, {42, 1.0f}};
        for (auto const& pad : layout) {
            // The instance is passed in so that the subclass gets the defaults of an ordinary
            // nested chain.
            auto chain = modeltest::withDefaults<mvr::core::NestedDeviceChain>(
                new SoundingPad(pad.level), mvr::core::NestedDeviceChainClass::getInstance());
            chain->doSetPlayNote(pad.key);
            chain->doSetHasDedicatedNoteInput(true);
            pads->doAddNestedDeviceChain(chain.get(), pads->getNestedDeviceChainCount());
            chains.push_back(chain);
        }
        change([&] { node = dynamic_cast<mvr::core::DrumPadsNode*>(pads->createEngineObjectNodeHierarchy()); });
        ASSERT_NE(node, nullptr);
        ASSERT_EQ(node->getChainCount(), 3u);
        node->connectInport(1, &input);
        node->configureProcessFunc();
        ASSERT_TRUE(node->getProcessFunc().hasFunction());
    }
    // The pools are checked after the last model references are dropped and idle() has run; a
    // reference still held here could keep its node alive. Clearing chains and pads again after a
    // test that has already done so does nothing.
    void TearDown() override {
        change([&] {
            chains.clear();
            pads = nullptr;
        });
        idle();
        preview = nullptr;
        observer = nullptr;
        expectPoolsBack();
        NodeChangeFixture::TearDown();
    }

    // The cast is unchecked and holds because SetUp makes each chain a SoundingPad.
    SoundingPadNode* pad(size_t i) const { return static_cast<SoundingPadNode*>(node->getChainAt(i)); }
    void chunk() { chunk(std::vector<int>()); }
    // One chunk with these note-ons on the device's note input.
    void chunk(std::vector<int> const& keys) {
        auto* buffer = static_cast<engine::EventBuffer<engine::NoteEvent>*>(input.getEventBuffer());
        // The input buffer is reused, so without this the notes of the previous chunk would be
        // routed again.
        buffer->clear();
        for (int key : keys) {
            engine::NoteEvent on;
            on.type = engine::NoteEvent::NOTE_ON;
            on.key = key;
            on.transition.value = 1.0f;
            buffer->addEvent(on);
        }
        node->process(engine.context());
    }
    // The mix when every frame of both channels holds one value; NaN otherwise.
    float mixed() const {
        engine::AudioBuffer const* mix = static_cast<engine::AudioOutport*>(node->getOutport(0))->getBuffer();
        // A compressed buffer that is not silent gives -1 and unequal samples give -2. The pad
        // levels are positive, so neither can pass for an expected mix.
        if (mix->isCompressed())
            return mix->isSilent() ? 0.0f : -1.0f;
        float const first = mix->data()[0];
        for (uint32_t i = 0; i < FRAMES * 2; ++i)
            if (mix->data()[i] != first)
                return -2.0f;
        return first;
    }
    // Pad order, as in processing(): pad 0 comes first, the reverse of active().
    std::vector<int> runs() const { return {pad(0)->runs, pad(1)->runs, pad(2)->runs}; }
    std::vector<bool> processing() const {
        return {pad(0)->isProcessing(), pad(1)->isProcessing(), pad(2)->isProcessing()};
    }
    // Keeps the last three of 128 bits, with pad 0 rightmost: "001" is pad 0 alone and "110" is
    // pads 1 and 2.
    std::string active() const { return node->getActiveSet().to_string().substr(125); }
    // The pads start as chains that are processing; the first chunk puts them to sleep, the second stops them.
    void settle() {
        chunk();
        chunk();
        ASSERT_EQ(active(), "000");
        ASSERT_EQ(processing(), (std::vector<bool>{false, false, false}));
    }

    engine::test::TestEngine engine{FRAMES};
    // Stands in for the device's note source; chunk() fills it before each process call.
    engine::EventOutport input{12, 16};
    SmartPtr<mvr::core::DrumPads> pads;
    // Held by the fixture as well as by the pads, so that a test can play notes on the player and
    // check both objects after the pads are gone.
    SmartPtr<mvr::core::PreviewNotePlayer> preview;
    SmartPtr<mvr::core::NoteObserverAtom> observer;
    std::vector<SmartPtr<mvr::core::NestedDeviceChain>> chains;
    mvr::core::DrumPadsNode* node = nullptr;
};

TEST_F(DrumPadsProcessing, OnlyPadsGivenNotesRunAndTheirOutputsAreSummed) {
    settle();
    // Settling has already run the pads, so the counts are compared with this baseline rather than
    // with zero.
    std::vector<int> const before = runs();
    chunk({36, 42});
    EXPECT_EQ(active(), "101");
    EXPECT_EQ(processing(), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(mixed(), 1.25f);
    EXPECT_EQ(runs(), (std::vector<int>{before[0] + 1, before[1], before[2] + 1}));
    EXPECT_TRUE(node->preventsSleeping());

    // Pads 0 and 2 are in the second chunk of their tail, so the new note adds to them: 0.25 + 0.5
    // + 1.0 = 1.75.
    chunk({38});
    EXPECT_EQ(mixed(), 1.75f);
    EXPECT_EQ(active(), "111");
}

TEST_F(DrumPadsProcessing, APadThatFellAsleepIsStoppedAndItsNextNoteWakesIt) {
    settle();
    chunk({36});
    EXPECT_EQ(mixed(), 0.25f);
    chunk();
    EXPECT_EQ(mixed(), 0.25f) << "the tail";
    chunk();
    EXPECT_EQ(mixed(), 0.0f);
    // The pad went to sleep while this chunk was being processed, so its bit is cleared by the
    // next one. Until then the node itself must not sleep, or the pad would never be stopped.
    EXPECT_EQ(active(), "001") << "asleep, stopped at the next chunk";
    EXPECT_TRUE(node->preventsSleeping());
    // Taken after the chunk in which the pad fell asleep. The count is unchanged two chunks later,
    // so the chunk that stops the pad does not run it either.
    int const runsAsleep = pad(0)->runs;
    chunk();
    EXPECT_EQ(active(), "000");
    EXPECT_FALSE(pad(0)->isProcessing());
    EXPECT_FALSE(node->preventsSleeping());
    chunk();
    EXPECT_EQ(pad(0)->runs, runsAsleep);

    chunk({36});
    EXPECT_EQ(active(), "001");
    EXPECT_TRUE(pad(0)->isProcessing());
    EXPECT_EQ(mixed(), 0.25f);
}

TEST_F(DrumPadsProcessing, APreviewNoteReachesItsPadAndTheObserverSeesTheMergedNotes) {
    settle();
    ASSERT_NE(node->getPreviewNotePlayer(), nullptr);
    ASSERT_NE(node->getNoteObserver(), nullptr);
    // The observer reads the merge's output, not the device's input, and so sees preview notes
    // too.
    EXPECT_EQ(node->getNoteObserver()->getInput(), node->getNoteMerge()->getOutport(0));
    change([&] { preview->doStartPlayingNote(0, 38, 1.0f); });
    chunk({42});
    EXPECT_EQ(active(), "110");
    // The preview note sounds pad 1 and the device's note pad 2: 0.5 + 1.0.
    EXPECT_EQ(mixed(), 1.5f);
    auto const* merged = static_cast<engine::EventOutport const*>(node->getNoteMerge()->getOutport(0));
    // One event from the device and one from the preview player.
    EXPECT_EQ(merged->getNumEvents(), 2);
}

TEST_F(DrumPadsProcessing, StoppingStopsEveryPadAndStartingRestartsTheActiveOnes) {
    settle();
    chunk({36, 42});
    // Stopping leaves the active set alone, and starting relies on it: pads 0 and 2 come back,
    // while pad 1, which was not active, stays stopped.
    node->stopProcessing();
    EXPECT_EQ(processing(), (std::vector<bool>{false, false, false}));
    EXPECT_FALSE(node->isProcessing());
    EXPECT_EQ(active(), "101") << "the sets stay";
    node->startProcessing();
    EXPECT_EQ(processing(), (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(node->isProcessing());
    EXPECT_TRUE(node->getNoteMerge()->isProcessing());
}

TEST_F(DrumPadsProcessing, ProcessingAllocatesNothing) {
    settle();
    // Started before counting begins, so that the cost of the node change is left out while the
    // routing of its note falls in the first counted chunk.
    change([&] { preview->doStartPlayingNote(0, 38, 1.0f); });
    // Made before counting: the test's own key lists are heap blocks.
    std::vector<std::vector<int>> const chunks = {{36, 42}, {}, {36}, {}, {}, {}, {}, {42, 36, 38}};
    // Counting covers this thread alone, which is enough because chunk() calls process directly on
    // it. The chunk list takes the pads through sounding, a retrigger of pad 0, sleep, stop and
    // waking.
    enginetest::startCountingAllocationsOnThisThread();
    for (std::vector<int> const& keys : chunks)
        chunk(keys);
    EXPECT_EQ(enginetest::stopCountingAllocations(), 0);
    // The last chunk plays all three pads, which shows that those put to sleep on the way have
    // woken.
    EXPECT_EQ(mixed(), 1.75f);
}

TEST_F(DrumPadsProcessing, TheObserverAndPreviewNodesTheNodeBuiltGoWithIt) {
    // Each model object points to the very node that the drum pads' node holds, so the checks at
    // the end concern those same nodes.
    ASSERT_EQ(observer->getNode(), node->getNoteObserver());
    ASSERT_EQ(preview->getNode(), node->getPreviewNotePlayer());
    // The observer and the player outlive the pads here.
    change([&] {
        chains.clear();
        pads = nullptr;
    });
    // The nodes are looked for after idle(), once the work left by the change is done. From here
    // on the fixture's node pointer must not be used.
    idle();
    EXPECT_FALSE(observer->hasNode());
    EXPECT_FALSE(preview->hasNode());
}

} // namespace
