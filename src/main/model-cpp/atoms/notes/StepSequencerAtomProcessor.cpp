/*
 * Steps through a cycle of numbers and puts an event out when the number changes. The clock is
 * mStepCountdown, where 2^32 units are one second when free-running and one beat when
 * synchronised; each sample takes its share off, and a step is taken when less than 1 is left.
 * processf cuts the chunk at a transport change or a reset and hands the pieces to runRange in
 * time order. There takeStep moves the step and advanceStepClock adds the length of the next one.
 */
#include "src/main/model-cpp/atoms/notes/StepSequencerAtomProcessor.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/model-cpp/atoms/events-notes/DelayedTransport.h"
#include "src/main/model-cpp/atoms/notes/StepSequencerAtom.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace mvr::common_atoms {

namespace {

// A component that is missing or of another type gives a delay of 0.
int32_t alignmentDelayOf(engine::ProcessorSpecification const& spec) {
    auto const* atom = dynamic_cast<StepSequencerAtom const*>(spec.getComponent());
    return atom ? atom->getTransportTimeAlignmentDelay() : 0;
}

double sampleAt(engine::AudioBuffer const* buffer, uint32_t i) {
    if (buffer == nullptr)
        return 0;
    // A compressed buffer is read at its first value for every sample; otherwise the first channel
    // of the frame is taken, so sample 5 of two channels is data()[10].
    return buffer->data()[buffer->isCompressed() ? 0 : i * buffer->getChannels()];
}

} // namespace

StepSequencerAtomProcessor::StepSequencerAtomProcessor(engine::ProcessorSpecification const& spec,
                                                       engine::ProcessorEnvironment const&)
    : FixedPortsProcessor(spec), mOutport(24, INITIAL_CAPACITY), mAlignmentDelay(alignmentDelayOf(spec)) {
    // This first event is put in the buffer before any chunk is processed.
    putStep(0);
}

engine::Inport* StepSequencerAtomProcessor::getInport(unsigned int index) {
    // Index 0 is dealt with first, so index - 1 below can't wrap. Inports 1 to 3 are the beat
    // sync, the shuffle and the step count.
    if (index == 0)
        return &mAudioInport;
    if (index <= 3)
        return &mParameterInports[index - 1];
    return index == 4 ? &mResetInport : nullptr;
}

engine::ProcessableAndProcessFunc StepSequencerAtomProcessor::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &StepSequencerAtomProcessor::processf);
}

void StepSequencerAtomProcessor::onMessage(unsigned int id, engine::Arguments const* arguments) {
    // Takes the delay sent by StepSequencerAtom::doSetTransportTimeAlignmentDelay; other ids and
    // empty arguments are ignored.
    if (id == 0 && arguments != nullptr && arguments->getCount() >= 1)
        mAlignmentDelay = arguments->getInt(0);
}

void StepSequencerAtomProcessor::putStep(engine::time_fx1616 time) {
    engine::IntEvent event;
    event.time = time;
    event.value = mCurrentStep;
    static_cast<engine::EventBuffer<engine::IntEvent>*>(mOutport.getEventBuffer())->addEvent(event);
}

int64_t StepSequencerAtomProcessor::stepLength(double rate) {
    // Rates from 100 up share the length of rate 100, 2^32 / 100 cut to an integer; realign caps
    // its rate at the same value so that both use one grid.
    if (rate >= 100)
        return 42949672;
    // A rate of 0 or below (or none) never steps: its step would be endless.
    if (!(rate > 0))
        return INT64_MAX / 4;
    return int64_t(0x1p32 / rate);
}

bool StepSequencerAtomProcessor::isBeatSyncOnAt(int sample) const {
    engine::DiscreteParameterInport const& sync = mParameterInports[0];
    if (!sync.isConnected())
        return false;
    // Times carry 8 fractional bits here, so sample 3 is time 768. A negative index means no event
    // up to that time, which counts as off.
    int index = sync.getEventIdxAt(engine::time_fx1616(sample << 8));
    if (index < 0)
        return false;
    return sync.getEventAt<engine::BoolEvent>(unsigned(index))->value;
}

bool StepSequencerAtomProcessor::isShuffleOn() const {
    return mParameterInports[1].isConnected() && mParameterInports[1].getLastBoolEvent(false);
}

// The rate is read when a step is taken or the clock restarts, so a change of rate in the middle
// of a step acts from the next one.
void StepSequencerAtomProcessor::advanceStepClock(engine::Context const* context, int sample) {
    bool const sync = isBeatSyncOnAt(sample);
    if (sync != mSynchronised) {
        // What is left of the countdown was counted in the other mode's unit, seconds or beats,
        // and means nothing in the new one.
        mStepCountdown = 0;
        mSynchronised = sync;
    }
    engine::AudioBuffer const* rates = mAudioInport.getBuffer();
    double const rate = sampleAt(rates, uint32_t(sample));
    int64_t const length = stepLength(rate);
    if (mSynchronised && isShuffleOn()) {
        DelayedTransport transport(context, mAlignmentDelay);
        engine::BeatTime const b = transport.beatTimeAt(sample);
        // The carry is how far the current line was shuffled, and taking it off gives the next
        // line of the straight grid. With b = 1100, carry 100 and length 1000, f is 2000; if
        // shuffle moves that to 2050, the countdown grows by 950 and the carry becomes 50.
        engine::BeatTime const f = length + b - mShuffleCarry;
        engine::BeatTime const g = context->applyShuffleToBeatTime(f);
        mStepCountdown += g - b;
        mShuffleCarry = g - f;
    } else {
        // Adding, instead of setting, keeps the overshoot of the last step: -300 plus 1000 leaves
        // 700, so the steps don't drift.
        mStepCountdown += length;
    }
}

