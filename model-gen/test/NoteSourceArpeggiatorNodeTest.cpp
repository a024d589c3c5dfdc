// The arpeggiator's node fed note events in test chunks: the step patterns of every mode, the octave
// fold, the beat grid read from the delayed transport position, and the releases (transport start and
// stop, request, mode change, disable).
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/TypedDelay.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"
#include "src/main/model-cpp/routing/LiveNoteSourceNodes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using engine::BeatTime;
using engine::NoteEvent;
using Arp = mvr::core::NoteSourceArpeggiatorNode;
using Lines = std::vector<std::string>;

constexpr BeatTime QUARTER = BeatTime(1) << 32;

// ---- the step patterns ----

TEST(ArpeggiatorPatternTest, EveryModeMapsItsStepIndicesByItsFormula) {
    struct Case {
        int32_t mode;
        int32_t n;
        std::vector<int32_t> notes; // for step indices 0 to period - 1
    };
    std::vector<Case> const cases = {
        {Arp::UP, 6, {0, 1, 2, 3, 4, 5}},
        {Arp::FLOW, 6, {0, 1, 2, 3, 4, 5}},
        {Arp::UP_DOWN, 6, {0, 1, 2, 3, 4, 5, 4, 3, 2, 1}},
        {Arp::UP_THEN_DOWN, 6, {0, 1, 2, 3, 4, 5, 5, 4, 3, 2, 1, 0}},
        {Arp::DOWN, 5, {4, 3, 2, 1, 0}},
        {Arp::DOWN_UP, 5, {4, 3, 2, 1, 0, 1, 2, 3}},
        {Arp::DOWN_THEN_UP, 5, {4, 3, 2, 1, 0, 0, 1, 2, 3, 4}},
        {Arp::CONVERGE_UP, 5, {0, 3, 2, 1, 4}},
        {Arp::CONVERGE_DOWN, 5, {4, 1, 2, 3, 0}},
        {Arp::DIVERGE_UP, 5, {2, 3, 1, 4, 0}},
        {Arp::DIVERGE_DOWN, 5, {2, 1, 3, 0, 4}},
        {Arp::THUMB_UP, 5, {0, 1, 0, 2, 0, 3, 0, 4}},
        {Arp::THUMB_DOWN, 5, {4, 3, 4, 2, 4, 1, 4, 0}},
        {Arp::PINKY_UP, 5, {0, 4, 1, 4, 2, 4, 3, 4}},
        {Arp::PINKY_DOWN, 5, {4, 0, 3, 0, 2, 0, 1, 0}},
        // One virtual note: the periods that would be 0 or negative.
        {Arp::UP_DOWN, 1, {}},
        {Arp::THUMB_UP, 1, {0}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + ", n " + std::to_string(c.n));
        ASSERT_EQ(int32_t(c.notes.size()), Arp::stepPeriod(c.mode, c.n));
        for (int32_t i = 0; i < int32_t(c.notes.size()); ++i)
            EXPECT_EQ(c.notes[size_t(i)], Arp::virtualNoteIndex(c.mode, i, c.n)) << "index " << i;
    }
    EXPECT_EQ(0, Arp::stepPeriod(Arp::ALL, 6));
    EXPECT_EQ(0, Arp::stepPeriod(Arp::RANDOM, 6));
}

TEST(ArpeggiatorPatternTest, KeysAboveTheTopFoldIntoTheTopOctave) {
    struct Case {
        int32_t key, octaves, expected;
    };
    for (Case c : {Case{120, 1, 120}, Case{119, 1, 119}, Case{127, 0, 127}, Case{115, 1, 127}, Case{60, 2, 84},
                   Case{127, 1, 127}, Case{116, 1, 116}}) {
        EXPECT_EQ(c.expected, Arp::computeKeyWithOctave(c.key, c.octaves)) << c.key << " + " << c.octaves;
    }
}

// ---- the node in chunks ----

class ArpeggiatorNodeTest : public ::testing::Test {
protected:
    static constexpr int LEN = 16;

    void SetUp() override {
        context.setSampleRate(48000);
        context.setLen(LEN);
        context.setIsPlaying(true);
        context.setDelayedBufferPointers(&beats, nullptr, &steady, nullptr, nullptr);
    }

