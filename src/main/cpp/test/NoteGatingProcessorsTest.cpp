#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/processor/NoteFilterProcessor.h"
#include "src/main/cpp/processor/NoteMuteProcessor.h"
#include "src/main/cpp/processor/NoteSwitchProcessor.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/cpp/test/ProcessorTestSupport.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

using namespace engine;
using namespace engine::test;

namespace {

// (type, time in samples, channel, key)
using Note = std::tuple<int, int, int, int>;
using Notes = std::vector<Note>;

constexpr int ON = NoteEvent::NOTE_ON;
constexpr int OFF = NoteEvent::NOTE_OFF;
constexpr int PAN = NoteEvent::PAN;

class NoteSource {
public:
    EventOutport* port() { return &mPort; }
    NoteSource& set(Notes const& notes, float velocity = 0.8f) {
        auto* buffer = static_cast<EventBuffer<NoteEvent>*>(mPort.getEventBuffer());
        buffer->clear();
        for (auto [type, sample, channel, key] : notes) {
            NoteEvent e;
            e.type = type;
            e.time = sample * 256;
            e.channel = channel;
            e.key = key;
            e.transition.value = velocity;
            buffer->addEvent(e);
        }
        return *this;
    }

private:
    EventOutport mPort{12, 64};
};

Notes notesOf(Outport* port) {
    Notes notes;
    auto const* out = static_cast<EventOutport const*>(port);
    for (unsigned i = 0; i < out->getNumEvents(); ++i) {
        NoteEvent const* e = out->getEventAt<NoteEvent>(i);
        notes.emplace_back(e->type, e->time / 256, e->channel, e->key);
    }
    return notes;
}

// Transposes note-ons by +12, as a transposing note processor does.
class TransposeUp : public NoteFilterProcessor {
public:
    using NoteFilterProcessor::NoteFilterProcessor;
    NoteEvent transformNoteOnEvent(NoteEvent const& event) override {
        NoteEvent out = event;
        out.key = event.key + 12;
        return out;
    }
};

template <typename P>
struct FilterRig {
    FilterRig() {
        processor->connectInport(0, source.port());
        processor->configureProcessFunc();
    }
    Notes run(Notes const& in, float velocity = 0.8f) {
        source.set(in, velocity);
        processor->process(engine.context());
        return notesOf(processor->getOutport(0));
    }
    TestEngine engine{256};
    NoteSource source;
    std::unique_ptr<P> processor = makeProcessor<P>(portList(12), portList(12));
};

TEST(NoteFilter, KeyRangeDropsANoteAndItsNoteOffKeepsTheOthers) {
    FilterRig<NoteFilterProcessor> rig;
    rig.processor->setKeyRange(60, 72);
    EXPECT_EQ(rig.run({{ON, 0, 0, 59}, {ON, 1, 0, 60}, {ON, 2, 0, 72}, {ON, 3, 0, 73}}),
              (Notes{{ON, 1, 0, 60}, {ON, 2, 0, 72}}));
    EXPECT_EQ(rig.run({{OFF, 0, 0, 59}, {PAN, 1, 0, 59}, {OFF, 2, 0, 60}, {OFF, 3, 0, 72}, {OFF, 4, 0, 73}}),
              (Notes{{OFF, 2, 0, 60}, {OFF, 3, 0, 72}}));
    EXPECT_TRUE(rig.processor->getPlayingNotes().empty());
}

TEST(NoteFilter, ATransposedNoteEndsUnderItsStartedKey) {
    FilterRig<TransposeUp> rig;
    EXPECT_EQ(rig.run({{ON, 0, 2, 60}}), (Notes{{ON, 0, 2, 72}}));
    EXPECT_EQ(rig.processor->getTransposeForKey(60), 12);
    EXPECT_EQ(rig.run({{PAN, 0, 2, 60}, {OFF, 5, 2, 60}, {OFF, 6, 2, 60}}), (Notes{{PAN, 0, 2, 72}, {OFF, 5, 2, 72}}));
    EXPECT_EQ(rig.processor->getOutKeyForKey(60), 60);
}

TEST(NoteFilter, VelocityByteIsTheIntegerPartOf127Times) {
    struct {
        float velocity;
        int byte;
    } const cases[] = {{0.5f, 63}, {0.0f, 0}, {1.0f, 127}, {1.5f, 127}, {-0.2f, 0}, {0.999f, 126}};
    for (auto const& c : cases)
        EXPECT_EQ(NoteFilterProcessor::velocityByte(c.velocity), c.byte) << c.velocity;

    FilterRig<NoteFilterProcessor> rig;
    rig.processor->setVelocityRange(64, 127);
    EXPECT_EQ(rig.run({{ON, 0, 0, 60}}, 0.5f), Notes{});
    rig.processor->setVelocityRange(63, 63);
    EXPECT_EQ(rig.run({{ON, 0, 0, 60}}, 0.5f), (Notes{{ON, 0, 0, 60}}));
}

TEST(NoteFilter, WrappedMidiAndChokesAlwaysPass) {
    FilterRig<NoteFilterProcessor> rig;
    rig.processor->setKeyRange(60, 60);
    EXPECT_EQ(rig.run({{NoteEvent::WRAPPED_MIDI, 0, 0, 0}, {NoteEvent::NOTE_CHOKE, 1, 0, 10}}),
              (Notes{{NoteEvent::WRAPPED_MIDI, 0, 0, 0}, {NoteEvent::NOTE_CHOKE, 1, 0, 10}}));
}

struct MuteRig {
    MuteRig() {
        processor->connectInport(0, notes.port());
        processor->connectInport(1, toggle.port());
        processor->configureProcessFunc();
    }
    Notes run(Notes const& in) {
        notes.set(in);
        processor->process(engine.context());
        return notesOf(processor->getOutport(0));
    }
    TestEngine engine{256};
    NoteSource notes;
    BoolSource toggle;
    std::unique_ptr<NoteMuteProcessor> processor = makeProcessor<NoteMuteProcessor>(portList(12, 25), portList(12));
};

TEST(NoteMute, ClosingOverASoundingNoteEndsItAtZeroAndDropsTheLaterNoteOff) {
    MuteRig rig;
    rig.toggle.start(true);
    EXPECT_EQ(rig.run({{ON, 3, 0, 60}}), (Notes{{ON, 3, 0, 60}}));
    EXPECT_TRUE(rig.processor->hasPlayingNotes());
    rig.toggle.start(false);
    EXPECT_EQ(rig.run({{OFF, 100, 0, 60}}), (Notes{{OFF, 0, 0, 60}}));
    auto const* off = static_cast<EventOutport const*>(rig.processor->getOutport(0))->getEventAt<NoteEvent>(0);
    EXPECT_EQ(off->transition.value, 1.0f);
    rig.toggle.start(true);
    EXPECT_EQ(rig.run({{OFF, 10, 0, 60}}), Notes{});
    EXPECT_FALSE(rig.processor->hasPlayingNotes());
}

// Closed, the gate ends what it let through once; later closed blocks emit nothing until it passes a
// note again, which the next close ends as well.
TEST(NoteMute, AClosedGateEndsEachPassedNoteOnceAndNothingAfter) {
    MuteRig rig;
    rig.toggle.start(true);
    EXPECT_EQ(rig.run({{ON, 3, 2, 60}, {ON, 4, 2, 61}, {OFF, 5, 2, 61}}),
              (Notes{{ON, 3, 2, 60}, {ON, 4, 2, 61}, {OFF, 5, 2, 61}}));
    rig.toggle.start(false);
    EXPECT_EQ(rig.run({}), (Notes{{OFF, 0, 2, 60}}));
    rig.toggle.empty();
    rig.processor->setDefaultValue(false);
    EXPECT_EQ(rig.run({}), Notes{});
    EXPECT_EQ(rig.run({{ON, 7, 0, 40}}), Notes{});
    rig.toggle.start(true);
    EXPECT_EQ(rig.run({{ON, 8, 1, 70}}), (Notes{{ON, 8, 1, 70}}));
    rig.toggle.start(false);
    EXPECT_EQ(rig.run({}), (Notes{{OFF, 0, 1, 70}}));
    EXPECT_EQ(rig.run({}), Notes{});
}

TEST(NoteMute, OutportZeroIsTheNoteOutportAndNoOtherIndexAnswers) {
    MuteRig rig;
    auto const* notes = dynamic_cast<EventOutport const*>(rig.processor->getOutport(0));
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->getEventBuffer()->getRecordSize(), sizeof(NoteEvent)) << "note records";
    for (unsigned int index : {1u, 2u, 0xffffffffu})
        EXPECT_EQ(rig.processor->getOutport(index), nullptr) << index;
}

