// The arpeggiator's processor fed held keys chunk by chunk, on the test thread as the audio thread: the
// effective keys over the octaves, the order of every mode, velocities and gates of the pattern, the
// step output, releasing, the grid while stopped and while playing (through the delayed histories a
// test transport writes), rate changes, wrapped MIDI passing through, and no allocation.
#include "src/main/model-cpp/atoms/events-notes/ArpeggiatorAtom.h"
#include "model-gen/mavro_common_atoms/ArpeggiatorAtomClass.h"
#include "model-gen/test/AtomTestSupport.h"
#include "model-gen/test/EventTestTransport.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/cpp/test/ProcessorTestSupport.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"
#include "src/main/model-cpp/atoms/events-notes/ArpeggiatorAtomProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using engine::NoteEvent;
using namespace engine::test;
using mvr::common_atoms::ArpeggiatorAtomProcessor;
using Arp = ArpeggiatorAtomProcessor;

// With the tempo and rates below, one chunk lasts exactly one step at 16 steps a beat. So run(5)
// plays five steps, and the grid steps fall on samples 0, 64, 128 and so on.
constexpr unsigned BLOCK = 64;
// 225 beats a minute at 3840 Hz: 2^22 beat-time units a sample, so 16 steps a beat are 64 samples.
constexpr double RATE_HZ = 3840;
// 225 beats a minute are 3.75 a second, and 3840 / 3.75 gives 1024 samples a beat. The sample
// numbers expected in the tests are worked out from this.
constexpr double TEMPO = 225;
// A beat is 2^32 units of beat time, so 2^32 / 1024 samples gives 2^22. This has to change
// together with RATE_HZ and TEMPO, or the transport's beats drift away from the tempo array.
constexpr engine::BeatTime SAMPLE_STEP = engine::BeatTime(1) << 22;

// The type numbers in port order. They must agree with the sources SetUp connects: notes at 0,
// rate at 1, mode, octaves, shuffle and length at 2 to 5, a velocity and gate pair for each of 16
// steps at 6 to 37, then restart, global velocity and global gate.
engine::PortList arpInports() {
    engine::PortList in(41);
    engine::PortType const first[6] = {12, 0, 24, 24, 25, 24};
    for (size_t i = 0; i < 6; ++i)
        in[i] = first[i];
    for (size_t i = 6; i < 38; ++i)
        in[i] = 0; // the steps' velocities and gates
    in[38] = 25;
    in[39] = 0;
    in[40] = 0;
    return in;
}

// The sample counts from the start of the chunk the event is added to, not from the first chunk.
// The value is the velocity of a note and the amount of an expression such as PAN.
NoteEvent note(int32_t type, int32_t key, int sample = 0, int channel = 0, float value = 0.8f) {
    NoteEvent e;
    // Event times carry 8 fraction bits, so sample 10 becomes 2560. run() shifts right by 8 to get
    // the sample back.
    e.time = engine::time_fx1616(sample * 256);
    e.type = type;
    e.key = key;
    e.channel = channel;
    e.transition.value = value;
    return e;
}

struct Played {
    int64_t sample; // from the first chunk
    int32_t type;
    int32_t key;
    int32_t channel;
    float value;
};

// Tests that go through several cases call SetUp again for a fresh processor. The engine, the
// context, the sources held by value and the chunk count live on through that call, so a test that
// then checks sample numbers has to set chunk back to 0 itself.
class ArpeggiatorTest : public ::testing::Test {
protected:
    TestEngine engine{BLOCK, RATE_HZ};
    engine::Context context = makeContext(BLOCK, RATE_HZ);
    std::vector<double> tempos = std::vector<double>(BLOCK + 1, TEMPO);
    std::unique_ptr<Arp> p;
    EventSource<NoteEvent, false> notes{12};
    AudioSource rate{BLOCK, 1}, globalVelocity{BLOCK, 1}, globalGate{BLOCK, 1};
    std::vector<std::unique_ptr<AudioSource>> velocities, gates;
    EventSource<engine::IntEvent> mode{24}, octaves{24}, length{24};
    BoolSource shuffle, restart;
    // Counts on over successive run() calls, which makes the samples of a second run follow those
    // of the first.
    int64_t chunk = 0;