    void make(Arp::Settings settings) {
        node = std::make_unique<Arp>(nullptr, settings);
        node->connectInport(0, &input);
    }

    // Settings in which every frame is one step of a sixteenth, each sounding half of it.
    static Arp::Settings everyFrame(int32_t mode, int32_t octaves) {
        Arp::Settings settings;
        settings.enabled = true;
        settings.shuffle = false;
        settings.rate = 0.25;
        settings.gateLength = 0.5;
        settings.mode = mode;
        settings.octaves = octaves;
        return settings;
    }
    // Steps of two frames whose notes sound until the next step, so that a note sounds at a chunk's end.
    Arp::Settings sustained(int32_t mode) {
        perFrame = QUARTER / 8;
        Arp::Settings settings = everyFrame(mode, 0);
        settings.gateLength = 1.0;
        return settings;
    }

    static NoteEvent note(int32_t type, int frame, int key, float velocity = 0.75f, int channel = 0) {
        NoteEvent event;
        event.type = type;
        event.time = engine::time_fx1616(frame) << 8;
        event.key = key;
        event.channel = channel;
        event.transition.value = velocity;
        return event;
    }

    static std::string describe(NoteEvent const& event) {
        std::string kind = event.type == NoteEvent::NOTE_ON    ? "on"
                           : event.type == NoteEvent::NOTE_OFF ? "off"
                           : event.type == NoteEvent::PRESSURE ? "pressure"
                                                               : "event" + std::to_string(event.type);
        std::string text = kind + " " + std::to_string(event.key) + " @" + std::to_string(event.time >> 8);
        if (event.type == NoteEvent::NOTE_ON) {
            char velocity[16];
            std::snprintf(velocity, sizeof velocity, " v%.3f", double(event.transition.value));
            text += velocity;
        }
        return text;
    }

    // One chunk: the input events, the transport's beat positions (playing) for its frames, and what
    // outport 0 carries afterwards.
    Lines chunk(std::vector<NoteEvent> const& events = {}) {
        auto& in = *mvr::core::noteBufferOf(&input);
        in.clear();
        for (NoteEvent const& event : events)
            in.addEvent(event);
        if (context.isPlaying()) {
            for (int j = 0; j < LEN; ++j) {
                beats.write(position);
                steady.write(position);
                position += perFrame;
            }
        }
        node->processf(&context);
        Lines out;
        auto const& produced = *mvr::core::noteBufferOf(node->getNoteOutport());
        for (unsigned i = 0; i < produced.getCount(); ++i)
            out.push_back(describe(*produced.getEvent(i)));
        return out;
    }

    // The keys of the note-ons in lines.
    static std::vector<int> keysOn(Lines const& lines) {
        std::vector<int> keys;
        for (std::string const& line : lines) {
            if (line.rfind("on ", 0) == 0)
                keys.push_back(std::stoi(line.substr(3)));
        }
        return keys;
    }

    void send(unsigned message, engine::Arguments* arguments) {
        std::unique_ptr<engine::Arguments> owned(arguments);
        node->onMessage(message, owned.get());
    }

    engine::EventOutport input{mvr::core::NOTE_EVENT_PORT_TYPE, 64};
    engine::TypedDelay<BeatTime> beats{4096};
    engine::TypedDelay<BeatTime> steady{4096};
    engine::Context context;
    BeatTime position = 0;
    BeatTime perFrame = QUARTER / 4;
    std::unique_ptr<Arp> node;
};

