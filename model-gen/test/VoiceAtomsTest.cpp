// The monophonic note voice (gate bytes, choke against note-on, the 0.99 fade, keytrack applied at
// once), the voice combiner and sum (fade-out clamp, the release position in the envelope, true mono,
// silence when every voice sleeps, fading into any channel count) and the last-voice atoms (following
// the newest voice, growing the source vector, a channel count without a null port).
#include "model-gen/mavro_common_atoms/AudioVoiceCombinerAtomClass.h"
#include "model-gen/mavro_common_atoms/LastVoiceAudioAtomClass.h"
#include "model-gen/mavro_common_atoms/LastVoiceIntEventAtomClass.h"
#include "model-gen/mavro_common_atoms/MonophonicNoteVoiceAtomClass.h"
#include "model-gen/mavro_core/ChannelCount.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/DocumentRootNodeTestSupport.h"
#include "model-gen/test/MessageRecordingNode.h"
#include "model-gen/test/ModelTestSupport.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/PortList.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"
#include "src/main/model-cpp/atoms/voice/AudioVoiceCombinerAtom.h"
#include "src/main/model-cpp/atoms/voice/AudioVoiceCombinerProcessor.h"
#include "src/main/model-cpp/atoms/voice/AudioVoiceSumAtom.h"
#include "src/main/model-cpp/atoms/voice/AudioVoiceSumProcessor.h"
#include "src/main/model-cpp/atoms/voice/LastVoiceAtomNode.h"
#include "src/main/model-cpp/atoms/voice/LastVoiceAudioAtom.h"
#include "src/main/model-cpp/atoms/voice/LastVoiceIntEventAtom.h"
#include "src/main/model-cpp/atoms/voice/MonophonicNoteVoiceAtom.h"
#include "src/main/model-cpp/atoms/voice/MonophonicNoteVoiceAtomProcessor.h"
#include "src/main/model-cpp/atoms/voice/VoiceReducerAtomNode.h"
#include "src/main/model-cpp/component/AbstractAtomNode.h"
#include "src/main/model-cpp/component/GenericModuleNodeVoiceMask.h"
#include "src/main/model-cpp/component/RootGenericModuleNode.h"
#include "src/main/model-cpp/device/PluginRootGenericModule.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

using base::core::SmartPtr;
using mvr::common_atoms::AbstractMonophonicVoiceAtomProcessor;
using mvr::common_atoms::AudioVoiceCombinerProcessor;
using mvr::common_atoms::MonophonicNoteVoiceAtomProcessor;
using mvr::core::SleepState;

// Length of one processing chunk. Engine and input buffers are sized by it, and expectations such
// as gain[127] for the last frame depend on it.
constexpr unsigned FRAMES = 128;

// Sets each property the definition lists to its default value. The definition must be the one of
// the object's own class.
template <typename T>
void withDefaults(T* object, pindra::core::ClassDefinition* definition) {
    for (pindra::core::PropertyDefinition* property : definition->getPropertyDefinitions())
        property->initWithDefaultInitialValue(object);
}

engine::PortList ports(std::vector<engine::PortType> const& types) {
    engine::PortList list(types.size());
    for (size_t i = 0; i < types.size(); ++i)
        list[i] = types[i];
    return list;
}

// Event times count in 1/256 of a frame, so sample 3 becomes 768. In these tests type 0 starts a
// note and type 1 ends it.
engine::NoteEvent note(int type, int key, float value = 1.0f, int sample = 0) {
    engine::NoteEvent e;
    e.time = sample * 256;
    e.type = type;
    e.key = key;
    e.transition.value = value;
    return e;
}

// Returns the buffer as plain samples, with channels interleaved. The vector has eight floats of
// spare room while expandTo writes and is then cut back, so callers get exactly FRAMES times
// channels values.
std::vector<float> samplesOf(engine::AudioBuffer const* buffer, unsigned channels = 1) {
    std::vector<float> out(size_t(FRAMES) * channels + 8);
    buffer->expandTo(out.data(), FRAMES * channels);
    out.resize(size_t(FRAMES) * channels);
    return out;
}

struct VoiceAtomsFixture : componenttest::NodeChangeFixture {
    void SetUp() override {
        NodeChangeFixture::SetUp();
        engine = std::make_unique<rootnodetest::TestEngine>(nullptr, FRAMES);
    }
    // Undoes SetUp in reverse: pending work runs while the engine still exists, then the engine
    // goes, then the base fixture.
    void TearDown() override {
        idle();
        engine.reset();
        NodeChangeFixture::TearDown();
    }
    engine::Context const* context() { return engine->context(); }

    std::unique_ptr<rootnodetest::TestEngine> engine;
};

// --- monophonic note voice ---

// An atom whose node writes down the messages it gets.
class JournalingAtomNode final : public mvr::core::AbstractAtomNode {
public:
    using AbstractAtomNode::AbstractAtomNode;
    // Notes the message number first and then hands the message on, so the node still does its
    // normal work.
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        messages.push_back(message);
        AbstractAtomNode::onMessage(message, arguments);
    }
    std::vector<unsigned int> messages;
};

