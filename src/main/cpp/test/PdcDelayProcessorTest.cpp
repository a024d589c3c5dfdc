/*
 * Checks processors that delay events by a set number of samples, feeding them blocks of events
 * and comparing what leaves. Event times count 1/256 sample from the start of the block, so an
 * event whose delayed time passes the block end waits in a ring and leaves in a later block, its
 * time reduced by the blocks gone by. The note tests share a fixture that refills the source,
 * processes and reads the outport once per block, while the other variants set up their own ports.
 * At delay zero there is no ring and a connected processor's outport forwards to its source.
 */
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/processor/GenericPdcDelayProcessor.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/cpp/test/ProcessorTestSupport.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <utility>
#include <vector>

using namespace engine;
using namespace engine::test;

namespace {

// The time is stored unscaled, so callers multiply samples by 256 themselves. The transition value
// is a fixed filler: block() returns just time and key, so no expectation depends on it.
NoteEvent noteAt(time_fx1616 time, int key) {
    NoteEvent e;
    e.time = time;
    e.key = key;
    e.transition.value = 0.75f;
    return e;
}

// Members are destroyed in reverse order, so the processor goes before the source it is connected
// to. Keep it declared after the source.
class NoteDelay : public ::testing::Test {
protected:
    NoteDelay() { processor->connectInport(0, &source); }

    // Runs one block with events at these times (1/256 sample) and returns (time, key) of the output.
    std::vector<std::pair<time_fx1616, int>> block(std::vector<std::pair<time_fx1616, int>> in = {}) {
        // The cast is unchecked. It relies on the source having been made with port type 12, the
        // same type the note processor is built with.
        auto* buffer = static_cast<EventBuffer<NoteEvent>*>(source.getEventBuffer());
        // The source keeps its events until it is cleared; without this, the previous block's
        // notes would be fed in and delayed a second time.
        buffer->clear();
        for (auto [time, key] : in)
            buffer->addEvent(noteAt(time, key));
        processor->process(engine.context());
        std::vector<std::pair<time_fx1616, int>> out;
        // Reading through the outport works in both modes: with a delay it shows what the
        // processor wrote, at delay zero it resolves to the source.
        auto const* visible = static_cast<EventOutport const*>(processor->getOutport(0));
        for (unsigned i = 0; i < visible->getNumEvents(); ++i) {
            NoteEvent const* e = visible->getEventAt<NoteEvent>(i);
            out.emplace_back(e->time, e->key);
        }
        return out;
    }

