/*
 * Checks musical time arithmetic against hand-worked values: how a time signature packs into 32
 * bits and reads back, how positions carry between tick, beat and measure, and how ticks map to
 * samples. Positions are stepped with a signature, which supplies the tick size and the limits at
 * which they carry. The tempo functions are checked by converting seconds to beats and back. No
 * test leaves state for another.
 */
#include "src/main/cpp/core/TimeSignature.h"
#include "src/main/cpp/core/Context.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {
// Beat time has 32 fraction bits, so a sixteenth is exactly 1 << 30. The cast comes first because
// shifting a 32-bit int by 32 is undefined.
constexpr BeatTime Q = BeatTime(1) << 32; // one quarter note
}

TEST(TimeSignature, DefaultIsFourFourWithSixteenthTicks) {
    TimeSignature ts;
    // 0x10000024 is numerator 4 (4 << 26), denominator exponent 2 (2 << 4, for 2^2 = 4) and tick
    // exponent 4 (2^4 = 16).
    EXPECT_EQ(ts.getValue(), 0x10000024);
    EXPECT_EQ(TimeSignature::getDefaultTimeSignatureValue(), 0x10000024);
    EXPECT_EQ(ts.getNumerator(), 4);
    EXPECT_EQ(ts.getDenominator(), 4);
    EXPECT_EQ(ts.getTickRate(), 16);
    EXPECT_EQ(ts.getTicksPerBeatStep(), 4);
    EXPECT_EQ(ts.getTicksPerBeatTime(), 4);
    EXPECT_EQ(ts.getTickStepSize(), BeatTime(1) << 30);
    EXPECT_EQ(ts.getBarLength(), BeatTime(1) << 34);
    EXPECT_TRUE(ts.isValid());
    EXPECT_EQ(ts.getStartTime(), 0);
    EXPECT_EQ(ts.getStartMeasure(), 0);
    EXPECT_FALSE(ts.isClipTimeSignature());
}

TEST(TimeSignature, PackedValuesAndValidity) {
    struct Case {
        int numerator, denominator, tickRate;
        int32_t value; // -1: not checked
        bool valid;
        int tickRateBack;
    };
    // Bit 3 marks tick rates of one and a half times a power of two: 8 | 3 is 1.5 * 2^3 = 12, and
    // 8 | 5 is 1.5 * 2^5 = 48.
    Case const cases[] = {
        {7, 8, 16, (7 << 26) | (3 << 4) | 4, true, 16},
        {4, 4, 16, 0x10000024, true, 16},
        {3, 4, 12, (3 << 26) | (2 << 4) | 8 | 3, true, 12},
        {6, 8, 24, (6 << 26) | (3 << 4) | 8 | 4, true, 24},
        {5, 16, 48, (5 << 26) | (4 << 4) | 8 | 5, true, 48},
        {2, 2, 8, (2 << 26) | (1 << 4) | 3, true, 8},
        {12, 8, 16, (12 << 26) | (3 << 4) | 4, true, 16},
        // tick rate 12 over denominator 8: 12 is not a multiple of 8
        {4, 8, 12, -1, false, 12},
        {0, 4, 16, -1, false, 16},  // numerator 0
        {4, 1, 16, -1, false, 16},  // denominator exponent 0
        {4, 32, 32, -1, false, 32}, // denominator exponent 5
        {4, 16, 8, -1, false, 8},   // 8 is not a multiple of 16
    };
    for (Case const& c : cases) {
        int32_t value = TimeSignature::getTimeSignatureValue(c.numerator, c.denominator, c.tickRate);
        SCOPED_TRACE(testing::Message() << c.numerator << "/" << c.denominator << " @" << c.tickRate);
        if (c.value != -1) {
            EXPECT_EQ(value, c.value);
        }
        EXPECT_EQ(TimeSignature::isTimeSignatureValid(value), c.valid);
        // Rejected combinations are still packed, so their tick rate and numerator must read back
        // as given; validity is judged separately.
        EXPECT_EQ(TimeSignature(value).getTickRate(), c.tickRateBack);
        EXPECT_EQ(TimeSignature(value).getNumerator(), c.numerator);
    }
    EXPECT_FALSE(TimeSignature::isTimeSignatureValid(-1));
    EXPECT_FALSE(TimeSignature::getInvalidTimeSignature().isValid());
    EXPECT_EQ(TimeSignature::getInvalidTimeSignature().getValue(), -1);
    EXPECT_EQ(TimeSignature::getInvalidTimeSignature().getStartTime(), 0);
}

