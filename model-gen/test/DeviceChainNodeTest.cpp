// The device chain node: pass-through, delayed input, the switch at the first instrument, the played
// velocity report and the buffer clearing after a note-producing device left.
#include "src/main/model-cpp/device/DeviceChainNode.h"
#include "model-gen/mavro_core/DeviceChainClass.h"
#include "model-gen/mavro_core/NativeDeviceClass.h"
#include "model-gen/mavro_core/PreviewNotePlayerClass.h"
#include "model-gen/mavro_core/SelectableAudioSourceClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/PropertyDefinition.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/cpp/test/ProcessorTestSupport.h"
#include "src/main/model-cpp/device/DeviceChain.h"
#include "src/main/model-cpp/device/NativeDevice.h"
#include "src/main/model-cpp/preview/PreviewNotePlayer.h"
#include "src/main/model-cpp/preview/PreviewNotePlayerNode.h"
#include "src/main/model-cpp/routing/IoBusNodes.h"
#include "src/main/model-cpp/routing/SelectableAudioSource.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using mvr::core::DeviceChainNode;
using mvr::core::DeviceNode;

constexpr unsigned BLOCK = 256;

float sampleAt(engine::AudioBuffer const* buffer, unsigned frame, unsigned channel) {
    return buffer->isCompressed() ? buffer->data()[channel] : buffer->data()[frame * buffer->getChannels() + channel];
}

// A device of a chosen kind: one that produces nothing of its own, an effect adding 1 to its audio input,
// an instrument playing a constant 100, or an instrument that also emits the notes it receives.
class TestDevice : public DeviceNode {
public:
    enum Kind { SILENT_PASS, ADD_ONE, INSTRUMENT, NOTE_INSTRUMENT };

    TestDevice(mvr::core::Device const* device, Kind kind)
        : DeviceNode(device, kind != SILENT_PASS, kind == NOTE_INSTRUMENT), mKind(kind), mAudio(BLOCK, 2),
          mNotes(12, 64) {
        std::unique_ptr<engine::Arguments> on(engine::Arguments::createWithBool(true));
        onMessage(EFFECTIVE_ACTIVE_MESSAGE, on.get());
    }

    engine::Outport* getOutport(unsigned int index) override {
        if (index == 0)
            return &mAudio;
        return index == 1 ? &mNotes : nullptr;
    }
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &TestDevice::processf);
    }
    bool hasPlayingNotes() const override { return mKind == NOTE_INSTRUMENT; }

    void processf(engine::Context const*) {
        if (takeClearBuffersPending())
            ++clears;
        ++blocks;
        engine::AudioBuffer const* in = getChainAudioInput() ? getChainAudioInput()->getBuffer() : nullptr;
        engine::AudioBuffer* out = mAudio.getBuffer();
        for (unsigned i = 0; i < BLOCK; ++i)
            for (unsigned c = 0; c < 2; ++c)
                out->data()[i * 2 + c] = mKind == ADD_ONE ? (in ? sampleAt(in, i, c) : 0.0f) + 1.0f : 100.0f;
        out->afterWrite(false);
        auto* notes = mNotes.getEventBuffer();
        notes->clear();
        if (mKind == NOTE_INSTRUMENT && getChainNoteInput() != nullptr)
            notes->copyEvents(getChainNoteInput()->getEventBuffer());
    }

    int clears = 0;
    int blocks = 0;

private:
    Kind mKind;
    engine::AudioOutport mAudio;
    engine::EventOutport mNotes;
};

// A chain model object that keeps the velocities its node reports.
class RecordingChain : public mvr::core::DeviceChain {
public:
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        if (message == EVENT_PLAYED_ON_ENGINE)
            played.push_back(arguments->getFloat(0));
    }
    std::vector<float> played;
};

class ChainNode : public componenttest::NodeChangeFixture {
protected:
    void SetUp() override {
        NodeChangeFixture::SetUp();
        chain = base::core::SmartPtr<RecordingChain>(new RecordingChain);
        chain->afterAllocation();
        for (pindra::core::PropertyDefinition* property :
             mvr::core::DeviceChainClass::getInstance()->getPropertyDefinitions())
            property->initWithDefaultInitialValue(chain.get());
        device = modeltest::withDefaults<mvr::core::NativeDevice>(mvr::core::NativeDeviceClass::getInstance());
        node.reset(new DeviceChainNode(chain.get()));
        node->init();
        engine::test::setFull(input, BLOCK, [](unsigned i, unsigned c) { return float(i + 1) + 0.5f * float(c); });
        node->connectInport(DeviceChainNode::AUDIO_INPUT, &input);
    }
    void TearDown() override {
        node.reset();
        idle();
        NodeChangeFixture::TearDown();
    }
    TestDevice* add(TestDevice::Kind kind) {
        auto* added = new TestDevice(device.get(), kind);
        node->addChildNode(DeviceChainNode::DEVICES, added, node->getDevices().getChildren().size());
        return added;
    }
    engine::AudioBuffer const* run() {
        node->process(engine.context());
        return static_cast<engine::AudioOutport*>(node->getOutport(0))->getBuffer();
    }
    void message(unsigned int id, engine::Arguments* arguments) {
        std::unique_ptr<engine::Arguments> owned(arguments);
        node->onMessage(id, owned.get());
    }

