// The device node on its own, chunk by chunk on the test thread: the enable crossfade with its bypass
// delay, the sleep of the contents, the note mute and switch, the note delay, the routing rules for
// contents that give nothing, and the processing flag the application reads from shared memory.
#include "model-gen/mavro_core/DeviceChainClass.h"
#include "model-gen/mavro_core/DeviceClass.h"
#include "model-gen/mavro_core/DeviceContentsClass.h"
#include "model-gen/mavro_core/DeviceEnabledValueAtomClass.h"
#include "model-gen/mavro_core/EngineDeviceAudioSourceBase.h"
#include "model-gen/mavro_core/EngineDeviceAudioSourceClass.h"
#include "model-gen/mavro_core/EngineDeviceNoteSourceBase.h"
#include "model-gen/mavro_core/EngineDeviceNoteSourceClass.h"
#include "model-gen/mavro_core/EngineSharedMemoryHelperClass.h"
#include "model-gen/mavro_core/ModulatorClass.h"
#include "model-gen/mavro_core/ModulatorGridClass.h"
#include "model-gen/mavro_core/NativeDeviceClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/DeviceContentsTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "model-gen/test/SharedMemoryApplication.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/cpp/test/ProcessorTestSupport.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"
#include "src/main/include/engine/event/Events.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelper.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelperNode.h"
#include "src/main/model-cpp/atoms/values/BooleanValueAtomNode.h"
#include "src/main/model-cpp/device/AuxiliaryDevice.h"
#include "src/main/model-cpp/device/AuxiliaryDeviceGrid.h"
#include "src/main/model-cpp/device/AuxiliaryDeviceGridNode.h"
#include "src/main/model-cpp/device/DeviceChain.h"
#include "src/main/model-cpp/device/DeviceChainNode.h"
#include "src/main/model-cpp/device/DeviceContents.h"
#include "src/main/model-cpp/device/DeviceContentsNode.h"
#include "src/main/model-cpp/device/DeviceEnabledValueAtom.h"
#include "src/main/model-cpp/device/DeviceNode.h"
#include "src/main/model-cpp/device/NativeDevice.h"
#include "src/main/model-cpp/routing/IoBusNodes.h"
#include "src/main/model-cpp/routing/NoteRoutingNodes.h"
#include "src/main/model-cpp/routing/SelectableAudioSource.h"
#include "src/main/model-cpp/routing/SelectableNoteSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using mvr::core::DeviceNode;

using devicetest::BLOCK;
using devicetest::sampleAt;
using Contents = devicetest::AddingContents;

// Builds one note event with a fixed transition value of 0.5. `time` counts 1/256 samples, so a
// note meant for frame 10 takes 10 * 256.
engine::NoteEvent note(int32_t type, int key, int32_t time) {
    engine::NoteEvent event;
    event.type = type;
    event.key = key;
    event.time = time;
    event.transition.value = 0.5f;
    return event;
}

// Drives one device node by hand: SetUp makes the device and its enable switch, build() makes the
// node and its contents, and chunk() fills the input and processes one block. Relationships a test
// adds to the device have to be set before build(), because the nodes embedded in the device node
// are made there.
class DeviceNodeProcessing : public componenttest::NodeChangeFixture {
protected:
    void SetUp() override {
        NodeChangeFixture::SetUp();
        device = modeltest::withDefaults<mvr::core::NativeDevice>(mvr::core::NativeDeviceClass::getInstance());
        enabled = modeltest::withDefaults<mvr::core::DeviceEnabledValueAtom>(
            mvr::core::DeviceEnabledValueAtomClass::getInstance());
        // Links the switch straight through the relationship definition, before any node exists,
        // so the node that build() makes finds it and getEnabledNode() is not null.
        mvr::core::DeviceClass::getInstance()->getEnabledRelationshipDefinition()->initValue(device.get(),
                                                                                             enabled.get());
        enabled->doSetValue(true);
    }
    // Members are destroyed in reverse order of declaration, so `contents` would go before `node`.
    // Resetting the node here lets it go while its contents, inputs and device still exist, and
    // before the base fixture tears down.
    void TearDown() override {
        node.reset();
        NodeChangeFixture::TearDown();
    }