// Makes the node hierarchy start with a journaling node, which is what allows the keytrack test to
// cast the created node to that class.
class JournalingMonophonicAtom final : public mvr::common_atoms::MonophonicNoteVoiceAtom {
public:
    mvr::core::EngineObjectNode* doCreateNode() override { return new JournalingAtomNode(this); }
};

// Drives a voice processor directly, one chunk per play(). The node member stays empty until a
// test asks the atom for one, because the processor here runs without it.
class MonophonicNoteVoiceTest : public VoiceAtomsFixture {
protected:
    void SetUp() override {
        VoiceAtomsFixture::SetUp();
        atom = componenttest::makeJournaling<JournalingMonophonicAtom>();
        withDefaults(atom.get(), mvr::common_atoms::MonophonicNoteVoiceAtomClass::getInstance());
        // One note event input of type 12; output 0 carries gate events (14) and the six others
        // are mono signals (0).
        spec = std::make_unique<engine::ProcessorSpecification>(atom->getProcessorCreator(), ports({12}),
                                                                ports({14, 0, 0, 0, 0, 0, 0}), 0);
        // Set before the processor is constructed from the specification, so the atom is already
        // known when the constructor runs.
        spec->setComponent(atom.get());
        voice = std::make_unique<MonophonicNoteVoiceAtomProcessor>(*spec, engine::ProcessorEnvironment(1, 0));
        voice->connectInport(0, &source);
    }
    void TearDown() override {
        // The voice is connected to the source port and was built from the specification, both
        // members of this fixture, so it is removed while they still exist.
        voice.reset();
        node.reset();
        atom = nullptr;
        VoiceAtomsFixture::TearDown();
    }
    // Runs one chunk with exactly these events, in the order given; nothing is sorted. The buffer
    // is emptied afterwards so that the next chunk does not see them again. An empty list still
    // advances the voice by one chunk.
    void play(std::vector<engine::NoteEvent> const& events) {
        auto* buffer = source.getEventBuffer();
        buffer->clear();
        for (engine::NoteEvent const& e : events)
            buffer->appendRecord(&e);
        voice->processf(context());
        buffer->clear();
    }
    // One row per gate event of the last chunk: time in 1/256 frames, open or closed, key,
    // velocity byte, flag and channel.
    std::vector<std::vector<int>> gates() {
        std::vector<std::vector<int>> out;
        auto* buffer = static_cast<engine::EventOutport*>(voice->getOutport(0))->getEventBuffer();
        for (unsigned i = 0; i < buffer->getCount(); ++i) {
            auto const* g = static_cast<engine::NoteTriggerEvent const*>(buffer->getRecord(i));
            out.push_back({g->time, g->data[0], g->data[1], g->data[2], g->data[3], g->data[4]});
        }
        return out;
    }
    // Works for the signal outputs only. Index 0 is the gate's event port, and the unchecked cast
    // would misread it.
    std::vector<float> port(unsigned index) {
        return samplesOf(static_cast<engine::AudioOutport*>(voice->getOutport(index))->getBuffer());
    }

    SmartPtr<JournalingMonophonicAtom> atom;
    std::unique_ptr<engine::ProcessorSpecification> spec;
    std::unique_ptr<MonophonicNoteVoiceAtomProcessor> voice;
    std::unique_ptr<JournalingAtomNode> node;
    engine::EventOutport source{12, 64};
};

// A velocity of 0.0 must come out as byte 1 and 1.0 as byte 127, so even the softest note-on does
// not carry a zero.
TEST_F(MonophonicNoteVoiceTest, GateRecordsCarryTheVelocityByte) {
    engine::NoteEvent on = note(0, 60, 0.0f, 3);
    on.flagB = 2;
    on.channel = 5;
    play({on});
    EXPECT_EQ((std::vector<std::vector<int>>{{3 * 256, 1, 60, 1, 2, 5}}), gates());
    play({note(1, 62, 1.0f, 1)}); // another key: nothing changes
    EXPECT_TRUE(gates().empty());
    EXPECT_EQ(60, voice->getCurrentNote());
    // Start and end of a note within one chunk give two rows at their own times. The closing row
    // has state 0 and key 0.
    play({note(0, 64, 1.0f, 0), note(1, 64, 1.0f, 9)});
    EXPECT_EQ((std::vector<std::vector<int>>{{0, 1, 64, 127, 0, 0}, {9 * 256, 0, 0, 127, 0, 0}}), gates());
    EXPECT_EQ(-1, voice->getCurrentNote());
    // The pitch stays at 64 after the note has ended, so a release that is still sounding keeps
    // its pitch.
    EXPECT_FLOAT_EQ(64.0f, port(AbstractMonophonicVoiceAtomProcessor::PITCH).back());
    EXPECT_FLOAT_EQ(1.0f, port(AbstractMonophonicVoiceAtomProcessor::GAIN).back()); // 0 dB
}

