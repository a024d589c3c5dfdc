/*
 * Checks the musical time queries of Context and the ring buffer TypedDelay against small
 * hand-computed numbers. The tests fill a Context through its setters, in part from per-sample
 * arrays they own, then ask it for positions, steps, durations and times. Times inside a chunk are
 * integers in 1/256 of a sample, hence the shifts by 8, while plain indices count samples. The
 * fixture's positions rise by 10 per sample from 1000, so expected values can be worked out by
 * hand. Oversampled copies answer from the same arrays with shifted indices, and the delay tests
 * read histories counted back from the newest write.
 */
#include "src/main/cpp/core/Context.h"
#include "src/main/include/engine/event/Events.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

using namespace engine;

namespace {

// One quarter note in BeatTime units: at 120 bpm and 48 kHz, 24000 samples convert to exactly this
// value.
constexpr BeatTime Q = BeatTime(1) << 32;

// A chunk whose per-sample arrays are exactly len entries long, so that ASan sees every read past them.
class ContextArrays : public ::testing::Test {
protected:
    // Some expectations depend on this being 256: a search past the end of the chunk yields sample
    // 240, which is 16 samples before it. Change those along with it.
    static constexpr unsigned LEN = 256;

    // The context is handed raw pointers while the fixture's unique_ptrs keep ownership, so the
    // arrays have to stay allocated as long as a test queries it. The step of 10 in diffs and the
    // block step of 2560 match the slope of the positions. Steady positions start 4000 higher, so
    // mixing them up with the others would change a result.
    void SetUp() override {
        beatTimes.reset(new BeatTime[LEN]);
        continuous.reset(new BeatTime[LEN]);
        steady.reset(new BeatTime[LEN]);
        diffs.reset(new BeatTime[LEN]);
        tempos.reset(new double[LEN]);
        accents.reset(new float[LEN]);
        signatures.reset(new TimeSignature[LEN]);
        for (unsigned i = 0; i < LEN; ++i) {
            beatTimes[i] = 1000 + 10 * BeatTime(i);
            continuous[i] = 1000 + 10 * BeatTime(i);
            steady[i] = 5000 + 10 * BeatTime(i);
            diffs[i] = 10;
            // A different tempo per sample makes the index that was read visible in the result:
            // 375 can only come from entry 255.
            tempos[i] = 120.0 + i;
            accents[i] = float(i);
            // The numerator runs through 1 to 7 and starts again, so entry 10 has 10 % 7 + 1 = 4.
            signatures[i] = TimeSignature(TimeSignature::getTimeSignatureValue(int(i % 7) + 1, 4, 16));
        }
        context.setSampleRate(48000);
        context.setLen(LEN);
        context.setIsPlaying(true);
        context.setTempoArray(tempos.get());
        context.setBeatTimeArray(beatTimes.get(), continuous.get(), steady.get());
        context.setBeatTimeDiffArray(diffs.get(), 10 * BeatTime(LEN));
        context.setAccentArray(accents.get());
        context.setTimeSignatureArray(signatures.get());
    }

    Context context;
    std::unique_ptr<BeatTime[]> beatTimes, continuous, steady, diffs;
    std::unique_ptr<double[]> tempos;
    std::unique_ptr<float[]> accents;
    std::unique_ptr<TimeSignature[]> signatures;
};

} // namespace

// A position on a whole quarter note stays put. A sixteenth after it, at Q / 4 or 1 << 30, moves
// by 1 << 29, half a sixteenth: later when shuffle is applied, earlier by the same amount in the
// inverse.
TEST(Context, ShuffleMovesOffBeatPositionsOnly) {
    Context context;
    context.setShuffleSettings(1.0, 2.0);
    EXPECT_EQ(context.applyShuffleToBeatTime(3 * Q), 3 * Q);
    EXPECT_EQ(context.applyShuffleToBeatTime(Q / 4), Q / 4 + (BeatTime(1) << 29));
    EXPECT_EQ(context.applyShuffleToBeatTimeInverse(Q / 4), Q / 4 - (BeatTime(1) << 29));
}