void StepSequencerAtomProcessor::realign(engine::Context const* context, int sample) {
    DelayedTransport transport(context, mAlignmentDelay);
    engine::BeatTime const c = transport.beatTimeAt(sample);
    double const rate = std::min<double>(sampleAt(mAudioInport.getBuffer(), uint32_t(sample)), 100);
    if (!(rate > 0))
        return; // no grid to align to
    int64_t const length = stepLength(rate);
    // Finds the first grid line at or after the current beat time: at 2.3 beats and rate 4 the
    // position is 9.2, so p is 10 and the line is at 2.5 beats.
    double const position = std::ceil(double(c) * rate * 0x1p-32);
    int64_t const p = std::fabs(position) < 1e15 ? int64_t(position) : 0;
    engine::BeatTime g = p * length;
    mShuffleCarry = 0;
    if (isShuffleOn()) {
        engine::BeatTime const shuffled = context->applyShuffleToBeatTime(g);
        mShuffleCarry = shuffled - g;
        g = shuffled;
    }
    mStepCountdown = g - c;
    // The second modulo makes lines before beat 0 count properly: with 8 steps, line -1 is step 7.
    // The step is set one lower because takeStep adds it back when the line is reached; -1
    // therefore stands for a step 0 that is still to come.
    int64_t const index = ((p % mStepCount) + mStepCount) % mStepCount;
    mCurrentStep = int32_t(index) - 1;
}

void StepSequencerAtomProcessor::takeStep(engine::Context const* context, int sample) {
    int32_t next = mCurrentStep + 1;
    if (next >= mStepCount)
        next = 0;
    // With a single step the number stays the same, so no event goes out, but the clock below
    // still starts the next step.
    if (next != mCurrentStep) {
        mCurrentStep = next;
        putStep(engine::time_fx1616(sample << 8));
    }
    advanceStepClock(context, sample);
}

void StepSequencerAtomProcessor::runRange(engine::Context const* context, int from, int to) {
    if (from >= to)
        return;
    DelayedTransport transport(context, mAlignmentDelay);
    bool playing = false;
    if (mSynchronised) {
        // Flags are looked at only on the first sample of the range, which is why processf starts
        // a new range where the transport changes.
        char const flags = transport.flagsAt(from);
        if ((flags & DelayedTransport::STARTED) != 0)
            realign(context, from);
        playing = (flags & DelayedTransport::PLAYING) != 0;
    }
    // The mode is asked anew for each sample, as takeStep may change it within the range.
    // Free-running at 48000 Hz takes off 89478 units per sample.
    auto advanceAt = [&](int s) -> int64_t {
        if (!mSynchronised)
            return int64_t(0x1p32 * context->getInvSampleRate());
        return playing ? transport.beatTimeDiffAt(s) : transport.stoppedStepAt(s);
    };
    // A range without a step is skipped in one go.
    if (mSynchronised && playing) {
        engine::BeatTime const d = transport.durationOf(from, to);
        // A countdown equal to the duration is also skipped: it ends at 0, and the step falls on
        // the first sample of the next range.
        if (mStepCountdown >= d) {
            mStepCountdown -= d;
            return;
        }
    }
    // A step falls on the sample at which its beat time is reached, so the countdown is looked at before
    // the sample's own advance is taken off: a step exactly on a grid line sounds on that line's sample.
    for (int s = from; s < to; ++s) {
        if (mStepCountdown < 1)
            takeStep(context, s);
        mStepCountdown -= advanceAt(s);
    }
}

void StepSequencerAtomProcessor::processf(engine::Context const* context) {
    mOutport.clear();
    int32_t count = mParameterInports[2].getLastIntEvent(mStepCount);
    // The count is kept at 1 or more, because realign divides by it.
    mStepCount = count < 1 ? 1 : count;
    // When the count shrinks below the current step, the cycle goes back to step 0 at the start of
    // the chunk.
    if (mCurrentStep >= mStepCount) {
        mCurrentStep = 0;
        putStep(0);
    }
    int const len = int(context->getLen());
    engine::EventBufferBase const* resets = mResetInport.isConnected() ? mResetInport.getEventBuffer() : nullptr;
    bool const reset = resets != nullptr && resets->getCount() > 0;
    DelayedTransport transport(context, mAlignmentDelay);
    int const started = transport.findFlag(DelayedTransport::STARTED);
    // A stop is looked for only when the chunk has no start, so there is at most one cut.
    int const stopped = started < 0 ? transport.findFlag(DelayedTransport::STOPPED) : -1;
    int const split = started >= 0 ? started : stopped;
    if (split >= 0) {
        // A reset is not applied in a chunk in which the transport starts or stops.
        runRange(context, 0, split);
        runRange(context, split, len);
        return;
    }
    if (!reset) {
        runRange(context, 0, len);
        return;
    }
    // Of several resets in a chunk only the last acts, and a negative time counts as the start of
    // the chunk.
    engine::time_fx1616 t = resets->getTimeAt(resets->getCount() - 1u);
    if (t < 0)
        t = 0;
    int const f = std::min(int(t >> 8), len);
    // The samples before the reset run on the old clock first, so their steps go out before the
    // event for step 0.
    runRange(context, 0, f);
    if (mCurrentStep != 0) {
        mCurrentStep = 0;
        putStep(t);
    }
    // Clearing the countdown and the carry drops the rest of the interrupted step, so the new
    // length is counted from the reset. This also happens when step 0 is already current and no
    // event is sent.
    mStepCountdown = 0;
    mShuffleCarry = 0;
    advanceStepClock(context, f);
    runRange(context, f, len);
}

} // namespace mvr::common_atoms
