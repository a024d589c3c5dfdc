// The note transform processors of the modular atoms and the note filter they build on: shifted, mapped
// and transposed note-ons, note-offs and expressions that follow the key a note was given, and notes
// outside the ranges or the scale that disappear with their note-offs.
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/cpp/test/ProcessorTestSupport.h"
#include "src/main/model-cpp/atoms/notes/DiatonicNoteTransposeAtomProcessor.h"
#include "src/main/model-cpp/atoms/notes/NotePitchAtomProcessor.h"
#include "src/main/model-cpp/atoms/notes/NoteRangeFilterAtomProcessor.h"
#include "src/main/model-cpp/atoms/notes/PitchClassMappingAtomProcessor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using engine::NoteEvent;
using namespace engine::test;
using namespace mvr::common_atoms;

// Frames per block, shared by the engine, the context and the audio sources so that their buffers
// agree in length.
constexpr unsigned BLOCK = 64;

// Builds an event of any type. The value is the velocity of a note-on and the amount of an
// expression; the default of 0.8 is 101 as a velocity byte.
NoteEvent note(int32_t type, int32_t key, float value = 0.8f, engine::time_fx1616 time = 0, int32_t channel = 0) {
    NoteEvent e;
    e.time = time;
    e.type = type;
    e.key = key;
    e.channel = channel;
    e.transition.value = value;
    return e;
}

// Owns the sources that feed a processor under test. A processor keeps its inports connected
// between runs, so the sources live in the fixture and stay until the test ends.
class NoteAtoms : public ::testing::Test {
protected:
    TestEngine engine{BLOCK};
    engine::Context context = makeContext(BLOCK);
    EventSource<NoteEvent, false> notes{12};
    // Each call of make() appends here and to ints and removes nothing, so tests that build
    // several processors must index from the end.
    std::vector<std::unique_ptr<AudioSource>> values;
    std::vector<std::unique_ptr<EventSource<engine::IntEvent>>> ints;

    // Inport 0 notes, then the given inports: 'v' a value (audio) port, 'i' an integer port.
    template <typename P>
    std::unique_ptr<P> make(char const* kinds) {
        // Letter i becomes inport i + 1, but values and ints each count only their own kind. With
        // "ivvvvvvvii", ints[0] is inport 1, values[0] to values[6] are inports 2 to 8, and
        // ints[1] and ints[2] are inports 9 and 10.
        engine::PortList in(1 + std::strlen(kinds));
        in[0] = 12;
        for (size_t i = 0; kinds[i]; ++i)
            in[i + 1] = kinds[i] == 'v' ? 0 : 24;
        auto p = makeConfiguredProcessor<P>(std::move(in), engine::portList(12));
        p->connectInport(0, notes.port());
        for (size_t i = 0; kinds[i]; ++i) {
            if (kinds[i] == 'v') {
                values.push_back(std::make_unique<AudioSource>(BLOCK, 1));
                values.back()->setConstant(0);
                p->connectInport(unsigned(i + 1), values.back()->port());
            } else {
                ints.push_back(std::make_unique<EventSource<engine::IntEvent>>(24));
                // Every integer port starts with one event, because setInt overwrites event 0 and
                // does not add one.
                ints.back()->add(engine::IntEvent{});
                p->connectInport(unsigned(i + 1), ints.back()->port());
            }
        }
        return p;
    }
    // Changes the value in place, so it holds for every later run until it is set again.
    static void setInt(EventSource<engine::IntEvent>& port, int32_t value) {
        port.buffer()->getEvent(0)->value = value;
    }
    // Plays one block and returns what came out of outport 0. Starting a new chunk first keeps the
    // notes of the previous run from playing twice, while the processor keeps its held notes, so a
    // note-off may follow in a later run.
    template <typename P>
    std::vector<NoteEvent> run(P& p, std::vector<NoteEvent> const& in) {
        notes.nextChunk();
        for (NoteEvent const& e : in)
            notes.add(e);
        p.process(&context);
        return eventsOf<NoteEvent>(p.getOutport(0));
    }
};

} // namespace

