// The device chain node: pass-through, delayed input, the switch at the first instrument, the played
// velocity report and the buffer clearing after a note-producing device left.
#include "src/main/model-cpp/device/DeviceChainNode.h"
#include "model-gen/mavro_core/AnalysisAtomClass.h"
#include "model-gen/mavro_core/DeviceChainClass.h"
#include "model-gen/mavro_core/DeviceChainMeterClass.h"
#include "model-gen/mavro_core/EngineAnalysisHelperClass.h"
#include "model-gen/mavro_core/EngineSharedMemoryHelperClass.h"
#include "model-gen/mavro_core/NoteLedAtomBase.h"
#include "model-gen/mavro_core/NoteLedAtomClass.h"
#include "model-gen/mavro_core/VuMeterAtomClass.h"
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
#include "src/main/cpp/processor/NoteMuteProcessor.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/cpp/test/ProcessorTestSupport.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelper.h"
#include "src/main/model-cpp/analysis/NoteLedAtomNode.h"
#include "src/main/model-cpp/analysis/VuMeterAtom.h"
#include "src/main/model-cpp/analysis/VuMeterNode.h"
#include "src/main/model-cpp/device/DeviceChain.h"
#include "src/main/model-cpp/device/DeviceChainMeter.h"
#include "src/main/model-cpp/device/DeviceChainMeterNode.h"
#include "src/main/model-cpp/device/NativeDevice.h"
#include "src/main/model-cpp/preview/PreviewNotePlayer.h"
#include "src/main/model-cpp/preview/PreviewNotePlayerNode.h"
#include "src/main/model-cpp/routing/IoBusNodes.h"
#include "src/main/model-cpp/routing/SelectableAudioSource.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

using mvr::core::DeviceChainNode;
using mvr::core::DeviceNode;

// The block length of the engine, of the test devices' buffers and of the sample loops. Some
// expected values rest on it as well, such as the meter peaks of 256 and 240, so changing it means
// working those out again.
constexpr unsigned BLOCK = 256;

// A compressed buffer holds one value per channel that stands for the whole block, so the frame is
// ignored there. Otherwise the channels are interleaved: frame 100 of channel 1 in a stereo buffer
// is element 201. Reading through this helper lets a test ignore which form the chain handed on.
float sampleAt(engine::AudioBuffer const* buffer, unsigned frame, unsigned channel) {
    return buffer->isCompressed() ? buffer->data()[channel] : buffer->data()[frame * buffer->getChannels() + channel];
}

// A device of a chosen kind: one that produces nothing of its own, an effect adding 1 to its audio input,
// an instrument playing a constant 100, or an instrument that also emits the notes it receives.
class TestDevice : public DeviceNode {
public:
    enum Kind { SILENT_PASS, ADD_ONE, INSTRUMENT, NOTE_INSTRUMENT };

    // The first flag given to the base is false for SILENT_PASS alone and the second is true for
    // NOTE_INSTRUMENT alone. They decide whether the chain takes this device's audio and notes or
    // passes its own on, whatever processf writes into the buffers.
    TestDevice(mvr::core::Device const* device, Kind kind)
        : DeviceNode(device, kind != SILENT_PASS, kind == NOTE_INSTRUMENT), mKind(kind), mAudio(BLOCK, 2),
          mNotes(12, 64) {
        std::unique_ptr<engine::Arguments> on(engine::Arguments::createWithBool(true));
        // Sent by hand because no model object sends it here: the device starts out active as soon
        // as it is built. The arguments are freed when the constructor ends.
        onMessage(EFFECTIVE_ACTIVE_MESSAGE, on.get());
    }

