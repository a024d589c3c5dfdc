// Smoothing and automation interpolation: the ramps, the chunk forms with and without output, the
// queues when they fill up, the fade curve and the per-quarter-note value.
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/dsp/AutomationInterpolator.h"
#include "src/main/cpp/dsp/FadeComputer.h"
#include "src/main/cpp/dsp/IncQNInterpolator.h"
#include "src/main/cpp/dsp/ParameterSmoother.h"
#include "src/main/include/engine/event/EventBuffer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Buffer = std::unique_ptr<engine::AudioBuffer, decltype(&std::free)>;

// The buffer is released with std::free, so the pointer type carries that as its deleter; a plain
// unique_ptr would call delete on it.
Buffer monoBuffer(uint32_t frames) {
    return Buffer(engine::AudioBuffer::create(frames, 1), &std::free);
}

engine::Context chunkOf(unsigned length) {
    engine::Context context;
    context.setSampleRate(48000);
    context.setLen(length);
    return context;
}

// Reads n samples straight from data(), so use it on a full buffer with at least n frames.
std::vector<float> samples(engine::AudioBuffer const& b, int n) {
    return std::vector<float>(b.data(), b.data() + n);
}

// A length of 3 divides the distance into 3 + 1 steps, so the ramp from 0 to 1 moves by 0.25 and
// makes three moves: 0.25 at sample 10, 0.5 at 11 and 0.75 at 12, where it stays.
TEST(AutomationInterpolator, QueuedRampStopsOneStepShortOfItsTarget) {
    engine::Context const context = chunkOf(16);
    engine::AutomationInterpolator interpolator;
    interpolator.queueValue(10, 1.0f, 3);
    Buffer out = monoBuffer(16);
    interpolator.process(&context, *out);
    // State 1 marks a full buffer with a value per frame, and state 0 a compressed one.
    EXPECT_EQ(out->state, 1);
    std::vector<float> expected(16, 0.0f);
    expected[10] = 0.25f;
    expected[11] = 0.5f;
    for (int i = 12; i < 16; ++i)
        expected[size_t(i)] = 0.75f;
    EXPECT_EQ(samples(*out, 16), expected);
    EXPECT_TRUE(interpolator.isQueueEmpty());

    // Flat afterwards apart from the stale increment: a full buffer of the constant until a point of
    // length 0 clears the increment, then compressed.
    interpolator.queueValue(0, 0.75f, 0);
    interpolator.process(&context, *out);
    EXPECT_TRUE(out->compressedValueEquals(0.75f));
}

// Skipping has to leave the same value, remaining steps and queue as rendering does, so that a
// chunk whose output nobody needs can be passed over without changing what follows.
TEST(AutomationInterpolator, ProcessSkipLeavesWhatProcessLeaves) {
    engine::AutomationInterpolator skipped, processed;
    skipped.queueValue(10, 1.0f, 3);
    processed.queueValue(10, 1.0f, 3);
    skipped.processSkip(0, 16);
    engine::Context const context = chunkOf(16);
    Buffer out = monoBuffer(16);
    processed.process(&context, *out);
    EXPECT_EQ(skipped.getCurrentOutputValue(), 0.75f);
    EXPECT_EQ(skipped.remainingSteps(), 0);
    EXPECT_TRUE(skipped.isQueueEmpty());
    EXPECT_EQ(processed.getCurrentOutputValue(), skipped.getCurrentOutputValue());

    // In pieces, with the point inside the second piece and the ramp running into the third.
    engine::AutomationInterpolator pieces;
    // The step is 2 / (7 + 1) = 0.25. The ranges exclude their end, so the piece from 4 to 8 makes
    // two moves, at samples 6 and 7, and reaches 0.5. The remaining five moves follow in the last
    // piece and end at 1.75.
    pieces.queueValue(6, 2.0f, 7);
    pieces.processSkip(0, 4);
    pieces.processSkip(4, 8);
    EXPECT_FLOAT_EQ(pieces.getCurrentOutputValue(), 2 * 0.25f);
    pieces.processSkip(8, 16);
    EXPECT_FLOAT_EQ(pieces.getCurrentOutputValue(), 2 * 7 / 8.0f);
    EXPECT_EQ(pieces.remainingSteps(), 0);
}