    // Makes a fresh node and fresh contents for the fixture's device; calling it again in one test
    // replaces both. `audio` and `notes` say which outputs the device has, `delay` is the bypass
    // delay in frames, and `resolvable` false gives contents whose audio cannot be resolved.
    void build(bool audio, bool notes, int delay, bool resolvable = true) {
        mvr::core::DeviceClass::getInstance()->getDeviceContentsDelayAttributeDefinition()->initValue(device.get(),
                                                                                                      delay);
        // Destroys the old node first. Assigning from make_unique alone would build the new node
        // while the old one still lived, and both would stand for the same device and its embedded
        // objects. The old contents are replaced further down, so they outlive the node that used
        // them.
        node.reset();
        node = std::make_unique<mvr::core::NativeDeviceNode>(device.get(), audio, notes);
        node->init();
        node->afterInit();
        contents = std::make_unique<Contents>(resolvable);
        // The contents reach the node as a raw pointer inside a message. The fixture keeps
        // ownership of them, and the arguments object is freed when build() returns.
        std::unique_ptr<engine::Arguments> pointer(engine::Arguments::createWithPointer(contents.get()));
        node->onMessage(DeviceNode::DEVICE_CONTENTS_MESSAGE, pointer.get());
        // Inport 0 takes the audio and inport 1 the notes, the same numbering as the outports read
        // by output() and notesOut().
        node->connectInport(0, &input);
        node->connectInport(1, &notesIn);
        // What the chain tells its devices when the inputs carry something.
        node->setDeviceInputHasRelevantData(true, true);
        // Comes last, so the process function is chosen with the contents, the connected inports
        // and the relevance already in place.
        node->configureProcessFunc();
    }
    // The input of chunk k: frame i of it holds k * BLOCK + i + 1 on both channels.
    void chunk(unsigned k) {
        // Counting starts at 1, so no input sample is zero and silence cannot be mistaken for
        // input. The ramp runs on across chunks, so a delayed output can be predicted from the
        // frame number alone, provided that the chunks are run in order.
        engine::test::setFull(input, BLOCK, [k](unsigned i, unsigned) { return float(k * BLOCK + i + 1); });
        node->process(engine.context());
        // Cleared after processing, so a note appended before chunk(k) is seen in that chunk only
        // and not repeated in the next.
        notesIn.getEventBuffer()->clear();
    }
    std::vector<float> output() const { return leftOf(node->getOutport(0)); }
    // Copies the left channel of the port's current block. The port must be a non-null audio port,
    // since the cast is unchecked; a node built without audio output has no outport 0.
    static std::vector<float> leftOf(engine::Outport* port) {
        std::vector<float> left;
        auto const* out = static_cast<engine::AudioOutport const*>(port);
        for (unsigned i = 0; i < BLOCK; ++i)
            left.push_back(sampleAt(out->getBuffer(), i, 0));
        return left;
    }
    // Copies the events out, so a result stays usable after the next chunk. Needs a note outport,
    // and treats each record in its buffer as a note event.
    std::vector<engine::NoteEvent> notesOut() const {
        std::vector<engine::NoteEvent> events;
        auto const* out = static_cast<engine::EventOutport const*>(node->getOutport(1));
        auto const* buffer = out->getEventBuffer();
        for (unsigned i = 0; i < buffer->getCount(); ++i)
            events.push_back(*static_cast<engine::NoteEvent const*>(buffer->getRecord(i)));
        return events;
    }
    // Takes effect in the next chunk processed. Needs a device with an enable switch, because
    // getEnabledNode() is null without one.
    void switchOff() { node->getEnabledNode()->setBooleanValue(false); }
    // Switches the device off after one chunk and runs `run(k)` for chunk k, whose output `out()` gives:
    // the processed part fades out over 480 frames (99.99999 / 48000 per sample), the contents stop in
    // the first chunk after the fade, and the output is then the input delayed by `delay`; switched on
    // again, the contents wake in the chunk of the change.
    template <typename Run, typename Out>
    void expectFadeThenSleep(int delay, Run const& run, Out const& out) {
        run(0u);
        // Frame 10 of chunk 0 holds 11 and the contents add 1, which gives 12. The bypass signal
        // would differ: with a delay of 4 it would be 7 here.
        EXPECT_EQ(out()[10], 12.0f) << "on: the processed signal";
        switchOff();
        int fading = 0;
        unsigned k = 1;
        // The fade has to end inside chunk 4, since the contents must run in chunks 1 to 4 and be
        // asleep in chunk 5. For 480 frames that holds when BLOCK is at least 120 and less than
        // 160; another block size or sample rate needs another bound here.
        for (; k < 5; ++k) {
            run(k);
            EXPECT_TRUE(node->areContentsRunning()) << "chunk " << k;
            std::vector<float> const left = out();
            for (unsigned i = 0; i < BLOCK; ++i) {
                // What the bypass alone would give. With a delay of 4, frame 0 of chunk 1 is BLOCK
                // + 1 - 4, a sample from the end of chunk 0.
                float const delayed = float(k * BLOCK + i + 1) - float(delay);
                // Counts the frames still holding some processed signal. Processed and bypassed
                // samples differ by delay + 1, so with a delay of 4 the gap shrinks from 5 by
                // about 5 / 480 = 0.0104 per frame. Even the last step stays well above the
                // threshold of 0.001, while float rounding stays below it.
                if (std::fabs(left[i] - delayed) > 1e-3f)
                    ++fading;
            }
        }
        // One frame of slack on each side of 480 allows for where the first and last steps of the
        // fade fall.
        EXPECT_GE(fading, 479);
        EXPECT_LE(fading, 481);
        // A sleeping contents node must not be processed at all, so its block count has to stay
        // the same across the next chunk; a silent output alone would not show that.
        int const blocksBefore = contents->blocks;
        run(k);
        EXPECT_FALSE(node->areContentsRunning()) << "the first chunk after the fade";
        EXPECT_FALSE(contents->isProcessing());
        EXPECT_EQ(contents->blocks, blocksBefore);
        std::vector<float> const left = out();
        // Compared exactly, unlike in the fade: once asleep, the output must be the delayed input
        // itself, with no remainder of the crossfade mixed in.
        for (unsigned i = 0; i < BLOCK; ++i)
            ASSERT_EQ(left[i], float(k * BLOCK + i + 1 - delay)) << "frame " << i;
        // Chunk k + 1 is the first after switching on again. Only the running state is checked,
        // because the output of that chunk is not settled while the crossfade goes back.
        node->getEnabledNode()->setBooleanValue(true);
        run(k + 1);
        EXPECT_TRUE(node->areContentsRunning());
        EXPECT_TRUE(contents->isProcessing());
    }