// An offset of 2.3 moves key 60 to 62.3: the nearest key is 62, and the remaining 0.3 follows as a
// transpose event with the same key and time.
TEST_F(NoteAtoms, NotePitchShiftsToTheNearestKeyWithTheRemainderAsTranspose) {
    auto p = make<NotePitchAtomProcessor>("v");
    values[0]->setConstant(2.3f);
    std::vector<NoteEvent> out = run(*p, {note(NoteEvent::NOTE_ON, 60, 0.8f, 512, 3)});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].type, NoteEvent::NOTE_ON);
    EXPECT_EQ(out[0].key, 62);
    EXPECT_EQ(out[0].time, 512);
    EXPECT_EQ(out[0].channel, 3);
    EXPECT_EQ(out[0].transition.value, 0.8f);
    EXPECT_EQ(out[0].flagA, 1);
    EXPECT_EQ(out[1].type, NoteEvent::TRANSPOSE);
    EXPECT_EQ(out[1].key, 62);
    EXPECT_EQ(out[1].time, 512);
    EXPECT_NEAR(out[1].transition.value, 0.3f, 1e-5f);
    // A gain expression keeps the incoming key; the note-off follows the note to 62.
    out = run(*p, {note(NoteEvent::AMPLITUDE, 60, 0.5f, 0, 3), note(NoteEvent::NOTE_OFF, 60, 0, 100, 3)});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].key, 60);
    EXPECT_EQ(out[1].type, NoteEvent::NOTE_OFF);
    EXPECT_EQ(out[1].key, 62);
    EXPECT_TRUE(p->getPlayingNotes().empty());
}

// Halves round up: 60 - 0.5 is 59.5, which gives key 60 with -0.5 left over. Keys outside 0 to 127
// are folded by octaves: 120 + 24.6 is 144.6, nearest 145, folded to 121 with -0.4, and 1 - 13 is
// -12, folded to 0. A remainder as small as 0.004 sends no transpose.
TEST_F(NoteAtoms, NotePitchTable) {
    struct Case {
        float offset;
        int32_t key, expectedKey;
        bool transpose;
        float remainder;
    } const cases[] = {
        {-0.5f, 60, 60, true, -0.5f},  {0.004f, 60, 60, false, 0},     {5, 126, 119, false, 0},
        {-13, 1, 0, false, 0},         {24.6f, 120, 121, true, -0.4f}, {1e12f, 64, 64 + 0, false, 0},
        {12.3f, 120, 120, true, 0.3f}, // 132 folded down an octave
    };
    for (Case const& c : cases) {
        // A new processor for each case, so no held note is retuned when the offset changes.
        auto p = make<NotePitchAtomProcessor>("v");
        values.back()->setConstant(c.offset);
        std::vector<NoteEvent> out = run(*p, {note(NoteEvent::NOTE_ON, c.key)});
        ASSERT_EQ(out.size(), c.transpose ? 2u : 1u) << c.offset;
        EXPECT_GE(out[0].key, 0);
        EXPECT_LE(out[0].key, 127);
        // For the huge offset the exact key is not checked, just that it stays within 0 to 127 and
        // that no transpose follows.
        if (c.offset < 1e6f) {
            EXPECT_EQ(out[0].key, c.expectedKey) << c.offset;
        }
        if (c.transpose) {
            EXPECT_NEAR(out[1].transition.value, c.remainder, 1e-5f) << c.offset;
        }
    }
}

TEST_F(NoteAtoms, NotePitchRetunesHeldNotesOnlyForMovesAbove001) {
    auto p = make<NotePitchAtomProcessor>("v");
    values[0]->setConstant(1);
    // Two held notes on different channels, sounding as 61 and 65.
    run(*p, {note(NoteEvent::NOTE_ON, 60), note(NoteEvent::NOTE_ON, 64, 0.5f, 0, 1)});
    // The offset moved by 0.005, below the 0.01 step, so held notes get no event.
    values[0]->setConstant(1.005f);
    EXPECT_TRUE(run(*p, {}).empty());
    values[0]->setConstant(1.25f);
    // The held keys stay at 61 and 65, so the move from 1 to 1.25 goes out as a transpose of 0.25
    // for each. Both come at time 0, ahead of the note-off at 256, so even the note about to end
    // is retuned first.
    std::vector<NoteEvent> out = run(*p, {note(NoteEvent::NOTE_OFF, 64, 0, 256, 1)});
    ASSERT_EQ(out.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(out[i].type, NoteEvent::TRANSPOSE);
        EXPECT_EQ(out[i].time, 0);
        EXPECT_NEAR(out[i].transition.value, 0.25f, 1e-6f);
    }
    EXPECT_EQ(out[0].key, 61);
    EXPECT_EQ(out[1].key, 65);
    EXPECT_EQ(out[1].channel, 1);
    EXPECT_EQ(out[2].type, NoteEvent::NOTE_OFF);
    EXPECT_EQ(out[2].key, 65);
}

