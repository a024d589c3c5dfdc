// The note voice expander against a voice host that records fast stops and lets a test put voices to
// sleep: allocation and stealing, mono modes, stacking, the pedal, chokes, expressions and glide, read
// back from the per-voice gate, pitch and expression outports.
#include "src/main/cpp/test/EngineTestSupport.h"

#include "src/main/cpp/core/PortList.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/cpp/processor/NoteVoiceExpanderProcessor.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

using engine::NoteEvent;
using engine::NoteTriggerEvent;
using engine::NoteVoiceExpanderProcessor;
using Out = engine::NoteVoiceExpanderProcessor::Outport;

engine::ProcessorSpecification expanderSpec() {
    return engine::ProcessorSpecification(engine::ProcessorCreator(), engine::portList(12),
                                          NoteVoiceExpanderProcessor::outportTypes(), 0);
}

class FakeVoiceHost : public NoteVoiceExpanderProcessor {
public:
    FakeVoiceHost(engine::ProcessorSpecification const& spec, unsigned voices)
        : NoteVoiceExpanderProcessor(spec, engine::ProcessorEnvironment(voices, 0)), awake(voices, false),
          stopping(voices, false) {}

    void sleep(int voice) {
        awake[size_t(voice)] = false;
        stopping[size_t(voice)] = false;
    }

    std::vector<bool> awake;
    std::vector<bool> stopping;
    std::vector<int> stops;
    std::vector<int> activations;

protected:
    void voiceWasActivated(int voice) override {
        awake[size_t(voice)] = true;
        stopping[size_t(voice)] = false;
        activations.push_back(voice);
    }
    void stopVoice(engine::time_fx1616, int voice) override {
        stopping[size_t(voice)] = true;
        stops.push_back(voice);
    }
    bool isVoiceStopping(int voice) override { return stopping[size_t(voice)]; }
    bool isVoiceAwake(int voice) override { return awake[size_t(voice)]; }
    bool isVoicePlaying(int voice) override { return awake[size_t(voice)] && !stopping[size_t(voice)]; }
};

struct Gate {
    int on, key, velocity, stack, channel;
    bool operator==(Gate const&) const = default;
};

std::ostream& operator<<(std::ostream& os, Gate const& g) {
    return os << "{on " << g.on << " key " << g.key << " vel " << g.velocity << " stack " << g.stack << " ch "
              << g.channel << "}";
}

NoteEvent note(int type, int key, float value = 1.0f, int sample = 0, int channel = 0) {
    NoteEvent e;
    e.time = sample * 256;
    e.type = type;
    e.key = key;
    e.channel = channel;
    e.transition.value = value;
    return e;
}

NoteEvent midi(int status, int data1, int data2, int sample = 0) {
    NoteEvent e = note(NoteEvent::WRAPPED_MIDI, 0, 0, sample);
    e.midi = status | (data1 << 8) | (data2 << 16);
    return e;
}

class NoteVoiceExpanderTest : public ::testing::Test {
protected:
    static constexpr float GLIDE_RATE = 1.0f / 64.0f; // a glide lasts 64 samples

    void make(unsigned voices, int userVoices, int limit) {
        host = std::make_unique<FakeVoiceHost>(spec, voices);
        host->setUserRequestedVoices(userVoices);
        host->setVoiceLimit(limit);
        host->connectInport(0, &source);
    }

    int block(std::vector<NoteEvent> const& events) {
        auto* buffer = source.getEventBuffer();
        buffer->clear();
        for (NoteEvent const& e : events)
            buffer->appendRecord(&e);
        int const counted = host->process(engine.context(), GLIDE_RATE);
        buffer->clear();
        return counted;
    }

    std::vector<Gate> gates(int voice) {
        std::vector<Gate> out;
        auto* buffer = host->getVoiceEventOutport(Out::GATE, unsigned(voice))->getEventBuffer();
        for (unsigned i = 0; i < buffer->getCount(); ++i) {
            auto const* g = static_cast<NoteTriggerEvent const*>(buffer->getRecord(i));
            out.push_back({g->data[0], g->data[1], g->data[2], g->data[3], g->data[4]});
        }
        return out;
    }

