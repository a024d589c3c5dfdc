// The trigger, note trigger, note generator, gate detector, step sequencer and vibrato atoms: their processors'
// ports and state before the first chunk, what a chunk makes of gates, levels and notes, and the atom
// settings that reach every voice's processor.
#include "model-gen/mavro_common_atoms/StepSequencerAtomClass.h"
#include "model-gen/mavro_common_atoms/VibratoDelaytimeModulationAtomClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/cpp/test/ProcessorTestSupport.h"
#include "src/main/model-cpp/atoms/dynamics/GateDetectorAtomProcessor.h"
#include "src/main/model-cpp/atoms/notes/NoteGeneratorAtomProcessor.h"
#include "src/main/model-cpp/atoms/notes/NoteTriggerAtomProcessor.h"
#include "src/main/model-cpp/atoms/notes/StepSequencerAtom.h"
#include "src/main/model-cpp/atoms/notes/StepSequencerAtomProcessor.h"
#include "src/main/model-cpp/atoms/notes/VibratoDelaytimeModulationAtom.h"
#include "src/main/model-cpp/atoms/notes/VibratoDelaytimeModulationAtomProcessor.h"
#include "src/main/model-cpp/atoms/values/TriggerAtom.h"
#include "src/main/model-cpp/atoms/values/TriggerProcessor.h"
#include "src/main/model-cpp/component/AbstractAtomNode.h"
#include "src/main/model-cpp/component/AtomProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using engine::NoteEvent;
using namespace engine::test;
using namespace mvr::common_atoms;

// Frames per chunk. Event times count 1/256 of a frame from the chunk's start, so a chunk spans 0
// to 16383 and a time of 1024 is frame 4.
constexpr unsigned BLOCK = 64;

class TriggerAtoms : public ::testing::Test {
protected:
    // Members are built in declaration order, so the engine exists before the context and outlives
    // it. The member shares its name with the namespace, yet engine::Context still resolves,
    // because lookup before :: ignores objects.
    TestEngine engine{BLOCK};
    // Tests that run several chunks pass this same context each time, so a position across chunks
    // has to be worked out by the test from its own chunk index.
    engine::Context context = makeContext(BLOCK);
};

} // namespace

TEST_F(TriggerAtoms, NoteTriggerHasOneInportAndOneOutportAndEmitsAtNoteOns) {
    // The numbers are port types in port order, inports first. They must match the sources
    // connected later: here 12 goes with NoteEvent and 8 with the plain Event read back from the
    // outport.
    auto p = makeConfiguredProcessor<NoteTriggerAtomProcessor>(engine::portList(12), engine::portList(8));
    EXPECT_EQ(p->getInport(1), nullptr);
    EXPECT_EQ(p->getOutport(1), nullptr);
    EXPECT_EQ(p->numInports(), 1u);
    EXPECT_FALSE(p->isInportOptional(0));
    EXPECT_EQ(static_cast<engine::EventOutport*>(p->getOutport(0))->getEventBuffer()->getCapacity(), 32);
    EXPECT_EQ(static_cast<engine::EventOutport*>(p->getOutport(0))->getEventBuffer()->getCount(), 0);
    EventSource<NoteEvent, false> notes(12);
    p->connectInport(0, notes.port());
    // The type of the first event is left at its default, which the test relies on being a
    // note-on; only the second event gets its type set.
    NoteEvent on, off;
    on.time = 300;
    off.type = NoteEvent::NOTE_OFF;
    off.time = 400;
    notes.add(on);
    notes.add(off);
    // Expressions and other events give no trigger either.
    for (int32_t type : {NoteEvent::TRANSPOSE, NoteEvent::AMPLITUDE, NoteEvent::PAN, NoteEvent::TIMBRE,
                         NoteEvent::PRESSURE, NoteEvent::WRAPPED_MIDI}) {
        NoteEvent expression;
        expression.type = type;
        // Time 500 comes after the two notes, so the buffer stays in time order, and a trigger
        // wrongly made from one of these would show up as an extra event.
        expression.time = 500;
        notes.add(expression);
    }
    p->process(&context);
    std::vector<engine::Event> out = eventsOf<engine::Event>(p->getOutport(0));
    ASSERT_EQ(out.size(), 1u);
    // The trigger keeps the exact time of the note: 300 lies 44/256 into frame 1 and is not
    // rounded down to 256.
    EXPECT_EQ(out[0].time, 300);
}