    // The expected times rest on this block length: a note due at sample 300 shows up at 300 - 256
    // = 44 of the next block.
    TestEngine engine{256};
    EventOutport source{12, 64};
    std::unique_ptr<NotePdcDelayProcessor> processor = makeProcessor<NotePdcDelayProcessor>(portList(12), portList(12));
};

using Out = std::vector<std::pair<time_fx1616, int>>;

// Forwarding replaces copying: a reader of the outport ends up at the source itself, so no
// function has to run and no ring is needed.
TEST_F(NoteDelay, WithoutDelayTheOutportForwardsToTheSourceAndNothingRuns) {
    processor->configureProcessFunc();
    EXPECT_FALSE(processor->getProcessFunc().hasFunction());
    EXPECT_EQ(processor->getOutport(0)->getEffectiveOutport(), &source);
    EXPECT_FALSE(processor->hasRing());
}

// With nothing connected there is no source to forward to, so even at delay zero a function is
// installed and the outport reads as empty.
TEST_F(NoteDelay, UnconnectedInputRunsOnItsOwnEmptyOutport) {
    auto lone = makeProcessor<NotePdcDelayProcessor>(portList(12), portList(12));
    lone->configureProcessFunc();
    EXPECT_TRUE(lone->getProcessFunc().hasFunction());
    EXPECT_NE(lone->getOutport(0)->getEffectiveOutport(), &source);
    EXPECT_EQ(lone->getOutport(0)->getNumEvents(), 0);
}

// 10 + 1000 = 1010 samples, and three blocks cover 768, so the note leaves at 1010 - 768 = 242 of
// the fourth block. The empty blocks must be processed too, since they are what moves time on.
TEST_F(NoteDelay, ThousandSamplesOverBlocksOf256) {
    processor->setDelay(1000);
    EXPECT_TRUE(processor->getProcessFunc().hasFunction());
    EXPECT_EQ(block({{10 * 256, 60}}), Out{});
    EXPECT_EQ(block(), Out{});
    EXPECT_EQ(block(), Out{});
    EXPECT_EQ(block(), (Out{{242 * 256, 60}}));
    EXPECT_FALSE(processor->hasPendingEventsInBuffer());
}

// Note 1 is due at 100 + 100 = 200, still inside the block. Note 2 is due at 200 + 100 = 300, so
// it stays pending and leaves at 44.
TEST_F(NoteDelay, HundredSamplesSplitsBetweenThisBlockAndTheNext) {
    processor->setDelay(100);
    EXPECT_EQ(block({{100 * 256, 1}, {200 * 256, 2}}), (Out{{200 * 256, 1}}));
    EXPECT_TRUE(processor->hasPendingEventsInBuffer());
    EXPECT_EQ(block(), (Out{{44 * 256, 2}}));
}

// 10 * 256 + 128 is sample 10.5; the half is dropped, and 10 + 5 gives 15. The note at INT_MIN
// never reaches the output.
TEST_F(NoteDelay, OnlyWholeSamplesSurviveAndNegativeTimesAreSkipped) {
    processor->setDelay(5);
    EXPECT_EQ(block({{INT_MIN, 1}, {10 * 256 + 128, 2}}), (Out{{15 * 256, 2}}));
}

TEST_F(NoteDelay, ChangingTheDelayKeepsPendingEventsAndZeroDropsThem) {
    processor->setDelay(480);
    EXPECT_EQ(block({{0, 7}}), Out{});
    processor->setDelay(512);
    EXPECT_EQ(processor->pendingEvents(), 1);
    // With 480 it would leave at sample 224 of the second block; 32 samples later is 0 of the third.
    EXPECT_EQ(block(), Out{});
    EXPECT_EQ(block(), (Out{{0, 7}}));

    // Note 8 is due 512 samples on, so it is still in the ring when the delay goes to zero, and it
    // is lost with the ring.
    EXPECT_EQ(block({{0, 8}}), Out{});
    processor->setDelay(0);
    EXPECT_FALSE(processor->hasRing());
    EXPECT_FALSE(processor->getProcessFunc().hasFunction());
    EXPECT_EQ(processor->getOutport(0)->getEffectiveOutport(), &source);
    // The outport now forwards to the source, which block() has just cleared, so nothing is left
    // to see.
    EXPECT_EQ(block(), Out{});
}

// The audio thread's form: a ring made ahead is taken only when none exists, and a dropped ring (with its
// pending events) goes back to the caller; neither allocates.
TEST_F(NoteDelay, ARingMadeAheadIsTakenAndADroppedRingHandedBackWithoutAllocating) {
    NotePdcDelayProcessor::RingPtr ring = NotePdcDelayProcessor::createRing();
    // The count covers setDelay alone. Making the ring stays outside it, and so does block(),
    // whose vectors allocate.
    enginetest::startCountingAllocations();
    processor->setDelay(100, ring);
    EXPECT_EQ(enginetest::stopCountingAllocations(), 0);
    EXPECT_EQ(ring, nullptr);
    EXPECT_EQ(block({{100 * 256, 1}, {200 * 256, 2}}), (Out{{200 * 256, 1}}));

    NotePdcDelayProcessor::RingPtr spare = NotePdcDelayProcessor::createRing();
    enginetest::startCountingAllocations();
    // A ring already exists, so the spare stays with the caller. The waiting note 2 follows the
    // new delay: 200 + 120 - 256 = 64.
    processor->setDelay(120, spare);
    EXPECT_EQ(enginetest::stopCountingAllocations(), 0);
    EXPECT_NE(spare, nullptr);
    EXPECT_EQ(processor->pendingEvents(), 1);
    EXPECT_EQ(block(), (Out{{64 * 256, 2}}));

    // 200 + 120 = 320 lies past the block end, which leaves one event pending for the ring to be
    // dropped with.
    EXPECT_EQ(block({{200 * 256, 3}}), Out{});
    EXPECT_EQ(processor->pendingEvents(), 1);
    NotePdcDelayProcessor::RingPtr back;
    enginetest::startCountingAllocations();
    // The pointer goes in null and comes back holding the dropped ring, so freeing it is left to
    // the caller.
    processor->setDelay(0, back);
    EXPECT_EQ(enginetest::stopCountingAllocations(), 0);
    EXPECT_NE(back, nullptr);
    EXPECT_FALSE(processor->hasRing());
    EXPECT_EQ(processor->getOutport(0)->getEffectiveOutport(), &source);
}

// Both messages carry the same 40, so the delay still being 0 after message 1 shows that the id
// decides, not the argument.
TEST_F(NoteDelay, MessageZeroSetsTheDelayOthersAreIgnored) {
    std::unique_ptr<Arguments> other(Arguments::createWithInt(40));
    processor->onMessage(1, other.get());
    EXPECT_EQ(processor->getDelay(), 0);
    std::unique_ptr<Arguments> set(Arguments::createWithInt(40));
    processor->onMessage(0, set.get());
    EXPECT_EQ(processor->getDelay(), 40);
}

// The ring holds 16,383 pending events; the ones beyond are dropped and counted, the pending ones stay.
TEST_F(NoteDelay, FullRingDropsNewEventsInsteadOfOverwriting) {
    // The 17 blocks cover 17 * 256 = 4352 samples, far less than this delay, so nothing falls due
    // and the ring only fills.
    processor->setDelay(100000);
    int const perBlock = 1000;
    for (int b = 0; b < 17; ++b) {
        auto* buffer = static_cast<EventBuffer<NoteEvent>*>(source.getEventBuffer());
        buffer->clear();
        for (int i = 0; i < perBlock; ++i)
            buffer->addEvent(noteAt(0, (b * perBlock + i) % 128));
        processor->process(engine.context());
    }
    EXPECT_EQ(processor->pendingEvents(), 16383);
    // Sixteen blocks store 16000 events, the last one finds room for 383 more, and the other 617
    // are counted as dropped.
    EXPECT_EQ(processor->getDroppedEvents(), 17u * perBlock - 16383u);
}

// The first value is not held back, so it stands at time 0 and not at sample 10. The change at
// sample 20 leaves at 20 + 10 = 30.
TEST(BoolParameterDelay, FirstValueIsOnTheOutportAtOnceLaterValuesAreDelayed) {
    TestEngine engine{256};
    BoolSource source;
    auto processor = makeProcessor<BoolParameterPdcDelayProcessor>(portList(25), portList(25));
    processor->connectInport(0, source.port());
    processor->setDelay(10);
    source.start(true).at(20, false);
    processor->process(engine.context());
    EXPECT_EQ(boolEvents(processor->getOutport(0)),
              (std::vector<std::pair<time_fx1616, bool>>{{0, true}, {30 * 256, false}}));
    // The next block starts from the last value carried over.
    source.start(false);
    // INT_MIN marks a value already in force before the block, so the carried false does not read
    // as a change within it.
    processor->process(engine.context());
    EXPECT_EQ(boolEvents(processor->getOutport(0)), (std::vector<std::pair<time_fx1616, bool>>{{INT_MIN, false}}));
}

// The delay may alter the time and nothing else, so the other fields are compared with what went
// in.
TEST(IntAndClipDelay, OtherVariantsDelayTheirRecordsWhole) {
    TestEngine engine{256};
    {
        EventOutport source(13, 8);
        auto processor = makeProcessor<IntPdcDelayProcessor>(portList(13), portList(13));
        processor->connectInport(0, &source);
        processor->setDelay(3);
        IntEvent e;
        e.time = 4 * 256;
        e.value = -77;
        source.getEventBuffer()->appendRecord(&e);
        processor->process(engine.context());
        auto const* out = static_cast<EventOutport const*>(processor->getOutport(0));
        // An ASSERT, because the reads below need event 0 to exist.
        ASSERT_EQ(out->getNumEvents(), 1);
        EXPECT_EQ(out->getEventAt<IntEvent>(0)->time, 7 * 256);
        EXPECT_EQ(out->getEventAt<IntEvent>(0)->value, -77);
    }
    {
        EventOutport source(22, 8);
        auto processor = makeProcessor<ClipPdcDelayProcessor>(portList(22), portList(22));
        processor->connectInport(0, &source);
        processor->setDelay(1);
        ClipEvent e;
        e.time = 0;
        e.type = ClipEvent::CLIP_LOOPED;
        // Position, layer and restart flag get different nonzero values, so a field that was lost
        // or swapped would show.
        e.position = 12345;
        e.layer = 3;
        e.isLoopRestart = 1;
        source.getEventBuffer()->appendRecord(&e);
        processor->process(engine.context());
        auto const* out = static_cast<EventOutport const*>(processor->getOutport(0));
        ASSERT_EQ(out->getNumEvents(), 1);
        EXPECT_EQ(out->getEventAt<ClipEvent>(0)->time, 256);
        ClipEvent const* delayed = out->getEventAt<ClipEvent>(0);
        EXPECT_EQ(delayed->type, ClipEvent::CLIP_LOOPED);
        EXPECT_EQ(delayed->position, 12345);
        EXPECT_EQ(delayed->layer, 3);
        EXPECT_EQ(delayed->isLoopRestart, 1);
    }
}

} // namespace