    // 0 is audio and 1 is notes, the same numbering the chain's own outports use in these tests.
    // Other indices give null.
    engine::Outport* getOutport(unsigned int index) override {
        if (index == 0)
            return &mAudio;
        return index == 1 ? &mNotes : nullptr;
    }
    // The options are ignored, so the device has something to run in every state and its block
    // counter shows whether the chain ran it.
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &TestDevice::processf);
    }
    // Fixed by the kind and not by notes actually received, so a test can remove an instrument
    // that counts as holding notes without playing any first.
    bool hasPlayingNotes() const override { return mKind == NOTE_INSTRUMENT; }

    void processf(engine::Context const*) {
        // Taking the mark also resets it: one request is counted once, and the next block without
        // a new request leaves the counter as it is.
        if (takeClearBuffersPending())
            ++clears;
        ++blocks;
        // Without a connected input the effect works on zeros, so ADD_ONE then yields a constant
        // 1.
        engine::AudioBuffer const* in = getChainAudioInput() ? getChainAudioInput()->getBuffer() : nullptr;
        engine::AudioBuffer* out = mAudio.getBuffer();
        // SILENT_PASS writes 100 here as well. The chain should not use that buffer, so a 100 at
        // the chain's output would show that it took audio from a device that claims to have none.
        for (unsigned i = 0; i < BLOCK; ++i)
            for (unsigned c = 0; c < 2; ++c)
                out->data()[i * 2 + c] = mKind == ADD_ONE ? (in ? sampleAt(in, i, c) : 0.0f) + 1.0f : 100.0f;
        out->afterWrite(false);
        auto* notes = mNotes.getEventBuffer();
        // Emptied in every block, also by the kinds that emit nothing, so that notes of the last
        // block are not heard twice.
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
    // The base is not called, so a report ends here and needs no client or connection. Messages
    // with other numbers are dropped.
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        if (message == EVENT_PLAYED_ON_ENGINE)
            played.push_back(arguments->getFloat(0));
    }
    std::vector<float> played;
};

// The node is built and driven by hand: the tests connect its inputs, hand it messages and process
// single blocks, which lets them look at it between any two steps.
class ChainNode : public componenttest::NodeChangeFixture {
protected:
    void SetUp() override {
        NodeChangeFixture::SetUp();
        // The class definition would create a plain DeviceChain, so this subclass is made with
        // new. That leaves two steps to do by hand, afterAllocation and the default of each
        // property, and both must come before the node is built from the chain.
        chain = base::core::SmartPtr<RecordingChain>(new RecordingChain);
        chain->afterAllocation();
        for (pindra::core::PropertyDefinition* property :
             mvr::core::DeviceChainClass::getInstance()->getPropertyDefinitions())
            property->initWithDefaultInitialValue(chain.get());
        // One model device serves all the TestDevices of a test; what tells them apart is their
        // kind, not their model.
        device = modeltest::withDefaults<mvr::core::NativeDevice>(mvr::core::NativeDeviceClass::getInstance());
        node.reset(new DeviceChainNode(chain.get()));
        node->init();
        // A ramp whose every sample differs within its channel: frame 0 is 1 on the left and 1.5
        // on the right, frame 5 is 6 and 6.5. It holds no 0, so silence from a delay cannot be
        // mistaken for input, and a shift by a single frame changes the value.
        engine::test::setFull(input, BLOCK, [](unsigned i, unsigned c) { return float(i + 1) + 0.5f * float(c); });
        node->connectInport(DeviceChainNode::AUDIO_INPUT, &input);
    }
    // The node is reset here and not left to the destructor, where members go in reverse order and
    // the input connected to it would be destroyed first. idle() then handles what the node has
    // left behind, before the base fixture closes down.
    void TearDown() override {
        node.reset();
        idle();
        NodeChangeFixture::TearDown();
    }
    // Appends at the end, so devices run in the order of the calls. The chain's node takes over
    // the new device; the returned pointer is for reading its counters, and is to be deleted by a
    // test only after taking the device out again.
    TestDevice* add(TestDevice::Kind kind) {
        auto* added = new TestDevice(device.get(), kind);
        node->addChildNode(DeviceChainNode::DEVICES, added, node->getDevices().getChildren().size());
        return added;
    }
    // The buffer is asked for after processing and on every call, because the outport may stand
    // for different buffers, even the input's own. A result kept from an earlier block may have
    // been overwritten by the next.
    engine::AudioBuffer const* run() {
        node->process(engine.context());
        return static_cast<engine::AudioOutport*>(node->getOutport(0))->getBuffer();
    }
    // Takes ownership of the arguments and frees them once the node has handled the message, so a
    // call can create them in place.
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
    // The very same buffer, not a copy: with nothing to run, the output points straight at the
    // input.
    EXPECT_EQ(static_cast<engine::AudioOutport*>(node->getOutport(0))->getBuffer(), input.getBuffer());
    // The node is told from outside whether an input carries something in this block: index 0 is
    // the audio input, 1 the note input. Once it is set there is work to do, even without devices,
    // and the samples must come out unchanged all the same.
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
    // The device is run although nothing is taken from it, so passing through does not mean
    // skipping it.
    EXPECT_EQ(pass->blocks, 1);
    // The first 10 frames come from the still empty delay line, then the ramp starts over: frame
    // 10 holds 1 and frame 12 holds 3.
    for (unsigned i = 0; i < BLOCK; ++i)
        ASSERT_EQ(sampleAt(out, i, 0), i < 10 ? 0.0f : float(i - 10 + 1)) << i;
}