// Inputs are the root, the direction and then one target for each of the twelve pitch classes. The
// direction decides how a target is reached: up from 127 to pitch class 9 is two semitones, 129,
// folded to 117, and down from 62 to pitch class 3 is eleven semitones, 51.
TEST_F(NoteAtoms, PitchClassMappingByDirection) {
    struct Case {
        int32_t direction, key, shiftOfPitchClass, expected;
    } const cases[] = {
        {0, 60, 6, 66},   // nearest: six semitones go up
        {0, 60, 7, 55},   // nearest: seven up is five down
        {1, 127, 2, 117}, // up past 127 folds an octave down
        {2, 62, 1, 51},   // down: one up becomes eleven down
        {1, 60, -1, 71},  // up: one down becomes eleven up
        {0, 60, 0, 60},
    };
    for (Case const& c : cases) {
        auto p = make<PitchClassMappingAtomProcessor>("iiiiiiiiiiiiii");
        // The sources of earlier cases are still in the list; the last fourteen belong to this
        // processor.
        size_t base = ints.size() - 14;
        setInt(*ints[base + 0], 0);
        setInt(*ints[base + 1], c.direction);
        // Every pitch class first maps to itself, so the one changed below is the only one that
        // moves.
        for (int r = 0; r < 12; ++r)
            setInt(*ints[base + 2 + r], r);
        int32_t r = c.key % 12;
        // The remainder of a negative number is negative in C++, hence the added 12: a shift of -1
        // from pitch class 0 gives -1, then 11.
        setInt(*ints[base + 2 + r], ((r + c.shiftOfPitchClass) % 12 + 12) % 12);
        std::vector<NoteEvent> out = run(*p, {note(NoteEvent::NOTE_ON, c.key)});
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].key, c.expected) << c.direction << " " << c.key;
        // The note-off arrives with the incoming key and must leave with the mapped one, or the
        // note would hang.
        out = run(*p, {note(NoteEvent::NOTE_OFF, c.key)});
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].key, c.expected);
    }
}

TEST_F(NoteAtoms, PitchClassMappingReducesRootsAndTargetsToPitchClasses) {
    auto p = make<PitchClassMappingAtomProcessor>("iiiiiiiiiiiiii");
    setInt(*ints[0], -3); // the pitch class 9
    for (int r = 0; r < 12; ++r)
        setInt(*ints[2 + r], r);
    setInt(*ints[2 + 3], 40);                                             // pitch class 4
    // Degree 3 goes to 4, the nearest way is one semitone up, and 60 becomes 61.
    std::vector<NoteEvent> out = run(*p, {note(NoteEvent::NOTE_ON, 60)}); // 60 is 3 above 9
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].key, 61);
}

namespace {

// Sets up a major scale through seven step sizes. The integer inputs are the root, the handling of
// notes outside the scale and the transposition in scale degrees.
class Diatonic : public NoteAtoms {
protected:
    std::unique_ptr<DiatonicNoteTransposeAtomProcessor> p;
    void SetUp() override {
        p = make<DiatonicNoteTransposeAtomProcessor>("ivvvvvvvii");
        // Semitones from each degree to the next. The running sums 0, 2, 4, 5, 7, 9 and 11 are the
        // scale's pitch classes, and the last step closes the octave at 12.
        float const major[7] = {2, 2, 1, 2, 2, 2, 1};
        for (int i = 0; i < 7; ++i)
            values[size_t(i)]->setConstant(major[i]);
    }
    void set(int32_t root, int32_t handling, int32_t transposition) {
        setInt(*ints[0], root);
        setInt(*ints[1], handling);
        setInt(*ints[2], transposition);
    }
};

} // namespace