// A note-on and a choke share sample 10, tried in both orders. The choke must win either way,
// leaving no current note.
TEST_F(MonophonicNoteVoiceTest, AChokeBeatsANoteOnAtTheSameTimeAndFadesByPointNineNinePerFrame) {
    play({note(0, 60)});
    ASSERT_EQ(60, voice->getCurrentNote());
    for (bool chokeFirst : {false, true}) {
        SCOPED_TRACE(chokeFirst);
        engine::NoteEvent choke = note(AbstractMonophonicVoiceAtomProcessor::NOTE_CHOKE, 60, 0, 10);
        engine::NoteEvent on = note(0, 62, 1.0f, 10);
        if (chokeFirst)
            play({choke, on});
        else
            play({on, choke});
        EXPECT_EQ(-1, voice->getCurrentNote());
        std::vector<float> gain = port(AbstractMonophonicVoiceAtomProcessor::GAIN);
        // The curve is checked on the first pass only. There the voice starts open at full gain,
        // while the second pass begins with the voice already choked by the end of the first.
        if (!chokeFirst) {
            EXPECT_EQ((std::vector<std::vector<int>>{{10 * 256, 0, 0, 1, 0, 0}}), gates());
            EXPECT_FLOAT_EQ(1.0f, gain[9]);
            EXPECT_FLOAT_EQ(0.99f, gain[10]);
            EXPECT_NEAR(std::pow(0.99f, 2), gain[11], 1e-6);
            // The first factor is applied on frame 10 itself, so frame 127 has 127 - 10 + 1 = 118
            // factors, about 0.31.
            EXPECT_NEAR(std::pow(0.99, 118), gain[127], 1e-5);
        }
        // Opens the voice again and chokes it once more, so each pass ends in the same state, with
        // a fade still under way for the empty chunks after the loop.
        play({note(0, 60)});
        play({note(AbstractMonophonicVoiceAtomProcessor::NOTE_CHOKE, 60, 0, 10)});
    }
    // A choke while closed does not reopen; a later note-on does.
    for (int i = 0; i < 100; ++i)
        play({});
    // A hundred empty chunks are 12800 frames, and 0.99 to that power is far below the smallest
    // float. The fade has ended by then, and the state must say so.
    EXPECT_EQ(AbstractMonophonicVoiceAtomProcessor::Choke::CLOSED, voice->getChoke().getState());
    play({note(AbstractMonophonicVoiceAtomProcessor::NOTE_CHOKE, 60, 0, 1)});
    EXPECT_FLOAT_EQ(0.0f, port(AbstractMonophonicVoiceAtomProcessor::GAIN).back());
    play({note(0, 61, 1.0f, 20)});
    std::vector<float> gain = port(AbstractMonophonicVoiceAtomProcessor::GAIN);
    // The new note opens at its own sample without a ramp: silent through frame 19, full gain from
    // frame 20.
    EXPECT_FLOAT_EQ(0.0f, gain[19]);
    EXPECT_FLOAT_EQ(1.0f, gain[20]);
}

// The first half sends the message straight to the processor and watches the pitch. The second
// half works on the atom and its node and looks only at which messages are sent.
TEST_F(MonophonicNoteVoiceTest, KeytrackReachesTheRunningProcessorAndTheModelSendsOnlyChanges) {
    play({note(0, 60)});
    EXPECT_FLOAT_EQ(60.0f, port(AbstractMonophonicVoiceAtomProcessor::PITCH).back());
    std::unique_ptr<engine::Arguments> off(engine::Arguments::createWithBool(false));
    voice->onMessage(MonophonicNoteVoiceAtomProcessor::SET_KEYTRACK, off.get());
    play({note(0, 62)});
    // With keytrack off the pitch signal is 0 instead of the key 62, although the note itself
    // still plays.
    EXPECT_FLOAT_EQ(0.0f, port(AbstractMonophonicVoiceAtomProcessor::PITCH).back());

    // The model's hook: an equal value sends nothing, another value sends 0x400003C4 once.
    EXPECT_EQ(0x400003C4u, mvr::common_atoms::MonophonicNoteVoiceAtom::SET_KEYTRACK);
    // The cast holds because the atom's creation hook returns this class.
    node.reset(static_cast<JournalingAtomNode*>(atom->createEngineObjectNodeHierarchy()));
    // True is the default that SetUp stored, so this call changes nothing and must stay silent.
    change([&] { atom->doSetKeytrack(true); });
    EXPECT_TRUE(node->messages.empty());
    change([&] { atom->doSetKeytrack(false); });
    EXPECT_EQ(std::vector<unsigned int>{0x400003C4u}, node->messages);
    EXPECT_FALSE(atom->getKeytrack());
    change([&] { atom->doSetKeytrack(false); });
    EXPECT_EQ(1u, node->messages.size());
}