    // The 48 kHz rate is what makes the 10 ms fade 480 frames long, a number expectFadeThenSleep()
    // relies on.
    engine::test::TestEngine engine{BLOCK, 48000.0};
    base::core::SmartPtr<mvr::core::NativeDevice> device;
    base::core::SmartPtr<mvr::core::DeviceEnabledValueAtom> enabled;
    std::unique_ptr<DeviceNode> node;
    // Owned here and only pointed to by the node, which is why tests can still look at the
    // contents after the node has replaced them.
    std::unique_ptr<Contents> contents;
    engine::AudioOutport input{BLOCK, 2};
    engine::EventOutport notesIn{12, 64};
};

TEST_F(DeviceNodeProcessing, SwitchedOffItFadesOver10MsThenSleepsItsContentsAndPassesTheInputDelayed) {
    build(true, false, 4);
    expectFadeThenSleep(
        4, [&](unsigned k) { chunk(k); }, [&] { return output(); });
}

TEST_F(DeviceNodeProcessing, InsideAChainASwitchedOffDeviceStillFadesSleepsAndPassesTheInputDelayed) {
    build(true, false, 4);
    auto chain = modeltest::withDefaults<mvr::core::DeviceChain>(mvr::core::DeviceChainClass::getInstance());
    auto chainNode = std::make_unique<mvr::core::DeviceChainNode>(chain.get());
    chainNode->init();
    // The chain owns its devices' nodes.
    DeviceNode* held = node.release();
    // From here the chain node owns the device node, yet `node` is set to the same pointer so that
    // expectFadeThenSleep() and switchOff() can reach it. The test body must get to node.release()
    // further down before it ends, or the device node would be deleted twice.
    chainNode->addChildNode(mvr::core::DeviceChainNode::DEVICES, held, 0);
    node.reset(held);
    chainNode->connectInport(mvr::core::DeviceChainNode::AUDIO_INPUT, &input);
    chainNode->setDeviceInputHasRelevantData(true, false);
    chainNode->configureProcessFunc();
    // Fills the input itself instead of calling chunk(), because the chain has to be processed and
    // not the device node directly. The ASSERT inside returns from this lambda only, which must
    // therefore return void.
    auto run = [&](unsigned k) {
        engine::test::setFull(input, BLOCK, [k](unsigned i, unsigned) { return float(k * BLOCK + i + 1); });
        ASSERT_TRUE(chainNode->getProcessFunc().hasFunction());
        chainNode->process(engine.context());
    };
    expectFadeThenSleep(4, run, [&] { return leftOf(chainNode->getOutport(0)); });
    EXPECT_TRUE(node->isAudioInputRelevant()) << "the chain told its device";
    (void)node.release();
    chainNode.reset();
}
// Follows key 60 through four chunks: it starts in chunk 0, keeps sounding in chunk 1, is ended in
// chunk 2 after the switch, and the contents sleep in chunk 3. With no audio output, the held note
// is what the test watches instead of a crossfade.
TEST_F(DeviceNodeProcessing, HeldNotesEndWhenSwitchedOffAndTheContentsStopOnlyOnceNoneSounds) {
    build(false, true, 0);
    EXPECT_FALSE(node->hasPlayingNotes());
    auto on = note(engine::NoteEvent::NOTE_ON, 60, 0);
    notesIn.getEventBuffer()->appendRecord(&on);
    chunk(0);
    ASSERT_EQ(notesOut().size(), 1u);
    EXPECT_TRUE(node->getPlayingNotes().test(60));
    EXPECT_TRUE(node->hasPlayingNotes()) << "what the chain asks: a note it let through sounds";
    chunk(1);
    EXPECT_TRUE(node->hasPlayingNotes()) << "a block without notes keeps it sounding";
    switchOff();
    chunk(2);
    // Searches for the note-off of key 60 rather than expecting an exact list, so other events in
    // the block do not matter.
    bool ended = false;
    for (engine::NoteEvent const& event : notesOut())
        ended = ended || (event.key == 60 && event.type == engine::NoteEvent::NOTE_OFF);
    EXPECT_TRUE(ended) << "the note switcher ends what it let through";
    EXPECT_TRUE(node->areContentsRunning()) << "the switch changed in this chunk";
    EXPECT_FALSE(node->getPlayingNotes().any());
    EXPECT_FALSE(node->hasPlayingNotes());
    // Nothing sounds any more and the switch has not changed in this chunk, so the contents may
    // stop now, one chunk after the note-off.
    chunk(3);
    EXPECT_FALSE(node->areContentsRunning());
    EXPECT_FALSE(contents->isProcessing());
}