TEST(AutomationInterpolator, PointOfLengthZeroJumpsAndSampleFormsTakeDuePoints) {
    engine::AutomationInterpolator interpolator;
    interpolator.queueValue(5, 3.0f, 0);
    std::vector<float> out;
    for (int i = 0; i < 8; ++i)
        out.push_back(interpolator.processSample(i));
    EXPECT_EQ(out, (std::vector<float>{0, 0, 0, 0, 0, 3, 3, 3}));

    // From 3 to 5 with length 1 makes two steps of 1. The queue check takes the point because 9
    // lies before 20 but does not move the ramp; the following processRamp() makes the single move
    // to 4.
    interpolator.queueValue(9, 5.0f, 1);
    interpolator.checkQueueUpToSample(20);
    EXPECT_EQ(interpolator.processRamp(), 4.0f);
    interpolator.hold();
    EXPECT_TRUE(interpolator.isFlatAt(123));
    interpolator.reset(-1);
    EXPECT_EQ(interpolator.getCurrentOutputValue(), -1);
}

// The queue holds one point fewer than QUEUE_SIZE, which is 63 here. Once it is full, each further
// point is reported as refused but takes over the last slot, so the value finally settles on the
// newest point.
TEST(AutomationInterpolator, AFullQueueKeepsTheLatestPointInsteadOfOverwritingPendingOnes) {
    engine::AutomationInterpolator interpolator;
    int refused = 0;
    for (int i = 1; i <= 100; ++i)
        if (!interpolator.queueValue(i, float(i), 0))
            ++refused;
    EXPECT_EQ(interpolator.queuedCount(), engine::AutomationInterpolator::QUEUE_SIZE - 1);
    EXPECT_EQ(refused, 100 - 63);
    // Points 1 to 62 jump at their own samples. The last slot has gone from point 63 to point 100,
    // so the output stays at 62 from sample 63 until sample 100.
    std::vector<float> out;
    for (int i = 0; i <= 100; ++i)
        out.push_back(interpolator.processSample(i));
    // The first 62 points arrive in order, then the latest one.
    EXPECT_EQ(out[62], 62.0f);
    EXPECT_EQ(out[63], 62.0f);
    EXPECT_EQ(out[100], 100.0f);
}

TEST(AutomationInterpolator, ProxyNoteDataIsClampedByType) {
    engine::AutomationInterpolator interpolator;
    interpolator.onValue(5.0f, 0);
    // Starts a ramp of 9 steps from 5 towards -5 without advancing it. The event below carries 1,
    // so what is sent is the current value 5 limited to the pan range, not the target, together
    // with the 9 steps still to go.
    interpolator.onValue(-5.0f, 9);
    engine::EventBuffer<engine::NoteEvent> buffer(8);
    interpolator.sendDataForProxyNote(&buffer, engine::NoteEvent::PAN, 3, 61, 256 * 7, false);
    // The final argument set to true asks for an immediate change, and the transition time becomes
    // 0.
    interpolator.sendDataForProxyNote(&buffer, engine::NoteEvent::PAN, 3, 61, 0, true);
    ASSERT_EQ(buffer.getCount(), 2);
    engine::NoteEvent const* e = buffer.getEvent(0);
    EXPECT_EQ(e->time, 256 * 7);
    EXPECT_EQ(e->type, engine::NoteEvent::PAN);
    EXPECT_EQ(e->channel, 3);
    EXPECT_EQ(e->key, 61);
    EXPECT_EQ(e->transition.value, 1.0f);
    EXPECT_EQ(e->transition.transitionTimeInSamples, 9);
    EXPECT_EQ(buffer.getEvent(1)->transition.transitionTimeInSamples, 0);
}