TEST_F(TriggerAtoms, NoteGeneratorStartsWithoutANoteAndPlaysOneFromTheGate) {
    auto p = makeConfiguredProcessor<NoteGeneratorAtomProcessor>(engine::portList(25, 24, 0), engine::portList(12));
    // A playing key of -1 means that no note sounds; the processor returns to it once the gate has
    // closed.
    EXPECT_EQ(p->getPlayingKey(), -1);
    EventSource<engine::BoolEvent> gates(25);
    EventSource<engine::IntEvent> key(24);
    AudioSource velocity(BLOCK, 1);
    p->connectInport(0, gates.port());
    p->connectInport(1, key.port());
    p->connectInport(2, velocity.port());
    // The key is brought into the range 0 to 127: 60 + 128 = 188 comes out as 60 in the note-on.
    // At time 0 it is in force before the gate opens at 256.
    key.add(engine::IntEvent{0, 60 + 128});
    velocity.setConstant(0.7f);
    gates.add(boolEventAt(0, false)); // closing without a note writes nothing
    gates.add(boolEventAt(256, true));
    // The gate is already open here, so this second true must neither restart the note nor end it;
    // the two events expected below leave no room for one.
    gates.add(boolEventAt(512, true));
    gates.add(boolEventAt(1024, false));
    p->process(&context);
    std::vector<NoteEvent> out = eventsOf<NoteEvent>(p->getOutport(0));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].type, NoteEvent::NOTE_ON);
    EXPECT_EQ(out[0].key, 60);
    EXPECT_EQ(out[0].time, 256);
    EXPECT_EQ(out[0].transition.value, 0.7f);
    EXPECT_EQ(out[1].type, NoteEvent::NOTE_OFF);
    EXPECT_EQ(out[1].time, 1024);
    // The note-off carries a fixed 0.5 and not the 0.7 on the velocity port, which only the
    // note-on takes.
    EXPECT_EQ(out[1].transition.value, 0.5f);
    EXPECT_EQ(p->getPlayingKey(), -1);
}

TEST_F(TriggerAtoms, GateDetectorHoldsFalseBeforeItsFirstChunkThenFollowsTheLevel) {
    auto p = makeConfiguredProcessor<GateDetectorAtomProcessor>(engine::portList(0, 0, 0, 0), engine::portList(25));
    // Read before any process call: the outport already holds a false at time 0, so a reader
    // connected to it finds a defined gate state from the start.
    std::vector<engine::BoolEvent> initial = eventsOf<engine::BoolEvent>(p->getOutport(0));
    ASSERT_EQ(initial.size(), 1u);
    EXPECT_EQ(initial[0].time, 0);
    EXPECT_FALSE(initial[0].value);
    EXPECT_FALSE(p->isGateOpen());
    EXPECT_EQ(p->getHoldCounter(), 0);
    AudioSource signal(BLOCK, 1), opening(BLOCK, 1), closing(BLOCK, 1), hold(BLOCK, 1);
    opening.setConstant(0.5f);
    closing.setConstant(0.1f);
    // The hold is given in seconds, so this is ten frames at 48 kHz.
    hold.setConstant(10.0f / 48000);
    std::vector<float> x(BLOCK, 0.0f);
    for (unsigned i = 10; i < 20; ++i)
        x[i] = -0.8f;
    signal.setSamples(x);
    p->connectInport(0, signal.port());
    p->connectInport(1, opening.port());
    p->connectInport(2, closing.port());
    p->connectInport(3, hold.port());
    p->process(&context);
    // Only the changes made in this chunk are wanted here; the initial false read above must not
    // be counted among them.
    std::vector<engine::BoolEvent> out = newEventsOf<engine::BoolEvent>(p->getOutport(0));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(out[0].value);
    EXPECT_EQ(out[0].time, 10 * 256);
    EXPECT_FALSE(out[1].value);
    EXPECT_EQ(out[1].time, 29 * 256); // ten quiet frames counted down from 10 to 1
}