TEST_F(DeviceNodeProcessing, OutportsAndNotePathFollowTheOutputsAndTheDelay) {
    // One combination of outputs and delay, with the outports that must result. A note outport
    // also exists without note output if there is a delay, since the notes then leave through the
    // note delay.
    struct Case {
        char const* what;
        bool audio, notes;
        int delay;
        bool audioOut, notesOut;
    };
    for (Case const& c :
         {Case{"nothing out, no delay", false, false, 0, false, false},
          Case{"no note output but a delay", false, false, 4, false, true},
          Case{"audio only", true, false, 0, true, false}, Case{"notes only", false, true, 0, false, true}}) {
        SCOPED_TRACE(c.what);
        // Brings a new node and new contents for each case, so the block count below starts from
        // zero.
        build(c.audio, c.notes, c.delay);
        EXPECT_EQ(node->getOutport(0) != nullptr, c.audioOut);
        EXPECT_EQ(node->getOutport(1) != nullptr, c.notesOut);
        chunk(0);
        // With neither output nor a delay the contents have nothing to give, so they are never
        // started, although the device is switched on.
        if (!c.audio && !c.notes && c.delay == 0) {
            EXPECT_FALSE(node->areContentsRunning());
            EXPECT_FALSE(contents->isProcessing());
        } else {
            EXPECT_TRUE(node->areContentsRunning()) << "an enabled device processes from its first chunk";
            EXPECT_EQ(contents->blocks, 1);
        }
        EXPECT_TRUE(node->validateRoutings());
    }
}