TEST_F(MonophonicNoteVoiceTest, OnlyNoteEventsInAndMonoSignalsOutGetAProcessFunction) {
    EXPECT_TRUE(voice->chooseProcessFunc(nullptr).hasFunction());
    // Output 2 is stereo here (type 1). One wrong port type is enough to be left without a process
    // function.
    engine::ProcessorSpecification stereo(atom->getProcessorCreator(), ports({12}), ports({14, 0, 1, 0, 0, 0, 0}), 0);
    MonophonicNoteVoiceAtomProcessor wide(stereo, engine::ProcessorEnvironment(1, 0));
    EXPECT_FALSE(wide.chooseProcessFunc(nullptr).hasFunction());
    // With no ports at all the choice must also come back empty instead of reading a port that is
    // not there.
    engine::ProcessorSpecification none(atom->getProcessorCreator(), ports({}), ports({}), 0);
    MonophonicNoteVoiceAtomProcessor empty(none, engine::ProcessorEnvironment(1, 0));
    EXPECT_FALSE(empty.chooseProcessFunc(nullptr).hasFunction());
}

TEST_F(MonophonicNoteVoiceTest, ChannelPressureOnlyFromTheLowestChannel) {
    engine::NoteEvent pressure = note(7, 0, 0);
    // The low byte is the MIDI status and the next byte the data. 0xD1 is channel pressure on the
    // second channel, which must be ignored; 0xD0 is the lowest channel, where 127 becomes 1.0.
    pressure.midi = 0xD1 | (127 << 8);
    play({note(0, 60), pressure});
    EXPECT_FLOAT_EQ(0.0f, voice->getChannelPressure());
    pressure.midi = 0xD0 | (127 << 8);
    play({pressure});
    EXPECT_FLOAT_EQ(1.0f, voice->getChannelPressure());
    EXPECT_FLOAT_EQ(1.0f, port(AbstractMonophonicVoiceAtomProcessor::PRESSURE).back());
}

// --- combiner and sum ---

class PolyphonicRoot final : public mvr::core::PluginRootGenericModule {};

// The root of a polyphonic module: voices end by their gates.
class PolyphonicRootNode final : public mvr::core::RootGenericModuleNode {
public:
    using RootGenericModuleNode::RootGenericModuleNode;
    // Makes the combiner obey the gates: a closed gate then starts a fade. In a true mono module
    // an awake voice ignores its gate, as the test without a root parent shows.
    bool isTrueMono() const override { return false; }
    bool shouldAutoSleepBasedOnThreshold() override { return false; }
};

// Holds a combiner together with what it reads: the atom for settings, the node for the voice
// mask, the root node for the kind of module, and one audio and one gate port per voice. Tests
// call make() first and then change gates or sleep states before run().
class VoiceCombinerTest : public VoiceAtomsFixture {
protected:
    // Mask, processor environment and input ports must agree on this number.
    static constexpr unsigned VOICES = 3;

    void SetUp() override {
        VoiceAtomsFixture::SetUp();
        atom = componenttest::makeJournaling<mvr::common_atoms::AudioVoiceCombinerAtom>();
        withDefaults(atom.get(), mvr::common_atoms::AudioVoiceCombinerAtomClass::getInstance());
        node = std::make_unique<mvr::common_atoms::AudioVoiceCombinerAtomNode>(atom.get());
        node->setVoiceMaskPointer(&mask);
        root = componenttest::makeJournaling<PolyphonicRoot>();
        rootNode = std::make_unique<PolyphonicRootNode>(root.get());
        // Connects the node to a polyphonic root; a test can take this away to get the true mono
        // behaviour.
        node->setParentProcessable(rootNode.get());
    }
    void TearDown() override {
        // The combiner points to the node and the node to its parent, so they are taken down in
        // that order, before the objects they were built from.
        combiner.reset();
        node.reset();
        rootNode.reset();
        root = nullptr;
        atom = nullptr;
        VoiceAtomsFixture::TearDown();
    }
    // A combiner of three voices with audio of `channels` channels, each voice holding 1, 2, 4, and
    // gates that are open.
    void make(engine::PortType audioType, int fadeMs) {
        // Stored in the atom before the processor is built for it, so the processor starts with
        // this time.
        atom->doSetFadeOutTime(fadeMs);
        spec = std::make_unique<engine::ProcessorSpecification>(atom->getProcessorCreator(), ports({audioType, 25}),
                                                                ports({audioType}), 0);
        spec->setComponent(atom.get());
        combiner = std::make_unique<AudioVoiceCombinerProcessor>(*spec, engine::ProcessorEnvironment(VOICES, 0));
        combiner->setNode(node.get());
        unsigned const channels = engine::numChannels(audioType);
        for (unsigned v = 0; v < VOICES; ++v) {
            inputs.push_back(std::make_unique<engine::AudioOutport>(FRAMES, channels));
            // The levels 1, 2 and 4 make each sum tell which voices are in it: 7 means all three,
            // 6 means voice 0 is missing.
            inputs.back()->getBuffer()->setUncompressedValue(float(1 << v), FRAMES);
            gateOutports.push_back(std::make_unique<engine::DiscreteParameterOutport>(25, 4));
            setGate(v, true);
            combiner->getVoiceInport(0, v)->connect(inputs.back().get());
            combiner->getVoiceInport(1, v)->connect(gateOutports.back().get());
            mask.setSleepState(int(v), SleepState::Awake);
        }
        // Comes last, when node, inputs and gates are in place for the choice of the process
        // function.
        combiner->configureProcessFunc();
    }
    // Replaces the gate's event instead of adding one. run() does not clear the buffer, so the
    // same event is there in later chunks until the gate is set again.
    void setGate(unsigned voice, bool open) {
        auto* buffer = gateOutports[voice]->getEventBuffer();
        buffer->clear();
        engine::BoolEvent e;
        e.value = open;
        buffer->appendRecord(&e);
    }
    // Mixes one chunk and returns it interleaved, so frame f of channel c is at f * channels + c.
    std::vector<float> run() {
        combiner->processf(context());
        auto* out = static_cast<engine::AudioOutport*>(combiner->getOutport(0))->getBuffer();
        return samplesOf(out, out->getChannels());
    }