// Handling 0 drops a note outside the scale, 1 passes it untouched, and 2 moves it up into the
// scale before transposing: 61 becomes 62, then one degree up is 64. Eight degrees down from 62 is
// an octave to 50 and one more degree to 48. One degree up from 127 is 129, folded to 117, while
// the transposition of a billion degrees drops the note.
TEST_F(Diatonic, MajorScaleDegrees) {
    struct Case {
        int32_t handling, transposition, key, expected; // -1: dropped
    } const cases[] = {
        {0, 1, 64, 65}, {0, 1, 71, 72},   {0, -1, 60, 59},         {0, -1, 65, 64}, {0, 2, 64, 67},
        {0, 7, 60, 72}, {0, -8, 62, 48},  {2, 0, 61, 62},          {2, 1, 61, 64},  {1, 3, 61, 61},
        {0, 1, 61, -1}, {0, 1, 127, 117}, {0, 1000000000, 60, -1},
    };
    for (Case const& c : cases) {
        set(0, c.handling, c.transposition);
        std::vector<NoteEvent> out = run(*p, {note(NoteEvent::NOTE_ON, c.key)});
        // Sent before the next case because all cases share one processor, and a held note would
        // carry over.
        std::vector<NoteEvent> off = run(*p, {note(NoteEvent::NOTE_OFF, c.key)});
        // A dropped note must take its note-off with it; a stray one could end another note on the
        // same key.
        if (c.expected < 0) {
            EXPECT_TRUE(out.empty()) << c.key << " " << c.transposition;
            EXPECT_TRUE(off.empty());
            continue;
        }
        ASSERT_EQ(out.size(), 1u) << c.key << " " << c.transposition;
        EXPECT_EQ(out[0].key, c.expected) << c.key << " " << c.transposition;
        ASSERT_EQ(off.size(), 1u);
        EXPECT_EQ(off[0].key, c.expected);
    }
}

TEST_F(Diatonic, RootsAreReducedAndUnreachedDegreesCountAsOutside) {
    set(-12, 0, 1); // root 0
    std::vector<NoteEvent> out = run(*p, {note(NoteEvent::NOTE_ON, 64)});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].key, 65);
    // Steps that pass the octave: 0 + 7 + 7 = 14 is pitch class 2, in the scale by membership, but no running
    // sum reaches it; such a note is outside the scale.
    for (int i = 0; i < 7; ++i)
        values[size_t(i)]->setConstant(7);
    set(0, 1, 1);
    // With handling 1 the unreached pitch class passes as it came, with no transposition.
    out = run(*p, {note(NoteEvent::NOTE_ON, 62)});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].key, 62);
    set(0, 0, 1);
    // With handling 0 the same key is dropped. It comes on channel 2 because 62 is still held on
    // channel 0 from the run above.
    EXPECT_TRUE(run(*p, {note(NoteEvent::NOTE_ON, 62, 0.8f, 0, 2)}).empty());
}

TEST_F(NoteAtoms, RangeFilterDropsNotesOutsideAndTheirNoteOffsButPassesChokes) {
    auto p = make<NoteRangeFilterAtomProcessor>("iiii");
    setInt(*ints[0], 36);
    setInt(*ints[1], 48);
    setInt(*ints[2], 64);
    setInt(*ints[3], 127);
    // Keys 36 to 48 and velocity bytes 64 to 127 pass. Key 49 is too high, and key 40 fails on
    // velocity, since 0.5 * 127 is 63.5, byte 63. Key 36 passes exactly on both lower bounds. The
    // event of type 8 passes although its key lies outside.
    std::vector<NoteEvent> out =
        run(*p, {note(NoteEvent::NOTE_ON, 49), note(NoteEvent::NOTE_ON, 48), note(NoteEvent::NOTE_ON, 40, 0.5f),
                 note(8, 49), note(NoteEvent::NOTE_ON, 36, 64.0f / 127)});
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].key, 48);
    EXPECT_EQ(out[1].type, 8);
    EXPECT_EQ(out[2].key, 36);
    // Neither 49 nor 40 is playing, so their note-off and pressure vanish; only the note-off for
    // 48 has a note to end.
    out = run(*p, {note(NoteEvent::NOTE_OFF, 49), note(NoteEvent::PRESSURE, 40), note(NoteEvent::NOTE_OFF, 48)});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].key, 48);
    EXPECT_EQ(out[0].type, NoteEvent::NOTE_OFF);
}