// The part of the device latency beyond one chunk is added to the processing delay not yet used
// up: 512 - 256 + 100 = 356. An argument of 150 exceeds the delay of 100, and that part counts as
// 0 instead of -50. The same holds for a device latency of 128, shorter than the chunk, which
// leaves just the 100.
TEST(Context, OutputLatency) {
    Context context;
    context.setAudioIoLatency(512);
    context.setLen(256);
    context.setTotalProcessingDelay(100);
    EXPECT_EQ(context.getOutputLatency(0), 356);
    EXPECT_EQ(context.getOutputLatency(150), 256);
    context.setAudioIoLatency(128);
    EXPECT_EQ(context.getOutputLatency(0), 100);
}

// The range is half open, from 0 up to but excluding len << 8. With 256 samples, (255 << 8) + 255
// is the last fraction of the last sample and still inside. The INT_MIN and INT_MAX cases guard
// against a bounds test that overflows or drops the sign.
TEST(Context, InsideBuffer) {
    Context context;
    context.setLen(1);
    EXPECT_TRUE(context.isInsideBuffer(0));
    EXPECT_FALSE(context.isInsideBuffer(INT_MIN));
    EXPECT_FALSE(context.isInsideBuffer(INT_MAX));
    EXPECT_FALSE(context.isInsideBuffer(1 << 8));
    context.setLen(256);
    EXPECT_TRUE(context.isInsideBuffer((255 << 8) + 255));
    EXPECT_FALSE(context.isInsideBuffer(256 << 8));
}

// With no position arrays set, positions are extrapolated from the chunk's start position and the
// tempo.
TEST(Context, TempoFallbacksWithoutArrays) {
    Context context;
    double tempo = 120;
    context.setSampleRate(48000);
    context.setLen(256);
    context.setTempoArray(&tempo);
    context.setBeatTime(7 * Q, 9 * Q);
    // Stopped: positions stand still.
    for (int s : {0, 10, 255})
        EXPECT_EQ(context.getBeatTimeAt(s), 7 * Q);
    EXPECT_EQ(context.samplesToBeatTime(100 << 8), 0);
    EXPECT_EQ(context.getBeatTimeDiffAt(5), 0);
    // The factor is 2^32 / 60, so the step is 178956.97 cut to 178956. The block step two lines
    // down is 256 times this already truncated value.
    EXPECT_EQ(context.getBeatTimePerSample(), BeatTime(120 * 71582788.26666667 / 48000));
    // The plain getter gives 0 while stopped, whereas this variant still gives the step the tempo
    // implies.
    EXPECT_EQ(context.getBeatTimeDiffAtAlsoWhenStopped(5), context.getBeatTimePerSample());
    EXPECT_EQ(context.getBlockStepInBeatTimeAlsoWhenStopped(), 256 * context.getBeatTimePerSample());
    EXPECT_DOUBLE_EQ(context.getSecondsPerBeat(), 0.5);

    // Playing at 120 bpm, 48 kHz: 48000 samples are two quarter notes.
    context.setIsPlaying(true);
    EXPECT_EQ(context.samplesToBeatTime(24000 << 8), Q);
    // The conversion multiplies first and truncates once: 240 samples give 42949672. Adding up 240
    // truncated steps of 178956 would give 42949440 and fail here.
    EXPECT_EQ(context.getBeatTimeAt(240), 7 * Q + BeatTime(240.0 / 60 * 120 / 48000 * 4294967296.0));
    // Both clocks start from different positions but have to advance by the same amount.
    EXPECT_EQ(context.getBeatTimeSteadyAt(240) - 9 * Q, context.getBeatTimeAt(240) - 7 * Q);
    EXPECT_EQ(context.getBeatTimeDiffAt(3), BeatTime(120.0 / 60 / 48000 * 4294967296.0));
    EXPECT_EQ(context.getTimeSignature(), TimeSignature());
    EXPECT_EQ(*context.getTimeSignatureAt(17), TimeSignature());
}