    SmartPtr<mvr::common_atoms::AudioVoiceCombinerAtom> atom;
    std::unique_ptr<mvr::common_atoms::AudioVoiceCombinerAtomNode> node;
    SmartPtr<PolyphonicRoot> root;
    std::unique_ptr<PolyphonicRootNode> rootNode;
    std::unique_ptr<engine::ProcessorSpecification> spec;
    std::unique_ptr<AudioVoiceCombinerProcessor> combiner;
    std::vector<std::unique_ptr<engine::AudioOutport>> inputs;
    std::vector<std::unique_ptr<engine::DiscreteParameterOutport>> gateOutports;
    mvr::core::GenericModuleNodeVoiceMask mask{nullptr, int(VOICES)};
};

// Three open voices of 1, 2 and 4 give 7 from the first sample to the last, with no fade at either
// end.
TEST_F(VoiceCombinerTest, OpenGatesAddEveryVoice) {
    make(1, 10);
    std::vector<float> out = run();
    EXPECT_FLOAT_EQ(7.0f, out[0]);
    EXPECT_FLOAT_EQ(7.0f, out.back());
}

// At 48 frames per millisecond, 0 and -5 act like 1 ms (48 frames) and 5000 acts like 1000 ms
// (48000 frames).
TEST_F(VoiceCombinerTest, TheFadeOutTimeIsClampedToOneToAThousandMilliseconds) {
    struct Case {
        int ms;
        double fadeFrames;
    } const cases[] = {{0, 48}, {-5, 48}, {1, 48}, {10, 480}, {1000, 48000}, {5000, 48000}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.ms);
        // make() appends its ports while setGate() finds a gate by index. Without the clearing,
        // index 0 would still be the gate of the pass before.
        inputs.clear();
        gateOutports.clear();
        make(0, c.ms);
        setGate(0, false);
        // The samples are not needed here, since the fade is read from the processor's own gain.
        run();
        // The gain runs on in a straight line and is not held at zero. For 48 frames it ends the
        // chunk at 1 - 128/48, about -1.67, and for 480 frames at about 0.73.
        float const step = float(-1.0 / c.fadeFrames);
        // Gate closed without a release: the gain starts at 1 and falls one step per frame.
        EXPECT_NEAR(1.0f + float(FRAMES) * step, combiner->getFadeGain(0), 1e-5);
        // The mask is shared by the passes, and a short fade can end within the chunk and change
        // it. State and stamp are put back so the next case starts from an awake voice.
        mask.setSleepState(0, SleepState::Awake);
        mask.setStamp(0, 0);
    }
}

TEST_F(VoiceCombinerTest, AVoiceReleasedAtPKeepsFullGainThroughPMinusFour) {
    make(1, 1); // 48 frames of fade
    mask.setSleepState(1, SleepState::Releasing);
    // The release position is written as a negative stamp: -40 means frame 40 of this chunk.
    mask.setStamp(1, -40);
    std::vector<float> out = run(); // stereo: voice 1 holds 2.0
    // Takes the left sample of a stereo frame and subtracts the steady 1.0 and 4.0 of voices 0 and
    // 2, which leaves voice 1 alone.
    auto voiceOne = [&](unsigned frame) { return out[frame * 2] - 1.0f - 4.0f; };
    EXPECT_FLOAT_EQ(2.0f, voiceOne(0));
    EXPECT_FLOAT_EQ(2.0f, voiceOne(36));
    // Full gain lasts through frame 40 - 4 = 36, and the first step of 1/48 falls on frame 37. The
    // gain reaches zero 48 frames after frame 36, at 84, well inside the chunk.
    EXPECT_NEAR(2.0f * (1.0f - 1.0f / 48.0f), voiceOne(37), 1e-5);
    EXPECT_NEAR(2.0f * (1.0f - 2.0f / 48.0f), voiceOne(38), 1e-5);
    EXPECT_FLOAT_EQ(0.0f, voiceOne(127));
    EXPECT_EQ(SleepState::Sleeping, mask.getSleepState(1)); // faded out inside the chunk
    // The stamp is cleared together with the change to sleeping, so the old release position does
    // not stay behind for the next use of the voice.
    EXPECT_EQ(0, mask.getStamp(1));
    EXPECT_EQ(SleepState::Awake, mask.getSleepState(0));
}

