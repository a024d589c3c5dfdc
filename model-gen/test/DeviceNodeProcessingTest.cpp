// The device node on its own, chunk by chunk on the test thread: the enable crossfade with its bypass
// delay, the sleep of the contents, the note mute and switch, the note delay, the routing rules for
// contents that give nothing, and the processing flag the application reads from shared memory.
#include "model-gen/mavro_core/DeviceClass.h"
#include "model-gen/mavro_core/DeviceEnabledValueAtomClass.h"
#include "model-gen/mavro_core/EngineSharedMemoryHelperClass.h"
#include "model-gen/mavro_core/ModulatorClass.h"
#include "model-gen/mavro_core/ModulatorGridClass.h"
#include "model-gen/mavro_core/NativeDeviceClass.h"
#include "model-gen/test/ComponentTestSupport.h"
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
#include "src/main/model-cpp/atoms/BooleanValueAtomNode.h"
#include "src/main/model-cpp/atoms/EngineSharedMemoryHelper.h"
#include "src/main/model-cpp/atoms/EngineSharedMemoryHelperNode.h"
#include "src/main/model-cpp/device/AuxiliaryDevice.h"
#include "src/main/model-cpp/device/AuxiliaryDeviceGrid.h"
#include "src/main/model-cpp/device/AuxiliaryDeviceGridNode.h"
#include "src/main/model-cpp/device/DeviceEnabledValueAtom.h"
#include "src/main/model-cpp/device/DeviceNode.h"
#include "src/main/model-cpp/device/NativeDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using mvr::core::DeviceNode;

constexpr unsigned BLOCK = 128;

float sampleAt(engine::AudioBuffer const* buffer, unsigned frame, unsigned channel) {
    return buffer->isCompressed() ? buffer->data()[channel] : buffer->data()[frame * buffer->getChannels() + channel];
}

engine::NoteEvent note(int32_t type, int key, int32_t time) {
    engine::NoteEvent event;
    event.type = type;
    event.key = key;
    event.time = time;
    event.transition.value = 0.5f;
    return event;
}

// Contents that add 1 to their audio input and send the notes they receive on.
class Contents : public mvr::core::ComponentNode {
public:
    explicit Contents(bool resolvable = true) : ComponentNode(nullptr), mResolvable(resolvable) {}

    engine::Outport* getOutport(unsigned int index) override {
        if (index == 0)
            return mResolvable ? static_cast<engine::Outport*>(&mAudio) : &mUnresolved;
        return index == 1 ? &mNotes : nullptr;
    }
    void connectInport(unsigned int index, engine::Outport const* outport) override {
        if (index == 0)
            mAudioIn = static_cast<engine::AudioOutport const*>(outport);
        else if (index == 1)
            mNotesIn = static_cast<engine::EventOutport const*>(outport);
    }
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &Contents::processf);
    }
    void processf(engine::Context const*) {
        ++blocks;
        engine::AudioBuffer const* in = mAudioIn != nullptr ? mAudioIn->getBuffer() : nullptr;
        engine::AudioBuffer* out = mAudio.getBuffer();
        for (unsigned i = 0; i < BLOCK; ++i)
            for (unsigned c = 0; c < 2; ++c)
                out->data()[i * 2 + c] = (in != nullptr ? sampleAt(in, i, c) : 0.0f) + 1.0f;
        out->afterWrite(false);
        auto* notes = mNotes.getEventBuffer();
        notes->clear();
        if (mNotesIn != nullptr)
            notes->copyEvents(mNotesIn->getEventBuffer());
    }

    int blocks = 0;

private:
    bool mResolvable;
    engine::AudioOutport mAudio{BLOCK, 2};
    engine::ProxyAudioOutport mUnresolved{nullptr};
    engine::EventOutport mNotes{12, 64};
    engine::AudioOutport const* mAudioIn = nullptr;
    engine::EventOutport const* mNotesIn = nullptr;
};

class DeviceNodeProcessing : public componenttest::NodeChangeFixture {
protected:
    void SetUp() override {
        NodeChangeFixture::SetUp();
        device = modeltest::withDefaults<mvr::core::NativeDevice>(mvr::core::NativeDeviceClass::getInstance());
        enabled = modeltest::withDefaults<mvr::core::DeviceEnabledValueAtom>(
            mvr::core::DeviceEnabledValueAtomClass::getInstance());
        mvr::core::DeviceClass::getInstance()->getEnabledRelationshipDefinition()->initValue(device.get(),
                                                                                             enabled.get());
        enabled->doSetValue(true);
    }
    void TearDown() override {
        node.reset();
        NodeChangeFixture::TearDown();
    }