    engine::test::TestEngine engine{BLOCK};
    base::core::SmartPtr<RecordingChain> chain;
    base::core::SmartPtr<mvr::core::NativeDevice> device;
    std::unique_ptr<DeviceChainNode> node;
    engine::AudioOutport input{BLOCK, 2};
};

TEST_F(ChainNode, AnEmptyChainHandsItsInputOnSampleForSample) {
    EXPECT_FALSE(node->getProcessFunc().hasFunction()); // nothing to do: pass-through without running
    EXPECT_EQ(static_cast<engine::AudioOutport*>(node->getOutport(0))->getBuffer(), input.getBuffer());
    node->setInputHasRelevantData(0, true);
    ASSERT_TRUE(node->getProcessFunc().hasFunction());
    engine::AudioBuffer const* out = run();
    for (unsigned i = 0; i < BLOCK; ++i)
        for (unsigned c = 0; c < 2; ++c)
            ASSERT_EQ(sampleAt(out, i, c), sampleAt(input.getBuffer(), i, c)) << i;
}

TEST_F(ChainNode, DevicesWithoutAudioPassTheDelayedInputThrough) {
    TestDevice* pass = add(TestDevice::SILENT_PASS);
    node->setInputLatencyCompensationDelayInSamples(10);
    node->setInputHasRelevantData(0, true);
    engine::AudioBuffer const* out = run();
    EXPECT_EQ(pass->blocks, 1);
    for (unsigned i = 0; i < BLOCK; ++i)
        ASSERT_EQ(sampleAt(out, i, 0), i < 10 ? 0.0f : float(i - 10 + 1)) << i;
}

TEST_F(ChainNode, TheSwitchAtTheFirstInstrumentTakesTheAlternativeInputFromTheNextDeviceOn) {
    add(TestDevice::ADD_ONE);
    add(TestDevice::ADD_ONE);
    add(TestDevice::INSTRUMENT);
    add(TestDevice::ADD_ONE);
    engine::AudioOutport alternative(BLOCK, 2);
    engine::test::setCompressed(alternative, {7.0f, 7.0f});
    engine::test::BoolSource toggle;
    node->connectInport(DeviceChainNode::ALTERNATIVE_AUDIO_INPUT, &alternative);
    node->connectInport(DeviceChainNode::SWITCH_INPUT, toggle.port());
    message(mvr::core::DeviceChain::SET_POSITION_OF_FIRST_INSTRUMENT, engine::Arguments::createWithInt(2));
    EXPECT_EQ(node->getPositionOfFirstInstrument(), 2);
    node->setInputHasRelevantData(0, true);

    toggle.start(true);
    engine::AudioBuffer const* out = run();
    EXPECT_EQ(sampleAt(out, 0, 0), 8.0f);
    EXPECT_EQ(sampleAt(out, 100, 1), 8.0f);
    EXPECT_EQ(sampleAt(node->getPreFxOutport()->getBuffer(), 5, 0), 7.0f);

    toggle.start(false);
    out = run();
    EXPECT_EQ(sampleAt(out, 0, 0), 101.0f);
    EXPECT_EQ(sampleAt(node->getPreFxOutport()->getBuffer(), 5, 0), 100.0f);
}

TEST_F(ChainNode, TheLoudestNoteOnOfABlockIsReportedOnceNoteOffsNever) {
    engine::EventOutport notes(12, 64);
    node->connectInport(DeviceChainNode::NOTE_INPUT, &notes);
    message(mvr::core::DeviceChain::SET_OBSERVE_INPUT_EVENTS, engine::Arguments::createWithBool(true));
    node->setInputHasRelevantData(1, true);
    auto* buffer = static_cast<engine::EventBuffer<engine::NoteEvent>*>(notes.getEventBuffer());
    for (float velocity : {0.8f, 0.5f}) {
        engine::NoteEvent on;
        on.key = velocity > 0.6f ? 60 : 64;
        on.transition.value = velocity;
        buffer->addEvent(on);
    }
    run();
    buffer->clear();
    engine::NoteEvent off;
    off.type = engine::NoteEvent::NOTE_OFF;
    off.key = 60;
    off.transition.value = 1.0f;
    buffer->addEvent(off);
    run();
    idle();
    EXPECT_EQ(chain->played, (std::vector<float>{0.8f}));
}