    void SetUp() override {
        context.setTempoArray(tempos.data());
        // On a repeated SetUp the old step sources must go, or velocities[0] and gates[1] would
        // still name sources that the new processor is not connected to.
        velocities.clear();
        gates.clear();
        p = makeConfiguredProcessor<Arp>(arpInports(), engine::portList(12, 24));
        p->connectInport(0, notes.port());
        p->connectInport(1, rate.port());
        p->connectInport(2, mode.port());
        p->connectInport(3, octaves.port());
        p->connectInport(4, shuffle.port());
        p->connectInport(5, length.port());
        // Step s takes its velocity at inport 6 + 2s and its gate at 7 + 2s, so step 15 uses 36
        // and 37, just below the restart port at 38.
        for (int s = 0; s < Arp::MAX_STEPS; ++s) {
            velocities.push_back(std::make_unique<AudioSource>(BLOCK, 1));
            gates.push_back(std::make_unique<AudioSource>(BLOCK, 1));
            velocities.back()->setConstant(1);
            gates.back()->setConstant(1);
            p->connectInport(unsigned(6 + 2 * s), velocities.back()->port());
            p->connectInport(unsigned(7 + 2 * s), gates.back()->port());
        }
        p->connectInport(Arp::RESTART_INPORT, restart.port());
        p->connectInport(Arp::GLOBAL_VELOCITY_INPORT, globalVelocity.port());
        p->connectInport(Arp::GLOBAL_GATE_INPORT, globalGate.port());
        rate.setConstant(16);
        globalVelocity.setConstant(1);
        // The step gates are 1, so by default a note lasts 1 * 0.5 of a step, which is 32 samples.
        globalGate.setConstant(0.5f);
        set(mode, Arp::UP);
        set(octaves, 1);
        set(length, 4);
        shuffle.start(false);
        restart.start(false);
    }
    // Leaves the port with one event, timed before any sample of the chunk, so the value holds
    // from the chunk's start. run() does not advance these ports, so the value stays in place for
    // the following chunks until it is set again.
    static void set(EventSource<engine::IntEvent>& port, int32_t value) {
        port.nextChunk();
        port.buffer()->clear();
        engine::IntEvent e;
        e.time = INT32_MIN;
        e.value = value;
        port.add(e);
    }
    // Chunks with these input events in the first; what came out, and the steps reported.
    std::vector<Played> run(int chunks, std::vector<NoteEvent> const& in = {}, std::vector<int32_t>* steps = nullptr,
                            eventtest::TestTransport* transport = nullptr, int start = -1) {
        // The vectors filled here allocate memory, which is why the allocation test calls process
        // itself while it is counting.
        std::vector<Played> out;
        for (int c = 0; c < chunks; ++c) {
            notes.nextChunk();
            if (c == 0)
                for (NoteEvent const& e : in)
                    notes.add(e);
            // The transport writes its chunk before process reads it. The start position is handed
            // over in the first chunk only; later chunks get -1 and simply continue. Without a
            // transport the arpeggiator runs as stopped.
            if (transport)
                transport->chunk(c == 0 ? start : -1);
            p->process(&context);
            // Makes the time absolute: an event at time 2560 in chunk 1 is reported at 64 + 10 =
            // 74.
            for (NoteEvent const& e : eventsOf<NoteEvent>(p->getOutport(0)))
                out.push_back({chunk * BLOCK + (e.time >> 8), e.type, e.key, e.channel, e.transition.value});
            if (steps)
                for (engine::IntEvent const& e : newEventsOf<engine::IntEvent>(p->getOutport(1)))
                    steps->push_back(e.value);
            ++chunk;
        }
        return out;
    }
    // The note-ons and note-offs only: every note also carries its key's amplitude (1.0) as an expression.
    static std::vector<Played> notesOnly(std::vector<Played> const& played) {
        std::vector<Played> out;
        for (Played const& e : played)
            if (e.type == NoteEvent::NOTE_ON || e.type == NoteEvent::NOTE_OFF)
                out.push_back(e);
        return out;
    }
    // Keeps the order in which the notes were put out, so the tests compare the playing order and
    // not just the set of keys.
    static std::vector<int32_t> keysOn(std::vector<Played> const& played) {
        std::vector<int32_t> keys;
        for (Played const& e : played)
            if (e.type == NoteEvent::NOTE_ON)
                keys.push_back(e.key);
        return keys;
    }
};

} // namespace