// Here a length of 3 means three steps that do reach the target: 1/3, 2/3 and 1 at samples 10 to
// 12.
TEST(SimpleSmoothedInterpolator, ReachesTheTargetAfterItsSteps) {
    engine::Context const context = chunkOf(16);
    engine::SimpleSmoothedInterpolator interpolator;
    interpolator.queueValue(10, 1.0f, 3);
    Buffer out = monoBuffer(16);
    interpolator.process(&context, *out);
    EXPECT_EQ(out->data()[9], 0.0f);
    // Written as a multiple of the rounded step 1.0f / 3.0f, so that the exact comparison matches
    // float arithmetic.
    EXPECT_EQ(out->data()[10], 1.0f * (1.0f / 3.0f));
    EXPECT_EQ(out->data()[11], 2.0f * (1.0f / 3.0f));
    EXPECT_NEAR(out->data()[12], 1.0f, 1e-7);
    EXPECT_NEAR(out->data()[15], 1.0f, 1e-7);
    interpolator.process(&context, *out);
    EXPECT_EQ(out->state, 0) << "settled: compressed";

    // Skipping a whole chunk and stepping through it sample by sample must end on the same float,
    // with no tolerance.
    engine::SimpleSmoothedInterpolator skipped, bySample;
    skipped.queueValue(4, 2.0f, 4);
    bySample.queueValue(4, 2.0f, 4);
    skipped.processSkip(&context);
    float last = 0;
    for (int i = 0; i < 16; ++i)
        last = bySample.processSample(i);
    EXPECT_EQ(skipped.getValue(), last);

    // Twelve points overfill this interpolator's queue, and the final value must still be that of
    // the last one.
    engine::SimpleSmoothedInterpolator full;
    for (int i = 1; i <= 12; ++i)
        full.queueValue(i, float(i), 0);
    for (int i = 0; i <= 12; ++i)
        full.processSample(i);
    EXPECT_EQ(full.getValue(), 12.0f) << "the latest point survives a full queue";
    full.reset();
    EXPECT_EQ(full.getValue(), 0.0f);
}

TEST(NoteAutomationInterpolators, NoteOnResetsAndRangesAdvanceOnlyHeldKeys) {
    auto interpolators = std::make_unique<engine::NoteAutomationInterpolators>();
    interpolators->queueValue(engine::NoteEvent::TRANSPOSE, 60, 2, 12.0f, 3);
    // The point queued for key 60 before the note starts must be gone afterwards. Amplitude starts
    // at 1, so that a note without automation sounds at full level.
    interpolators->noteOn(60);
    EXPECT_TRUE(interpolators->isKeyOn(60));
    EXPECT_TRUE(interpolators->interpolator(60, engine::NoteEvent::TRANSPOSE).isQueueEmpty());
    EXPECT_EQ(interpolators->interpolator(60, engine::NoteEvent::AMPLITUDE).getCurrentOutputValue(), 1.0f);

    engine::NoteEvent event;
    event.type = engine::NoteEvent::TIMBRE;
    event.key = 60;
    event.time = 4 << 8;
    event.transition = {0.5f, 1};
    interpolators->queueValue(event);
    interpolators->queueValue(engine::NoteEvent::PAN, 61, 1, -1.0f, 0); // key 61 is not on
    event.type = engine::NoteEvent::WRAPPED_MIDI;
    interpolators->queueValue(event); // ignored
    event.key = 300;
    event.type = engine::NoteEvent::TIMBRE;
    interpolators->queueValue(event); // ignored, not out of bounds
    engine::Context const context = chunkOf(16);
    // Only keys that are on advance, so the pan point of key 61 is still queued afterwards
    // although its time has passed. Timbre goes from 0 towards 0.5 in 1 + 1 steps, makes one move
    // and stops at 0.25.
    interpolators->processRange(&context, 0, 16);
    EXPECT_EQ(interpolators->interpolator(60, engine::NoteEvent::TIMBRE).getCurrentOutputValue(), 0.25f);
    EXPECT_FALSE(interpolators->interpolator(61, engine::NoteEvent::PAN).isQueueEmpty());

    // The proxy note receives the expressions of its source key that are not flat.
    interpolators->queueValue(engine::NoteEvent::PRESSURE, 60, 0, 0.5f, 10);
    engine::EventBuffer<engine::NoteEvent> buffer(8);
    // The mask lets all five expressions through, yet only two events come out, because the flat
    // ones are left out. The events are addressed to key 72, while the values come from key 60.
    interpolators->sendDataForProxyNote(&buffer, 0x1F, 100, 2, 60, 72, false);
    ASSERT_EQ(buffer.getCount(), 2);
    EXPECT_EQ(buffer.getEvent(0)->type, engine::NoteEvent::TIMBRE);
    EXPECT_EQ(buffer.getEvent(1)->type, engine::NoteEvent::PRESSURE);
    EXPECT_EQ(buffer.getEvent(1)->key, 72);
    EXPECT_EQ(buffer.getEvent(1)->transition.transitionTimeInSamples, 10);
    buffer.clear();
    interpolators->sendDataForProxyNote(&buffer, 0x02 | 0x08, 100, 2, 60, 72, true); // amplitude (flat), timbre
    ASSERT_EQ(buffer.getCount(), 1);
    EXPECT_EQ(buffer.getEvent(0)->type, engine::NoteEvent::TIMBRE);
    EXPECT_EQ(buffer.getEvent(0)->transition.transitionTimeInSamples, 0);
    interpolators->noteOff(60);
    EXPECT_FALSE(interpolators->isKeyOn(60));
}