TEST_F(DeviceNodeProcessing, WithoutNoteOutputNotesLeaveThroughTheNoteDelayLate) {
    build(false, false, 4);
    // Set at frame 10, which is time 2560. The delay of 4 frames adds 4 * 256 = 1024, so the note
    // has to leave at 3584, which is 14 * 256.
    auto on = note(engine::NoteEvent::NOTE_ON, 64, 10 * 256);
    notesIn.getEventBuffer()->appendRecord(&on);
    chunk(0);
    std::vector<engine::NoteEvent> const events = notesOut();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].key, 64);
    EXPECT_EQ(events[0].time, 14 * 256) << "event times count 1/256 samples";
}

TEST_F(DeviceNodeProcessing, ContentsWhoseAudioDoesNotResolveLeaveTheSwitcherOnSilence) {
    // The last argument makes the audio of the contents unresolvable. Frame 0 of the input is 1
    // and working contents would give 2, so the zeros checked below rule out both the input and a
    // processed signal.
    build(true, false, 0, false);
    chunk(0);
    EXPECT_TRUE(node->validateRoutings());
    std::vector<float> const out = output();
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[BLOCK - 1], 0.0f);
}

TEST_F(DeviceNodeProcessing, TheProcessingFlagReadsOneWhileStartedAndZeroAfterStop) {
    // The process id keeps the names apart when several test processes run at the same time.
    std::string const name = "quenda-device-flag-" + std::to_string(getpid());
    sharedmemorytest::ApplicationWithClient shared(name, 256, 4);
    shared.application.put(1, 0x10, 256);
    auto helper = modeltest::withDefaults<mvr::core::EngineSharedMemoryHelper>(
        mvr::core::EngineSharedMemoryHelperClass::getInstance());
    // The id carries the same 1 and 0x10 that put() was given above, which points the helper at
    // the header written there.
    mvr::core::EngineSharedMemoryHelperClass::getInstance()->getSharedMemoryIdAttributeDefinition()->initValue(
        helper.get(), int32_t(0x01000010));
    mvr::core::DeviceClass::getInstance()->getEngineSharedMemoryHelperRelationshipDefinition()->initValue(device.get(),
                                                                                                          helper.get());
    build(true, false, 0);
    ASSERT_NE(node->getProcessingFlagHelper(), nullptr);
    EXPECT_EQ(helper->getNode(), node->getProcessingFlagHelper()) << "registered as the helper's node";
    // The flag lies 8 past the header at 0x10, and only the low 32 bits of the value read belong
    // to it.
    auto flag = [&] { return shared.application.get(1, 0x18) & 0xFFFFFFFFu; };
    chunk(0);
    EXPECT_EQ(flag(), 1u);
    std::unique_ptr<engine::Arguments> off(engine::Arguments::createWithBool(false));
    // No chunk follows this message: the flag has to fall to zero on the message itself, not at
    // the next block.
    node->onMessage(DeviceNode::EFFECTIVE_ACTIVE_MESSAGE, off.get());
    EXPECT_EQ(flag(), 0u);
    EXPECT_EQ(shared.application.get(1, 0x10), 256u) << "the header stays the application's";
    // Reset inside the test because `shared` is a local and would be gone by the time TearDown
    // runs.
    node.reset();
    EXPECT_FALSE(helper->hasNode()) << "the embedded node went with the device node";
}

// Changes the delay of a live node through the node manager. Going from 64 to 0 to 512 covers a
// first delay, its removal and a longer one than before.
TEST_F(DeviceNodeProcessing, ANewContentsDelayBringsItsLinesSoTheAudioThreadAllocatesNothing) {
    // A node of the test's own, made by the device inside a change; the fixture's `node` stays
    // empty here.
    std::unique_ptr<mvr::core::EngineObjectNode> made;
    change([&] { made.reset(device->createEngineObjectNode()); });
    auto* deviceNode = static_cast<DeviceNode*>(made.get());
    for (int delay : {64, 0, 512}) {
        SCOPED_TRACE(delay);
        // The change is spelled out step by step instead of going through change(), so that the
        // allocation count covers processQueue() alone and not the making of the new value on the
        // model side.
        mvr::core::NodeManager::setCurrent(&manager);
        manager.beginChange();
        device->doSetDeviceContentsDelay(delay);
        manager.endChange();
        mvr::core::NodeManager::setCurrent(nullptr);
        enginetest::startCountingAllocations();
        manager.processQueue();
        EXPECT_EQ(0, enginetest::stopCountingAllocations());
        EXPECT_EQ(deviceNode->getContentsDelay(), delay);
        // Runs after counting has stopped, so whatever it does is left out of the count.
        idle();
    }
    made.reset();
}