TEST(NoteMute, InvertedBlocksOnTrueAndPassesOnFalse) {
    MuteRig rig;
    std::unique_ptr<Arguments> message(Arguments::createWithBool(true));
    rig.processor->onMessage(0, message.get());
    EXPECT_TRUE(rig.processor->isInverted());
    rig.toggle.start(true);
    EXPECT_EQ(rig.run({{ON, 0, 0, 60}}), Notes{});
    rig.toggle.start(false);
    EXPECT_EQ(rig.run({{ON, 0, 0, 60}}), (Notes{{ON, 0, 0, 60}}));
}

TEST(NoteMute, RepeatedNoteOnGivesNoteOffThenNoteOnAndANewSourceEndsNotes) {
    MuteRig rig;
    rig.toggle.empty(); // the default value (true) opens
    EXPECT_EQ(rig.run({{ON, 1, 4, 60}, {ON, 2, 4, 60}}), (Notes{{ON, 1, 4, 60}, {OFF, 2, 4, 60}, {ON, 2, 4, 60}}));
    NoteSource other;
    rig.processor->connectInport(0, other.port());
    other.set({{ON, 9, 0, 50}});
    rig.processor->process(rig.engine.context());
    EXPECT_EQ(notesOf(rig.processor->getOutport(0)), (Notes{{OFF, 0, 4, 60}, {ON, 9, 0, 50}}));
}