TEST(TimeSignature, PlainNumberChecks) {
    EXPECT_TRUE(TimeSignature::isNumeratorValid(1));
    EXPECT_TRUE(TimeSignature::isNumeratorValid(99));
    EXPECT_FALSE(TimeSignature::isNumeratorValid(100));
    EXPECT_FALSE(TimeSignature::isDenominatorValid(1));
    EXPECT_TRUE(TimeSignature::isDenominatorValid(16));
    // 20 is neither a power of two nor 1.5 times one, so the packed form cannot express it.
    EXPECT_FALSE(TimeSignature::isTickRateValid(20));
    EXPECT_TRUE(TimeSignature::isTickRateValid(48));
    EXPECT_FALSE(TimeSignature::isTickRateMatchingDenominator(8, 12));
    EXPECT_TRUE(TimeSignature::isTickRateMatchingDenominator(4, 12));
}

TEST(TimeSignature, GroupedNumerator) {
    // The parts add up to the numerator, 3 + 3 + 2 + 0 = 8, and eight eighths last 4 * Q.
    TimeSignature ts(TimeSignature::getTimeSignatureValue(3, 3, 2, 0, 8, 16));
    EXPECT_EQ(ts.getNumerator(), 8);
    EXPECT_EQ(ts.getSubNumerator1(), 3);
    EXPECT_EQ(ts.getSubNumerator2(), 3);
    EXPECT_EQ(ts.getSubNumerator3(), 2);
    EXPECT_EQ(ts.getSubNumerator4(), 0);
    EXPECT_EQ(ts.getDenominator(), 8);
    EXPECT_EQ(ts.getBarLength(), 4 * Q);
}

TEST(TimeSignature, StartOfMeasureIsThePositionInsideTheBar) {
    TimeSignature fourFour;
    TimeSignature threeFour(TimeSignature::getTimeSignatureValue(3, 4, 16));
    TimeSignature sixEight(TimeSignature::getTimeSignatureValue(6, 8, 16));
    // The result is the remainder after whole bars: 5 quarters leave 1 in 4/4 and 2 in 3/4.
    EXPECT_EQ(fourFour.getStartOfMeasure(5 * Q), Q);
    EXPECT_EQ(threeFour.getStartOfMeasure(5 * Q), 2 * Q);
    EXPECT_EQ(fourFour.getStartOfMeasure(8 * Q), 0);
    EXPECT_EQ(sixEight.getStartOfMeasure(4 * Q), Q);
    // The remainder keeps the sign of the position, as the % operator does: -Q, not 3 * Q.
    EXPECT_EQ(fourFour.getStartOfMeasure(-5 * Q), -Q);
}

TEST(TimeSignature, EqualityIgnoresStartTicksAndClipFlag) {
    // After the packed value come start time, start measure, start ticks and the clip flag; a and
    // b differ in the last two.
    TimeSignature a(0x10000024, 8 * Q, 2, 0);
    TimeSignature b(0x10000024, 8 * Q, 2, 7, true);
    TimeSignature c(0x10000024, 8 * Q, 3, 0);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(a, TimeSignature(0x10000024, 4 * Q, 2, 0));
}

TEST(TimeSignature, InPhaseWhenStartsAreWholeBarsApart) {
    int32_t threeFour = TimeSignature::getTimeSignatureValue(3, 4, 16);
    TimeSignature a(threeFour, 0, 0, 0);
    // A 3/4 bar lasts 3 * Q, so 6 * Q is two whole bars away, while 4 * Q falls inside a bar.
    EXPECT_TRUE(a.isInPhase(TimeSignature(threeFour, 6 * Q, 2, 0)));
    EXPECT_FALSE(a.isInPhase(TimeSignature(threeFour, 4 * Q, 1, 0)));
    // 12 * Q is a whole number of bars in both 3/4 and 4/4, yet the differing signatures rule out
    // a match.
    EXPECT_FALSE(a.isInPhase(TimeSignature(0x10000024, 12 * Q, 3, 0)));
    EXPECT_FALSE(TimeSignature::getInvalidTimeSignature().isInPhase(TimeSignature::getInvalidTimeSignature()));
}