TEST_F(ArpeggiatorTest, TheProcessorStartsWithStepZeroOnItsSecondOutportAndTakesTheAtomsDelay) {
    // Read before the first process call: the outport already holds step 0, while getStepIndex is
    // still -1 because no step has been taken.
    std::vector<engine::IntEvent> initial = eventsOf<engine::IntEvent>(p->getOutport(1));
    ASSERT_EQ(initial.size(), 1u);
    EXPECT_EQ(initial[0].time, 0);
    EXPECT_EQ(initial[0].value, 0);
    EXPECT_EQ(p->numInports(), 41u);
    EXPECT_EQ(p->getStepIndex(), -1);
    EXPECT_EQ(p->getLastKey(), -1);
    for (int k = 0; k < Arp::KEYS; ++k)
        ASSERT_EQ(p->getSourceKey(k), -1);
    auto atom = modeltest::withDefaults<mvr::common_atoms::ArpeggiatorAtom>(
        mvr::common_atoms::ArpeggiatorAtomClass::getInstance());
    // The attribute is set before the processor is made from the atom, since this part checks that
    // the delay is picked up at creation. Message 0 then replaces it, and a negative delay is
    // stored as it is.
    mvr::common_atoms::ArpeggiatorAtomClass::getInstance()
        ->getTransportTimeAlignmentDelayAttributeDefinition()
        ->initValue(atom.get(), 300);
    auto made = atomtest::madeFor<Arp>(atom.get(), arpInports(), engine::portList(12, 24));
    EXPECT_EQ(made->getAlignmentDelay(), 300);
    std::unique_ptr<engine::Arguments> delay(engine::Arguments::createWithInt(-20));
    made->onMessage(0, delay.get());
    EXPECT_EQ(made->getAlignmentDelay(), -20);
    made->onMessage(1, delay.get());
    EXPECT_EQ(made->getAlignmentDelay(), -20) << "only message 0";
}

TEST_F(ArpeggiatorTest, TwoOctavesOverSixtyAndSixtyFourPlayUpThroughAllFour) {
    set(octaves, 2);
    // Five steps over four effective keys: 60 and 64, then the same an octave up at 72 and 76, and
    // the fifth wraps round to 60.
    std::vector<Played> out = run(5, {note(NoteEvent::NOTE_ON, 60), note(NoteEvent::NOTE_ON, 64)});
    for (int k : {60, 64, 72, 76})
        EXPECT_TRUE(p->isEffective(k)) << k;
    EXPECT_EQ(p->getSourceKey(72), 60);
    EXPECT_EQ(p->getSourceKey(76), 64);
    // 68 lies between held keys but is no whole octave above either of them, so it is not part of
    // the set.
    EXPECT_FALSE(p->isEffective(68));
    EXPECT_EQ(keysOn(out), (std::vector<int32_t>{60, 64, 72, 76, 60}));
}