// Closing over 128 held notes writes their note-offs into room made up front: nothing is allocated.
TEST(NoteMute, EndingEveryHeldNoteAllocatesNothing) {
    MuteRig rig;
    rig.toggle.start(true);
    Notes held;
    for (int key = 0; key < 128; ++key)
        held.emplace_back(ON, 0, key % 16, key);
    rig.notes.set(held);
    rig.processor->process(rig.engine.context());
    rig.toggle.start(false);
    rig.notes.set({});
    enginetest::startCountingAllocations();
    rig.processor->process(rig.engine.context());
    long const allocations = enginetest::stopCountingAllocations();
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(rig.processor->getOutport(0)->getNumEvents(), 128);
}

struct SwitchRig {
    SwitchRig() {
        processor->connectInport(0, a.port());
        processor->connectInport(1, b.port());
        processor->connectInport(2, toggle.port());
        processor->configureProcessFunc();
    }
    Notes run(Notes const& inA, Notes const& inB) {
        a.set(inA);
        b.set(inB);
        processor->process(engine.context());
        return notesOf(processor->getOutport(0));
    }
    TestEngine engine{256};
    NoteSource a;
    NoteSource b;
    BoolSource toggle;
    std::unique_ptr<NoteSwitchProcessor> processor =
        makeProcessor<NoteSwitchProcessor>(portList(12, 12, 25), portList(12));
};

TEST(NoteSwitch, SwitchingFromAToBEndsAsNotesFirst) {
    SwitchRig rig;
    rig.toggle.start(false);
    rig.run({}, {}); // the new connections' kill is spent
    EXPECT_EQ(rig.run({{ON, 0, 0, 60}, {ON, 1, 1, 64}}, {{ON, 0, 0, 70}}), (Notes{{ON, 0, 0, 60}, {ON, 1, 1, 64}}));
    rig.toggle.start(false).at(5, true);
    EXPECT_EQ(rig.run({{OFF, 0, 0, 60}}, {{ON, 7, 0, 70}}), (Notes{{OFF, 0, 0, 60}, {OFF, 0, 1, 64}, {ON, 7, 0, 70}}));
    EXPECT_TRUE(rig.processor->getPlayingNotes().test(70));
    EXPECT_FALSE(rig.processor->getPlayingNotes().test(60));
}

TEST(NoteSwitch, OnlyTheSelectedInputIsNeededWhenNothingSounds) {
    SwitchRig rig;
    rig.toggle.start(true);
    rig.run({}, {});
    EXPECT_FALSE(rig.processor->needsInputThisBlock(0));
    EXPECT_TRUE(rig.processor->needsInputThisBlock(1));
    rig.toggle.empty();
    EXPECT_TRUE(rig.processor->needsInputThisBlock(1)); // no value selects B
    rig.processor->allNotesOff();
    EXPECT_TRUE(rig.processor->needsInputThisBlock(0));
}

} // namespace