TEST_F(DeviceNodeProcessing, TheModulatorGridBuiltInsideTheDeviceNodeStartsWithTheModulatorsItPlays) {
    auto grid = componenttest::make<mvr::core::AuxiliaryDeviceGrid>(mvr::core::ModulatorGridClass::getInstance());
    auto modulator = componenttest::make<mvr::core::AuxiliaryDevice>(mvr::core::ModulatorClass::getInstance());
    // Added while the grid has no node, so the modulator gets none either. The grid node made
    // later in build() therefore has to pick up modulators that were already there, without any
    // message about them.
    change([&] { grid->doAddPlaybackAuxiliaryDevice(modulator.get(), 0); });
    ASSERT_FALSE(modulator->hasNode()) << "a grid without a node makes none";
    mvr::core::DeviceClass::getInstance()->getModulatorGridRelationshipDefinition()->initValue(device.get(),
                                                                                               grid.get());
    build(true, false, 0);
    mvr::core::AuxiliaryDeviceGridNode* gridNode = node->getModulatorGridNode();
    ASSERT_NE(gridNode, nullptr);
    EXPECT_EQ(grid->getNode(), gridNode) << "registered as the grid's node";
    ASSERT_EQ(gridNode->getPlaybackDevices().getChildCount(), 1u);
    EXPECT_EQ(gridNode->getPlaybackDevices().getChildAt(0), modulator->getNode());
    node.reset();
    EXPECT_FALSE(grid->hasNode()) << "the grid's node went with the device node, and its modulators' nodes";
    EXPECT_FALSE(modulator->hasNode()) << "the modulator forgot the node its grid's node destroyed";
    // A device node built again builds the modulator a node of its own.
    build(true, false, 0);
    ASSERT_TRUE(modulator->hasNode());
    EXPECT_EQ(node->getModulatorGridNode()->getPlaybackDevices().getChildAt(0), modulator->getNode());
}

TEST_F(DeviceNodeProcessing, ADeviceWithoutAnEnableSwitchIsOn) {
    // Replaces the device from SetUp with one that was never linked to an enable switch. This has
    // to happen before build(), which makes the node from `device`.
    device = modeltest::withDefaults<mvr::core::NativeDevice>(mvr::core::NativeDeviceClass::getInstance());
    build(true, false, 0);
    ASSERT_EQ(node->getEnabledNode(), nullptr);
    // Frame 5 holds k * BLOCK + 6 and the contents add 1. Several chunks show that the device
    // stays on and does not merely start that way.
    for (unsigned k = 0; k < 3; ++k) {
        chunk(k);
        EXPECT_EQ(output()[5], float(k * BLOCK + 6) + 1.0f) << "chunk " << k;
    }
}

TEST_F(DeviceNodeProcessing, InputRelevanceReachesTheContentsWhenItChangesAndNewContentsLearnIt) {
    build(true, false, 0);
    // Told what the device knew when the contents arrived (nothing yet), then of the change.
    EXPECT_EQ(contents->relevance, (std::vector<std::string>{"0 no", "1 no", "0 yes", "1 yes"}));
    contents->relevance.clear();
    node->setDeviceInputHasRelevantData(true, true);
    EXPECT_TRUE(contents->relevance.empty()) << "unchanged: nothing to tell";
    // Only the audio side changes, yet the contents are told about both inputs again, as the next
    // expectation shows: \"0\" stands for the audio inport and \"1\" for the notes.
    node->setDeviceInputHasRelevantData(false, true);
    EXPECT_EQ(contents->relevance, (std::vector<std::string>{"0 no", "1 yes"}));
    EXPECT_FALSE(node->isAudioInputRelevant());
    Contents next;
    node->setContentModule(&next);
    EXPECT_EQ(next.relevance, (std::vector<std::string>{"0 no", "1 yes"})) << "told on arrival";
    // `next` is a local and dies before TearDown resets the node, so the node has to let go of it
    // here.
    node->setContentModule(nullptr);
}