// The second argument is an exponent, so 1 doubles the rate: length, sample time and delay double
// too, and index s of the copy reads entry s >> 1 of the source arrays.
TEST(Context, OversampledCopyScalesTheChunkAndShiftsIndices) {
    Context main;
    main.setSampleRate(48000);
    main.setLen(256);
    main.setSampleTime(1000);
    main.setTotalProcessingDelay(10);
    std::vector<BeatTime> beatTimes(256);
    for (unsigned i = 0; i < 256; ++i)
        beatTimes[i] = BeatTime(i) * 100;
    main.setBeatTimeArray(beatTimes.data(), beatTimes.data(), beatTimes.data());

    Context copy;
    main.createOversampledCopy(&copy, 1);
    EXPECT_EQ(copy.getLen(), 512u);
    EXPECT_DOUBLE_EQ(copy.getSampleRate(), 96000.0);
    EXPECT_DOUBLE_EQ(copy.getInvSampleRate(), 1.0 / 96000.0);
    EXPECT_EQ(copy.getOversamplingExponent(), 1);
    EXPECT_EQ(copy.getSampleTime(), 2000u);
    EXPECT_EQ(copy.getTotalProcessingDelay(), 20);
    EXPECT_FLOAT_EQ(copy.getInvLen(), 1.0f / 512);
    // Creating the copy also registers it with its source under that exponent. The copy itself has
    // no such entry.
    EXPECT_EQ(main.getOversampledContext(1), &copy);
    EXPECT_EQ(copy.getOversampledContext(1), nullptr);
    for (int s : {0, 1, 77, 255}) {
        EXPECT_EQ(copy.getBeatTimeAt(2 * s), main.getBeatTimeAt(s));
        EXPECT_EQ(copy.getBeatTimeAt(2 * s + 1), main.getBeatTimeAt(s));
    }

    // Copy construction takes over the chunk's settings but not the registered oversampled
    // context, so the new object does not point at a copy made for another one.
    Context twice(&main);
    EXPECT_EQ(twice.getOversampledContext(1), nullptr);
    EXPECT_EQ(twice.getLen(), 256u);
}

// Most results are dropped on purpose: the reads themselves are the test, as an index outside the
// exactly sized arrays would be reported by ASan. The indices cover both edges and beyond, -5 up
// to len + 3, for the plain context and for a copy at four times the rate.
TEST_F(ContextArrays, QueriesStayInsideThePerSampleArrays) {
    Context copy;
    context.createOversampledCopy(&copy, 2);
    for (Context const* c : {&context, &copy}) {
        int len = int(c->getLen());
        for (int s : {-5, 0, len - 1, len, len + 3}) {
            c->getBeatTimeAt(s);
            c->getBeatTimeSteadyAt(s);
            c->getBeatTimeDiffAt(s);
            c->getTempoAt(s);
            c->getAccentAt(s);
            c->getTimeSignatureAt(s);
            c->getTickQuantizedBeatTimeAt(s);
        }
        c->isBeatTimeWithinBlock(1500);
        c->getBeatTimeDurationForRange(0, len << 8);
        c->getBeatTimeDurationForRange(3 << 8, len << 8);
        c->getBeatTimeDurationForRange(3 << 8, (len + 40) << 8);
        c->getTimeFromBeatTime(50, 0, len << 8);
        c->getTimeFromBeatTime(100000, 0, len << 8);
    }
    // Index 1023 is the copy's last sample, and 1023 >> 2 is 255, the last entry.
    EXPECT_EQ(copy.getTempoAt(4 * 255 + 3), 120.0 + 255);
    EXPECT_EQ(copy.getTimeSignatureAt(4 * 10)->getNumerator(), 10 % 7 + 1);
    EXPECT_EQ(copy.getTimeSignatureAt(4 * 10 + 3), context.getTimeSignatureAt(10));
    // An index past the end is held at the last entry, and the returned pointer refers into the
    // caller's array rather than to a default signature.
    EXPECT_EQ(context.getTimeSignatureAt(int(LEN) + 50), &signatures[LEN - 1]);
    EXPECT_FLOAT_EQ(copy.getAccentAt(4 * 9), 9.0f);
}