// Only byte 63 passes here, which pins the conversion from both sides: 0.5039 * 127 is about
// 63.995 and still gives 63, while 0.496 * 127 is about 62.99 and gives 62.
TEST_F(NoteAtoms, VelocityByteIsTheIntegerPartOf127TimesTheVelocity) {
    auto p = make<NoteRangeFilterAtomProcessor>("iiii");
    setInt(*ints[1], 127);
    setInt(*ints[2], 63);
    setInt(*ints[3], 63);
    EXPECT_EQ(run(*p, {note(NoteEvent::NOTE_ON, 60, 0.5f)}).size(), 1u);
    EXPECT_EQ(run(*p, {note(NoteEvent::NOTE_ON, 61, 0.5039f)}).size(), 1u);
    EXPECT_TRUE(run(*p, {note(NoteEvent::NOTE_ON, 62, 0.496f)}).empty());
}

namespace {

// A note filter that transposes note-ons by an octave.
class OctaveUp : public engine::NoteFilterProcessor {
public:
    using NoteFilterProcessor::NoteFilterProcessor;
    // Changes the key alone. The base class remembers which key each note was given and redirects
    // later events for it.
    NoteEvent transformNoteOnEvent(NoteEvent const& event) override {
        NoteEvent e = event;
        e.key += 12;
        return e;
    }
};

} // namespace

TEST_F(NoteAtoms, NoteFilterSendsNoteOffsAndExpressionsUnderTheKeyTheNoteWasGiven) {
    auto p = make<OctaveUp>("");
    p->setKeyRange(60, 84);
    std::vector<NoteEvent> out = run(*p, {note(NoteEvent::NOTE_ON, 60), note(NoteEvent::NOTE_ON, 40)});
    ASSERT_EQ(out.size(), 1u); // 52 lies outside the range
    EXPECT_EQ(out[0].key, 72);
    // For a playing note this returns the key it was given, and the transpose is the difference,
    // 72 - 60. Key 61 has no note, so it comes back unchanged.
    EXPECT_EQ(p->getOutKeyForKey(60), 72);
    EXPECT_EQ(p->getTransposeForKey(60), 12);
    EXPECT_EQ(p->getOutKeyForKey(61), 61);
    // Five events go in and three come out, in their original order. The note-off for 40
    // disappears with its dropped note, while wrapped MIDI passes without needing one.
    out =
        run(*p, {note(NoteEvent::TIMBRE, 60), note(NoteEvent::NOTE_OFF, 40), note(NoteEvent::PRESSURE, 60, 0.5f, 0, 5),
                 note(NoteEvent::WRAPPED_MIDI, 0), note(NoteEvent::NOTE_OFF, 60)});
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].type, NoteEvent::TIMBRE);
    EXPECT_EQ(out[0].key, 72);
    EXPECT_EQ(out[1].type, NoteEvent::WRAPPED_MIDI); // a pressure on another channel has no note
    EXPECT_EQ(out[2].type, NoteEvent::NOTE_OFF);
    EXPECT_EQ(out[2].key, 72);
    EXPECT_TRUE(p->getPlayingNotes().empty());
}

// Both ends of the key range are inclusive. The velocity range is left fully open, so the key
// alone decides.
TEST_F(NoteAtoms, RangeFilterFromSixtyToSeventyTwoDropsFiftyNineAndPassesSeventyTwo) {
    auto p = make<NoteRangeFilterAtomProcessor>("iiii");
    setInt(*ints[0], 60);
    setInt(*ints[1], 72);
    setInt(*ints[2], 0);
    setInt(*ints[3], 127);
    struct Case {
        int32_t key;
        bool passes;
    } const cases[] = {{59, false}, {60, true}, {72, true}, {73, false}};
    for (Case const& c : cases) {
        std::vector<NoteEvent> out = run(*p, {note(NoteEvent::NOTE_ON, c.key)});
        EXPECT_EQ(out.size(), c.passes ? 1u : 0u) << c.key;
        // The note-off meets the same fate as its note-on, and ending each note leaves nothing
        // held for the next case.
        EXPECT_EQ(run(*p, {note(NoteEvent::NOTE_OFF, c.key)}).size(), c.passes ? 1u : 0u) << c.key;
    }
}