TEST_F(TriggerAtoms, StepSequencerStartsAtStepZeroAndTakesItsDelayByMessage) {
    // No inport is connected because this test never processes a chunk; it reads the state after
    // configuration and then sends one message.
    auto p =
        makeConfiguredProcessor<StepSequencerAtomProcessor>(engine::portList(0, 24, 24, 24, 8), engine::portList(24));
    std::vector<engine::IntEvent> initial = eventsOf<engine::IntEvent>(p->getOutport(0));
    ASSERT_EQ(initial.size(), 1u);
    EXPECT_EQ(initial[0].time, 0);
    EXPECT_EQ(initial[0].value, 0);
    EXPECT_EQ(p->getCurrentStep(), 0);
    EXPECT_EQ(p->getStepCount(), 1);
    EXPECT_TRUE(p->isSynchronised());
    EXPECT_EQ(p->getStepCountdown(), 0);
    EXPECT_EQ(p->getShuffleCarry(), 0);
    EXPECT_EQ(p->numInports(), 5u);
    // Of the five inports the last, index 4, may stay unconnected, while index 3 must have a
    // source.
    EXPECT_TRUE(p->isInportOptional(4));
    EXPECT_FALSE(p->isInportOptional(3));
    // Message 0 carries the delay as an integer. The test owns the arguments when it calls
    // onMessage directly, so the unique_ptr frees them.
    std::unique_ptr<engine::Arguments> delay(engine::Arguments::createWithInt(128));
    p->onMessage(0, delay.get());
    EXPECT_EQ(p->getAlignmentDelay(), 128);
}

namespace {

// Builds an atom's node with a chosen number of voices, so that a test can set a value on the atom
// and read what arrived in each voice's processor.
class VoiceMessages : public componenttest::NodeChangeFixture {
protected:
    TestEngine engine{BLOCK};

    // The processors are made from the atom's settings at the time of this call. A value set
    // earlier therefore arrives through creation, and one set later can arrive only by message.
    // The atom's node must be an AbstractAtomNode, as the cast is unchecked.
    template <typename AtomType>
    std::unique_ptr<mvr::core::AbstractAtomNode> buildWithVoices(AtomType* atom, unsigned voices) {
        std::unique_ptr<mvr::core::AbstractAtomNode> node(
            static_cast<mvr::core::AbstractAtomNode*>(atom->createEngineObjectNodeHierarchy()));
        auto* array = new mvr::core::AtomProcessorArray;
        engine::ProcessorSpecification* specification = atom->createProcessorSpecification(nullptr);
        for (unsigned v = 0; v < voices; ++v)
            array->processors.push_back(atom->createProcessor(*specification, v, voices));
        change([&] {
            // The specification goes first and the array second. The test keeps no owning pointer
            // to either after sending, and callers read the new processors as soon as this
            // returns.
            manager.sendMessageToNode(node.get(), mvr::core::AbstractAtomNode::REPLACE_PROCESSORS_MESSAGE,
                                      engine::Arguments::createWithPointer(specification)->addPointer(array));
        });
        return node;
    }
};

} // namespace

TEST_F(VoiceMessages, VibratoTimeRangeReachesEveryVoiceOnlyWhenItChanges) {
    auto atom = componenttest::make<VibratoDelaytimeModulationAtom>(VibratoDelaytimeModulationAtomClass::getInstance());
    // Set while no node exists yet, so the 0.02 found in the voices below can only have come from
    // their creation.
    change([&] { atom->doSetTimeRangeInSeconds(0.02); });
    auto node = buildWithVoices(atom.get(), 3);
    ASSERT_EQ(node->getProcessors().size(), 3u);
    auto voice = [&](size_t v) {
        // The unchecked cast holds because the array contains only processors created by this
        // atom.
        return static_cast<VibratoDelaytimeModulationAtomProcessor*>(node->getProcessors()[v]);
    };
    for (size_t v = 0; v < 3; ++v)
        EXPECT_EQ(voice(v)->getTimeRange(), 0.02) << "taken when made";
    change([&] { atom->doSetTimeRangeInSeconds(0.1); });
    for (size_t v = 0; v < 3; ++v)
        EXPECT_EQ(voice(v)->getTimeRange(), 0.1) << v;
    // The same value again sends nothing: a processor given another range keeps it.
    std::unique_ptr<engine::Arguments> other(engine::Arguments::createWithDouble(0.3));
    // Goes to voice 1 alone and past the atom, which still holds 0.1. The 0.3 works as a marker:
    // any message sent by the next set would overwrite it.
    voice(1)->onMessage(VibratoDelaytimeModulationAtomProcessor::TIME_RANGE_MESSAGE, other.get());
    change([&] { atom->doSetTimeRangeInSeconds(0.1); });
    EXPECT_EQ(voice(1)->getTimeRange(), 0.3);
    EXPECT_EQ(voice(0)->getOffset(), 0.0f);
    // The node is destroyed while its atom is still alive, and before the closing idle call.
    node.reset();
    idle();
}