    void build(bool audio, bool notes, int delay, bool resolvable = true) {
        mvr::core::DeviceClass::getInstance()->getDeviceContentsDelayAttributeDefinition()->initValue(device.get(),
                                                                                                      delay);
        node.reset();
        node = std::make_unique<mvr::core::NativeDeviceNode>(device.get(), audio, notes);
        node->init();
        node->afterInit();
        contents = std::make_unique<Contents>(resolvable);
        std::unique_ptr<engine::Arguments> pointer(engine::Arguments::createWithPointer(contents.get()));
        node->onMessage(DeviceNode::DEVICE_CONTENTS_MESSAGE, pointer.get());
        node->connectInport(0, &input);
        node->connectInport(1, &notesIn);
        node->configureProcessFunc();
    }
    // The input of chunk k: frame i of it holds k * BLOCK + i + 1 on both channels.
    void chunk(unsigned k) {
        engine::test::setFull(input, BLOCK, [k](unsigned i, unsigned) { return float(k * BLOCK + i + 1); });
        node->process(engine.context());
        notesIn.getEventBuffer()->clear();
    }
    std::vector<float> output() const {
        std::vector<float> left;
        auto const* out = static_cast<engine::AudioOutport const*>(node->getOutport(0));
        for (unsigned i = 0; i < BLOCK; ++i)
            left.push_back(sampleAt(out->getBuffer(), i, 0));
        return left;
    }
    std::vector<engine::NoteEvent> notesOut() const {
        std::vector<engine::NoteEvent> events;
        auto const* out = static_cast<engine::EventOutport const*>(node->getOutport(1));
        auto const* buffer = out->getEventBuffer();
        for (unsigned i = 0; i < buffer->getCount(); ++i)
            events.push_back(*static_cast<engine::NoteEvent const*>(buffer->getRecord(i)));
        return events;
    }
    void switchOff() { node->getEnabledNode()->setBooleanValue(false); }

    engine::test::TestEngine engine{BLOCK, 48000.0};
    base::core::SmartPtr<mvr::core::NativeDevice> device;
    base::core::SmartPtr<mvr::core::DeviceEnabledValueAtom> enabled;
    std::unique_ptr<DeviceNode> node;
    std::unique_ptr<Contents> contents;
    engine::AudioOutport input{BLOCK, 2};
    engine::EventOutport notesIn{12, 64};
};

TEST_F(DeviceNodeProcessing, SwitchedOffItFadesOver10MsThenSleepsItsContentsAndPassesTheInputDelayed) {
    constexpr int DELAY = 4;
    build(true, false, DELAY);
    chunk(0);
    EXPECT_EQ(output()[10], 12.0f) << "on: the processed signal";
    switchOff();
    // 99.99999 / 48000 per sample: the processed part is gone after 480 frames.
    int fading = 0;
    unsigned k = 1;
    for (; k < 5; ++k) {
        chunk(k);
        EXPECT_TRUE(node->areContentsRunning()) << "chunk " << k;
        std::vector<float> const out = output();
        for (unsigned i = 0; i < BLOCK; ++i) {
            float const delayed = float(k * BLOCK + i + 1) - float(DELAY);
            if (std::fabs(out[i] - delayed) > 1e-3f)
                ++fading;
        }
    }
    EXPECT_GE(fading, 479);
    EXPECT_LE(fading, 481);
    int const blocksBefore = contents->blocks;
    chunk(k);
    EXPECT_FALSE(node->areContentsRunning()) << "the first chunk after the fade";
    EXPECT_FALSE(contents->isProcessing());
    EXPECT_EQ(contents->blocks, blocksBefore);
    std::vector<float> const out = output();
    for (unsigned i = 0; i < BLOCK; ++i)
        ASSERT_EQ(out[i], float(k * BLOCK + i + 1 - DELAY)) << "frame " << i;
    // Switched on again: the contents wake in the chunk of the change.
    node->getEnabledNode()->setBooleanValue(true);
    chunk(k + 1);
    EXPECT_TRUE(node->areContentsRunning());
    EXPECT_TRUE(contents->isProcessing());
}

TEST_F(DeviceNodeProcessing, HeldNotesEndWhenSwitchedOffAndTheContentsStopOnlyOnceNoneSounds) {
    build(false, true, 0);
    auto on = note(engine::NoteEvent::NOTE_ON, 60, 0);
    notesIn.getEventBuffer()->appendRecord(&on);
    chunk(0);
    ASSERT_EQ(notesOut().size(), 1u);
    EXPECT_TRUE(node->getPlayingNotes().test(60));
    switchOff();
    chunk(1);
    bool ended = false;
    for (engine::NoteEvent const& event : notesOut())
        ended = ended || (event.key == 60 && event.type == engine::NoteEvent::NOTE_OFF);
    EXPECT_TRUE(ended) << "the note switcher ends what it let through";
    EXPECT_TRUE(node->areContentsRunning()) << "the switch changed in this chunk";
    EXPECT_FALSE(node->getPlayingNotes().any());
    chunk(2);
    EXPECT_FALSE(node->areContentsRunning());
    EXPECT_FALSE(contents->isProcessing());
}