// The _UP and _DOWN pairs differ at the turning points. UP_DOWN plays each end once and repeats
// after 4 steps for three keys; UP_THEN_DOWN plays each end twice and repeats after 6. Eight steps
// are enough to show both the turn and the start of the next round.
TEST_F(ArpeggiatorTest, EveryModePlaysTheHeldKeysInItsOrder) {
    struct Case {
        int32_t mode;
        std::vector<int32_t> keys;
    } const cases[] = {
        {Arp::UP, {60, 64, 67, 60, 64, 67, 60, 64}},      {Arp::DOWN, {67, 64, 60, 67, 64, 60, 67, 64}},
        {Arp::UP_DOWN, {60, 64, 67, 64, 60, 64, 67, 64}}, {Arp::UP_THEN_DOWN, {60, 64, 67, 67, 64, 60, 60, 64}},
        {Arp::DOWN_UP, {67, 64, 60, 64, 67, 64, 60, 64}}, {Arp::DOWN_THEN_UP, {67, 64, 60, 60, 64, 67, 67, 64}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.mode);
        // A fresh processor for each mode, so that the order begins at its first key and not where
        // the previous case stopped.
        SetUp();
        set(mode, c.mode);
        std::vector<Played> out =
            run(8, {note(NoteEvent::NOTE_ON, 60), note(NoteEvent::NOTE_ON, 64), note(NoteEvent::NOTE_ON, 67)});
        EXPECT_EQ(keysOn(out), c.keys);
    }
    SetUp();
    set(mode, Arp::POLY);
    std::vector<Played> out =
        run(2, {note(NoteEvent::NOTE_ON, 67), note(NoteEvent::NOTE_ON, 60, 0, 3), note(NoteEvent::NOTE_ON, 64)});
    // One step sounds the whole set, from the lowest key up, although 67 arrived first. Two chunks
    // therefore give the three keys twice.
    EXPECT_EQ(keysOn(out), (std::vector<int32_t>{60, 64, 67, 60, 64, 67}));
    EXPECT_EQ(out[0].channel, 3) << "a key plays on the channel of the note that holds it";
    SetUp();
    set(mode, Arp::RANDOM);
    set(octaves, 2);
    out = run(16, {note(NoteEvent::NOTE_ON, 60), note(NoteEvent::NOTE_ON, 64)});
    // The choice is random, so only the number of notes, one per step, and their membership in the
    // two-octave set can be checked.
    ASSERT_EQ(keysOn(out).size(), 16u);
    for (int32_t k : keysOn(out))
        EXPECT_TRUE(k == 60 || k == 64 || k == 72 || k == 76) << k;
}

// Two different reasons for silence. With 0 octaves no key is effective, whatever the mode; with a
// rate of 0 or below a step never comes due, so the step output has to stay quiet as well.
TEST_F(ArpeggiatorTest, AnEmptySetAndAnEndlessStepPlayNothing) {
    struct Case {
        char const* name;
        int32_t mode, octaves;
        float rate;
    } const cases[] = {
        {"random, octaves 0", Arp::RANDOM, 0, 16},
        {"up, octaves 0", Arp::UP, 0, 16},
        {"poly, octaves 0", Arp::POLY, 0, 16},
        {"up_down, octaves 0", Arp::UP_DOWN, 0, 16},
        {"rate 0", Arp::UP, 1, 0},
        {"rate -4", Arp::RANDOM, 1, -4},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        set(mode, c.mode);
        set(octaves, c.octaves);
        rate.setConstant(c.rate);
        std::vector<int32_t> steps;
        EXPECT_TRUE(keysOn(run(4, {note(NoteEvent::NOTE_ON, 60)}, &steps)).empty());
        if (c.rate <= 0) {
            EXPECT_TRUE(steps.empty()) << "no step is taken";
        }
    }
}

// Step 1 has no gate, so its key 64 does not sound, but the order still moves past it: 60, (64),
// 67, 60. All four steps appear on the step output.
TEST_F(ArpeggiatorTest, AGateOfZeroStillCountsTheStepAndMovesTheLastKey) {
    gates[1]->setConstant(0);
    std::vector<int32_t> steps;
    std::vector<Played> out =
        run(4, {note(NoteEvent::NOTE_ON, 60), note(NoteEvent::NOTE_ON, 64), note(NoteEvent::NOTE_ON, 67)}, &steps);
    EXPECT_EQ(keysOn(out), (std::vector<int32_t>{60, 67, 60}));
    EXPECT_EQ(steps, (std::vector<int32_t>{0, 1, 2, 3}));
}

TEST_F(ArpeggiatorTest, TheStepOutputFollowsThePatternLengthHeldToOneToSixteen) {
    // The output reports a step only when its index changes. With length 1 it goes from -1 to 0
    // once and then stays, so 20 steps give a single event. Length 0 is held to 1 and length 40 to
    // 16, so the latter wraps after step 15.
    struct Case {
        int32_t length;
        std::vector<int32_t> steps; // over 20 steps
    } const cases[] = {
        {1, {0}},
        {0, {0}},
        {3, {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1}},
        {40, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.length);
        SetUp();
        set(length, c.length);
        std::vector<int32_t> steps;
        run(20, {note(NoteEvent::NOTE_ON, 60)}, &steps);
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(p->getPatternLength(), std::clamp(c.length, 1, 16));
    }
}