// A different number of channels must not make a fading voice drop out. The fade is set to its
// longest, 48000 frames, so the faded voice is still almost at full level on frame 0.
TEST_F(VoiceCombinerTest, FadingVoicesReachMonoAndQuadOutputsToo) {
    for (engine::PortType type : {engine::PortType(0), engine::PortType(2)}) {
        SCOPED_TRACE(type);
        inputs.clear();
        gateOutports.clear();
        make(type, 1000);
        setGate(2, false);
        std::vector<float> out = run();
        unsigned const channels = engine::numChannels(type);
        // Voice 2 (4.0) fades from 1 - 4 steps on frame 0: nearly full, not silent.
        EXPECT_NEAR(3.0f + 4.0f * (1.0f - 4.0f / 48000.0f), out[0], 1e-4);
        // The last channel of the same frame, which shows that the fade reaches the whole frame
        // and not just its first channel.
        EXPECT_NEAR(3.0f + 4.0f * (1.0f - 4.0f / 48000.0f), out[channels - 1], 1e-4);
    }
}

// Covers three ways through the mix at once: voice 0 open, voice 1 releasing and voice 2 with a
// closed gate.
TEST_F(VoiceCombinerTest, MixingAndFadingAllocateNothing) {
    make(1, 100);
    mask.setSleepState(1, SleepState::Releasing);
    setGate(2, false);
    // One chunk runs before the counting starts, so work done only the first time is not counted.
    // The 21 chunks are 2688 frames, less than the 4800 of the 100 ms fade, so the voices are
    // still fading in the counted chunks.
    combiner->processf(context());
    enginetest::startCountingAllocations();
    for (int i = 0; i < 20; ++i)
        combiner->processf(context());
    EXPECT_EQ(0, enginetest::stopCountingAllocations());
}

TEST_F(VoiceCombinerTest, EverySleepingVoiceGivesSilence) {
    make(1, 10);
    for (int v = 0; v < int(VOICES); ++v)
        mask.setSleepState(v, SleepState::Sleeping);
    run();
    // Looks at the buffer's own state instead of its samples: the output must be marked as silent
    // and compressed, not just filled with zeros.
    auto* out = static_cast<engine::AudioOutport*>(combiner->getOutport(0))->getBuffer();
    EXPECT_TRUE(out->isCompressed());
    EXPECT_TRUE(out->isSilent());
}

TEST_F(VoiceCombinerTest, OutsideARootModuleAwakeVoicesIgnoreTheirGateButReleasedOnesStillFade) {
    // Without a root module parent the module counts as true mono.
    node->setParentProcessable(nullptr);
    make(0, 1);
    // Voice 0 is awake, so its closed gate has no effect and its 1.0 stays in the sum up to the
    // last frame.
    setGate(0, false);
    mask.setSleepState(2, SleepState::Releasing);
    std::vector<float> out = run();
    // Voice 2 has no release position and fades from the start of the chunk: frame 0 has 1 - 4/48
    // of its 4.0. The 48 frames are over long before the end, which leaves 1 + 2 = 3.
    EXPECT_FLOAT_EQ(3.0f + 4.0f * (1.0f - 4.0f / 48.0f), out[0]);
    EXPECT_FLOAT_EQ(3.0f, out.back());
}

TEST_F(VoiceCombinerTest, SettingsReachTheRunningProcessorAtOnce) {
    std::unique_ptr<mvr::core::AbstractAtomNode> built(
        static_cast<mvr::core::AbstractAtomNode*>(atom->createEngineObjectNodeHierarchy()));
    // This processor is the one the atom's own node built, not one from make(), because the
    // settings have to travel from the atom through its node. A wrong type gives null and stops
    // the test at the next line.
    auto* running = dynamic_cast<AudioVoiceCombinerProcessor*>(built->getProcessors().at(0));
    ASSERT_NE(nullptr, running);
    // The defaults, 10 ms and no audio gate, differ from the values set below, so the later checks
    // can only pass if the messages arrived.
    EXPECT_EQ(10, running->getFadeOutTime());
    EXPECT_FALSE(running->isGateAudio());
    change([&] {
        atom->doSetFadeOutTime(250);
        atom->doSetGateIsAudio(true);
    });
    EXPECT_EQ(250, running->getFadeOutTime());
    EXPECT_TRUE(running->isGateAudio());
    EXPECT_TRUE(atom->getGateIsAudio());
}