TEST_F(DeviceNodeProcessing, ReplacedContentsStopAndAreLetGoOfAndADeletedDeviceNodeLeavesNoParentBehind) {
    build(true, false, 0);
    chunk(0);
    ASSERT_TRUE(contents->isProcessing());
    Contents next;
    node->setContentModule(&next);
    EXPECT_FALSE(contents->isProcessing());
    EXPECT_EQ(contents->getParentProcessable(), nullptr);
    EXPECT_EQ(next.getParentProcessable(), node.get());
    EXPECT_EQ(node->getContentsNode(), &next);
    chunk(1);
    EXPECT_EQ(next.blocks, 1);
    EXPECT_EQ(contents->blocks, 1);
    EXPECT_EQ(output()[3], float(BLOCK + 4) + 1.0f) << "the new contents process";
    // The node's delete record: the contents, which outlive it, no longer report to it.
    node->beforeDeletion();
    EXPECT_EQ(next.getParentProcessable(), nullptr);
    node.reset();
    // Would call into the deleted device node if `next` still had it as its parent.
    next.reconfigureAndNotifyParent();
}

// What happened to a contents node: its parent when its delete record was applied, its destruction.
struct ContentsNodeFate {
    bool retired = false;
    engine::Processable const* parentAtDeletion = nullptr;
    bool destroyed = false;
};

// Reports to a ContentsNodeFate instead of doing audio work. The parent is read in
// beforeDeletion(), the last moment that shows whether the device node had already let go.
class FateRecordingNode final : public mvr::core::DeviceContentsNode {
public:
    FateRecordingNode(mvr::core::DeviceContents const* contents, ContentsNodeFate* fate)
        : DeviceContentsNode(contents, true), mFate(fate) {}
    ~FateRecordingNode() override { mFate->destroyed = true; }
    void beforeDeletion() override {
        mFate->retired = true;
        mFate->parentAtDeletion = getParentProcessable();
    }

private:
    ContentsNodeFate* mFate;
};

// Contents whose node is a FateRecordingNode, so a test can follow the node that the model makes
// by itself. The fate is only borrowed.
class FateRecordingContents : public mvr::core::DeviceContents {
public:
    explicit FateRecordingContents(ContentsNodeFate* fate) : mFate(fate) {}
    mvr::core::EngineObjectNode* doCreateNode() override { return new FateRecordingNode(this, mFate); }

private:
    ContentsNodeFate* mFate;
};

TEST_F(DeviceNodeProcessing, ReplacedContentsGoBackThroughTheDeletionRingAfterTheDeviceNodeLetGoOfThem) {
    ContentsNodeFate fate;
    // A non-null marker that is never dereferenced. Null is the expected result, so starting from
    // null would let the check pass even if beforeDeletion() never ran.
    fate.parentAtDeletion = reinterpret_cast<engine::Processable const*>(&engine);
    auto first = componenttest::makeJournaling<FateRecordingContents>(&fate);
    auto second = componenttest::make<mvr::core::DeviceContents>(mvr::core::DeviceContentsClass::getInstance());
    std::unique_ptr<mvr::core::EngineObjectNode> made;
    change([&] {
        device->doSetDeviceContents(first.get());
        made.reset(device->createEngineObjectNodeHierarchy());
    });
    auto* deviceNode = static_cast<DeviceNode*>(made.get());
    ASSERT_NE(first->getNode(), nullptr);
    EXPECT_EQ(first->getNode()->getParentProcessable(), deviceNode);
    // The device holds the last reference: the replacement destroys the first contents.
    first = nullptr;
    change([&] { device->doSetDeviceContents(second.get()); });
    EXPECT_TRUE(fate.retired) << "the first contents' node was retired";
    EXPECT_EQ(fate.parentAtDeletion, nullptr) << "message 0 came before its delete record";
    EXPECT_EQ(deviceNode->getContentsNode(), second->getNode());
    EXPECT_EQ(second->getNode()->getParentProcessable(), deviceNode);
    idle();
    EXPECT_TRUE(fate.destroyed);
    // Deletes the device node directly. The node of `second` must survive that without a parent,
    // and is then deleted in a change of its own.
    made.reset();
    ASSERT_TRUE(second->hasNode()) << "living contents take their node back";
    EXPECT_EQ(second->getNode()->getParentProcessable(), nullptr);
    change([&] { second->deleteEngineObjectNode(); });
    idle();
}