// Unlike a gate of zero, a velocity of zero does not use up a key: step 1 is silent and step 2
// still plays 64, the second key.
TEST_F(ArpeggiatorTest, VelocitiesMultiplyAndAZeroStepIsSilentAndEndsNothing) {
    globalVelocity.setConstant(0.5f);
    velocities[0]->setConstant(0.8f);
    velocities[1]->setConstant(0);
    globalGate.setConstant(1.5f); // a gate of one and a half steps
    std::vector<Played> out = notesOnly(run(3, {note(NoteEvent::NOTE_ON, 60), note(NoteEvent::NOTE_ON, 64)}));
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(out[0].type, NoteEvent::NOTE_ON);
    EXPECT_EQ(out[0].key, 60);
    // Step velocity 0.8 times global velocity 0.5. The held key came in with velocity 0.8 too, but
    // that does not enter, or the result would be 0.32.
    EXPECT_FLOAT_EQ(out[0].value, 0.4f);
    // Step 1 is silent: 60 goes on sounding until its gate ends at sample 96; step 2 plays 64.
    EXPECT_EQ(out[1].type, NoteEvent::NOTE_OFF);
    EXPECT_EQ(out[1].key, 60);
    // The gate is 1 * 1.5 steps, 96 samples, and so reaches 32 samples into the silent step.
    EXPECT_EQ(out[1].sample, 96);
    // The note-off has a value of its own, 0.5, and does not repeat the 0.4 of its note-on.
    EXPECT_FLOAT_EQ(out[1].value, 0.5f);
    EXPECT_EQ(out[2].type, NoteEvent::NOTE_ON);
    EXPECT_EQ(out[2].key, 64);
    EXPECT_EQ(out[2].sample, 128);
    EXPECT_FLOAT_EQ(out[2].value, 0.5f);
}

TEST_F(ArpeggiatorTest, ReleasingTheLastKeyEndsEveryNoteAtThatTime) {
    set(mode, Arp::POLY);
    globalGate.setConstant(2); // gates longer than a step: only a release ends them
    run(1, {note(NoteEvent::NOTE_ON, 60), note(NoteEvent::NOTE_ON, 64)});
    // This is the second chunk, so the releases at 5 and 20 fall on samples 69 and 84. The notes
    // started at 64 have gates of 128 samples, up to 192, so an end at 84 can come only from the
    // release.
    std::vector<Played> out = notesOnly(run(2, {note(NoteEvent::NOTE_OFF, 64, 5), note(NoteEvent::NOTE_OFF, 60, 20)}));
    // The step at 64 ends the notes of the first and plays both keys again; 64 leaving at 69 ends
    // nothing, the last key leaving at 84 ends both notes there.
    std::vector<std::pair<int64_t, int32_t>> offs, ons;
    for (Played const& e : out)
        (e.type == NoteEvent::NOTE_OFF ? offs : ons).emplace_back(e.sample, e.key);
    EXPECT_EQ(ons, (std::vector<std::pair<int64_t, int32_t>>{{64, 60}, {64, 64}}));
    EXPECT_EQ(offs, (std::vector<std::pair<int64_t, int32_t>>{{64, 60}, {64, 64}, {84, 60}, {84, 64}}));
    EXPECT_EQ(p->getSoundingCount(), 0u);
    // Nothing at all may come out, expressions included.
    EXPECT_TRUE(run(3).empty()) << "no key, no step";
}