// "gate_is_audio" is sent (2) only when it changes; "fade_out_time" is sent (1) on every call and takes any
// int32 in the model, negative ones too, while the processor clamps what it uses.
TEST_F(VoiceCombinerTest, TheGateFlagIsSentOncePerChangeAndTheFadeTimeTakesEveryInt32) {
    auto* definition = mvr::common_atoms::AudioVoiceCombinerAtomClass::getInstance();
    EXPECT_FALSE(definition->getGateIsAudioAttributeDefinition()->isTransient());
    EXPECT_TRUE(definition->getFadeOutTimeAttributeDefinition()->isTransient());
    using Recorded = componenttest::Recorded<mvr::common_atoms::AudioVoiceCombinerAtom>;
    // A separate atom that records what is sent. The fixture's own atom is used further down for
    // the encoding.
    auto recorded = componenttest::makeJournaling<Recorded>();
    withDefaults(recorded.get(), definition);
    std::unique_ptr<mvr::core::EngineObjectNode> built;
    change([&] { built.reset(recorded->createEngineObjectNodeHierarchy()); });
    change([&] { recorded->doSetGateIsAudio(false); });
    // False is already the stored default, so nothing is sent.
    EXPECT_EQ(recorded->sent, componenttest::Journal{});
    change([&] {
        recorded->doSetGateIsAudio(true);
        recorded->doSetGateIsAudio(true);
    });
    EXPECT_EQ(recorded->sent, componenttest::Journal{"2 code 3 true"});
    recorded->sent.clear();
    // The repeated -1 must appear twice in the journal, and both extremes must arrive unchanged;
    // the clamping is left to the processor.
    change([&] {
        recorded->doSetFadeOutTime(INT32_MIN);
        recorded->doSetFadeOutTime(-1);
        recorded->doSetFadeOutTime(-1);
        recorded->doSetFadeOutTime(INT32_MAX);
    });
    EXPECT_EQ(recorded->sent,
              (componenttest::Journal{"1 code 1 -2147483648", "1 code 1 -1", "1 code 1 -1", "1 code 1 2147483647"}));
    EXPECT_EQ(recorded->getFadeOutTime(), INT32_MAX);
    built.reset();
    idle();
    // The declared bounds are the int32 extremes themselves, so a read takes either.
    auto* fade = definition->getFadeOutTimeAttributeDefinition();
    ASSERT_NE(fade->getMinValue(), nullptr);
    ASSERT_NE(fade->getMaxValue(), nullptr);
    for (int32_t extreme : {INT32_MIN, INT32_MAX}) {
        fade->initValue(atom.get(), extreme);
        // The fade time is declared transient, so both the writing and the reading ask for the
        // full set of properties and not just the lasting ones.
        auto read = modeltest::registeredModel()->readObject(
            modeltest::bytesOf(atom.get(), pindra::core::WriteOptions::ALL_PROPERTIES),
            pindra::core::ReadOptions::ALL_PROPERTIES);
        auto* readAtom = dynamic_cast<mvr::common_atoms::AudioVoiceCombinerAtom*>(read.get());
        ASSERT_NE(readAtom, nullptr);
        EXPECT_EQ(readAtom->getFadeOutTime(), extreme);
    }
}

// Unlike the combiner, the sum has no gate input and no fade: a releasing voice counts in full and
// only a sleeping one is left out.
TEST_F(VoiceCombinerTest, TheVoiceSumAddsVoicesThatAreNotAsleepAndPassesOneVoiceOn) {
    auto sumAtom = componenttest::makeJournaling<mvr::common_atoms::AudioVoiceSumAtom>();
    mvr::common_atoms::AudioVoiceSumAtomNode sumNode(sumAtom.get());
    sumNode.setVoiceMaskPointer(&mask);
    for (unsigned voices : {3u, 1u}) {
        SCOPED_TRACE(voices);
        engine::ProcessorSpecification sumSpec(sumAtom->getProcessorCreator(), ports({0}), ports({0}), 0);
        mvr::common_atoms::AudioVoiceSumProcessor sum(sumSpec, engine::ProcessorEnvironment(voices, 0));
        sum.setNode(&sumNode);
        std::vector<std::unique_ptr<engine::AudioOutport>> sources;
        for (unsigned v = 0; v < voices; ++v) {
            sources.push_back(std::make_unique<engine::AudioOutport>(FRAMES, 1));
            sources.back()->getBuffer()->setUncompressedValue(float(1 << v), FRAMES);
            sum.getVoiceInport(0, v)->connect(sources.back().get());
        }
        mask.setSleepState(0, SleepState::Sleeping);
        mask.setSleepState(1, SleepState::Releasing);
        mask.setSleepState(2, SleepState::Awake);
        sum.processf(context());
        // Of three voices the first sleeps, which leaves 2 + 4 = 6. With a single voice its 1.0
        // comes through even though the mask calls it sleeping, so the mask is not applied in that
        // case.
        float const expected = voices == 1 ? 1.0f : 6.0f;
        EXPECT_FLOAT_EQ(expected, samplesOf(static_cast<engine::AudioOutport*>(sum.getOutport(0))->getBuffer())[5]);
    }
}

// --- last voice ---

class LastVoiceTest : public VoiceAtomsFixture {
protected:
    // Has room for more voices than the tests use. Nodes borrow it by pointer and are local to the
    // test bodies, so they are gone before it is.
    mvr::core::GenericModuleNodeVoiceMask mask{nullptr, 8};
};

