// The transport with its children: loop wrap and punch from the loop node, pre-roll in the document's
// signature, the time-signature atom's announcements, quantized queued launches on the launch grid, the
// groove's accents and shuffle, the Link wait and realignment, and the readout in shared memory.
#include "model-gen/mavro_core/GrooveAccentAmountValueAtomClass.h"
#include "model-gen/mavro_core/GrooveAccentPhaseValueAtomClass.h"
#include "model-gen/mavro_core/GrooveAccentRateValueAtomClass.h"
#include "model-gen/mavro_core/GrooveClass.h"
#include "model-gen/mavro_core/GrooveEnabledValueAtomClass.h"
#include "model-gen/mavro_core/GrooveShuffleRateValueAtomClass.h"
#include "model-gen/mavro_core/GrooveShuffleValueAtomClass.h"
#include "model-gen/mavro_core/AbletonLinkComponentClass.h"
#include "model-gen/mavro_core/EngineSharedMemoryHelperClass.h"
#include "model-gen/mavro_core/IndexedValueItemClass.h"
#include "model-gen/mavro_core/IndexedValueTypeClass.h"
#include "model-gen/mavro_core/TimeSignatureValueAtomClass.h"
#include "base/core/Assert.h"
#include "base/core/SharedMemory.h"
#include "base/core/SharedResourceName.h"
#include "model-gen/test/LinkNetworkTestSupport.h"
#include "model-gen/test/TransportTestSupport.h"
#include "src/main/model-cpp/atoms/values/BooleanValueAtom.h"
#include "src/main/model-cpp/atoms/values/DecimalValueAtom.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelper.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelperNode.h"
#include "src/main/model-cpp/atoms/values/IndexedValueAtom.h"
#include "src/main/model-cpp/atoms/values/TimeSignatureValueAtom.h"
#include "src/main/model-cpp/atoms/values/TimeSignatureValueAtomNode.h"
#include "src/main/model-cpp/atoms/values/ValueAtom.h"
#include "src/main/model-cpp/document/MavroDocumentNode.h"
#include "src/main/model-cpp/transport/AbletonLinkComponent.h"
#include "src/main/model-cpp/transport/AbletonLinkComponentNode.h"
#include "src/main/model-cpp/transport/LinkSession.h"
#include "model-gen/mavro_core/MidiClockSlaveComponentClass.h"
#include "src/main/cpp/midiserver/MidiClockSlaveBuffer.h"
#include "src/main/model-cpp/transport/MidiClockSlaveComponent.h"
#include "src/main/model-cpp/transport/MidiClockSlaveComponentNode.h"
#include "model-gen/mavro_core/ArrangementCueMarkerTimelineClass.h"
#include "model-gen/mavro_core/CueMarkerTimelineClass.h"
#include "model-gen/mavro_core/LoopRegionClass.h"
#include "src/main/model-cpp/timeline/CueMarkerTimeline.h"
#include "src/main/model-cpp/timeline/CueMarkerTimelineNode.h"
#include "src/main/model-cpp/timeline/LoopRegion.h"
#include "src/main/model-cpp/transport/Groove.h"
#include "src/main/model-cpp/transport/GrooveNode.h"
#include "src/main/model-cpp/transport/LaunchQuantization.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <utility>

using namespace transporttest;
using mvr::core::TransportNode;