    std::vector<float> samples(unsigned port, int voice) {
        engine::AudioBuffer const* b = host->getVoiceAudioOutport(port, unsigned(voice))->getBuffer();
        std::vector<float> out(b->getFrames() + 8);
        b->expandTo(out.data(), b->getFrames());
        out.resize(engine.context()->getLen());
        return out;
    }

    float first(unsigned port, int voice) { return samples(port, voice).front(); }
    float last(unsigned port, int voice) { return samples(port, voice).back(); }

    int playingVoiceOf(int key) {
        for (unsigned v = 0; v < host->numVoices(); ++v) {
            auto const& ov = host->outputVoice(int(v));
            if (ov.inputVoice != nullptr && (ov.inputVoice->note.key == key))
                return int(v);
        }
        return -1;
    }

    engine::test::TestEngine engine{128};
    engine::ProcessorSpecification spec = expanderSpec();
    engine::EventOutport source{12, 64};
    std::unique_ptr<FakeVoiceHost> host;
};

TEST(NoteVoiceExpanderVelocityTest, VelocityBytesSpanOneTo127) {
    struct Case {
        float velocity;
        int byte;
    } const cases[] = {{0.0f, 1}, {1.0f, 127}, {0.5f, 64}, {-1.0f, 1}, {2.0f, 127}, {0.1f, 14}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.velocity);
        EXPECT_EQ(c.byte, NoteVoiceExpanderProcessor::velocityByte(c.velocity));
    }
}