// The types for one to eight channels run from 0 to 3, but 5.1 is 29, so the port type cannot be
// computed from the order of the channel counts.
TEST_F(LastVoiceTest, PortTypesFollowTheChannelCount) {
    auto audio = componenttest::makeJournaling<mvr::common_atoms::LastVoiceAudioAtom>();
    struct Case {
        mvr::core::ChannelCount* count;
        engine::PortType type;
    } const cases[] = {{mvr::core::ChannelCount::MONO, 0},
                       {mvr::core::ChannelCount::STEREO, 1},
                       {mvr::core::ChannelCount::QUAD, 2},
                       {mvr::core::ChannelCount::OCTA, 3},
                       {mvr::core::ChannelCount::SURROUND_5_1, 29}};
    for (Case const& c : cases) {
        audio->doSetChannelCount(c.count);
        EXPECT_EQ(c.type, audio->getPortType());
    }
    auto events = componenttest::makeJournaling<mvr::common_atoms::LastVoiceIntEventAtom>();
    EXPECT_EQ(13u, events->getPortType());
}

// Voice 1 starts after voice 0 and takes over the output; when it stops, the output goes back to
// voice 0, and then to the null port. Starting or stopping a voice picks the one to follow, and
// process() moves the output to it.
TEST_F(LastVoiceTest, TheOutputFollowsTheNewestVoiceAndFallsBackToTheOlder) {
    auto atom = componenttest::makeJournaling<mvr::common_atoms::LastVoiceAudioAtom>();
    atom->doSetChannelCount(mvr::core::ChannelCount::STEREO);
    mvr::common_atoms::LastVoiceAtomNode node(atom.get());
    node.init();
    node.setNumVoices(2);
    node.setVoiceMaskPointer(&mask);
    engine::AudioOutport first(FRAMES, 2), second(FRAMES, 2);
    node.connectVoiceInport(0, 0, &first);
    node.connectVoiceInport(0, 1, &second);
    // Connecting sources is not enough: until a voice starts, the output stays on the stereo null
    // port.
    EXPECT_EQ(engine::AudioOutport::getNullPort(2), node.getProxyTarget());

    mask.setSleepState(0, SleepState::Awake);
    node.startProcessingVoice(0);
    mask.setSleepState(1, SleepState::Awake);
    node.startProcessingVoice(1);
    node.configureProcessFunc();
    node.process(context());
    EXPECT_EQ(&second, node.getProxyTarget());
    EXPECT_TRUE(node.isDisabled()); // runs only after a change
    // Besides being disabled, the node gives up its process function, so it costs nothing until
    // the next start or stop.
    EXPECT_FALSE(node.getProcessFunc().hasFunction());

    mask.setSleepState(1, SleepState::Sleeping);
    node.stopProcessingVoice(1);
    // The choice falls back to voice 0 at once and the node is enabled again, but the output moves
    // only with the process() call below.
    EXPECT_EQ(0, node.getFollowedVoice());
    EXPECT_FALSE(node.isDisabled());
    node.process(context());
    EXPECT_EQ(&first, node.getProxyTarget());

    mask.setSleepState(0, SleepState::Sleeping);
    node.stopProcessingVoice(0);
    EXPECT_EQ(-1, node.getFollowedVoice());
    // With no voice left the output goes to the null port straight away, without waiting for a
    // process() call.
    EXPECT_EQ(engine::AudioOutport::getNullPort(2), node.getProxyTarget());
}

// Voice index 5 needs at least six entries, so the vector doubles from 2 to 4 to 8.
TEST_F(LastVoiceTest, ConnectingAVoiceBeyondTheVectorGrowsItByDoubling) {
    auto atom = componenttest::makeJournaling<mvr::common_atoms::LastVoiceIntEventAtom>();
    mvr::common_atoms::LastVoiceAtomNode node(atom.get());
    node.init();
    node.setNumVoices(2);
    EXPECT_EQ(2u, node.getSourceCount());
    engine::EventOutport events(13, 4);
    node.connectVoiceInport(0, 5, &events);
    EXPECT_EQ(8u, node.getSourceCount());
    // A connected source is not heard until its voice has started, so the output is still the
    // dummy port.
    EXPECT_EQ(engine::EventOutport::getDummyOutport(), node.getProxyTarget());
    node.startProcessingVoice(5);
    node.configureProcessFunc();
    node.process(context());
    EXPECT_EQ(&events, node.getProxyTarget());
    // Integer events: the output is the event proxy.
    EXPECT_NE(nullptr, dynamic_cast<engine::ProxyEventOutport*>(node.getOutport(0)));
}

// For 5.1 there is no null port to point the output at, so the node has a port type but no
// outport. Starting and stopping a voice without a connected source must still work and end with
// no voice followed.
TEST_F(LastVoiceTest, AChannelCountWithoutANullPortOffersNoOutputAndDoesNotStop) {
    auto atom = componenttest::makeJournaling<mvr::common_atoms::LastVoiceAudioAtom>();
    atom->doSetChannelCount(mvr::core::ChannelCount::SURROUND_5_1);
    mvr::common_atoms::LastVoiceAtomNode node(atom.get());
    node.init();
    node.setNumVoices(4);
    EXPECT_EQ(29u, node.getOutPortType(0));
    EXPECT_EQ(nullptr, node.getOutport(0));
    node.startProcessingVoice(1);
    node.stopProcessingVoice(1);
    EXPECT_EQ(-1, node.getFollowedVoice());
}

} // namespace