// Durations are differences of entries: samples 2 to 10 give 1100 - 1020 = 80. From sample 6 to
// the end it is 3550 + 10 - 1060 = 2500, and an end beyond the chunk is cut back to the same
// value.
TEST_F(ContextArrays, DurationsAndTimesFromTheContinuousPositions) {
    EXPECT_EQ(context.getBeatTimeDurationForRange(0, LEN << 8), 10 * BeatTime(LEN));
    EXPECT_EQ(context.getBeatTimeDurationForRange(2 << 8, 10 << 8), 80);
    // Up to the end of the chunk: the position after the last sample is its entry plus its step.
    EXPECT_EQ(context.getBeatTimeDurationForRange(6 << 8, LEN << 8), 10 * BeatTime(LEN - 6));
    EXPECT_EQ(context.getBeatTimeDurationForRange(6 << 8, (LEN + 9) << 8), 10 * BeatTime(LEN - 6));

    // The first argument is a distance from the position at the range's start, so zero or a
    // negative distance gives the start itself.
    EXPECT_EQ(context.getTimeFromBeatTime(0, 5 << 8, 200 << 8), 5 << 8);
    EXPECT_EQ(context.getTimeFromBeatTime(-3, 5 << 8, 200 << 8), 5 << 8);
    // Sample 5 is at 1050, so the target is 1075. Sample 7 is at 1070, still short of it, and
    // sample 8 at 1080 is the first to reach it. The narrow and the wide range take different
    // search paths and must agree.
    EXPECT_EQ(context.getTimeFromBeatTime(25, 5 << 8, 12 << 8), 8 << 8);  // linear window
    EXPECT_EQ(context.getTimeFromBeatTime(25, 5 << 8, 200 << 8), 8 << 8); // binary search first
    EXPECT_EQ(context.getTimeFromBeatTime(1000, 0, LEN << 8), 100 << 8);
    // The full chunk length is reached one sample past the last entry, so the end of the range is
    // a valid answer.
    EXPECT_EQ(context.getTimeFromBeatTime(10 * LEN, 0, LEN << 8), int(LEN) << 8);
    // Beyond the chunk: the lower end of the last window searched.
    EXPECT_EQ(context.getTimeFromBeatTime(10 * LEN + 1, 0, LEN << 8), 240 << 8);
    EXPECT_EQ(context.getTimeFromBeatTime(5, 9 << 8, 9 << 8), 9 << 8);

    Context copy;
    context.createOversampledCopy(&copy, 1);
    EXPECT_EQ(copy.getBeatTimeDurationForRange(4 << 8, 20 << 8), 80);
    // Sample 10 of the copy maps to entry 5. The search finds entry 8 as above, which is scaled
    // back to sample 16 of the copy.
    EXPECT_EQ(copy.getTimeFromBeatTime(25, 10 << 8, 200 << 8), 16 << 8);
}

// A block step of 0 says nothing about the chunk: the whole chunk's length comes from the continuous
// positions (with them) or from the tempo (without), as for any other range, and chunk after chunk a
// sequencer that adds it up keeps moving. Stopped, the length stays 0.
TEST_F(ContextArrays, ABlockStepOfZeroStillLetsTheWholeChunkAdvance) {
    context.setBeatTimeDiffArray(diffs.get(), 0);
    EXPECT_EQ(context.getBeatTimeDurationForRange(0, LEN << 8), 10 * BeatTime(LEN));
    // A start of 255 is a fraction below one sample and still falls in sample 0, so the full 2560
    // is expected.
    EXPECT_EQ(context.getBeatTimeDurationForRange(255, LEN << 8), 10 * BeatTime(LEN));
    // A step that was given is still the answer, as the transport gives it.
    context.setBeatTimeDiffArray(diffs.get(), 7);
    // The deliberately odd 7 differs from the 2560 in the arrays, which shows which source was
    // used.
    EXPECT_EQ(context.getBeatTimeDurationForRange(0, LEN << 8), 7);

    Context bare;
    double tempo = 120;
    bare.setSampleRate(48000);
    bare.setLen(LEN);
    bare.setTempoArray(&tempo);
    bare.setBeatTimeDiffArray(nullptr, 0);
    EXPECT_EQ(bare.getBeatTimeDurationForRange(0, LEN << 8), 0) << "stopped";
    bare.setIsPlaying(true);
    BeatTime position = 0;
    for (int chunk = 0; chunk < 3; ++chunk)
        position += bare.getBeatTimeDurationForRange(0, LEN << 8);
    // Each chunk truncates its own length, so the sum is compared with three times one chunk's
    // length, not with the length of 768 samples converted at once.
    EXPECT_EQ(position, 3 * bare.samplesToBeatTime(LEN << 8));
    EXPECT_GT(position, 0);
}