// Without an input delay the lines are passed by; one that comes delays audio and notes alike from the
// next block on (the audio line starts empty), and once it goes both pass undelayed again.
TEST_F(ChainNode, AnInputDelayThatComesAndGoesDelaysAudioAndNotesOnlyWhileItHolds) {
    add(TestDevice::SILENT_PASS);
    engine::EventOutport notes(12, 64);
    node->connectInport(DeviceChainNode::NOTE_INPUT, &notes);
    node->setInputHasRelevantData(0, true);
    node->setInputHasRelevantData(1, true);
    auto* buffer = static_cast<engine::EventBuffer<engine::NoteEvent>*>(notes.getEventBuffer());
    auto const* notesOut = static_cast<engine::EventOutport const*>(node->getOutport(1));
    struct Step {
        int delay;
        int key;
    };
    // Each step has its own key, so a note left over from the step before would be noticed. When
    // the delay goes back to 0, the ten frames still in the line are dropped: the third block
    // begins with 1 and not with 247, the first value the second block held back.
    for (Step const step : {Step{0, 60}, Step{10, 62}, Step{0, 64}}) {
        SCOPED_TRACE(step.delay);
        node->setInputLatencyCompensationDelayInSamples(step.delay);
        buffer->clear();
        engine::NoteEvent on;
        on.key = step.key;
        // Event times have 256 units to a sample, so this is sample 5. The number equals BLOCK by
        // chance and does not depend on it.
        on.time = 5 * 256;
        on.transition.value = 0.5f;
        buffer->addEvent(on);
        engine::NoteEvent off = on;
        off.type = engine::NoteEvent::NOTE_OFF;
        off.time = 20 * 256;
        buffer->addEvent(off);
        engine::AudioBuffer const* out = run();
        for (unsigned i = 0; i < BLOCK; ++i) {
            // Signed on purpose: i is unsigned, and the casts keep the subtraction and the
            // comparison with the delay in int.
            float const expected = int(i) < step.delay ? 0.0f : float(int(i) - step.delay + 1);
            ASSERT_EQ(sampleAt(out, i, 0), expected) << i;
        }
        ASSERT_EQ(notesOut->getNumEvents(), 2u);
        for (unsigned k = 0; k < 2; ++k) {
            auto const* event = notesOut->getEventAt<engine::NoteEvent>(k);
            EXPECT_EQ(event->key, step.key);
            EXPECT_EQ(event->type, k == 0 ? engine::NoteEvent::NOTE_ON : engine::NoteEvent::NOTE_OFF);
            // The delay is given in samples and has to be scaled to time units. With a delay of 10
            // the note-on moves from 5 * 256 = 1280 to 15 * 256 = 3840 and the note-off from
            // sample 20 to 30, so both stay within the block.
            EXPECT_EQ(event->time, ((k == 0 ? 5 : 20) + step.delay) * 256);
        }
        EXPECT_EQ(node->getInputAudioDelay(), step.delay);
    }
}