TEST_F(ChainNode, RemovingANoteHoldingInstrumentMakesEveryDeviceClearItsBuffersNextBlock) {
    TestDevice* instrument = add(TestDevice::NOTE_INSTRUMENT);
    TestDevice* effect = add(TestDevice::ADD_ONE);
    node->setInputHasRelevantData(0, true);
    run(); // the additions themselves mark a clear
    EXPECT_EQ(effect->clears, 1);
    run();
    EXPECT_EQ(effect->clears, 1);
    node->removeChildNode(DeviceChainNode::DEVICES, instrument, 0);
    EXPECT_TRUE(node->isClearDevicesPending());
    run();
    EXPECT_EQ(effect->clears, 2);
    EXPECT_FALSE(node->isClearDevicesPending());
    delete instrument;
}

// A chain whose model has a preview note player and a pre-FX audio source: the player's notes join the
// chain's notes and wake it; the pre-FX source hears the undelayed input.
class ChainWithPreview : public ChainNode {
protected:
    void SetUp() override {
        ChainNode::SetUp();
        preview = modeltest::withDefaults<mvr::core::PreviewNotePlayer>(mvr::core::PreviewNotePlayerClass::getInstance());
        preFx = modeltest::withDefaults<mvr::core::SelectableAudioSource>(
            mvr::core::SelectableAudioSourceClass::getInstance());
        auto* definition = mvr::core::DeviceChainClass::getInstance();
        definition->getPreviewNotePlayerRelationshipDefinition()->initValue(chain.get(), preview.get());
        definition->getPreFxAudioOutputSourceRelationshipDefinition()->initValue(chain.get(), preFx.get());
        change([&] {
            node.reset(new DeviceChainNode(chain.get()));
            node->init();
        });
        node->connectInport(DeviceChainNode::AUDIO_INPUT, &input);
    }
    void TearDown() override {
        node.reset();
        change([&] {
            preview->deleteEngineObjectNode();
            preFx->deleteEngineObjectNode();
        });
        ChainNode::TearDown();
    }
    void play(unsigned int message, int key) {
        std::unique_ptr<engine::Arguments> arguments(engine::Arguments::createWithInt(0));
        arguments->addInt(key)->addFloat(0.7f);
        node->getPreviewNotePlayer()->onMessage(message, arguments.get());
    }
    std::vector<int> notesOut() {
        std::vector<int> types;
        auto const* notes = static_cast<engine::EventOutport*>(node->getOutport(1));
        for (unsigned k = 0; k < notes->getNumEvents(); ++k)
            types.push_back(notes->getEventAt<engine::NoteEvent>(k)->type * 1000 +
                            notes->getEventAt<engine::NoteEvent>(k)->key);
        return types;
    }

    base::core::SmartPtr<mvr::core::PreviewNotePlayer> preview;
    base::core::SmartPtr<mvr::core::SelectableAudioSource> preFx;
};

TEST_F(ChainWithPreview, APreviewNoteWakesTheChainAndReachesItsNoteOutputThenTheChainSleeps) {
    ASSERT_NE(node->getPreviewNotePlayer(), nullptr);
    EXPECT_EQ(node->getPreviewNotePlayer(), preview->getNode());
    EXPECT_FALSE(node->getProcessFunc().hasFunction());
    play(mvr::core::PreviewNotePlayerNode::START_NOTE, 62);
    ASSERT_TRUE(node->getProcessFunc().hasFunction());
    run();
    EXPECT_EQ(notesOut(), std::vector<int>{62});
    play(mvr::core::PreviewNotePlayerNode::STOP_NOTE, 62);
    run();
    EXPECT_EQ(notesOut(), std::vector<int>{1062});
    for (int i = 0; i < 3 && node->getProcessFunc().hasFunction(); ++i)
        run();
    EXPECT_FALSE(node->getProcessFunc().hasFunction());
}

TEST_F(ChainWithPreview, ThePreFxSourceHearsTheUndelayedInput) {
    ASSERT_NE(node->getPreFxSource(), nullptr);
    EXPECT_EQ(node->getPreFxSource(), preFx->getNode());
    node->setInputLatencyCompensationDelayInSamples(10);
    node->setInputHasRelevantData(0, true);
    engine::AudioBuffer const* out = run();
    EXPECT_EQ(sampleAt(out, 5, 0), 0.0f);
    ASSERT_NE(node->getPreFxSource()->getBuffer(), nullptr);
    EXPECT_EQ(sampleAt(node->getPreFxSource()->getBuffer(), 5, 0), 6.0f);
}

} // namespace