// A block covers the positions above 990 up to and including 3550, and a frame those above the
// previous sample's position up to its own. Excluding the lower end keeps a position on a boundary
// from belonging to two neighbours.
TEST_F(ContextArrays, BlockAndFrameMembership) {
    EXPECT_TRUE(context.isBeatTimeWithinBlock(991)); // first entry minus its step, plus 1
    EXPECT_FALSE(context.isBeatTimeWithinBlock(990));
    EXPECT_TRUE(context.isBeatTimeWithinBlock(1000 + 10 * (LEN - 1)));
    EXPECT_FALSE(context.isBeatTimeWithinBlock(1001 + 10 * (LEN - 1)));
    context.setTransportJumped(true);
    EXPECT_TRUE(context.isBeatTimeWithinBlock(990));
    // Cleared first so that the loop checks below don't pass merely because of the plain jump
    // flag.
    context.setTransportJumped(false);
    context.setLoop(true, 0, 1100);
    context.setTransportJumpedFromLoop(true);
    EXPECT_TRUE(context.isBeatTimeWithinBlock(1050));
    EXPECT_FALSE(context.isBeatTimeWithinBlock(1200 + 10 * LEN));

    // Sample 10 is at 1100 with a step of 10, so the frame accepts 1091 to 1100.
    EXPECT_TRUE(context.isBeatTimeWithinFrame(10 << 8, 1100));
    EXPECT_TRUE(context.isBeatTimeWithinFrame(10 << 8, 1095));
    EXPECT_FALSE(context.isBeatTimeWithinFrame(10 << 8, 1090));
    EXPECT_FALSE(context.isBeatTimeWithinFrame(10 << 8, 1101));
}