TEST_F(ChainNode, TheSwitchAtTheFirstInstrumentTakesTheAlternativeInputFromTheNextDeviceOn) {
    add(TestDevice::ADD_ONE);
    add(TestDevice::ADD_ONE);
    add(TestDevice::INSTRUMENT);
    add(TestDevice::ADD_ONE);
    engine::AudioOutport alternative(BLOCK, 2);
    // One value per channel for the whole block, which also runs the switch with a compressed
    // buffer on one side and a full one on the other.
    engine::test::setCompressed(alternative, {7.0f, 7.0f});
    engine::test::BoolSource toggle;
    node->connectInport(DeviceChainNode::ALTERNATIVE_AUDIO_INPUT, &alternative);
    node->connectInport(DeviceChainNode::SWITCH_INPUT, toggle.port());
    // Index 2 is the instrument, the third device. The switch sits behind it, so of the four
    // devices just the last one hears the alternative input.
    message(mvr::core::DeviceChain::SET_POSITION_OF_FIRST_INSTRUMENT, engine::Arguments::createWithInt(2));
    EXPECT_EQ(node->getPositionOfFirstInstrument(), 2);
    node->setInputHasRelevantData(0, true);

    toggle.start(true);
    engine::AudioBuffer const* out = run();
    // 7 from the alternative input plus 1 from the last effect. The instrument's 100 is left out
    // entirely and not mixed in.
    EXPECT_EQ(sampleAt(out, 0, 0), 8.0f);
    EXPECT_EQ(sampleAt(out, 100, 1), 8.0f);
    // The pre-FX outport gives the signal at the switch, before the last effect: 7 while the
    // switch is on and the instrument's 100 while it is off.
    EXPECT_EQ(sampleAt(node->getPreFxOutport()->getBuffer(), 5, 0), 7.0f);

    toggle.start(false);
    out = run();
    // The instrument's 100 plus 1. The two effects before it leave no trace, because this
    // instrument ignores its audio input.
    EXPECT_EQ(sampleAt(out, 0, 0), 101.0f);
    EXPECT_EQ(sampleAt(node->getPreFxOutport()->getBuffer(), 5, 0), 100.0f);
}

TEST_F(ChainNode, TheLoudestNoteOnOfABlockIsReportedOnceNoteOffsNever) {
    engine::EventOutport notes(12, 64);
    node->connectInport(DeviceChainNode::NOTE_INPUT, &notes);
    // Needed because observing is off by default.
    message(mvr::core::DeviceChain::SET_OBSERVE_INPUT_EVENTS, engine::Arguments::createWithBool(true));
    node->setInputHasRelevantData(1, true);
    auto* buffer = static_cast<engine::EventBuffer<engine::NoteEvent>*>(notes.getEventBuffer());
    // The louder note comes first, so reporting the last one would give 0.5, and reporting each
    // would give two values.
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
    // Louder than both note-ons, so a node that looked at velocities without looking at the type
    // would report 1.
    off.transition.value = 1.0f;
    buffer->addEvent(off);
    run();
    // The report is not expected at the chain object before this; the node hands it over during
    // the block and idle() lets it arrive.
    idle();
    EXPECT_EQ(chain->played, (std::vector<float>{0.8f}));
}