TEST(NoteVoiceExpanderPortsTest, OnlyTheExpectedPortTypesPlay) {
    engine::test::TestEngine engine{128};
    struct Case {
        char const* what;
        engine::PortType in;
        int port; // -1: none changed; 11: one outport short
        engine::PortType type;
        bool plays;
    } const cases[] = {
        {"as made", 12, -1, 0, true},
        {"stack index as int events", 12, 9, 13, true},
        {"stereo pitch", 12, 1, 1, false},
        {"note events as gates", 12, 0, 12, false},
        {"one outport short", 12, 11, 0, false},
        {"midi in", 11, -1, 0, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        engine::PortList const types = NoteVoiceExpanderProcessor::outportTypes();
        size_t const count = c.port == 11 ? 10 : 11;
        engine::PortList out(count);
        for (size_t i = 0; i < count; ++i)
            out[i] = int(i) == c.port ? c.type : types[i];
        engine::ProcessorSpecification const spec(engine::ProcessorCreator(), engine::portList(c.in), std::move(out),
                                                  0);
        EXPECT_EQ(c.plays, NoteVoiceExpanderProcessor::hasExpectedPorts(spec));
    }
}

TEST_F(NoteVoiceExpanderTest, EveryVoiceStartsWithStackIndexZeroBeforeTheFirstBlock) {
    make(3, 3, 3);
    for (int v = 0; v < 3; ++v) {
        auto* buffer = host->getVoiceEventOutport(Out::STACK_INDEX, unsigned(v))->getEventBuffer();
        ASSERT_EQ(1u, buffer->getCount());
        auto const* e = static_cast<engine::IntEvent const*>(buffer->getRecord(0));
        EXPECT_EQ(INT_MIN, e->time);
        EXPECT_EQ(0, e->value);
    }
    EXPECT_THROW(host->getVoiceOutport(11, 0), std::out_of_range);
}

TEST_F(NoteVoiceExpanderTest, AFifthNoteStealsTheOldestVoice) {
    make(4, 4, 4);
    block({note(0, 60), note(0, 62, 1, 1), note(0, 64, 1, 2), note(0, 65, 1, 3)});
    EXPECT_EQ(4, block({}));
    block({note(0, 67)});
    ASSERT_EQ(std::vector<int>{0}, host->stops);
    EXPECT_EQ(0, playingVoiceOf(67));
    for (int key : {62, 64, 65})
        EXPECT_NE(-1, playingVoiceOf(key)) << key;
}

TEST_F(NoteVoiceExpanderTest, AReleasedVoiceIsStolenBeforeAHeldOne) {
    make(4, 4, 4);
    block({note(0, 60), note(0, 62, 1, 1), note(0, 64, 1, 2), note(0, 65, 1, 3)});
    block({note(1, 64, 0.5f)});
    EXPECT_EQ((std::vector<Gate>{{0, 0, 64, 0, 0}}), gates(2));
    EXPECT_EQ(4, block({})); // the released voice still sounds
    block({note(0, 67)});
    ASSERT_EQ(std::vector<int>{2}, host->stops);
    EXPECT_EQ(2, playingVoiceOf(67));
    for (int key : {60, 62, 65})
        EXPECT_NE(-1, playingVoiceOf(key)) << key;
}

TEST_F(NoteVoiceExpanderTest, RepeatingAKeyFastStopsItsOldVoiceFirst) {
    make(4, 4, 4);
    block({note(0, 60)});
    block({note(1, 60)});
    ASSERT_TRUE(host->stops.empty());
    block({note(0, 60)});
    EXPECT_EQ(std::vector<int>{0}, host->stops);
    EXPECT_EQ(1, playingVoiceOf(60));

    host->setStealSameKey(false);
    host->stops.clear();
    block({note(1, 60)});
    block({note(0, 60)});
    EXPECT_TRUE(host->stops.empty());
}

TEST_F(NoteVoiceExpanderTest, AFullVoiceLimitAfterSleepReusesTheVoiceThatSlept) {
    make(2, 2, 2);
    block({note(0, 60), note(0, 62)});
    block({note(1, 60)});
    host->sleep(0);
    EXPECT_EQ(2, block({})); // voice 0 counts once more and then becomes inactive
    EXPECT_EQ(1, block({}));
    block({note(0, 64)});
    EXPECT_EQ(0, playingVoiceOf(64));
    EXPECT_TRUE(host->stops.empty());
}

TEST_F(NoteVoiceExpanderTest, TrueMonoWithoutRetriggerGlidesWithoutGatesAndReturnsToTheHeldNote) {
    make(1, 1, 1);
    host->setRetriggerMode(false, false);
    block({note(0, 60)});
    EXPECT_EQ((std::vector<Gate>{{1, 60, 127, 0, 0}}), gates(0));
    EXPECT_FLOAT_EQ(60.0f, last(Out::PITCH, 0));

    block({note(0, 64)});
    EXPECT_TRUE(gates(0).empty());
    std::vector<float> pitch = samples(Out::PITCH, 0);
    EXPECT_GT(pitch[0], 60.0f);
    EXPECT_LT(pitch[10], 64.0f);
    EXPECT_FLOAT_EQ(64.0f, pitch.back());    // a glide lasts 64 samples
    EXPECT_EQ(60, host->outputVoice(0).key); // no new gate: the voice keeps its key
    EXPECT_FLOAT_EQ(4.0f, last(Out::PITCH_OFFSET, 0));

    block({note(1, 64)});
    EXPECT_TRUE(gates(0).empty());
    EXPECT_EQ(0, playingVoiceOf(60));
    EXPECT_FLOAT_EQ(60.0f, last(Out::PITCH, 0));
}

TEST_F(NoteVoiceExpanderTest, TrueMonoAlwaysRetriggersAtEveryChange) {
    make(1, 1, 1);
    host->setRetriggerMode(true, true);
    block({note(0, 60)});
    block({note(0, 64, 0.5f)});
    EXPECT_EQ((std::vector<Gate>{{0, 60, 64, 0, 0}, {1, 64, 64, 0, 0}}), gates(0));
    block({note(1, 64, 1.0f)});
    EXPECT_EQ((std::vector<Gate>{{0, 0, 127, 0, 0}, {1, 60, 127, 0, 0}}), gates(0));
    EXPECT_EQ(0, playingVoiceOf(60));
    EXPECT_EQ(60, host->outputVoice(0).key);
    block({note(1, 60, 0.0f)});
    EXPECT_EQ((std::vector<Gate>{{0, 0, 1, 0, 0}}), gates(0));
    EXPECT_EQ(-1, playingVoiceOf(60));
}

TEST_F(NoteVoiceExpanderTest, StackingThreeStartsThreeCopiesSpreadFromMinusOneToOne) {
    make(4, 4, 4);
    host->setVoiceStacking(3);
    block({note(0, 60)});
    ASSERT_EQ(3u, host->heldNotes().size());
    float const spreads[3] = {-1.0f, 0.0f, 1.0f};
    for (int v = 0; v < 3; ++v) {
        SCOPED_TRACE(v);
        ASSERT_EQ(1u, gates(v).size());
        EXPECT_EQ(v, gates(v)[0].stack);
        EXPECT_EQ(v, host->heldNotes()[size_t(v)]->stackIndex);
        EXPECT_FLOAT_EQ(spreads[v], first(Out::STACK_SPREAD, v));
        auto* stack = host->getVoiceEventOutport(Out::STACK_INDEX, unsigned(v))->getEventBuffer();
        int const lastValue = static_cast<engine::IntEvent const*>(stack->getRecord(stack->getCount() - 1u))->value;
        EXPECT_EQ(v, lastValue);
    }
    EXPECT_TRUE(gates(3).empty());
}

TEST_F(NoteVoiceExpanderTest, ThePedalHoldsTheGateUntilItIsReleased) {
    make(2, 2, 2);
    block({midi(0xB0, 64, 127), note(0, 60), note(1, 60, 0.9f, 5)});
    EXPECT_EQ(1u, gates(0).size());
    EXPECT_EQ(0, playingVoiceOf(60));
    block({midi(0xB0, 64, 0, 7)});
    EXPECT_EQ((std::vector<Gate>{{0, 0, 64, 0, 0}}), gates(0));
    EXPECT_EQ(-1, playingVoiceOf(60));
    // The controller is not forwarded to the voice's note events.
    EXPECT_EQ(1u, host->getVoiceEventOutport(Out::NOTE_EVENTS, 0)->getEventBuffer()->getCount());
}

TEST_F(NoteVoiceExpanderTest, AChokeBeatsANoteOnAtTheSameTime) {
    make(2, 2, 2);
    block({note(0, 60)});
    NoteEvent choke = note(NoteVoiceExpanderProcessor::NOTE_CHOKE, 60, 0, 3);
    block({note(0, 62, 1, 3), choke});
    EXPECT_EQ(-1, playingVoiceOf(62));
    EXPECT_EQ(-1, playingVoiceOf(60));
    EXPECT_EQ(std::vector<int>{0}, host->stops);
    EXPECT_TRUE(gates(1).empty());
    // A note-on a sample later plays.
    block({note(0, 62, 1, 4)});
    EXPECT_NE(-1, playingVoiceOf(62));
}

TEST_F(NoteVoiceExpanderTest, ChannelPressureFillsInForANoteWithoutItsOwn) {
    make(2, 2, 2);
    block({note(0, 60), midi(0xD0, 127, 0)});
    EXPECT_FLOAT_EQ(1.0f, host->getChannelPressure());
    EXPECT_FLOAT_EQ(1.0f, last(Out::PRESSURE, 0));
    // Pressure on another channel is only forwarded.
    block({midi(0xD1, 0, 0)});
    EXPECT_FLOAT_EQ(1.0f, host->getChannelPressure());
    EXPECT_EQ(1u, host->getVoiceEventOutport(Out::NOTE_EVENTS, 0)->getEventBuffer()->getCount());
    // A per-note pressure wins.
    NoteEvent pressure = note(NoteEvent::PRESSURE, 60, 0.25f);
    block({pressure});
    EXPECT_FLOAT_EQ(0.25f, last(Out::PRESSURE, 0));
}

TEST_F(NoteVoiceExpanderTest, ExpressionsReachTheirNoteAndStayThroughTheRelease) {
    make(2, 2, 2);
    block({note(0, 60), note(0, 64)});
    NoteEvent amplitude = note(NoteEvent::AMPLITUDE, 60, 0.5f);
    NoteEvent transpose = note(NoteEvent::TRANSPOSE, 60, 2.0f);
    block({amplitude, transpose});
    EXPECT_FLOAT_EQ(0.125f, last(Out::GAIN, 0));
    EXPECT_FLOAT_EQ(62.0f, last(Out::PITCH, 0));
    EXPECT_FLOAT_EQ(2.0f, last(Out::PITCH_OFFSET, 0));
    EXPECT_FLOAT_EQ(1.0f, last(Out::GAIN, 1));
    block({note(1, 60)});
    block({});
    EXPECT_FLOAT_EQ(0.125f, last(Out::GAIN, 0));
    EXPECT_FLOAT_EQ(62.0f, last(Out::PITCH, 0)); // the frozen transpose
}

TEST_F(NoteVoiceExpanderTest, NoGlideJumpsToTheNewKey) {
    make(1, 1, 1);
    host->setRetriggerMode(true, true);
    for (bool noGlide : {false, true}) {
        SCOPED_TRACE(noGlide);
        host->setNoGlide(noGlide);
        block({note(0, 60)});
        block({note(0, 72, 0.5f)});
        std::vector<float> pitch = samples(Out::PITCH, 0);
        if (noGlide)
            EXPECT_FLOAT_EQ(72.0f, pitch[0]);
        else
            EXPECT_LT(pitch[0], 61.0f);
        block({note(1, 72), note(1, 60)});
        block({});
    }
}

TEST_F(NoteVoiceExpanderTest, AFullPoolDropsFurtherNotes) {
    make(2, 2, 2);
    std::vector<NoteEvent> events;
    for (int ch = 0; ch < 2; ++ch)
        for (int key = 0; key < 64; ++key)
            events.push_back(note(0, key, 1, 0, ch));
    block(events);
    EXPECT_EQ(128u, host->heldNotes().size());
    block({note(0, 100, 1, 0, 3)});
    EXPECT_EQ(128u, host->heldNotes().size());
    EXPECT_EQ(-1, playingVoiceOf(100));
    block({note(1, 5, 1, 0, 0)});
    EXPECT_EQ(127u, host->heldNotes().size());
    block({note(0, 100, 1, 0, 3)});
    EXPECT_EQ(128u, host->heldNotes().size());
}

TEST_F(NoteVoiceExpanderTest, TrueMonoDronesAndWakesItsVoiceEveryBlock) {
    make(2, 1, 1);
    EXPECT_EQ(1, block({}));
    EXPECT_EQ(std::vector<int>{0}, host->activations);
    EXPECT_FLOAT_EQ(1.0f, first(Out::GAIN, 0));
    host->setAlternateMonoVoices(true);
    host->activations.clear();
    host->sleep(0);
    block({});
    EXPECT_TRUE(host->activations.empty());
}

TEST_F(NoteVoiceExpanderTest, PlayingAllocatesNothing) {
    make(8, 8, 6);
    host->setVoiceStacking(2);
    std::vector<std::vector<NoteEvent>> blocks;
    for (int b = 0; b < 16; ++b) {
        int const key = 40 + b;
        NoteEvent bend = note(NoteEvent::TRANSPOSE, key - 1, 0.5f, 8);
        bend.transition.transitionTimeInSamples = 32;
        blocks.push_back({note(0, key), bend, note(1, key - 2, 0.5f, 9), midi(0xB0, 64, b % 3 == 0 ? 127 : 0, 20),
                          note(NoteVoiceExpanderProcessor::NOTE_CHOKE, key - 3, 0, 30), midi(0xD0, b, 0, 40)});
    }
    for (auto const& events : blocks) // the first pass fills the event buffers to their working size
        block(events);
    for (int v = 0; v < 8; ++v)
        host->sleep(v);
    block({});
    host->stops.reserve(host->stops.size() + 1024); // the fake host's own records
    host->activations.reserve(host->activations.size() + 1024);
    enginetest::startCountingAllocations();
    for (auto const& events : blocks)
        block(events);
    EXPECT_EQ(0, enginetest::stopCountingAllocations());
}

} // namespace