// With smoothing disabled a length of 4 gives four equal steps of 0.25, the last landing on the
// target. process() returns true for a block in which the value moves and false once it has
// settled, but fills the output either way.
TEST(ParameterSmoother, LinearRampWithoutSmoothingThenSettled) {
    engine::ParameterSmoother smoother;
    smoother.init(48000, 7, 0.1f, 1);
    smoother.disable();
    smoother.setTarget(1, 4);
    float values[6];
    EXPECT_TRUE(smoother.process(values, 0, 6));
    EXPECT_EQ((std::vector<float>(values, values + 6)), (std::vector<float>{0.25f, 0.5f, 0.75f, 1, 1, 1}));
    EXPECT_FALSE(smoother.process(values, 0, 6));
    EXPECT_EQ(values[0], 1.0f);
    Buffer out = monoBuffer(8);
    // The buffer form writes a settled value as a compressed constant.
    EXPECT_FALSE(smoother.process(*out, 8));
    EXPECT_TRUE(out->compressedValueEquals(1.0f));
}

// An exponential approach alone would only come close to its target. The exact 2.0 after one
// second, and the false from the next call, need a final snap onto the target.
TEST(ParameterSmoother, SmoothingApproachesMonotonicallyAndLandsExactly) {
    engine::ParameterSmoother smoother;
    smoother.init(48000, 7, 0.1f, 2);
    smoother.setTarget(2);
    std::vector<float> values(48000);
    EXPECT_TRUE(smoother.process(values.data(), 0, 48000));
    for (size_t i = 1; i < values.size(); ++i)
        ASSERT_GE(values[i], values[i - 1]) << i;
    EXPECT_EQ(values.back(), 2.0f);
    EXPECT_FALSE(smoother.process(values.data(), 0, 8));
    smoother.jump(-1);
    EXPECT_EQ(smoother.getOutput(), -1);
    smoother.setTarget(0, 0);
    EXPECT_EQ(smoother.getTarget(), 0);
    // Brings the output to the new target at once, so the following block already counts as
    // settled.
    smoother.catchupToTarget();
    EXPECT_FALSE(smoother.process(values.data(), 0, 1));
}

// A value without a range (a tempo atom's, whose value type holds none) smooths with k = 1: a jump of
// more than 1 lands on its target at once instead of overshooting it ever further into NaN; a distance
// below 1 still approaches it step by step.
TEST(ParameterSmoother, WithoutARangeAJumpLandsOnItsTargetAndNeverOvershoots) {
    engine::ParameterSmoother smoother;
    smoother.init(48000, 7, 0.1f, 0);
    smoother.jump(120);
    smoother.setTarget(80);
    std::vector<float> values(512);
    EXPECT_TRUE(smoother.process(values.data(), 0, 512));
    for (float value : values)
        ASSERT_EQ(value, 80.0f);
    // The distance is now 0.5, below 1, so the first sample must lie strictly between the old
    // value and the target.
    smoother.setTarget(80.5f);
    EXPECT_TRUE(smoother.process(values.data(), 0, 512));
    EXPECT_GT(values[0], 80.0f);
    EXPECT_LT(values[0], 80.5f);
    for (size_t i = 1; i < values.size(); ++i)
        ASSERT_GE(values[i], values[i - 1]) << i;
    EXPECT_LE(values.back(), 80.5f);
}