// The merge and the mute at the chain's ends sit out blocks in which no note arrives and none sounds:
// a note after such blocks still leaves in its own block, the output is empty again in the next, and a
// note-off of a note let through leaves while the notes that never came are not ended.
TEST_F(ChainNode, NotesAfterBlocksWithoutNotesLeaveInTheirBlockAndTheOutputEmptiesAfter) {
    add(TestDevice::ADD_ONE);
    engine::EventOutport notes(12, 64);
    node->connectInport(DeviceChainNode::NOTE_INPUT, &notes);
    node->setInputHasRelevantData(0, true);
    auto* buffer = static_cast<engine::EventBuffer<engine::NoteEvent>*>(notes.getEventBuffer());
    auto const* out = static_cast<engine::EventOutport const*>(node->getOutport(1));
    // (type, key) of each note event.
    using Notes = std::vector<std::pair<int32_t, int>>;
    constexpr int32_t ON = engine::NoteEvent::NOTE_ON;
    constexpr int32_t OFF = engine::NoteEvent::NOTE_OFF;
    // What goes in during one block, what must leave in the same block, and whether the mute
    // counts a note as sounding once the block is over.
    struct Block {
        char const* what;
        Notes in;
        Notes out;
        bool sounding;
    };
    Block const blocks[] = {
        {"no notes yet", {}, {}, false},
        {"still none", {}, {}, false},
        {"the note-on in its block", {{ON, 60}}, {{ON, 60}}, true},
        {"the block after", {}, {}, true},
        {"and one more", {}, {}, true},
        {"only the note-off of the note let through", {{OFF, 60}, {OFF, 62}}, {{OFF, 60}}, false},
        {"empty again", {}, {}, false},
    };
    for (Block const& block : blocks) {
        buffer->clear();
        for (auto const& [type, key] : block.in) {
            engine::NoteEvent event;
            event.type = type;
            event.key = key;
            event.transition.value = 0.7f;
            buffer->addEvent(event);
        }
        // Set anew for each block, as it would be in a running engine: the empty blocks say that
        // no notes come, which is what allows the note processors to sit them out. The audio input
        // keeps the chain itself running.
        node->setInputHasRelevantData(1, !block.in.empty());
        run();
        Notes got;
        for (unsigned k = 0; k < out->getNumEvents(); ++k)
            got.emplace_back(out->getEventAt<engine::NoteEvent>(k)->type, out->getEventAt<engine::NoteEvent>(k)->key);
        EXPECT_EQ(got, block.out) << block.what;
        EXPECT_EQ(node->getNoteMute()->hasPlayingNotes(), block.sounding) << block.what;
    }
}

TEST_F(ChainNode, RemovingANoteHoldingInstrumentMakesEveryDeviceClearItsBuffersNextBlock) {
    // This kind reports playing notes at all times, which is what makes its removal call for a
    // clear.
    TestDevice* instrument = add(TestDevice::NOTE_INSTRUMENT);
    TestDevice* effect = add(TestDevice::ADD_ONE);
    node->setInputHasRelevantData(0, true);
    run(); // the additions themselves mark a clear
    // Two additions before the first block lead to one clear, and the second block adds none, so
    // the mark is used up by the block that follows it.
    EXPECT_EQ(effect->clears, 1);
    run();
    EXPECT_EQ(effect->clears, 1);
    // The mark is set at once and acted on in the next block. The effect stays in the chain and
    // still has to clear, since its buffers may hold the tail of notes whose instrument is gone.
    node->removeChildNode(DeviceChainNode::DEVICES, instrument, 0);
    EXPECT_TRUE(node->isClearDevicesPending());
    run();
    EXPECT_EQ(effect->clears, 2);
    EXPECT_FALSE(node->isClearDevicesPending());
    // Taking the node out returns its ownership to the caller, so the chain will not delete it any
    // more.
    delete instrument;
}