TEST_F(ArpeggiatorNodeTest, TheHeldNotesPlayInTheModesOrderOverTheExtraOctaves) {
    struct Case {
        char const* what;
        int32_t mode;
        std::vector<int> keys; // of the first seven steps
    };
    // C, E, G pressed G, C, E; one extra octave. The first step plays index 1.
    std::vector<Case> const cases = {
        {"up", Arp::UP, {64, 67, 72, 76, 79, 60, 64}},
        {"flow", Arp::FLOW, {60, 64, 79, 72, 76, 67, 60}},
        {"down", Arp::DOWN, {76, 72, 67, 64, 60, 79, 76}},
        {"up_down", Arp::UP_DOWN, {64, 67, 72, 76, 79, 76, 72}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        position = 0;
        make(everyFrame(c.mode, 1));
        Lines const first =
            chunk({note(NoteEvent::NOTE_ON, 0, 67), note(NoteEvent::NOTE_ON, 0, 60), note(NoteEvent::NOTE_ON, 0, 64)});
        std::vector<int> keys = keysOn(first);
        ASSERT_GE(keys.size(), c.keys.size());
        keys.resize(c.keys.size());
        EXPECT_EQ(c.keys, keys);
        // A step ends the note before it in the same frame, the gate ends it half-way otherwise.
        EXPECT_EQ("on " + std::to_string(c.keys[0]) + " @1 v0.750", first[0]);
        EXPECT_EQ("off " + std::to_string(c.keys[0]) + " @2", first[1]);
        EXPECT_EQ(3u, node->getHeldCount());
    }
}

TEST_F(ArpeggiatorNodeTest, ModeAllPlaysEveryHeldNoteAtOnceAndRandomStaysAmongTheVirtualNotes) {
    make(everyFrame(Arp::ALL, 3));
    Lines out = chunk({note(NoteEvent::NOTE_ON, 0, 60), note(NoteEvent::NOTE_ON, 0, 64)});
    EXPECT_EQ(
        (Lines{"on 60 @1 v0.750", "on 64 @1 v0.750", "off 60 @2", "off 64 @2", "on 60 @2 v0.750", "on 64 @2 v0.750"}),
        Lines(out.begin(), out.begin() + 6));

    make(everyFrame(Arp::RANDOM, 1));
    chunk({note(NoteEvent::NOTE_ON, 0, 60), note(NoteEvent::NOTE_ON, 0, 64)});
    for (int round = 0; round < 8; ++round) {
        for (int key : keysOn(chunk()))
            EXPECT_TRUE(key == 60 || key == 64 || key == 72 || key == 76) << key;
    }
}

TEST_F(ArpeggiatorNodeTest, TheFirstStepFallsOnTheNextGridLineAndTheGateEndsIt) {
    // Rate a sixteenth, gate 0.5, the first note at beat 1.1 (quarters); 1/256 quarter per frame.
    Arp::Settings settings = everyFrame(Arp::UP, 0);
    make(settings);
    perFrame = QUARTER / 256;
    position = BeatTime(1.1 * double(QUARTER));
    std::vector<std::pair<int, std::string>> seen; // absolute frame, event
    for (int c = 0; c < 6; ++c) {
        Lines const out =
            chunk(c == 0 ? std::vector<NoteEvent>{note(NoteEvent::NOTE_ON, 0, 60)} : std::vector<NoteEvent>{});
        for (std::string const& line : out)
            seen.push_back({c * LEN + std::stoi(line.substr(line.find('@') + 1)), line.substr(0, line.find(' '))});
    }
    ASSERT_GE(seen.size(), 2u);
    // 1.25 is 38.4 frames after 1.1: frame 39 is the first at or past it; 1.375 is 70.4 frames after.
    EXPECT_EQ(std::make_pair(39, std::string("on")), seen[0]);
    EXPECT_EQ(std::make_pair(71, std::string("off")), seen[1]);
}

TEST_F(ArpeggiatorNodeTest, TransportStartAndStopAndARequestEndEveryNoteAndForgetTheHeldOnes) {
    struct Case {
        char const* what;
        std::function<void()> act;
    };
    std::vector<Case> const cases = {
        {"request", [this] { send(Arp::RELEASE_NOTES, new engine::Arguments()); }},
        {"stop", [this] { context.setIsPlaying(false); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        context.setIsPlaying(true);
        make(sustained(Arp::UP));
        chunk({note(NoteEvent::NOTE_ON, 0, 60)});
        c.act();
        Lines const out = chunk();
        ASSERT_FALSE(out.empty());
        EXPECT_EQ("off 60 @0", out[0]);
        EXPECT_EQ(0u, node->getHeldCount());
        EXPECT_TRUE(keysOn(out).empty()) << "nothing is held any more";
    }
    // Stopped, the node's own clock runs; starting the transport releases as a stop does.
    context.setIsPlaying(false);
    make(everyFrame(Arp::UP, 0));
    chunk();
    chunk({note(NoteEvent::NOTE_ON, 0, 60)});
    EXPECT_EQ(1u, node->getHeldCount()) << "a stopped chunk after a stopped chunk keeps the notes";
    context.setIsPlaying(true);
    chunk();
    EXPECT_EQ(0u, node->getHeldCount());
}

TEST_F(ArpeggiatorNodeTest, AModeChangeEndsTheSoundingNotesAtTheStartOfTheNextChunk) {
    make(sustained(Arp::UP));
    chunk({note(NoteEvent::NOTE_ON, 0, 60), note(NoteEvent::NOTE_ON, 0, 64)});
    send(Arp::SET_MODE, engine::Arguments::createWithInt(Arp::FLOW));
    EXPECT_EQ(Arp::UP, node->getMode()) << "not before the chunk";
    Lines const out = chunk();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ("off", out[0].substr(0, 3));
    EXPECT_EQ("@0", out[0].substr(out[0].find('@')));
    EXPECT_EQ(Arp::FLOW, node->getMode());
    EXPECT_EQ(2u, node->getHeldCount());
    send(Arp::SET_MODE, engine::Arguments::createWithInt(17));
    chunk();
    EXPECT_EQ(Arp::FLOW, node->getMode()) << "an unknown mode keeps the one in force";
}

TEST_F(ArpeggiatorNodeTest, DisablingWithNotesHeldSendsTheirNoteOffsThenPassesTheInput) {
    make(sustained(Arp::UP));
    chunk({note(NoteEvent::NOTE_ON, 0, 60)});
    send(Arp::SET_ENABLED, engine::Arguments::createWithBool(false));
    EXPECT_EQ(node->getOwnOutport(), node->getProxyOutportTarget()) << "draining";
    EXPECT_EQ((Lines{"off 60 @0", "off 60 @3"}), chunk({note(NoteEvent::NOTE_OFF, 3, 60)}));
    EXPECT_EQ((Lines{"on 62 @1 v0.750"}), chunk({note(NoteEvent::NOTE_ON, 1, 62)}));
    EXPECT_EQ(&input, node->getProxyOutportTarget());
    // Disabled with nothing held: the input directly.
    make(everyFrame(Arp::UP, 0));
    send(Arp::SET_ENABLED, engine::Arguments::createWithBool(false));
    EXPECT_EQ(&input, node->getProxyOutportTarget());
    send(Arp::SET_ENABLED, engine::Arguments::createWithBool(true));
    EXPECT_EQ(node->getOwnOutport(), node->getProxyOutportTarget());
}

TEST_F(ArpeggiatorNodeTest, AThirtyThirdNoteIsIgnoredAndAnUnmatchedNoteOffPasses) {
    make(everyFrame(Arp::ALL, 0));
    std::vector<NoteEvent> events;
    for (int key = 30; key < 63; ++key)
        events.push_back(note(NoteEvent::NOTE_ON, 0, key));
    events.push_back(note(NoteEvent::NOTE_OFF, 0, 100));
    Lines const out = chunk(events);
    EXPECT_EQ(32u, node->getHeldCount());
    ASSERT_FALSE(out.empty());
    EXPECT_EQ("off 100 @0", out[0]);
    std::vector<int> keys = keysOn(out);
    keys.resize(32);
    for (int k = 0; k < 32; ++k)
        EXPECT_EQ(30 + k, keys[size_t(k)]);
}

TEST_F(ArpeggiatorNodeTest, EventsAtFractionalTimesAreTakenInTheirFrame) {
    make(everyFrame(Arp::UP, 0));
    perFrame = QUARTER / 8;
    NoteEvent on = note(NoteEvent::NOTE_ON, 3, 60);
    on.time += 100;
    NoteEvent off = note(NoteEvent::NOTE_OFF, 9, 60);
    off.time += 7;
    Lines const out = chunk({on, off});
    EXPECT_EQ(0u, node->getHeldCount()) << "the note-off after the fractional note-on was read";
    ASSERT_FALSE(out.empty());
    EXPECT_EQ("off 60 @9", out.back());
}

TEST_F(ArpeggiatorNodeTest, PressureSetsTheVelocityAndTheCopiedEventTakesThePlayingKey) {
    make(everyFrame(Arp::UP, 1));
    // C held alone, an octave up: a step a frame, odd frames 72 (index 1), even ones 60. The events of
    // a frame come before its step, so they meet the note the step before left sounding.
    chunk({note(NoteEvent::NOTE_ON, 0, 60)});
    NoteEvent pressure = note(NoteEvent::PRESSURE, 0, 60, 0.25f);
    pressure.channel = 16; // the low four bits name the channel
    NoteEvent poly = note(NoteEvent::WRAPPED_MIDI, 8, 60);
    poly.midi = 0xA0 | (60 << 8) | (127 << 16);
    Lines const out = chunk({pressure, poly});
    ASSERT_EQ(34u, out.size());
    EXPECT_EQ((Lines{"pressure 72 @0", "off 72 @0", "on 60 @0 v0.250"}), Lines(out.begin(), out.begin() + 3));
    EXPECT_EQ("event7 72 @8", out[17]);
    EXPECT_EQ("on 60 @8 v1.000", out[19]);

    // Off, the events pass and the velocity stays.
    send(Arp::SET_USE_PRESSURE_TO_VELOCITY, engine::Arguments::createWithBool(false));
    NoteEvent soft = note(NoteEvent::PRESSURE, 0, 60, 0.1f);
    Lines const later = chunk({soft});
    EXPECT_EQ("pressure 60 @0", later[0]);
    EXPECT_EQ(" v1.000", later.back().substr(later.back().find(" v")));
}

TEST_F(ArpeggiatorNodeTest, NoOctavesBelowZeroAndNoStepShorterThanOneUnit) {
    Arp::Settings settings = everyFrame(Arp::UP, -3);
    settings.rate = 0;
    make(settings);
    EXPECT_EQ(-3, node->getSettings().octaves) << "the model's value is kept as sent";
    Lines const out = chunk({note(NoteEvent::NOTE_ON, 0, 60), note(NoteEvent::NOTE_ON, 0, 64)});
    for (int key : keysOn(out))
        EXPECT_TRUE(key == 60 || key == 64) << key;
    send(Arp::SET_RATE, engine::Arguments::createWithDouble(-1.0));
    send(Arp::SET_OCTAVES, engine::Arguments::createWithInt(-1));
    for (int key : keysOn(chunk()))
        EXPECT_TRUE(key == 60 || key == 64) << key;
}

TEST_F(ArpeggiatorNodeTest, AChunksWorstCaseFitsTheOutportWithoutAllocating) {
    // A full input chunk, 32 notes held in mode "all": every note ended and started again at a step,
    // while the input's events pass too.
    make(everyFrame(Arp::ALL, 0));
    std::vector<NoteEvent> held;
    for (int key = 40; key < 72; ++key)
        held.push_back(note(NoteEvent::NOTE_ON, 0, key));
    chunk(held);
    std::vector<NoteEvent> unmatched;
    for (int k = 0; k < 64; ++k)
        unmatched.push_back(note(NoteEvent::NOTE_OFF, 0, 100));
    unsigned const capacity = mvr::core::noteBufferOf(node->getOwnOutport())->getCapacity();
    // The transport stands where the last step's grid line is: one step at frame 0, none after.
    perFrame = 0;
    auto& in = *mvr::core::noteBufferOf(&input);
    in.clear();
    for (NoteEvent const& event : unmatched)
        in.addEvent(event);
    for (int j = 0; j < LEN; ++j) {
        beats.write(position);
        steady.write(position);
    }
    enginetest::startCountingAllocationsOnThisThread();
    node->processf(&context);
    EXPECT_EQ(0, enginetest::stopCountingAllocations());
    EXPECT_EQ(64u + 64u, mvr::core::noteBufferOf(node->getOwnOutport())->getCount());
    EXPECT_EQ(capacity, mvr::core::noteBufferOf(node->getOwnOutport())->getCapacity());
}

} // namespace