TEST_F(DeviceNodeProcessing, OutportsAndNotePathFollowTheOutputsAndTheDelay) {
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
        build(c.audio, c.notes, c.delay);
        EXPECT_EQ(node->getOutport(0) != nullptr, c.audioOut);
        EXPECT_EQ(node->getOutport(1) != nullptr, c.notesOut);
        chunk(0);
        if (!c.audio && !c.notes && c.delay == 0) {
            EXPECT_FALSE(node->areContentsRunning());
            EXPECT_FALSE(contents->isProcessing());
        }
        EXPECT_TRUE(node->validateRoutings());
    }
}

TEST_F(DeviceNodeProcessing, WithoutNoteOutputNotesLeaveThroughTheNoteDelayLate) {
    build(false, false, 4);
    auto on = note(engine::NoteEvent::NOTE_ON, 64, 10 * 256);
    notesIn.getEventBuffer()->appendRecord(&on);
    chunk(0);
    std::vector<engine::NoteEvent> const events = notesOut();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].key, 64);
    EXPECT_EQ(events[0].time, 14 * 256) << "event times count 1/256 samples";
}

TEST_F(DeviceNodeProcessing, ContentsWhoseAudioDoesNotResolveLeaveTheSwitcherOnSilence) {
    build(true, false, 0, false);
    chunk(0);
    EXPECT_TRUE(node->validateRoutings());
    std::vector<float> const out = output();
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[BLOCK - 1], 0.0f);
}

TEST_F(DeviceNodeProcessing, TheProcessingFlagReadsOneWhileStartedAndZeroAfterStop) {
    std::string const name = "quenda-device-flag-" + std::to_string(getpid());
    sharedmemorytest::ApplicationWithClient shared(name, 256, 4);
    shared.application.put(1, 0x10, 256);
    auto helper = modeltest::withDefaults<mvr::core::EngineSharedMemoryHelper>(
        mvr::core::EngineSharedMemoryHelperClass::getInstance());
    mvr::core::EngineSharedMemoryHelperClass::getInstance()->getSharedMemoryIdAttributeDefinition()->initValue(
        helper.get(), int32_t(0x01000010));
    mvr::core::DeviceClass::getInstance()->getEngineSharedMemoryHelperRelationshipDefinition()->initValue(device.get(),
                                                                                                          helper.get());
    build(true, false, 0);
    ASSERT_NE(node->getProcessingFlagHelper(), nullptr);
    EXPECT_EQ(helper->getNode(), node->getProcessingFlagHelper()) << "registered as the helper's node";
    auto flag = [&] { return shared.application.get(1, 0x18) & 0xFFFFFFFFu; };
    chunk(0);
    EXPECT_EQ(flag(), 1u);
    std::unique_ptr<engine::Arguments> off(engine::Arguments::createWithBool(false));
    node->onMessage(DeviceNode::EFFECTIVE_ACTIVE_MESSAGE, off.get());
    EXPECT_EQ(flag(), 0u);
    EXPECT_EQ(shared.application.get(1, 0x10), 256u) << "the header stays the application's";
    node.reset();
    EXPECT_FALSE(helper->hasNode()) << "the embedded node went with the device node";
}

TEST_F(DeviceNodeProcessing, ANewContentsDelayBringsItsLinesSoTheAudioThreadAllocatesNothing) {
    std::unique_ptr<mvr::core::EngineObjectNode> made;
    change([&] { made.reset(device->createEngineObjectNode()); });
    auto* deviceNode = static_cast<DeviceNode*>(made.get());
    for (int delay : {64, 0, 512}) {
        SCOPED_TRACE(delay);
        mvr::core::NodeManager::setCurrent(&manager);
        manager.beginChange();
        device->doSetDeviceContentsDelay(delay);
        manager.endChange();
        mvr::core::NodeManager::setCurrent(nullptr);
        enginetest::startCountingAllocations();
        manager.processQueue();
        EXPECT_EQ(0, enginetest::stopCountingAllocations());
        EXPECT_EQ(deviceNode->getContentsDelay(), delay);
        idle();
    }
    made.reset();
}

TEST_F(DeviceNodeProcessing, TheModulatorGridBuiltInsideTheDeviceNodeStartsWithTheModulatorsItPlays) {
    auto grid = componenttest::make<mvr::core::AuxiliaryDeviceGrid>(mvr::core::ModulatorGridClass::getInstance());
    auto modulator = componenttest::make<mvr::core::AuxiliaryDevice>(mvr::core::ModulatorClass::getInstance());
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
}

TEST_F(DeviceNodeProcessing, ADeviceWithoutAnEnableSwitchIsOn) {
    device = modeltest::withDefaults<mvr::core::NativeDevice>(mvr::core::NativeDeviceClass::getInstance());
    build(true, false, 0);
    ASSERT_EQ(node->getEnabledNode(), nullptr);
    for (unsigned k = 0; k < 3; ++k) {
        chunk(k);
        EXPECT_EQ(output()[5], float(k * BLOCK + 6) + 1.0f) << "chunk " << k;
    }
}

} // namespace