TEST(DetailedBeatTime, TickStepsCarryAndBorrow) {
    TimeSignature fourFour;
    // This is the last sixteenth of the bar: tick 3 becomes 4 and carries into the beat, then beat
    // 3 becomes 4 and carries into the measure.
    DetailedBeatTime position(3 * Q + 3 * (Q / 4), 0, 3, 3);
    position.incrementByTick(fourFour);
    EXPECT_EQ(position.getMeasure(), 1);
    EXPECT_EQ(position.getBeat(), 0);
    EXPECT_EQ(position.getTick(), 0);
    EXPECT_EQ(position.getBeatTime(), 4 * Q);

    position.offset(-(BeatTime(1) << 30), fourFour);
    EXPECT_EQ(position.getMeasure(), 0);
    EXPECT_EQ(position.getBeat(), 3);
    EXPECT_EQ(position.getTick(), 3);
    EXPECT_EQ(position.getBeatTime(), 3 * Q + 3 * (Q / 4));

    // Nine ticks are 2 beats and 1 tick; 5 + 2 = 7 beats are 1 measure and 3 beats.
    DetailedBeatTime overflowing(0, 0, 5, 9);
    overflowing.redistribute(fourFour);
    EXPECT_EQ(overflowing.getMeasure(), 1);
    EXPECT_EQ(overflowing.getBeat(), 3);
    EXPECT_EQ(overflowing.getTick(), 1);
    // The same-tick check ignores beat time, whereas equals also sees that the beat times differ.
    EXPECT_TRUE(overflowing.isWithinSameTick(DetailedBeatTime(Q, 1, 3, 1)));
    EXPECT_FALSE(overflowing.equals(DetailedBeatTime(Q, 1, 3, 1)));
}

TEST(DetailedBeatTime, SignatureWithoutWholeTicksPerBeatDoesNotHang) {
    TimeSignature odd(TimeSignature::getTimeSignatureValue(4, 16, 8)); // 8 / 16 = 0 ticks per beat
    DetailedBeatTime position(0, 0, 1, 1);
    // With 0 ticks per beat there is no count at which a tick could carry, so the step must return
    // with the beat unchanged.
    position.incrementByTick(odd);
    EXPECT_EQ(position.getBeat(), 1);
}

TEST(BeatTimeTick, ChunkPositionAndKinds) {
    DetailedBeatTime position(Q, 0, 2, 0);
    // Sample time has 32 fraction bits, and a fraction rounds up. getTime holds the resulting
    // sample shifted left by 8.
    BeatTimeTick tick((SampleTime(10) << 32) + 1, position, 0.5f); // 10 samples and a little: sample 11
    EXPECT_EQ(tick.getTime(), 11 << 8);
    EXPECT_EQ(tick.getChunkSample(), 11);
    // Beat 2 with tick 0 is the middle of a 4/4 bar, so the finer grids match as well, but not the
    // start of a measure.
    EXPECT_TRUE(tick.isHalf());
    EXPECT_TRUE(tick.isQuarter());
    EXPECT_FALSE(tick.isMeasure());
    EXPECT_TRUE(tick.isEight());
    EXPECT_TRUE(tick.isSixteenth());
    EXPECT_FLOAT_EQ(tick.getAccent(), 0.5f);
    BeatTimeTick offbeat(0, DetailedBeatTime(0, 0, 1, 1), 0);
    EXPECT_FALSE(offbeat.isEight());
    EXPECT_FALSE(offbeat.isQuarter());
}

TEST(BeatTimeTick, SteadyBeatTimeAddsTheOffsetAtItsSample) {
    Context context;
    BeatTime beatTimes[4] = {100, 200, 300, 400};
    BeatTime steady[4] = {1100, 1200, 1300, 1400};
    context.setLen(4);
    context.setBeatTimeArray(beatTimes, beatTimes, steady);
    BeatTimeTick tick(SampleTime(2) << 32, DetailedBeatTime(305, 0, 0, 0), 0);
    // At sample 2 steady time is 1300 and beat time 300; that offset of 1000 is added to the
    // tick's own 305, giving 1305.
    EXPECT_EQ(tick.getBeatTimeSteady(&context), 1300 + 305 - 300);
}