// A chain whose model has a preview note player and a pre-FX audio source: the player's notes join the
// chain's notes and wake it; the pre-FX source hears the undelayed input.
class ChainWithPreview : public ChainNode {
protected:
    // The base has already built a node from a chain without these two parts. They are set on the
    // model first and the node is then built again, so it finds them from the start. The new node
    // has no connections, hence the input is connected once more.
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
    // The chain's node uses the nodes of the player and the source, so it goes first. The reset in
    // the base then finds nothing left to do, while the rest of its teardown still applies.
    void TearDown() override {
        node.reset();
        change([&] {
            preview->deleteEngineObjectNode();
            preFx->deleteEngineObjectNode();
        });
        ChainNode::TearDown();
    }
    // Goes straight to the player's node and so takes effect at once, without a change. The player
    // takes its arguments by position: the key has to be the second and the velocity, here 0.7,
    // the third.
    void play(unsigned int message, int key) {
        std::unique_ptr<engine::Arguments> arguments(engine::Arguments::createWithInt(0));
        arguments->addInt(key)->addFloat(0.7f);
        node->getPreviewNotePlayer()->onMessage(message, arguments.get());
    }
    // Packs type and key into one number for a short comparison: a note-on of key 62 gives 62 and
    // its note-off 1062. It reads the output of the last block, so it has to be called before the
    // next run().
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
    // No input was marked as carrying data, so the player alone has woken the chain.
    ASSERT_TRUE(node->getProcessFunc().hasFunction());
    run();
    EXPECT_EQ(notesOut(), std::vector<int>{62});
    play(mvr::core::PreviewNotePlayerNode::STOP_NOTE, 62);
    run();
    EXPECT_EQ(notesOut(), std::vector<int>{1062});
    // Allows up to three blocks for the chain to settle after the note-off, without fixing the
    // number. The bound keeps a chain that does not go to sleep from looping here; the check below
    // then fails.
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
    // Frame 5 lies within the 10 delayed frames and is still silent at the output, while the
    // source already hears the ramp's 6 at the same frame. Tapping behind the delay would give 0
    // there too.
    EXPECT_EQ(sampleAt(out, 5, 0), 0.0f);
    ASSERT_NE(node->getPreFxSource()->getBuffer(), nullptr);
    EXPECT_EQ(sampleAt(node->getPreFxSource()->getBuffer(), 5, 0), 6.0f);
}

// A chain whose model has an input meter with a watched VU meter and note LED.
class ChainWithMeter : public ChainNode {
protected:
    // Built from the inside out: the atoms get their helpers, the meter its atoms, the chain its
    // meter, and then the node is made anew so that it sees all of them.
    void SetUp() override {
        ChainNode::SetUp();
        vu = watched(modeltest::withDefaults<mvr::core::VuMeterAtom>(mvr::core::VuMeterAtomClass::getInstance()));
        led = watched(modeltest::withDefaults<mvr::core::NoteLedAtomBase>(mvr::core::NoteLedAtomClass::getInstance()));
        meter = modeltest::withDefaults<mvr::core::DeviceChainMeter>(mvr::core::DeviceChainMeterClass::getInstance());
        auto* meterDefinition = mvr::core::DeviceChainMeterClass::getInstance();
        meterDefinition->getVuMeterRelationshipDefinition()->initValue(meter.get(), vu.get());
        meterDefinition->getNoteTriggerLedRelationshipDefinition()->initValue(meter.get(), led.get());
        mvr::core::DeviceChainClass::getInstance()->getInputMeterRelationshipDefinition()->initValue(chain.get(),
                                                                                                   meter.get());
        change([&] {
            node.reset(new DeviceChainNode(chain.get()));
            node->init();
        });
        node->connectInport(DeviceChainNode::AUDIO_INPUT, &input);
        node->connectInport(DeviceChainNode::NOTE_INPUT, &notes);
    }
    // The meter's node is the one deleted by name; the nodes of its VU meter and LED were built
    // within it. The chain's node, which holds on to the meter, has to go before it.
    void TearDown() override {
        node.reset();
        change([&] { meter->deleteEngineObjectNode(); });
        ChainNode::TearDown();
    }
    // Gives the atom a helper that says the engine should update it, which is what counts as
    // watched here. It has to be done before the nodes are built.
    template <typename T>
    base::core::SmartPtr<T> watched(base::core::SmartPtr<T> atom) {
        auto helper = modeltest::withDefaults<mvr::core::EngineSharedMemoryHelper>(
                mvr::core::EngineSharedMemoryHelperClass::getInstance());
        mvr::core::EngineAnalysisHelperClass::getInstance()->getShouldBeUpdatedByEngineAttributeDefinition()->initValue(
                helper.get(), true);
        mvr::core::AnalysisAtomClass::getInstance()->getEngineAnalysisHelperRelationshipDefinition()->initValue(
                atom.get(), helper.get());
        // Keeps the helper alive for the whole test, whatever the atom does with the pointer it
        // was given.
        helpers.push_back(helper);
        return atom;
    }
    // Adds to what the buffer already holds and does not clear it, so a second call in one test
    // would send the first note again.
    void noteOn(int key) {
        engine::NoteEvent on;
        on.type = engine::NoteEvent::NOTE_ON;
        on.key = key;
        on.transition.value = 0.5f;
        notes.getEventBuffer()->appendRecord(&on);
    }