TEST_F(ArpeggiatorTest, StoppedTheFirstKeyPlaysAtOncePlayingItWaitsForTheNextGridStep) {
    std::vector<Played> out = run(1, {note(NoteEvent::NOTE_ON, 60, 10)});
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0].type, NoteEvent::NOTE_ON);
    EXPECT_EQ(out[0].sample, 10);

    SetUp();
    // The samples checked below count from the transport's start.
    chunk = 0;
    eventtest::TestTransport transport(context, SAMPLE_STEP, TEMPO);
    transport.locate(engine::BeatTime(1) << 32); // beat 1: on the grid
    // One empty chunk first, so that the transport is already playing when the key arrives. It
    // starts on a grid step at sample 0, which puts the following steps at 64 and 128.
    run(1, {}, nullptr, &transport, 0);
    // The key falls on sample 64 + 10 = 74. Stopped, it would sound there; playing, it waits for
    // 128.
    out = run(2, {note(NoteEvent::NOTE_ON, 60, 10)}, nullptr, &transport);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0].type, NoteEvent::NOTE_ON);
    EXPECT_EQ(out[0].sample, 64 + 64) << "the next grid step, 54 samples after the key";
    // A key within a sample of a grid step plays at once.
    SetUp();
    chunk = 0;
    eventtest::TestTransport second(context, SAMPLE_STEP, TEMPO);
    second.locate(engine::BeatTime(1) << 32);
    run(1, {}, nullptr, &second, 0);
    // Sample 0 of the second chunk is sample 64, exactly on the grid, so there is nothing to wait
    // for.
    out = run(1, {note(NoteEvent::NOTE_ON, 60, 0)}, nullptr, &second);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0].sample, 64);
}

TEST_F(ArpeggiatorTest, ARateChangeOfTenPercentOrLessNeedsNoRealignment) {
    eventtest::TestTransport transport(context, SAMPLE_STEP, TEMPO);
    transport.locate(engine::BeatTime(1) << 32); // beat 1, on the grid of 16 steps a beat
    run(2, {note(NoteEvent::NOTE_ON, 60, 0)}, nullptr, &transport, 0);
    // After two chunks the next step is due on the first sample of the third, at 128.
    EXPECT_EQ(p->getTimeToStep(), 0) << "steps at 0 and 64";
    // 10 % less 0.01: the step due now is taken and the next follows a new step later, at sample 59 (at
    // 128 + 36, not 187, had the grid been re-aligned at beat 1.125).
    float const slightly = 16 * 1.1f - 0.01f;
    rate.setConstant(slightly);
    std::vector<Played> out = notesOnly(run(1, {}, nullptr, &transport));
    std::vector<int64_t> ons;
    for (Played const& e : out)
        if (e.type == NoteEvent::NOTE_ON)
            ons.push_back(e.sample);
    // At 17.59 steps a beat a step is 1024 / 17.59 = 58.2 samples. 128 + 58.2 = 186.2, and a note
    // that falls between two samples sounds on the later one, 187.
    EXPECT_EQ(ons, (std::vector<int64_t>{128, 187}));
    EXPECT_EQ(p->getRate(), double(slightly));
    // Beyond 10 %: re-aligned to the grid of 30 a beat at beat 1.1875. Step 36 lies 12.8 samples on, so
    // the note sounds at sample 13 of the chunk.
    rate.setConstant(30);
    out = notesOnly(run(1, {}, nullptr, &transport));
    ons.clear();
    for (Played const& e : out)
        if (e.type == NoteEvent::NOTE_ON)
            ons.push_back(e.sample);
    ASSERT_FALSE(ons.empty());
    // At beat 1.1875 the new grid stands at 1.1875 * 30 = 35.625. The missing 0.375 of a
    // 34.13-sample step is 12.8 samples, taken up to 13.
    EXPECT_EQ(ons[0], 3 * 64 + 13);
}

TEST_F(ArpeggiatorTest, WrappedMidiPassesInOrderWithTheNotesAroundIt) {
    NoteEvent midi = note(NoteEvent::WRAPPED_MIDI, 0, 30);
    // The three MIDI bytes are packed with the status in the lowest one: control change on the
    // first channel, controller 64, value 127.
    midi.midi = 0xB0 | (64 << 8) | (127 << 16);
    // The message at 30 lies between the note-on at 10 and the note-off at 42 that the arpeggiator
    // makes itself, so passed-through and generated events have to be merged by time.
    std::vector<Played> all = run(1, {note(NoteEvent::NOTE_ON, 60, 10), midi});
    std::vector<Played> out;
    for (Played const& e : all)
        if (e.type != NoteEvent::AMPLITUDE)
            out.push_back(e);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].type, NoteEvent::NOTE_ON);
    EXPECT_EQ(out[0].sample, 10);
    EXPECT_EQ(out[1].type, NoteEvent::WRAPPED_MIDI);
    EXPECT_EQ(out[1].sample, 30);
    EXPECT_EQ(out[2].type, NoteEvent::NOTE_OFF);
    EXPECT_EQ(out[2].sample, 42); // half a step after the key
    // Played does not carry the MIDI bytes, so they are read from the outport again. That works
    // because only one chunk was run and the port still holds it.
    for (NoteEvent const& e : eventsOf<NoteEvent>(p->getOutport(0))) {
        if (e.type == NoteEvent::WRAPPED_MIDI) {
            EXPECT_EQ(e.midi, midi.midi);
        }
    }
}