// Takes one contents node through a device's move and then its deletion: it survives the loss of
// the first device node, is adopted by the second, and is freed only when device and contents go
// together.
TEST_F(DeviceNodeProcessing, TheContentsNodeOfADeletedDeviceGoesWithItsNodeAndAMovedDeviceKeepsIt) {
    ContentsNodeFate fate;
    auto moved = componenttest::make<mvr::core::NativeDevice>(mvr::core::NativeDeviceClass::getInstance());
    auto contentsObject = componenttest::makeJournaling<FateRecordingContents>(&fate);
    change([&] {
        moved->doSetDeviceContents(contentsObject.get());
        moved->createEngineObjectNodeHierarchy();
    });
    mvr::core::EngineObjectNode* contentsNode = contentsObject->getNode();
    ASSERT_NE(contentsNode, nullptr);
    // Released for a move: the device's node goes, the contents keep theirs for the next one.
    change([&] { moved->deleteEngineObjectNode(); });
    // Lets pending deletions finish, so the check that follows proves the contents' node was kept
    // and not just still waiting to be freed.
    idle();
    EXPECT_FALSE(fate.destroyed);
    EXPECT_EQ(contentsObject->getNode(), contentsNode);
    EXPECT_EQ(contentsNode->getParentProcessable(), nullptr);
    change([&] { moved->createEngineObjectNodeHierarchy(); });
    ASSERT_TRUE(moved->hasNode());
    EXPECT_EQ(static_cast<DeviceNode*>(moved->getNode())->getContentsNode(), contentsNode);
    EXPECT_EQ(contentsNode->getParentProcessable(), moved->getNode());
    // Deleted with its contents: nothing but the device's node could free the contents' node.
    contentsObject = nullptr;
    change([&] { moved = nullptr; });
    // Leaving the model is not yet destruction: the node is freed in idle(), after the change has
    // been processed.
    EXPECT_FALSE(fate.destroyed);
    idle();
    EXPECT_TRUE(fate.destroyed);
}

TEST_F(DeviceNodeProcessing, TheOutputSourcesPublishWhatTheSwitchersPutOut) {
    auto audio = modeltest::withDefaults<mvr::core::EngineDeviceAudioSourceBase>(
        mvr::core::EngineDeviceAudioSourceClass::getInstance());
    auto notes = modeltest::withDefaults<mvr::core::EngineDeviceNoteSourceBase>(
        mvr::core::EngineDeviceNoteSourceClass::getInstance());
    mvr::core::DeviceClass::getInstance()->getDeviceOutputSourceRelationshipDefinition()->initValue(device.get(),
                                                                                                    audio.get());
    mvr::core::DeviceClass::getInstance()->getDeviceNoteOutputSourceRelationshipDefinition()->initValue(device.get(),
                                                                                                        notes.get());
    // Both outputs are on, so both switchers have an outport for the sources to publish.
    build(true, true, 0);
    mvr::core::SelectableAudioSourceNode* audioNode = node->getAudioOutputSource();
    mvr::core::SelectableNoteSourceNode* noteNode = node->getNoteOutputSource();
    ASSERT_NE(audioNode, nullptr);
    ASSERT_NE(noteNode, nullptr);
    EXPECT_EQ(audio->getNode(), audioNode) << "registered as the source's node";
    EXPECT_EQ(notes->getNode(), noteNode);
    EXPECT_EQ(audioNode->getBusOutport(), node->getOutport(0));
    EXPECT_EQ(noteNode->getNoteOutport(), node->getOutport(1));
    chunk(0);
    // The same buffer and not a copy of it, so readers of the source see exactly what the device
    // puts out.
    EXPECT_EQ(audioNode->getBuffer(), static_cast<engine::AudioOutport*>(node->getOutport(0))->getBuffer());
    node.reset();
    EXPECT_FALSE(audio->hasNode()) << "the embedded nodes went with the device node";
    EXPECT_FALSE(notes->hasNode());
}

} // namespace