TEST(TempoRamp, ConstantTempoAndRampsInvert) {
    // One second at 120 quarter notes per minute: two quarter notes.
    EXPECT_EQ(secondsToBeatsInsideTempoRampSegment(1.0, 120, 0), 2 * Q);
    EXPECT_DOUBLE_EQ(beatsToSecondsInsideTempoRampSegment(2 * Q, 120, 0), 1.0);
    for (double rate : {12.0, -30.0, 0.5}) {
        // Rising, falling and slight ramps must each move the result off the constant-tempo 2 * Q,
        // and the inverse must lead back to one second.
        BeatTime beats = secondsToBeatsInsideTempoRampSegment(1.0, 120, rate);
        EXPECT_NE(beats, 2 * Q);
        EXPECT_NEAR(beatsToSecondsInsideTempoRampSegment(beats, 120, rate), 1.0, 1e-9) << rate;
    }
}

// Numerators above 63 spill into the next sub-numerators instead of wrapping in the first, from a whole
// numerator and from a sub-numerator above 63 alike; every value below 64 packs as it always did.
TEST(TimeSignature, LargeNumeratorsCarryIntoTheNextSubNumerators) {
    struct Case {
        int32_t given[4]; // the sub-numerators asked for (a whole numerator: the first alone)
        int32_t sub1, sub2, sub3, sub4;
        uint32_t value; // over 4 with tick rate 16
    };
    // Each part has 6 bits, at shifts 26, 20, 14 and 8. 99 splits into 63 + 36, so 63 << 26 plus
    // 36 << 20 gives 0xFE400000. In the row with 80 the last part has no successor, so the surplus
    // 17 goes back into the third.
    Case const cases[] = {
        {{7, 0, 0, 0}, 7, 0, 0, 0, 0x1C000024u},
        {{63, 0, 0, 0}, 63, 0, 0, 0, 0xFC000024u},
        {{64, 0, 0, 0}, 63, 1, 0, 0, 0xFC100024u},
        {{99, 0, 0, 0}, 63, 36, 0, 0, 0xFE400024u},
        {{3, 3, 2, 0}, 3, 3, 2, 0, 0x0C308024u},
        {{3, 70, 0, 0}, 3, 63, 7, 0, 0x0FF1C024u},
        {{0, 0, 0, 80}, 0, 0, 17, 63, 0x00047F24u},
        {{60, 0, 30, 9}, 60, 0, 30, 9, 0xF0078924u},
    };
    for (Case const& c : cases) {
        int32_t const numerator = c.sub1 + c.sub2 + c.sub3 + c.sub4;
        SCOPED_TRACE(numerator);
        int32_t const value = TimeSignature::getTimeSignatureValue(c.given[0], c.given[1], c.given[2], c.given[3], 4, 16);
        // A first part of 32 or more sets the sign bit of the int32_t, hence the unsigned
        // comparison.
        EXPECT_EQ(uint32_t(value), c.value);
        if (c.given[1] == 0 && c.given[2] == 0 && c.given[3] == 0) {
            EXPECT_EQ(uint32_t(TimeSignature::getTimeSignatureValue(c.given[0], 4, 16)), c.value);
        }
        TimeSignature const ts(value);
        EXPECT_EQ(ts.getNumerator(), numerator);
        EXPECT_EQ(ts.getSubNumerator1(), c.sub1);
        EXPECT_EQ(ts.getSubNumerator2(), c.sub2);
        EXPECT_EQ(ts.getSubNumerator3(), c.sub3);
        EXPECT_EQ(ts.getSubNumerator4(), c.sub4);
        EXPECT_EQ(ts.getDenominator(), 4);
        EXPECT_EQ(ts.getTickRate(), 16);
        EXPECT_TRUE(ts.isValid());
    }
    // Every numerator below 64 keeps its one-sub-numerator value.
    for (int32_t n = 0; n < 64; ++n)
        EXPECT_EQ(uint32_t(TimeSignature::getTimeSignatureValue(n, 4, 16)), (uint32_t(n) << 26) | 0x24u) << n;
    // These need two parts, so the numerator read back must be their sum.
    for (int32_t n = 64; n <= 99; ++n)
        EXPECT_EQ(TimeSignature(TimeSignature::getTimeSignatureValue(n, 8, 24)).getNumerator(), n) << n;
    EXPECT_EQ(TimeSignature::getTimeSignatureValue(4, 4, 16), 0x10000024);
}