    base::core::SmartPtr<mvr::core::VuMeterAtom> vu;
    base::core::SmartPtr<mvr::core::NoteLedAtomBase> led;
    base::core::SmartPtr<mvr::core::DeviceChainMeter> meter;
    std::vector<base::core::SmartPtr<mvr::core::EngineSharedMemoryHelper>> helpers;
    engine::EventOutport notes{12, 16};
};

TEST_F(ChainWithMeter, TheMeterNodeIsTheMetersNodeAndItsAtomsNodesAreBuiltInIt) {
    mvr::core::DeviceChainMeterNode* meterNode = node->getInputMeter();
    ASSERT_NE(meterNode, nullptr);
    EXPECT_EQ(meterNode, meter->getNode());
    ASSERT_NE(meterNode->getVuMeter(), nullptr);
    ASSERT_NE(meterNode->getNoteLed(), nullptr);
    EXPECT_EQ(meterNode->getVuMeter(), vu->getNode());
    EXPECT_EQ(meterNode->getNoteLed(), led->getNode());
    // The parents form a chain from atom to meter to device chain, so each node is run as a part
    // of the one above it.
    EXPECT_EQ(meterNode->getVuMeter()->getParentProcessable(), meterNode);
    EXPECT_EQ(meterNode->getParentProcessable(), node.get());
}

// The meter reads what the devices read: the input after the latency compensation, before any device.
TEST_F(ChainWithMeter, TheMeterMeasuresTheDelayedInputBeforeTheDevices) {
    struct Case {
        int delay;
        float peak; // of the first block on the left channel: the ramp 1 .. 256, delayed
    };
    bool first = true;
    for (Case c : {Case{0, 256.0f}, Case{16, 240.0f}}) {
        // The delay line and the measured peak carry over from block to block, so the second case
        // needs a new node and not just another delay.
        if (!first) {
            TearDown();
            SetUp();
        }
        first = false;
        add(TestDevice::ADD_ONE);
        node->setInputLatencyCompensationDelayInSamples(c.delay);
        node->setInputHasRelevantData(0, true);
        mvr::core::DeviceChainMeterNode* meterNode = node->getInputMeter();
        ASSERT_TRUE(meterNode->validateAudioIn(static_cast<engine::AudioOutport*>(node->getOutport(0))));
        ASSERT_TRUE(node->getProcessFunc().hasFunction());
        engine::AudioBuffer const* out = run();
        // The last frame of the ramp is 256. Without delay the effect makes it 257, and with 16 it
        // makes 240 into 241.
        EXPECT_EQ(sampleAt(out, BLOCK - 1, 0), float(BLOCK - c.delay) + 1.0f) << "the device ran after the meter";
        // One less than the output's last sample, which proves the tap lies before the effect.
        // With a delay of 16 the values 241 to 256 have not left the line yet, so 240 is the
        // highest; an undelayed tap would still read 256.
        EXPECT_FLOAT_EQ(meterNode->getVuMeter()->getPeak(0), c.peak) << "delay " << c.delay;
    }
}

TEST_F(ChainWithMeter, TheLedFollowsTheInputNotesAndStoppingTheChainClearsTheReadouts) {
    mvr::core::DeviceChainMeterNode* meterNode = node->getInputMeter();
    EXPECT_FALSE(meterNode->validateNoteIn(&notes)) << "the LED reads the delayed notes, not the raw input";
    ASSERT_NE(meterNode->getNoteLed()->getInput(), nullptr);
    // Starting the chain's node reaches down to the meter and on to its VU meter, without a
    // separate call for them.
    node->startProcessing();
    EXPECT_TRUE(meterNode->isProcessing());
    EXPECT_TRUE(meterNode->getVuMeter()->isProcessing());
    node->setInputHasRelevantData(0, true);
    node->setInputHasRelevantData(1, true);
    noteOn(60);
    run();
    EXPECT_TRUE(meterNode->getNoteLed()->isLit());
    EXPECT_GT(meterNode->getVuMeter()->getPeak(0), 0.0f);

    // The readouts must fall back at once, with no further block: a stopped chain processes
    // nothing that could let them decay, and a lit LED would stay lit.
    node->stopProcessing();
    EXPECT_FALSE(meterNode->isProcessing());
    EXPECT_FALSE(meterNode->getNoteLed()->isProcessing());
    EXPECT_FALSE(meterNode->getNoteLed()->isLit());
    EXPECT_EQ(meterNode->getVuMeter()->getPeak(0), 0.0f);
    EXPECT_EQ(meterNode->getVuMeter()->getMeanSquare(1), 0.0f);
}