namespace {

// An object of the class with every member at its default, as reading makes one.
template <typename T, typename Definition>
base::core::SmartPtr<T> fresh(Definition* definition) {
    // Both smart pointers are built from raw pointers to one object, so the reference count has to
    // live in the object itself. This one keeps it alive while the defaults are set and until the
    // returned pointer holds its own reference.
    base::core::SmartPtr<pindra::core::ModelObject> object(definition->allocate());
    object->afterAllocation();
    // Every property of the definition gets its default first, so callers need to overwrite only
    // the few values their test is about.
    for (pindra::core::PropertyDefinition* property : definition->getPropertyDefinitions())
        property->initWithDefaultInitialValue(object.get());
    // The cast may go to a base type, as when loop() asks for a CueMarkerTimeline from the
    // arrangement's definition. A definition whose objects are not a T would give a null pointer
    // here.
    return base::core::SmartPtr<T>(dynamic_cast<T*>(object.get()));
}

// The third argument is the tick rate, held at 16 here, while the round-trip test below also uses
// 48. Numerator and denominator go in as written, so 7/8 is signature(7, 8).
int32_t signature(int numerator, int denominator) {
    return engine::TimeSignature::getTimeSignatureValue(numerator, denominator, 16);
}

class TransportFeaturesTest : public TransportFixture {
protected:
    // A time-signature atom in the transport, holding this value from beat 0.
    mvr::core::TimeSignatureValueAtom* withSignature(int32_t value) {
        // Call this before build(): the node and its children are made from the model as it stands
        // then, and getTimeSignatureNode() is expected to find the atom's node straight after.
        auto atom = fresh<mvr::core::TimeSignatureValueAtom>(mvr::core::TimeSignatureValueAtomClass::getInstance());
        mvr::core::TimeSignatureValueAtomClass::getInstance()->getValueAttributeDefinition()->initValue(atom.get(), value);
        mvr::core::TransportClass::getInstance()->getTimeSignatureRelationshipDefinition()->initValue(transport.get(),
                                                                                                      atom.get());
        // The caller gets no ownership. The local smart pointer ends here, so the atom lives on
        // only through the transport's relationship.
        return atom.get();
    }
    void play() {
        // Starts the node directly instead of sending TRANSPORT_READY_TO_START. The start
        // position, moved back by any pre-roll, can be read as soon as this returns; with a Link
        // component as the sync source the node may be left waiting instead of playing.
        node->transportStarted();
    }
    // A cue marker timeline whose loop region runs from start for length beats, and its node.
    struct Loop {
        // The timeline is declared before the node on purpose: members are destroyed in reverse
        // order, so the node goes before the model object it was built from.
        base::core::SmartPtr<mvr::core::CueMarkerTimeline> timeline;
        std::unique_ptr<mvr::core::CueMarkerTimelineNode> node;
    };
    // Times are in quarters, so loop(4.0, 4.0, true) covers 4 up to 8. With `on` false the region
    // still has its range, which is what the punch test relies on.
    static Loop loop(double start, double length, bool on) {
        auto region = fresh<mvr::core::LoopRegion>(mvr::core::LoopRegionClass::getInstance());
        region->doSetTime(start);
        region->doSetDuration(length);
        Loop made;
        made.timeline = fresh<mvr::core::CueMarkerTimeline>(mvr::core::ArrangementCueMarkerTimelineClass::getInstance());
        mvr::core::CueMarkerTimelineClass::getInstance()->getLoopRegionRelationshipDefinition()->initValue(
            made.timeline.get(), region.get());
        made.timeline->doSetIsLoopEnabled(on);
        // The node is built last, once the region and the enabled flag are in the model, and
        // init() follows before anyone uses it.
        made.node.reset(new mvr::core::CueMarkerTimelineNode(made.timeline.get()));
        made.node->init();
        // Returning the struct moves the unique_ptr, so the node keeps its address. Tests hand
        // that raw address to setLoopNode() and must keep the Loop in scope while they run chunks.
        return made;
    }
};

TEST_F(TransportFeaturesTest, ALoopFromFourToEightWrapsAtTheSampleThatReachesEight) {
    transport->doSetPlaybackStartTime(7.9);
    build();
    Loop const loop = this->loop(4.0, 4.0, true);
    node->setLoopNode(loop.node.get());
    settle();
    play();
    chunk(256); // the start chunk: the loop end may be passed without a wrap
    EXPECT_FALSE(context.hasTransportJumpedFromLoop());
    node->setBeatTime(8 * QUARTER - 100 * (QUARTER / 48000) * 2);
    while (node->getBeatTime() < 4 * QUARTER || node->getBeatTime() >= 8 * QUARTER)
        chunk(256);
    // Played on from 7.9: the next chunk reaches 8.
    transport->reports.clear();
    mvr::core::TransportNode& n = *node;
    // Places the next chunk 1000 units short of the loop end. At 120 bpm and 48 kHz one sample is
    // 2^32 / 24000, about 178957 units, so sample 0 still lies before 8 and the step to sample 1
    // crosses it.
    n.setBeatTime(8 * QUARTER - 1000);
    chunk(256);
    ASSERT_TRUE(context.hasTransportJumpedFromLoop());
    ASSERT_TRUE(context.hasTransportJumped());
    int32_t const at = context.getTransportJumpedAt();
    EXPECT_EQ(at, 1) << "the first sample at or past 8";
    // The overshoot is carried into the loop rather than dropped: the step from 8 - 1000 units
    // goes about 177957 units past the end, and the wrapped sample lies that far past 4. Landing
    // exactly on 4 would shorten each pass by a part of a sample.
    EXPECT_EQ(n.getBeatTimes()[at], 4 * QUARTER + (n.getBeatTimes()[at - 1] + n.getBeatIncrements()[at - 1] - 8 * QUARTER));
    EXPECT_LT(n.getBeatTimes()[at - 1], 8 * QUARTER);
    // The jump is described by the loop's borders, not by the sample positions, so the overshoot
    // does not show in these two values.
    EXPECT_EQ(context.getJumpFrom(), 8 * QUARTER);
    EXPECT_EQ(context.getJumpTo(), 4 * QUARTER);
    EXPECT_GT(n.getContinuousBeatTimes()[255], 8 * QUARTER) << "the continuous beat time goes on past the loop end";
}

// The range comes from the loop region although looping is off, so the position runs through 8
// without wrapping. The test never switches record on; punch in starts the recording by itself.
TEST_F(TransportFeaturesTest, PunchInAndOutFollowTheLoopRange) {
    transport->doSetPunchIn(true);
    transport->doSetPunchOut(true);
    transport->doSetPlaybackStartTime(2.0);
    build();
    Loop const loop = this->loop(4.0, 4.0, false);
    node->setLoopNode(loop.node.get());
    settle();
    play();
    bool started = false, stopped = false;
    // From 2 to 4 quarters is 48000 samples, so punch in falls in chunk 46 at sample 896; punch
    // out, at 144000 samples, falls in chunk 140 at sample 640. The limit of 400 chunks only ends
    // the loop if no stop arrives.
    for (int k = 0; k < 400 && !stopped; ++k) {
        chunk(1024);
        if (context.getRecordingWasStartedAt() >= 0) {
            started = true;
            int32_t const i = context.getRecordingWasStartedAt();
            EXPECT_GE(node->getBeatTimes()[i], 4 * QUARTER);
            // With an index of 0 the sample before belongs to the previous chunk, whose beat times
            // the array no longer holds.
            if (i > 0) {
                EXPECT_LT(node->getBeatTimes()[i - 1], 4 * QUARTER);
            }
        }
        if (context.getRecordingWasStoppedAt() >= 0) {
            stopped = true;
            int32_t const i = context.getRecordingWasStoppedAt();
            EXPECT_GE(node->getBeatTimes()[i], 8 * QUARTER);
            if (i > 0) {
                EXPECT_LT(node->getBeatTimes()[i - 1], 8 * QUARTER);
            }
        }
    }
    // The position checks sit inside conditions, so without these flags a run in which nothing was
    // punched would pass.
    EXPECT_TRUE(started);
    EXPECT_TRUE(stopped);
}

TEST_F(TransportFeaturesTest, PreRollOfOneBarMovesTheStartBackByTheBarOfTheSignature) {
    struct Case {
        int numerator, denominator;
        engine::BeatTime back;
    };
    // A 4/4 bar is 4 quarters, so the start moves from 8 to 4. A 7/8 bar is seven eighths, 3.5
    // quarters, and the start moves to 4.5; a pre-roll that assumed four quarters to the bar would
    // fail the second case.
    for (Case const& c : {Case{4, 4, 4 * QUARTER}, Case{7, 8, 7 * QUARTER / 2}}) {
        // Each case needs a transport of its own, because the signature is set on the model before
        // the node is built from it.
        transport = newTransport();
        withSignature(signature(c.numerator, c.denominator));
        transport->doSetPlaybackStartTime(8.0);
        transport->doSetPreRollOnTransportStart(1);
        transport->doSetRecord(true);
        build();
        settle();
        play();
        // Read before any chunk runs: the start itself moves the position back, and the following
        // chunk only publishes the pre-roll state.
        EXPECT_EQ(node->getBeatTime(), 8 * QUARTER - c.back) << c.numerator << "/" << c.denominator;
        chunk(256);
        EXPECT_TRUE(context.isInPreRoll);
    }
}

TEST_F(TransportFeaturesTest, APreRollFarOutOfRangeDoesNotOverflow) {
    // As beat time, 2147483647 bars of 4 quarters come to about 2^65 units, four times what a
    // signed 64-bit value can hold. Wrapped around, the offset would be -4 quarters and the start
    // would land after 0, so the sign of the result tells the two apart.
    transport->doSetPreRollOnTransportStart(2147483647);
    build();
    settle();
    play();
    // Saturated, not wrapped around (the sanitizer build catches an overflow).
    EXPECT_LT(node->getBeatTime(), -(QUARTER << 20));
}

// The atom's value reaches the node unchecked by the model, so the node has to replace it before
// the bar and tick calculations divide the time by it.
TEST_F(TransportFeaturesTest, AnInvalidSignatureFromTheModelCountsAsFourFour) {
    withSignature(0); // numerator 0, denominator exponent 0
    build();
    settle();
    play();
    chunk(1024);
    // The first and the last sample are looked at, so the replacement has to cover the whole chunk
    // and not just its beginning.
    for (unsigned i : {0u, 1023u}) {
        EXPECT_EQ(node->getTimeSignatures()[i].getValue(), 0x10000024);
    }
    // Ticks still come with the replaced signature: a chunk that starts at beat 0 holds at least
    // the tick at 0.
    EXPECT_GT(node->getTickCount(), 0u);
}

TEST_F(TransportFeaturesTest, ASignatureChangeDifferingOnlyInStartTicksIsNotAnnounced) {
    auto* atom = withSignature(signature(3, 4));
    build();
    // The child node exists because withSignature() ran before build(). The test talks to it
    // directly, without the transport's own messages in between.
    mvr::core::TimeSignatureValueAtomNode* ts = node->getTimeSignatureNode();
    ASSERT_NE(ts, nullptr);
    settle();
    EXPECT_EQ(ts->getEventCount(), 0u) << "nothing new after the first chunk";
    // The arguments must follow the order SET_VALUE reads them in: the value, a beat time, two
    // integers of which the second is the start ticks, and a flag. The unique_ptr keeps the
    // ownership, so they live exactly as long as the onMessage() call.
    auto send = [&](int32_t value, int32_t startTicks) {
        std::unique_ptr<engine::Arguments> arguments(engine::Arguments::createWithInt(value));
        arguments
                                                         ->addBeatTime(0)
                                                         ->addInt(0)
                                                         ->addInt(startTicks)
                                                         ->addBool(false);
        ts->onMessage(mvr::core::ValueAtom::SET_VALUE, arguments.get());
    };
    // The signature in force is already 3/4, so only the start ticks differ, 5 instead of 0.
    send(signature(3, 4), 5);
    // Stands in for a chunk: the events are counted after this call, which takes the values set by
    // message and publishes the changes to the context.
    node->modifyContextFromAutomationPlayback(&context);
    EXPECT_EQ(ts->getEventCount(), 0u);
    send(signature(5, 4), 0);
    node->modifyContextFromAutomationPlayback(&context);
    ASSERT_EQ(ts->getEventCount(), 1u);
    EXPECT_EQ(ts->getEvents()[0].signature.getNumerator(), 5);
    // The announced change holds from sample 0 of the context, so readers of the first sample
    // already see 5/4.
    EXPECT_EQ(context.getTimeSignatureAt(0)->getNumerator(), 5);
    (void)atom;
}

TEST(TimeSignatureNormalizedValue, EveryValidSignatureSurvivesTheRoundTrip) {
    using N = mvr::core::TimeSignatureValueAtomNode;
    // The numerators include both sides of a power of two, 63 and 64, where an error of one unit
    // in the normalized double would spill over into a neighbouring bit field.
    for (int numerator : {1, 4, 7, 63, 64, 99})
        for (int denominator : {2, 4, 8, 16})
            for (int rate : {16, 48}) {
                engine::TimeSignature const s(engine::TimeSignature::getTimeSignatureValue(numerator, denominator, rate));
                EXPECT_EQ(N::normalizedToInt(N::getNormalizedValue(s)), s.getValue()) << numerator << "/" << denominator;
            }
    EXPECT_EQ(N::normalizedToInt(-0.5), 0);
    // NaN compares false with both bounds, so a clamp made of plain comparisons could let it
    // through, and converting NaN to an integer is undefined in C++. It has to be caught
    // separately.
    EXPECT_EQ(N::normalizedToInt(std::nan("")), 0);
    // Values above 1 are held at the top of the range. That is the pattern with all 32 bits set,
    // which reads as -1 in a signed integer.
    EXPECT_EQ(N::normalizedToInt(2.0), -1);
}

TEST(LaunchQuantization, TheGridOfEachValue) {
    struct Case {
        int32_t quantization;
        int32_t measure;
        unsigned short beat, tick;
        bool expected;
    };
    // Each row gives quantization, measure, beat, tick and the result, all positions counted from
    // 0. For values 2 to 8 one position lies on the grid and one just off it: with 2, measure 8
    // fires and measure 4 does not, so the grid is eight bars. Values 1 and 9 fire on the tick
    // tested, and so does 42, which names no grid.
    Case const cases[] = {
            {1, 3, 1, 3, true},  {2, 8, 0, 0, true},  {2, 4, 0, 0, false}, {3, 4, 0, 0, true}, {3, 2, 0, 0, false},
            {4, 2, 0, 0, true},  {4, 1, 0, 0, false}, {5, 1, 0, 0, true},  {5, 1, 1, 0, false}, {6, 0, 2, 0, true},
            {6, 0, 1, 0, false}, {7, 0, 3, 0, true},  {7, 0, 3, 1, false}, {8, 0, 0, 2, true}, {8, 0, 0, 1, false},
            {9, 5, 3, 3, true},  {42, 5, 3, 3, true},
    };
    for (Case const& c : cases)
        EXPECT_EQ(mvr::core::shouldTrigger(engine::DetailedBeatTime(0, c.measure, c.beat, c.tick), c.quantization),
                  c.expected)
                << c.quantization << " " << c.measure << ":" << c.beat << ":" << c.tick;
    // "default" asks the document: "bar" until it says otherwise.
    mvr::core::MavroDocumentNode::setLaunchQuantization(mvr::core::LAUNCH_QUANTIZATION_BAR);
    // Quantization 0 takes the document's value, a bar here: tick 0 of measure 1 fires, and one
    // tick later does not.
    EXPECT_TRUE(mvr::core::shouldTrigger(engine::DetailedBeatTime(0, 1, 0, 0), 0));
    EXPECT_FALSE(mvr::core::shouldTrigger(engine::DetailedBeatTime(0, 1, 0, 1), 0));
}

// A document whose own value is "default" gives "default" clips no grid: an internal error, reported once
// for that setting on the error stream, while the launches wait for the bar and the engine carries on.
TEST(LaunchQuantization, ADocumentHoldingDefaultIsReportedOnceAndLaunchesOnTheBar) {
    using engine::DetailedBeatTime;
    using mvr::core::MavroDocumentNode;
    using mvr::core::shouldTrigger;
    // The steps depend on each other, since whether a report appears is decided by the settings
    // that came before. Reordering or removing one changes what the later ones should expect.
    struct Step {
        int32_t document;
        DetailedBeatTime position;
        bool fires;
        bool reported;
    };
    Step const steps[] = {
            {mvr::core::LAUNCH_QUANTIZATION_DEFAULT, DetailedBeatTime(0, 1, 0, 0), true, true},
            // Once per setting: the following grid tests are quiet and fall on the bar.
            {mvr::core::LAUNCH_QUANTIZATION_DEFAULT, DetailedBeatTime(0, 2, 1, 0), false, false},
            {mvr::core::LAUNCH_QUANTIZATION_DEFAULT, DetailedBeatTime(0, 2, 0, 0), true, false},
            // A grid from the document ends it; "default" once more is reported again.
            {mvr::core::LAUNCH_QUANTIZATION_QUARTER, DetailedBeatTime(0, 2, 1, 0), true, false},
            {mvr::core::LAUNCH_QUANTIZATION_DEFAULT, DetailedBeatTime(0, 3, 1, 0), false, true},
    };
    // The report is made only while assertions are on. The switch is global, so its old value is
    // kept and put back at the end for the tests that follow.
    bool const assertionsBefore = base::core::ARE_ASSERTIONS_ENABLED;
    base::core::ARE_ASSERTIONS_ENABLED = true;
    for (Step const& step : steps) {
        MavroDocumentNode::setLaunchQuantization(step.document);
        // Only one capture of stderr can be open at a time, so each step closes its own before the
        // next opens one. It surrounds shouldTrigger() alone, which ties a report to the grid test
        // that caused it.
        testing::internal::CaptureStderr();
        bool const fires = shouldTrigger(step.position, mvr::core::LAUNCH_QUANTIZATION_DEFAULT);
        std::string const report = testing::internal::GetCapturedStderr();
        EXPECT_EQ(fires, step.fires) << step.document << " " << step.position.getMeasure();
        // Compares both ways: a missing first report fails, and so does a second report for the
        // same setting.
        EXPECT_EQ(report.find("Illegal state: unreachable") != std::string::npos, step.reported) << report;
        if (step.reported) {
            // The report names the source it was raised in, so moving that check to another source
            // means changing this path too.
            EXPECT_NE(report.find("src/main/cpp/sequencer/TrackSequencer"), std::string::npos) << report;
        }
    }
    // Clips with a grid of their own never ask.
    testing::internal::CaptureStderr();
    // The document still holds "default" from the last step. Beat 2, tick 0 lies on the quarter
    // grid of the clip itself, so it fires and stderr stays empty.
    EXPECT_TRUE(shouldTrigger(DetailedBeatTime(0, 3, 2, 0), mvr::core::LAUNCH_QUANTIZATION_QUARTER));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    base::core::ARE_ASSERTIONS_ENABLED = assertionsBefore;
    // The launch quantization is static and outlives the test. Other tests count on the bar, so it
    // is put back here.
    MavroDocumentNode::setLaunchQuantization(mvr::core::LAUNCH_QUANTIZATION_BAR);
}

TEST_F(TransportFeaturesTest, AQuantizedQueuedLaunchJumpsOnlyOnABarOfTheLaunchGrid) {
    mvr::core::MavroDocumentNode::setLaunchQuantization(mvr::core::LAUNCH_QUANTIZATION_BAR);
    build();
    settle();
    play();
    chunk(1024);
    // Empties the list, so that what is read after the jump belongs to the launch and not to the
    // start.
    reports();
    message(TransportNode::SET_QUEUED_ARRANGER_LAUNCH_POSITION,
            engine::Arguments::createWithDouble(16.0)->addBool(true));
    // At 110 then 120 bpm a bar of 4/4 takes 96,000 samples: the jump waits until one has passed.
    int chunks = 0;
    // About 95000 samples remain to the next bar, some 93 chunks. The limit of 200 chunks covers
    // two bars, so a jump that never comes ends in a failure instead of an endless loop.
    while (!context.hasTransportJumped() && chunks < 200) {
        chunk(1024);
        ++chunks;
    }
    ASSERT_TRUE(context.hasTransportJumped());
    // A sixteenth is 6000 samples and a quarter 24000, reached after about 5 and 23 chunks. More
    // than 40 rules out both of these finer grids.
    EXPECT_GT(chunks, 40) << "not at the first sixteenth";
    EXPECT_EQ(context.getJumpTo(), 16 * QUARTER);
    std::vector<Report> const got = reports();
    EXPECT_NE(std::find(got.begin(), got.end(), Report{TransportNode::REPORT_JUMPED_TO_QUEUED_POSITION, 0}), got.end());
    mvr::core::MavroDocumentNode::setLaunchQuantization(mvr::core::LAUNCH_QUANTIZATION_BAR);
}

class GrooveTransportTest : public TransportFeaturesTest {
protected:
    // The whole groove is put together and attached to the transport before build(), because the
    // node's children are made from the model at that point.
    void SetUp() override {
        auto* groove = mvr::core::GrooveClass::getInstance();
        grooveObject = fresh<mvr::core::Groove>(groove);
        enabled = fresh<mvr::core::BooleanValueAtom>(mvr::core::GrooveEnabledValueAtomClass::getInstance());
        accentAmount = fresh<mvr::core::DecimalValueAtom>(mvr::core::GrooveAccentAmountValueAtomClass::getInstance());
        accentPhase = fresh<mvr::core::DecimalValueAtom>(mvr::core::GrooveAccentPhaseValueAtomClass::getInstance());
        shuffleAmount = fresh<mvr::core::DecimalValueAtom>(mvr::core::GrooveShuffleValueAtomClass::getInstance());
        accentRate = fresh<mvr::core::IndexedValueAtom>(mvr::core::GrooveAccentRateValueAtomClass::getInstance());
        shuffleRate = fresh<mvr::core::IndexedValueAtom>(mvr::core::GrooveShuffleRateValueAtomClass::getInstance());
        groove->getEnabledRelationshipDefinition()->initValue(grooveObject.get(), enabled.get());
        groove->getAccentAmountRelationshipDefinition()->initValue(grooveObject.get(), accentAmount.get());
        groove->getAccentPhaseRelationshipDefinition()->initValue(grooveObject.get(), accentPhase.get());
        groove->getAccentRateRelationshipDefinition()->initValue(grooveObject.get(), accentRate.get());
        groove->getShuffleAmountRelationshipDefinition()->initValue(grooveObject.get(), shuffleAmount.get());
        groove->getShuffleRateRelationshipDefinition()->initValue(grooveObject.get(), shuffleRate.get());
        mvr::core::TransportClass::getInstance()->getGrooveRelationshipDefinition()->initValue(transport.get(),
                                                                                               grooveObject.get());
        build();
        grooveNode = node->getGrooveNode();
        // A fatal failure in SetUp() keeps the test body from running, so the tests may use
        // grooveNode without checking it again.
        ASSERT_NE(grooveNode, nullptr);
    }
    // The value nodes take their values as the atoms' messages would bring them.
    void set(mvr::core::EngineObject* atom, engine::Arguments* arguments) {
        // Takes over the arguments and frees them once the message has been handled, so callers
        // can pass a freshly created set. The node handles it at once on the calling thread.
        std::unique_ptr<engine::Arguments> owned(arguments);
        atom->getNode()->onMessage(mvr::core::ValueAtom::SET_VALUE, arguments);
    }