// 20 ms at 48 kHz are 960 frames, but the speed is a little below 1 / 960. After 960 frames the
// value is therefore just short of 1, and frame 961 completes the fade.
TEST(FadeComputer, TwentyMillisecondFadeEndsOnTheFrameAfter960) {
    engine::FadeComputer fade(48000, 0, 1);
    EXPECT_LT(fade.speed(), 1.0f / 960);
    std::vector<float> const ones(2 * 961, 1.0f);
    std::vector<float> out(2 * 961);
    EXPECT_FALSE(fade.process(ones.data(), 2, out.data(), 960, 2));
    EXPECT_LT(fade.value(), 1.0f);
    EXPECT_TRUE(fade.isFading());
    // This one-frame call writes to the start of out again, so out[0] holds frame 961. The return
    // value turns true when the fade is complete.
    EXPECT_TRUE(fade.process(ones.data(), 2, out.data(), 1, 2));
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(fade.increment(), 0.0f);
    EXPECT_FALSE(fade.isFading());

    // Fade out through processVec: S-curve gains, ending at 0.
    engine::FadeComputer vec(48000, 1, 1);
    vec.setTarget(0);
    EXPECT_EQ(vec.calculateIncrement(), -vec.speed());
    std::vector<float> mono(2000);
    // 970 frames are more than the 961 the fade takes, so it ends inside the block and the last
    // sample is 0.
    EXPECT_TRUE(vec.processVec(ones.data(), 1, mono.data(), 970, 1));
    EXPECT_EQ(mono[969], 0.0f);
    // After 480 frames v is about 0.5, and the curve 3v^2 - 2v^3 gives about 0.5 there too.
    float const v = 1 - 480 * vec.speed();
    EXPECT_NEAR(mono[479], (3 - 2 * v) * v * v, 1e-4); // 480 float additions

    engine::FadeComputer skip(48000, 0, 1);
    // Far more frames than the fade has left: the value must stop at the target and not run past
    // it.
    skip.skip(100000);
    EXPECT_EQ(skip.value(), 1.0f);
    EXPECT_EQ(skip.increment(), 0.0f);
    skip.jump(0.5f);
    EXPECT_FALSE(skip.isFading());

    engine::FadeComputer other(96000, 0, 1);
    // The speed depends on the sample rate, so the object made for 96 kHz keeps its own while it
    // takes over the fade's value.
    other = fade;
    EXPECT_EQ(other.speed(), 49.999996f / 96000) << "assignment keeps the speed";
    EXPECT_EQ(other.value(), fade.value());
    EXPECT_TRUE(other.checkInvariant());
}

// Starting at 1 with 2 per quarter note, one quarter gives 3. Peeking half a quarter ahead returns
// 3 + 1 = 4 and leaves the stored value alone.
TEST(IncQNInterpolator, MovesPerQuarterNote) {
    engine::IncQNInterpolator value;
    value.set(1, 2);
    value.incQN(engine::BEAT_TIME_ONE_QUARTER);
    EXPECT_EQ(value.get(), 3.0f);
    EXPECT_EQ(value.peekQN(engine::BEAT_TIME_ONE_QUARTER / 2), 4.0f);
    EXPECT_EQ(value.get(), 3.0f);
    engine::IncQNInterpolator other;
    other.set(0.5f, 1);
    // Sums and differences apply to the value and to the increment: 3 + 0.5 = 3.5, and 2 - 1 = 1
    // per quarter note.
    EXPECT_EQ((value + other).get(), 3.5f);
    EXPECT_EQ((value - other).getIncPerQN(), 1.0f);
    value.stop();
    EXPECT_TRUE(value.isFlatAt(3));
    value.reset();
    EXPECT_EQ(value.get(), 0.0f);
}

} // namespace