TEST_F(VoiceMessages, StepSequencerDelayIsSentOnEverySetAndTakenWhenMade) {
    auto atom = componenttest::make<StepSequencerAtom>(StepSequencerAtomClass::getInstance());
    change([&] { atom->doSetTransportTimeAlignmentDelay(64); });
    auto node = buildWithVoices(atom.get(), 2);
    auto voice = [&](size_t v) { return static_cast<StepSequencerAtomProcessor*>(node->getProcessors()[v]); };
    EXPECT_EQ(voice(0)->getAlignmentDelay(), 64);
    std::unique_ptr<engine::Arguments> other(engine::Arguments::createWithInt(5));
    // Voice 1 must differ from the atom's 64 before the repeated set; otherwise 64 would be read
    // whether or not a message was sent. Unlike the vibrato range, the same value is expected to
    // be sent again.
    voice(1)->onMessage(0, other.get());
    change([&] { atom->doSetTransportTimeAlignmentDelay(64); });
    EXPECT_EQ(voice(1)->getAlignmentDelay(), 64);
    node.reset();
    idle();
}

TEST_F(TriggerAtoms, VibratoSwingsWithinItsSpanAndReturnsToSilence) {
    auto p =
        makeConfiguredProcessor<VibratoDelaytimeModulationAtomProcessor>(engine::portList(0, 0), engine::portList(0));
    AudioSource rate(BLOCK, 1), depth(BLOCK, 1);
    rate.setConstant(5);
    depth.setConstant(1);
    p->connectInport(0, rate.port());
    p->connectInport(1, depth.port());
    double up = std::exp2(1.0 / 24), down = std::exp2(-1.0 / 24);
    // With rate 5 the span is (1.0293 - 0.9715) * 0.5 / 5, about 0.00578, so the cap of 0.05 does
    // not apply; it would for rates below about 0.58.
    double span = std::min((up - down) * 0.5 / 5, 0.05);
    float lowest = 0, highest = 0;
    engine::Context ctx = makeContext(BLOCK);
    // 200 chunks are 12800 frames, about 0.27 s at 48 kHz. That is longer than one 0.2 s cycle at
    // five per second, so both extremes are reached.
    for (int b = 0; b < 200; ++b) {
        p->process(&ctx);
        lowest = std::min(lowest, audioOf(p.get())->min(BLOCK));
        highest = std::max(highest, audioOf(p.get())->max(BLOCK));
    }
    // The swing is centred on zero, so each side gets half the span, about 0.0029, within a
    // tolerance of one hundredth of the span.
    EXPECT_NEAR(highest, span / 2, span * 0.01);
    EXPECT_NEAR(lowest, -span / 2, span * 0.01);
    depth.setConstant(0);
    // The offset does not drop to zero at once when the depth does, so chunks run until it is
    // exactly zero. The limit of 200 ends the loop if it never gets there, and the check after it
    // then fails.
    for (int b = 0; b < 200 && p->getOffset() != 0; ++b)
        p->process(&ctx);
    EXPECT_EQ(p->getOffset(), 0.0f);
    // The chunk in which the offset reached zero may still hold samples from before that point;
    // only the following one is zero throughout.
    p->process(&ctx);
    EXPECT_TRUE(audioOf(p.get())->isCompressed());
    EXPECT_TRUE(audioOf(p.get())->isSilent());
}

// The trigger atom's processor: every toggle that reached it since the last chunk fires once, at the
// chunk's start; a chunk without one clears what the last wrote.
TEST_F(TriggerAtoms, ATriggerFiresOnceAtTheStartOfTheNextChunk) {
    // The empty port list means there is nothing to connect: this processor is driven by messages
    // alone.
    auto p = makeConfiguredProcessor<mvr::core::TriggerProcessor>(engine::PortList(), engine::portList(8));
    struct Chunk {
        int toggles;
        size_t events;
    } const chunks[] = {{0, 0}, {1, 1}, {0, 0}, {2, 1}, {3, 1}};
    // The third row follows a chunk that fired, so it shows the old event being cleared. The last
    // two rows show two or three toggles merging into one event.
    for (Chunk const& c : chunks) {
        for (int i = 0; i < c.toggles; ++i)
            p->onMessage(mvr::core::TriggerAtom::FIRE, nullptr);
        p->process(&context);
        std::vector<engine::Event> out = eventsOf<engine::Event>(p->getOutport(0));
        ASSERT_EQ(out.size(), c.events) << c.toggles << " toggles";
        if (!out.empty()) {
            EXPECT_EQ(out[0].time, 0);
        }
        // Processing uses up the pending flag, so a toggle cannot fire again in a later chunk.
        EXPECT_FALSE(p->isTriggerPending());
    }
    p->onMessage(1, nullptr);
    EXPECT_FALSE(p->isTriggerPending()) << "only message 0 fires";
}