    base::core::SmartPtr<mvr::core::Groove> grooveObject;
    base::core::SmartPtr<mvr::core::BooleanValueAtom> enabled;
    base::core::SmartPtr<mvr::core::DecimalValueAtom> accentAmount, accentPhase, shuffleAmount;
    base::core::SmartPtr<mvr::core::IndexedValueAtom> accentRate, shuffleRate;
    // Not an owner: it points into the tree held by `node` and is valid until the next build().
    mvr::core::GrooveNode* grooveNode = nullptr;
};

TEST_F(GrooveTransportTest, TheRatesOfTheEnumerations) {
    struct Case {
        int ordinal;
        double accent, shuffle;
    };
    // Accent rates are cycles per quarter: 0.5, 1 and 2 for ordinals 0 to 2. Shuffle knows two
    // rates, so ordinal 2 already gives 0 there. Ordinals outside the enumeration, here 3 and -1,
    // give 0 for both rather than reading past a table.
    for (Case const& c : {Case{0, 0.5, 1.0}, Case{1, 1.0, 2.0}, Case{2, 2.0, 0.0}, Case{3, 0.0, 0.0}, Case{-1, 0.0, 0.0}}) {
        set(accentRate.get(), engine::Arguments::createWithIntBool(c.ordinal, false));
        set(shuffleRate.get(), engine::Arguments::createWithIntBool(c.ordinal, false));
        EXPECT_EQ(grooveNode->getAccentRate(), c.accent) << c.ordinal;
        EXPECT_EQ(grooveNode->getShuffleRate(), c.shuffle) << c.ordinal;
    }
}

TEST_F(GrooveTransportTest, AccentsAlternateOnNotesOfTheRateAndShuffleReachesTheContext) {
    settle();
    play();
    chunk(1024);
    for (unsigned i = 0; i < 1024; ++i)
        ASSERT_EQ(node->getAccents()[i], 0.0f) << "off: no accents";
    EXPECT_EQ(context.getShuffleAmount(), 0.0);

    set(enabled.get(), engine::Arguments::createWithBool(true)->addBool(false));
    set(accentAmount.get(), engine::Arguments::createWithDouble(0.8)->addBool(false));
    set(accentRate.get(), engine::Arguments::createWithIntBool(1, false)); // rate_1_8: one cycle per quarter
    set(shuffleAmount.get(), engine::Arguments::createWithDouble(0.25)->addBool(false));
    set(shuffleRate.get(), engine::Arguments::createWithIntBool(1, false)); // rate_1_16
    // The first run has moved on, so the transport is stopped, shown stopped for one chunk and
    // started again. The next chunk then begins on beat 0, where the accent is at its peak.
    node->setBeatTime(0);
    node->stopPlaying();
    chunk(64);
    play();
    chunk(1024);
    EXPECT_NEAR(node->getAccents()[0], 0.8f, 1e-6) << "a full cycle per quarter starts on +amount";
    EXPECT_NEAR(context.getShuffleAmount(), 0.25, 1e-6);
    EXPECT_EQ(context.getShuffleRate(), 2.0);
    // Half a quarter in (an eighth), the accent is -amount.
    for (int k = 0; k < 20; ++k)
        chunk(1024);
    // Of the 21 chunks since the start this is the last, samples 20480 to 21503 or 0.853 to 0.896
    // quarters. The cosine rises there from about 0.60 to 0.79, so the expected accents run from
    // about 0.48 to 0.64.
    engine::BeatTime const* beats = node->getBeatTimes();
    for (unsigned i = 0; i < 1024; ++i) {
        // One quarter is 2^32 units of beat time, so the division gives quarters, and with one
        // cycle per quarter these are also the cycles.
        double const expected = 0.8 * std::cos(2.0 * M_PI * double(beats[i]) / 4294967296.0);
        ASSERT_NEAR(node->getAccents()[i], expected, 1e-5) << i;
    }
}

// The transport under MIDI clock, its slave reading a buffer of the test's: chunks of 1000 frames at
// 48 kHz, each one tick period long, with fixed block stamps.
class MidiClockTransportTest : public TransportFeaturesTest {
protected:
    using Buffer = MidiSystem::MidiClockSlaveBuffer;
    // MIDI clock sends 24 ticks per quarter: at 120 bpm that is 0.5 s / 24 = 20.833333 ms, the
    // length of 1000 frames at 48 kHz. The fraction of a nanosecond is cut off, far below the
    // tolerance used for the tempo.
    static constexpr int64_t TICK_NS = 20833333;
    void SetUp() override {
        slave = fresh<mvr::core::MidiClockSlaveComponent>(mvr::core::MidiClockSlaveComponentClass::getInstance());
        mvr::core::TransportClass::getInstance()->getMidiClockSlaveComponentRelationshipDefinition()->initValue(
            transport.get(), slave.get());
        build();
        slaveNode = node->getClockSlaveNode();
        ASSERT_NE(slaveNode, nullptr);
        // The node starts without a buffer; the test's own is put in before the transport is told
        // to follow the clock.
        EXPECT_EQ(nullptr, slaveNode->getClockSlaveBuffer()) << "no source selected";
        slaveNode->setClockSlaveBuffer(&buffer);
        settle();
        message(TransportNode::SYNCHRONIZE_TO_MIDI_CLOCK_BEAT);
    }
    // The chunk of tick period n (from 0), with a tick in its middle when `tick` is set.
    void period(int n, bool tick) {
        // The tick lies half a period, about 10.4 ms, from both ends of the chunk, so no rounding
        // of the stamps can move it into a neighbouring one.
        if (tick)
            buffer.addTickEvent(Buffer::TICK, start + n * TICK_NS + TICK_NS / 2);
        // The stamp must be set before the chunk runs, since the events are placed by comparing
        // their times with it.
        device.setBlockTimeNanos(start + n * TICK_NS);
        chunk(1000);
    }
    base::core::SmartPtr<mvr::core::MidiClockSlaveComponent> slave;
    mvr::core::MidiClockSlaveComponentNode* slaveNode = nullptr;
    Buffer buffer;
    int64_t const start = 5000000000;
};

TEST_F(MidiClockTransportTest, TheClockPositionsStartsDrivesTheTempoAndStopsTheTransport) {
    // MIDI song position counts sixteenths, so 96 is 24 quarters. The event lies 1000 ns into
    // period 0 and must be taken by that chunk, without starting the transport.
    buffer.addSPPEvent(Buffer::SONG_POSITION, 96, start + 1000);
    period(0, false);
    EXPECT_FALSE(node->isPlaying());
    EXPECT_EQ(node->getPlaybackStartPosition(), 24 * QUARTER);
    EXPECT_EQ(reports(), (std::vector<Report>{{TransportNode::REPORT_PLAYBACK_START_TIME, 24 * QUARTER}}));
    EXPECT_FALSE(slaveNode->isPositionPending());

    // The continue lies just after the beginning of period 1 and so before that period's tick. The
    // transport has to be playing by the end of the same chunk.
    buffer.addTransportEvent(Buffer::CONTINUE, start + TICK_NS + 1000);
    // 299 ticks are about 12.5 quarters, which gives the tempo time to settle before it is
    // compared with 120.
    for (int n = 1; n < 300; ++n) {
        period(n, true);
        ASSERT_TRUE(node->isPlaying()) << n;
    }
    // The comparison is exact on purpose: the transport takes over the slave's tempo for each
    // sample and does not smooth or recompute it.
    for (unsigned int i = 0; i < 1000; ++i)
        ASSERT_EQ(slaveNode->getTempos()[i], node->getTempos()[i]) << i;
    EXPECT_NEAR(120.0, node->getTempos()[999], 0.05);

    buffer.addTransportEvent(Buffer::STOP, start + 300 * TICK_NS + 1000);
    period(300, false);
    EXPECT_FALSE(node->isPlaying());
}

TEST_F(MidiClockTransportTest, AnotherSyncSourceLeavesTheClockUnread) {
    message(TransportNode::SYNCHRONIZE_TO_HOST);
    buffer.addTransportEvent(Buffer::START, start + 1000);
    period(0, false);
    EXPECT_FALSE(node->isPlaying());
    Buffer::Event event;
    // Peeking does not remove the event, and it is still there after the chunk, so a transport
    // following the host leaves the queue alone.
    EXPECT_TRUE(buffer.peekTransportEvent(event));
}

class LinkTransportTest : public TransportFeaturesTest {
protected:
    void SetUp() override {
        link = fresh<mvr::core::AbletonLinkComponent>(mvr::core::AbletonLinkComponentClass::getInstance());
        mvr::core::TransportClass::getInstance()->getAbletonLinkComponentRelationshipDefinition()->initValue(
                transport.get(), link.get());
        build();
        linkNode = node->getLinkNode();
        ASSERT_NE(linkNode, nullptr);
        settle();
    }
    // A real session for the Link node (inside the private network namespace only), as activation hands it
    // over; chunks are stamped from now on.
    void joinSession() {
        // The component has to open the session first, because the message then carries a holder
        // made from its instance.
        link->activateLink(120.0);
        std::unique_ptr<engine::Arguments> arguments(engine::Arguments::createWithDouble(120.0)->addOwnedPointer(
                new mvr::core::HeldLinkSession(link->getHolder()->instance)));
        linkNode->onMessage(mvr::core::AbletonLinkComponent::ACTIVATE, arguments.get());
        // The node goes on using the session after the call, so its ownership is given up here,
        // before the arguments are destroyed at the end of this method.
        arguments->handOverOwnedPointers();
        ASSERT_TRUE(linkNode->isOnline());
        // Sets the origin so that the next frame to run falls on the present time. With 64 samples
        // already run, the origin lies 1333333 ns in the past. Multiplying before dividing keeps
        // the nanoseconds.
        stampedFrom = linktest::realtimeNanos() - samples * 1000000000 / 48000;
    }
    int64_t stampedChunk(unsigned int len) {
        // Reads `samples` before chunk() moves it on, so the stamp belongs to the first frame of
        // this chunk and successive chunks join without gaps.
        device.setBlockTimeNanos(stampedFrom + samples * 1000000000 / 48000);
        return chunk(len);
    }
    void TearDown() override {
        // The node lets go of the session before the component closes it, the reverse of
        // joinSession(). The null checks matter because TearDown() also runs when SetUp() has
        // failed.
        if (linkNode != nullptr && linkNode->isOnline())
            linkNode->onMessage(mvr::core::AbletonLinkComponent::DEACTIVATE, nullptr);
        if (link)
            link->deactivateLink();
    }
    base::core::SmartPtr<mvr::core::AbletonLinkComponent> link;
    int64_t stampedFrom = 0;
    mvr::core::AbletonLinkComponentNode* linkNode = nullptr;
};

TEST_F(LinkTransportTest, AStopWhileWaitingForLinkCancelsTheWait) {
    message(TransportNode::SYNCHRONIZE_TO_ABLETON_LINK);
    play();
    // No session has been joined, so nothing can end the wait: the start is remembered, but the
    // transport does not play.
    EXPECT_EQ(node->getStartState(), TransportNode::WAITING_FOR_LINK);
    EXPECT_FALSE(node->isPlaying());
    message(TransportNode::REQUEST_TRANSPORT_STOP);
    EXPECT_EQ(node->getStartState(), TransportNode::STOPPED);
    EXPECT_EQ(linkNode->getSyncState(), mvr::core::AbletonLinkComponentNode::IDLE);
    for (int k = 0; k < 3; ++k)
        chunk(256);
    EXPECT_FALSE(node->isPlaying()) << "nothing starts later";
    // Only the stop is reported. A start that was still waiting never counted as started, so no
    // REPORT_TRANSPORT_STARTED comes before it.
    EXPECT_EQ(reports(), (std::vector<Report>{{TransportNode::REPORT_TRANSPORT_STOPPED, 0}}));
}

TEST_F(LinkTransportTest, TheWaitEndsWhenLinkRunsAndPreRollIsNotUsed) {
    // Stands before joinSession(), so that no real session is opened on a network that other
    // machines may share.
    QUENDA_SKIP_OUTSIDE_PRIVATE_NETWORK();
    joinSession();
    message(TransportNode::SYNCHRONIZE_TO_ABLETON_LINK);
    message(TransportNode::SET_PRE_ROLL, engine::Arguments::createWithInt(1));
    message(TransportNode::SET_PLAYBACK_START_TIME, engine::Arguments::createWithBeatTime(8 * QUARTER));
    stampedChunk(64);
    play();
    EXPECT_EQ(node->getStartState(), TransportNode::WAITING_FOR_LINK);
    // Alone in the session, beat 0 falls on this chunk's first frame: it runs, and the transport with it.
    stampedChunk(256);
    EXPECT_EQ(linkNode->getSyncState(), mvr::core::AbletonLinkComponentNode::RUNNING);
    EXPECT_TRUE(node->isPlaying());
    // The message asked for one bar of pre-roll, which would have put the first sample at 4
    // instead of 8.
    EXPECT_EQ(node->getBeatTimes()[0], 8 * QUARTER) << "no count-in with Link";
    EXPECT_EQ(reports(), (std::vector<Report>{{TransportNode::REPORT_TRANSPORT_STARTED, 0}}));
}

TEST_F(LinkTransportTest, SwitchingToLinkWhilePlayingRealignsToTheQuantumAtTheNextChunk) {
    QUENDA_SKIP_OUTSIDE_PRIVATE_NETWORK();
    play();
    chunk(1024);
    chunk(1024);
    engine::BeatTime const before = node->getBeatTime();
    joinSession();
    message(TransportNode::SYNCHRONIZE_TO_ABLETON_LINK);
    EXPECT_TRUE(node->isLinkResyncPending());
    // Alone in the session, the switch places the session's beat 0, a bar line, at the chunk's start.
    stampedChunk(1024);
    EXPECT_FALSE(node->isLinkResyncPending());
    ASSERT_TRUE(context.hasTransportJumped());
    EXPECT_EQ(context.getTransportJumpedAt(), 0);
    engine::BeatTime const now = node->getBeatTimes()[0];
    // Bar phase of the session (on a 4/4 bar line), nearest the old position.
    int64_t const phase = ((now % (4 * QUARTER)) + 4 * QUARTER) % (4 * QUARTER);
    // The distance is measured to the nearer bar line, so a phase just below 4 quarters counts as
    // slightly early. The tolerance of a thousandth of a quarter is half a millisecond at 120 bpm.
    EXPECT_LT(std::min(phase, 4 * QUARTER - phase), QUARTER / 1000) << phase;
    EXPECT_LE(std::llabs(now - before), 4 * QUARTER);
    // From here the session's beats drive the position.
    EXPECT_EQ(node->getBeatTimes()[1] - node->getBeatTimes()[0], linkNode->getBeatTimes()[1] - linkNode->getBeatTimes()[0]);
}

TEST_F(TransportFeaturesTest, TheReadoutIsWrittenOnlyWhereItFitsAndAnotherProcessReadsIt) {
    std::string const name = "quenda-transport-readout-" + std::to_string(getpid());
    // The chunk has 256 bytes. Each block begins with an 8-byte header holding its size, so the
    // block at 64 has 56 bytes for data, while the one at 240 ends after 8 bytes, too few for the
    // 16 of the readout.
    int const blockSize = 64, blocks = 4;
    base::core::SmartPtr<base::core::SharedMemory> chunk0(
            base::core::SharedMemory::createServer(base::core::String((name + "-0").c_str()), blockSize * blocks));
    // The application's headers: a block of 64 at 64, one of 16 at the chunk's end.
    for (auto [offset, header] : {std::pair<int, uint64_t>{64, 64}, {blockSize * blocks - 16, 16}})
        std::memcpy(static_cast<unsigned char*>(chunk0->getAddress()) + offset, &header, 8);
    // The client is global and looks for the chunk by this name with its number added, which is
    // why the server above was created with "-0". Both have to agree on block size and count.
    base::core::engineSharedMemoryClient =
            new base::core::SharedMemoryClient(base::core::String(name.c_str()), blockSize, blocks);
    struct Case {
        int32_t id;
        bool written;
    };
    // The last block leaves 8 bytes after its header: too few for two doubles.
    for (Case const& c : {Case{64, true}, Case{blockSize * blocks - 16, false}, Case{-1, false}}) {
        transport = newTransport();
        auto helper = fresh<mvr::core::EngineSharedMemoryHelper>(mvr::core::EngineSharedMemoryHelperClass::getInstance());
        mvr::core::EngineSharedMemoryHelperClass::getInstance()->getSharedMemoryIdAttributeDefinition()->initValue(
                helper.get(), c.id);
        mvr::core::TransportClass::getInstance()->getEngineSharedMemoryHelperRelationshipDefinition()->initValue(
                transport.get(), helper.get());
        build();
        ASSERT_NE(node->getSharedMemoryHelperNode(), nullptr);
        EXPECT_EQ(node->getSharedMemoryHelperNode()->getAddress(TransportNode::READOUT_BYTES) != nullptr, c.written)
                << c.id;
        node.reset();
    }
    // A readout at block 64: 6.5 quarters in.
    transport = newTransport();
    auto helper = fresh<mvr::core::EngineSharedMemoryHelper>(mvr::core::EngineSharedMemoryHelperClass::getInstance());
    mvr::core::EngineSharedMemoryHelperClass::getInstance()->getSharedMemoryIdAttributeDefinition()->initValue(helper.get(), 64);
    mvr::core::TransportClass::getInstance()->getEngineSharedMemoryHelperRelationshipDefinition()->initValue(
            transport.get(), helper.get());
    transport->doSetPlaybackStartTime(6.5);
    build();
    settle();
    // The system's name for the memory may differ from the one asked for. On Linux it appears as
    // an entry under /dev/shm, whose path already ends in a slash, so a leading one is removed.
    std::string shmName = base::core::getSharedResourceName(base::core::String((name + "-0").c_str()));
    if (!shmName.empty() && shmName[0] == '/')
        shmName.erase(0, 1);
    // The shell gets the script in double quotes, so the script itself uses single quotes only.
    // The two doubles are read at 72, which is the block at 64 plus its 8-byte header.
    std::string const script = "import glob,mmap,os,struct\n"
                               "fd=os.open('/dev/shm/" + shmName + "',os.O_RDONLY)\n"
                               "m=mmap.mmap(fd," + std::to_string(blockSize * blocks) + ",prot=mmap.PROT_READ)\n"
                               "print('%.6f %.6f' % struct.unpack_from('dd',m,72))\n";
    FILE* python = popen(("python3 -c \"" + script + "\"").c_str(), "r");
    ASSERT_NE(python, nullptr);
    char line[128] = {};
    ASSERT_NE(fgets(line, sizeof(line), python), nullptr);
    EXPECT_EQ(pclose(python), 0);
    // Position 6.5 quarters; phase in the 4-quarter quantum 2.5 / 4.
    EXPECT_EQ(std::string(line), "6.500000 0.625000\n");
    // The node holds an address inside the shared memory, so it goes before the client is cleared.
    node.reset();
    base::core::engineSharedMemoryClient = nullptr;
}

} // namespace