// After 600 writes into 512 slots the newest value is 599 and the oldest still held is 88. Values
// equal their write number, so a result tells directly how far back the read went.
TEST_F(ContextArrays, DelayedHistoriesWrapInsideTheirRings) {
    TypedDelay<BeatTime> diffHistory(512);
    TypedDelay<char> playing(512);
    for (int i = 0; i < 600; ++i) {
        diffHistory.write(i);
        playing.write(i < 590 ? 1 : 0);
    }
    context.setDelayedBufferPointers(nullptr, &diffHistory, nullptr, &playing, nullptr);
    // Sample s of the chunk lies LEN - 1 + delay - s entries back in every history, so a chunk's
    // increments come in the order they were written.
    int const last = int(LEN) - 1;
    EXPECT_EQ(context.getBeatTimeDiffAtDelayed(last, 0), 599);
    EXPECT_EQ(context.getBeatTimeDiffAtDelayed(last - 1, 0), 598);
    // This is 255 - 3 + 4 = 256 entries back, giving 343.
    EXPECT_EQ(context.getBeatTimeDiffAtDelayed(3, 4), 599 - (last - 3 + 4));
    // A distance longer than the ring wraps: 5252 % 512 = 132 entries back, giving 467.
    EXPECT_EQ(context.getBeatTimeDiffAtDelayed(3, 5000), 599 - ((last - 3 + 5000) % 512));
    // The playing flag the same distance back: 10 back is the last 1 written.
    EXPECT_EQ(context.getBeatTimeDiffAtDelayedAlsoWhenStopped(last, 10), 599 - 10);
    EXPECT_EQ(context.getBeatTimeDiffAtDelayedAlsoWhenStopped(last - 5, 5), 599 - 10);
    // Two entries back the playing flag is 0, so the stored increment is passed over for the step
    // derived from the tempo.
    EXPECT_EQ(context.getBeatTimeDiffAtDelayedAlsoWhenStopped(int(LEN) - 1, 2), context.getBeatTimePerSample());
    // The histories are locals, while the context belongs to the fixture and outlives them.
    // Without them the increment comes from the tempo, here the first entry, 120.
    context.setDelayedBufferPointers(nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(context.getBeatTimeDiffAtDelayed(3, 4), BeatTime(120.0 / 60 / 48000 * 4294967296.0));
}

// A block written at once leaves the ring as the same values written one by one: every entry and the
// newest slot, across the wrap, longer than the ring, and from the first write on.
TEST(TypedDelayTest, ABlockWriteMatchesSingleWrites) {
    struct Case {
        int32_t length;
        int before; // single writes first
        size_t block;
    };
    // With 21 values in a ring of 8, the last 8 survive, yet the write index has to end where 21
    // single writes leave it. The last case writes an empty block, which must change nothing.
    for (Case const c : {Case{8, 0, 3}, Case{8, 5, 6}, Case{8, 7, 1}, Case{8, 2, 8}, Case{8, 3, 21}, Case{1, 0, 4},
                         Case{512, 590, 512}, Case{5, 4, 0}}) {
        TypedDelay<BeatTime> single(c.length);
        TypedDelay<BeatTime> blocked(c.length);
        for (int i = 0; i < c.before; ++i) {
            single.write(1000 + i);
            blocked.write(1000 + i);
        }
        std::vector<BeatTime> values(c.block);
        for (size_t i = 0; i < c.block; ++i) {
            values[i] = BeatTime(i * 7 + 1);
            single.write(values[i]);
        }
        blocked.writeBlock(values.data(), values.size());
        EXPECT_EQ(blocked.getWriteIndex(), single.getWriteIndex()) << c.length << " " << c.before << " " << c.block;
        // Going back over the whole length also compares slots the block did not touch, so a write
        // that spills over older entries is caught.
        for (int32_t back = 0; back < c.length; ++back)
            EXPECT_EQ(blocked.getDelayed(back), single.getDelayed(back))
                << c.length << " " << c.before << " " << c.block << " back " << back;

        // The same count of one repeated value.
        TypedDelay<BeatTime> repeated(c.length);
        TypedDelay<BeatTime> singleRepeated(c.length);
        for (int i = 0; i < c.before; ++i) {
            repeated.write(1000 + i);
            singleRepeated.write(1000 + i);
        }
        // -3 occurs nowhere among the earlier values, so a slot that was missed or wrongly
        // overwritten stands out.
        for (size_t i = 0; i < c.block; ++i)
            singleRepeated.write(-3);
        repeated.writeRepeated(-3, c.block);
        EXPECT_EQ(repeated.getWriteIndex(), singleRepeated.getWriteIndex()) << c.length << " " << c.before;
        for (int32_t back = 0; back < c.length; ++back)
            EXPECT_EQ(repeated.getDelayed(back), singleRepeated.getDelayed(back))
                << "repeated " << c.length << " " << c.before << " " << c.block << " back " << back;
    }
}

// Event times are cut to whole samples: 5.5 samples reads entry 5. Wall time is the engine's
// sample count plus the offset in the chunk, 48000 / 48000 + 24000 / 48000 = 1.5 seconds, and the
// inverse turns 10 samples past second 1 into 10 << 8.
TEST(Context, EventTimesAndWallClock) {
    Context context;
    BeatTime beatTimes[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    context.setLen(8);
    context.setSampleRate(48000);
    context.setBeatTimeArray(beatTimes, beatTimes, beatTimes);
    Event event;
    event.time = (5 << 8) + 128;
    EXPECT_EQ(context.getBeatTimeAt(event), 5);
    EXPECT_EQ(context.getBeatTimeAtTime(3 << 8), 3);
    context.setSampleTimeSinceEngineStart(48000);
    EXPECT_DOUBLE_EQ(context.getWallTime(24000 << 8), 1.5);
    EXPECT_EQ(context.getTimeInBufferForWallTime(1.0 + 10.0 / 48000), 10 << 8);
    // On a context where no recording or pre-roll was set, these hold their "none yet" values: -1
    // for both recording times and INT_MIN for the end of the pre-roll.
    EXPECT_EQ(context.getRecordingWasStartedAt(), -1);
    EXPECT_EQ(context.getRecordingWasStoppedAt(), -1);
    EXPECT_EQ(context.preRollEndedAt, INT_MIN);
}