TEST_F(TriggerAtoms, AKeyChangeWhileAGeneratedNoteSoundsTakesEffectAtTheNextNote) {
    auto p = makeConfiguredProcessor<NoteGeneratorAtomProcessor>(engine::portList(25, 24, 0), engine::portList(12));
    EventSource<engine::BoolEvent> gates(25);
    EventSource<engine::IntEvent> key(24);
    AudioSource velocity(BLOCK, 1);
    velocity.setConstant(0.5f);
    p->connectInport(0, gates.port());
    p->connectInport(1, key.port());
    p->connectInport(2, velocity.port());
    // The earliest possible time puts key 60 in force before the chunk begins, as a value carried
    // over from earlier would be.
    key.add(engine::IntEvent{INT32_MIN, 60});
    gates.add(boolEventAt(256, true));
    p->process(&context);
    key.nextChunk();
    // The carried event is edited in place, so the key reads 67 from the start of the second chunk
    // without a new event in it.
    key.buffer()->getEvent(0)->value = 67; // while 60 sounds
    gates.nextChunk();
    gates.add(boolEventAt(512, false));
    gates.add(boolEventAt(768, true));
    p->process(&context);
    std::vector<NoteEvent> out = eventsOf<NoteEvent>(p->getOutport(0));
    // The note-on of the first chunk is no longer in the outport; these two events belong to the
    // second chunk alone.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].type, NoteEvent::NOTE_OFF);
    EXPECT_EQ(out[0].key, 60) << "the sounding note ends on its own key";
    EXPECT_EQ(out[1].type, NoteEvent::NOTE_ON);
    EXPECT_EQ(out[1].key, 67);
    EXPECT_EQ(p->getPlayingKey(), 67);
}

// Thresholds 0.5 and 0.1 with a hold of 0.01 s at 48 kHz: the gate closes 480 samples after the signal
// went below 0.1 and stayed there; a level between the thresholds keeps the count where it is.
TEST_F(TriggerAtoms, TheGateDetectorClosesFourHundredAndEightySamplesAfterTheSignalStaysLow) {
    auto p = makeConfiguredProcessor<GateDetectorAtomProcessor>(engine::portList(0, 0, 0, 0), engine::portList(25));
    AudioSource signal(BLOCK, 1), opening(BLOCK, 1), closing(BLOCK, 1), hold(BLOCK, 1);
    opening.setConstant(0.5f);
    closing.setConstant(0.1f);
    hold.setConstant(0.01f);
    p->connectInport(0, signal.port());
    p->connectInport(1, opening.port());
    p->connectInport(2, closing.port());
    p->connectInport(3, hold.port());
    std::vector<std::pair<int64_t, bool>> changes;
    // Twelve chunks cover 768 samples, well past the expected closing at 487, so a gate that
    // reopened or closed twice would also be noticed.
    for (int chunk = 0; chunk < 12; ++chunk) {
        std::vector<float> x(BLOCK, 0.0f);
        if (chunk == 0)
            for (unsigned i = 0; i < 8; ++i)
                x[i] = 0.9f; // opens at 0; quiet from sample 8
        // The samples are replaced for each chunk; without that the burst of chunk 0 would repeat
        // and keep the gate open.
        signal.setSamples(x);
        p->process(&context);
        // Chunks without a change must add nothing, so carried states are left out. The closing
        // event falls in chunk 7 at frame 39: 7 * 64 + 39 = 487.
        for (engine::BoolEvent const& e : newEventsOf<engine::BoolEvent>(p->getOutport(0)))
            changes.emplace_back(int64_t(chunk) * BLOCK + (e.time >> 8), e.value);
    }
    // The hold counter is trunc(0.01 * 48000) = 480 and counts down on samples 8 to 487; the gate
    // closes on the 480th quiet sample.
    EXPECT_EQ(changes, (std::vector<std::pair<int64_t, bool>>{{0, true}, {8 + 479, false}}));
}