TEST_F(ArpeggiatorTest, ExpressionsOfAHeldKeyFollowTheNotesMadeFromIt) {
    set(octaves, 2);
    globalGate.setConstant(1);
    // The global gate of 1 keeps the note of 60 sounding for the whole step, so it is still there
    // to receive the pan at 5.
    std::vector<Played> out = run(1, {note(NoteEvent::NOTE_ON, 60), note(NoteEvent::PAN, 60, 5, 0, -0.5f)});
    // The note-on at 0 carries the key's amplitude (1.0); the pan at 5 goes to the sounding note.
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(out[0].type, NoteEvent::NOTE_ON);
    EXPECT_EQ(out[1].type, NoteEvent::AMPLITUDE);
    EXPECT_FLOAT_EQ(out[1].value, 1.0f);
    EXPECT_EQ(out[2].type, NoteEvent::PAN);
    EXPECT_EQ(out[2].sample, 5);
    EXPECT_EQ(out[2].key, 60);
    // The second step plays 72. No new pan comes in during this chunk, so the one expected on 72
    // must have been kept with the held key 60 and given to the note when it started.
    out = run(1);
    // The note of 72, made from 60, carries 60's pan too.
    bool panned = false;
    for (Played const& e : out)
        if (e.type == NoteEvent::PAN && e.key == 72)
            panned = e.value == -0.5f;
    EXPECT_TRUE(panned);
}

TEST_F(ArpeggiatorTest, ArpeggiatingAllocatesNothing) {
    set(mode, Arp::POLY);
    set(octaves, 4);
    // Gates of two steps keep the whole set sounding at the end of each chunk, so the count at the
    // end covers all keys, and each step has to end and restart every one of them.
    globalGate.setConstant(2);
    std::vector<NoteEvent> keys;
    for (int k = 0; k < 32; ++k)
        keys.push_back(note(NoteEvent::NOTE_ON, k));
    // The keys are pressed and the first steps taken before counting begins, so the count covers
    // steady playing only.
    run(2, keys);
    notes.nextChunk();
    enginetest::startCountingAllocations();
    // Only process runs between the start and stop of the count: run() and its vectors would be
    // counted too.
    for (int i = 0; i < 20; ++i)
        p->process(&context);
    EXPECT_EQ(enginetest::stopCountingAllocations(), 0);
    // 32 keys over four octaves make 128 pairs, but the octaves overlap. They cover 0 to 31 + 36 =
    // 67, and each key sounds once.
    EXPECT_EQ(p->getSoundingCount(), 68u) << "keys 0 to 31 over four octaves: 0 to 67";
}

// The groove's shuffle (amount 0.25, rate 8 a beat) moves every second sixteenth half a step later.
TEST_F(ArpeggiatorTest, ShuffleMovesEverySecondStepLater) {
    // At 8 a beat a unit is 128 samples, and a quarter of that is 32, half a step.
    context.setShuffleSettings(0.25, 8);
    shuffle.start(true);
    std::vector<Played> out = notesOnly(run(5, {note(NoteEvent::NOTE_ON, 60), note(NoteEvent::NOTE_ON, 64)}));
    std::vector<int64_t> ons;
    for (Played const& e : out)
        if (e.type == NoteEvent::NOTE_ON)
            ons.push_back(e.sample);
    // Steps 1 and 3 move from 64 to 96 and from 192 to 224, while 0, 128 and 256 stay where they
    // are. The delay does not add up from step to step.
    EXPECT_EQ(ons, (std::vector<int64_t>{0, 96, 128, 224, 256}));
    context.setShuffleSettings(0, 0);
}