// A watched meter with a connected input has work of its own: the chain runs for it.
TEST_F(ChainWithMeter, AWatchedMeterKeepsAnOtherwiseIdleChainRunning) {
    EXPECT_TRUE(node->getInputMeter()->getProcessFunc().hasFunction());
    EXPECT_TRUE(node->getProcessFunc().hasFunction());
}

} // namespace

// The chain's node holds its devices' nodes: retired on its own while chain and device live, it destroys
// them, and the device forgets its node instead of pointing at a freed one; a device taken out of the
// chain owns its node again and keeps it when the chain's node goes.
class ChainNodeHolding : public componenttest::NodeChangeFixture {
protected:
    // Has to be there before any node is made, as the nodes build their processors for it. No node
    // is held here, since in this test the chain creates and retires its own.
    engine::test::TestEngine engine{BLOCK};
};

TEST_F(ChainNodeHolding, TheChainsNodeHoldsItsDevicesNodesAndTheDevicesForgetThemWhenItGoes) {
    auto chain = modeltest::withDefaults<mvr::core::DeviceChain>(mvr::core::DeviceChainClass::getInstance());
    auto device = modeltest::withDefaults<mvr::core::NativeDevice>(mvr::core::NativeDeviceClass::getInstance());
    // The device is in both lists before the chain has a node, so the node must pick up its
    // children when it is created and not from add records.
    change([&] {
        chain->doAddDevice(device.get(), 0);
        chain->doAddPlaybackDevice(device.get(), 0);
        chain->createEngineObjectNodeHierarchy();
    });
    auto* chainNode = dynamic_cast<DeviceChainNode*>(chain->getNode());
    ASSERT_NE(chainNode, nullptr);
    ASSERT_TRUE(device->hasNode());
    EXPECT_EQ(chainNode->getDevices().getChildAt(0), device->getNode());
    // Only the chain is asked to drop its node. The device's node goes along because the chain's
    // node owns it, and idle() is needed before the result can be seen.
    change([&] { chain->deleteEngineObjectNode(); });
    idle();
    EXPECT_FALSE(device->hasNode()) << "the device's node went with the chain's";
    // The device model survived and is still in the list, so building the hierarchy again gives it
    // a fresh node, held as before.
    change([&] { chain->createEngineObjectNodeHierarchy(); });
    chainNode = dynamic_cast<DeviceChainNode*>(chain->getNode());
    ASSERT_NE(chainNode, nullptr);
    ASSERT_TRUE(device->hasNode());
    EXPECT_EQ(chainNode->getDevices().getChildAt(0), device->getNode());
    // Out of the list the device owns its node: the chain's node no longer takes it along.
    change([&] { chain->doRemovePlaybackDevice(device.get(), 0, false); });
    idle();
    // Kept to compare addresses later: the device must have this very node after the chain's is
    // gone, not one that was built again.
    mvr::core::EngineObjectNode* const own = device->getNode();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(chainNode->getDevices().getChildren().size(), 0u);
    change([&] { chain->deleteEngineObjectNode(); });
    idle();
    EXPECT_EQ(device->getNode(), own);
    // The device still has a node of its own here, so the last references are released within a
    // change, and idle() finishes what that sets off before the fixture closes.
    change([&] {
        chain = nullptr;
        device = nullptr;
    });
    idle();
}
