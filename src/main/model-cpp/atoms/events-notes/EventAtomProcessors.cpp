/*
 * Produces event or audio output one chunk at a time: clock ticks, held values, repeats, counts,
 * filtered events and gains. The shared helpers at the top find a port by index and type, empty an
 * event output, read a value inport and fit a record to the output's size. Each processor binds
 * its processf in chooseProcessFunc; the event-producing ones empty their outputs first, then read
 * inports and append. What must outlast a chunk, such as the clock phase, the hold and repeat
 * countdowns and the counter, stays in members. Event times count 1/256 of a sample, hence the
 * shifts by 8.
 */
#include "src/main/model-cpp/atoms/events-notes/EventAtomProcessors.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/ProcessorSpecification.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventInport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/include/engine/event/Events.h"
#include "src/main/model-cpp/atoms/events-notes/DecimalEventFilterAtom.h"
#include "src/main/model-cpp/atoms/events-notes/IntEventAtom.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mvr::common_atoms {

namespace {

// The events of a connected event inport, or null.
engine::EventBufferBase const* inputEvents(engine::Processor& processor, unsigned index) {
    // The cast gives null for a missing port as well as for one of another type, so callers need
    // only one null test.
    auto const* inport = dynamic_cast<engine::EventInport const*>(processor.getInport(index));
    return inport != nullptr && inport->isConnected() ? inport->getEventBuffer() : nullptr;
}

// An event outport emptied for the chunk (a discrete one keeps its last value as the start state).
// Records go in through appendRecord: the buffer's record type follows the port type, not the caller.
engine::EventBufferBase* clearedOutput(engine::Processor& processor, unsigned index) {
    // Processors call this before they look at their input, so a chunk without input does not send
    // the previous chunk's events again.
    auto* outport = dynamic_cast<engine::EventOutport*>(processor.getOutport(index));
    if (outport == nullptr)
        return nullptr;
    // The narrower type must be tested first: a discrete outport is also an EventOutport and would
    // otherwise have only its buffer cleared, bypassing its own clear().
    if (auto* discrete = dynamic_cast<engine::DiscreteParameterOutport*>(outport))
        discrete->clear();
    else
        outport->getEventBuffer()->clear();
    return outport->getEventBuffer();
}

// Appends `size` bytes as one record, the rest of a wider record zero: the outport's record size follows
// its port type, which need not be the size of the record at hand.
void appendSized(engine::EventBufferBase* out, void const* record, size_t size) {
    // An 8-byte record sent to a 16-byte output leaves bytes 8 to 15 zero instead of stack
    // garbage.
    unsigned char bytes[64] = {};
    // appendRecord gets no size, so an output record wider than this array would be read past its
    // end; such a record is dropped.
    if (out->getRecordSize() > sizeof bytes)
        return;
    std::memcpy(bytes, record, std::min(size, sizeof bytes));
    out->appendRecord(bytes);
}

// Sample i of a value inport (its constant when compressed); fallback without a signal.
float valueAt(engine::Processor& processor, unsigned index, uint32_t i, float fallback = 0) {
    if (dynamic_cast<engine::AudioInport const*>(processor.getInport(index)) == nullptr)
        return fallback;
    engine::AudioBuffer const* buffer = processor.getInputAudioBuffer(index);
    if (buffer == nullptr)
        return fallback;
    // Samples are interleaved, so this is the first channel of frame i: frame 3 of a stereo buffer
    // is at index 6. A compressed buffer has its value at index 0.
    return buffer->data()[buffer->isCompressed() ? 0 : i * buffer->getChannels()];
}

// Returns the four bytes after the event's time as raw bits; the caller decides whether they are a
// float or an integer. Copying them avoids an aliased or misaligned read.
uint32_t valueWord(engine::EventBufferBase const* events, unsigned i) {
    uint32_t word;
    std::memcpy(&word, static_cast<unsigned char const*>(events->getRecord(i)) + 4, sizeof word);
    return word;
}

// Rounds toward zero, so 2.9 gives 2, and limits the result to 1e15 either way. The first test is
// negated so that NaN enters it too and becomes 0.
int64_t truncated(double x) {
    // Keeps a huge or NaN input from turning into an undefined conversion.
    if (!(x > -1e15))
        return x != x ? 0 : int64_t(-1e15);
    return x < 1e15 ? int64_t(x) : int64_t(1e15);
}

// Appends a trigger at the start of a whole sample: sample 3 gets time 768.
void tick(engine::EventBufferBase* out, uint32_t sample) {
    engine::Event event;
    event.time = engine::time_fx1616(sample << 8);
    appendSized(out, &event, sizeof event);
}

} // namespace

// --- Clock ---

ClockAtomProcessor::ClockAtomProcessor(engine::ProcessorSpecification const& spec,
                                       engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec) {
    init(spec, env);
}

engine::ProcessableAndProcessFunc ClockAtomProcessor::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &ClockAtomProcessor::processf);
}

// Runs one of three clocks: free, on the beat grid, or at the tempo while stopped. The free and
// stopped clocks share mPhase; the grid clock uses mLastPeriod alone.
void ClockAtomProcessor::processf(engine::Context const* context) {
    engine::EventBufferBase* out = clearedOutput(*this, 0);
    if (out == nullptr)
        return;
    uint32_t const len = context->getLen();
    // Read once at the first sample, so a rate change within a chunk takes effect in the next one.
    double const rate = valueAt(*this, 0, 0);
    auto const* syncInport = dynamic_cast<engine::DiscreteParameterInport const*>(getInport(1));
    bool const connected = syncInport != nullptr && syncInport->isConnected();
    bool const sync = connected && syncInport->getLastBoolEvent(false);
    // Any event counts here, even one that repeats the current value. From phase 0 the next phase
    // tick is a full period away.
    if (connected && syncInport->hasEventsInThisBlock())
        mPhase = 0;
    if (!sync) {
        // At most one tick per sample: rates at or above the sample rate tick on every sample.
        double step = std::min(rate * context->getInvSampleRate(), 1.0);
        // Catches NaN as well as zero and negative rates; the phase then stands still.
        if (!(step > 0))
            step = 0;
        for (uint32_t i = 0; i < len; ++i) {
            // Subtracting 1 rather than clearing keeps the remainder, so the average rate stays
            // true. With a step of 0.25 from phase 0, the phase is exactly 1 at sample 4, which
            // does not tick, and 1.25 at sample 5, which does; then come samples 9 and 13.
            while (mPhase > 1) {
                tick(out, i);
                mPhase -= 1;
            }
            mPhase += step;
        }
        return;
    }
    // The rate is a divisor from here on; the negated test turns NaN away too.
    if (!(rate > 0))
        return; // a period of 0 or less has no ticks
    if (context->isPlaying()) {
        // The rate is a period in whole notes: 0.25 ticks on every beat.
        for (uint32_t i = 0; i < len; ++i) {
            // Scales the beat time to beats, then to whole notes, then to a period index. At beat
            // 2.5 with rate 0.25 that is 0.625 / 0.25 = 2.5, so period 2.
            int64_t const n = truncated(double(context->getBeatTimeAt(int(i))) * 0x1p-32 * 0.25 / rate);
            // Testing for a difference, not an increase, makes a jump backwards tick as well; a
            // jump over several periods ticks once. The initial -1 lets a start at beat 0 tick on
            // its first sample.
            if (n != mLastPeriod) {
                mLastPeriod = n;
                tick(out, i);
            }
        }
        return;
    }
    for (uint32_t i = 0; i < len; ++i) {
        // Tempo / 240 is whole notes per second: 120 gives 0.5, so a rate of 0.25 makes two ticks
        // per second. The cap again allows one tick per sample. Here the phase advances before the
        // test, so the tick falls on the sample that crosses 1.
        mPhase += std::min(context->getTempoAt(int(i)) / 240.0 * (context->getInvSampleRate() / rate), 1.0);
        while (mPhase > 1) {
            tick(out, i);
            mPhase -= 1;
        }
    }
}

// --- Held impulse ---

HeldImpulseAtomProcessor::HeldImpulseAtomProcessor(engine::ProcessorSpecification const& spec,
                                                   engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec) {
    init(spec, env);
}

engine::ProcessableAndProcessFunc HeldImpulseAtomProcessor::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &HeldImpulseAtomProcessor::processf);
}

void HeldImpulseAtomProcessor::processf(engine::Context const* context) {
    auto* outport = dynamic_cast<engine::AudioOutport*>(getOutport(0));
    engine::AudioBuffer* out = outport ? outport->getBuffer() : nullptr;
    if (out == nullptr)
        return;
    uint32_t const len = context->getLen();
    uint32_t const channels = std::max<uint32_t>(1, out->getChannels());
    engine::EventBufferBase const* events = inputEvents(*this, 0);
    unsigned const count = events ? events->getCount() : 0;
    // With nothing held and nothing arriving, only the first PATTERN_SLOTS values are written, and
    // afterWrite gets true where the full path below passes false. A hold still running from an
    // earlier chunk must take the full path.
    if (count == 0 && mCounter <= 0) {
        std::fill(out->data(), out->data() + engine::AudioBuffer::PATTERN_SLOTS, 0.0f);
        out->afterWrite(true);
        return;
    }
    // The hold in samples: 0.5 s at 48000 Hz is 24000. A hold of 0 or less leaves the output at 0
    // even when events arrive.
    int64_t const hold = truncated(valueAt(*this, 1, 0) * context->getSampleRate());
    unsigned next = 0;
    for (uint32_t i = 0; i < len; ++i) {
        // At most one event is taken per sample. Of two due at sample 5, the second takes over at
        // sample 6 and restarts the hold.
        if (next < count && (int64_t(events->getTimeAt(next)) >> 8) <= int64_t(i)) {
            mCounter = hold;
            uint32_t word = valueWord(events, next);
            // The bits are taken as a float unchanged, with no conversion from an integer.
            std::memcpy(&mValue, &word, sizeof mValue);
            ++next;
        }
        float const v = mCounter > 0 ? mValue : 0.0f;
        for (uint32_t c = 0; c < channels; ++c)
            out->data()[i * channels + c] = v;
        // Counting down after the write makes a hold of 3 last exactly 3 samples, the event's own
        // included.
        --mCounter;
    }
    out->afterWrite(false);
}

// --- Event repeater ---

EventRepeaterAtomProcessor::EventRepeaterAtomProcessor(engine::ProcessorSpecification const& spec,
                                                       engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec) {
    init(spec, env);
}

engine::ProcessableAndProcessFunc EventRepeaterAtomProcessor::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &EventRepeaterAtomProcessor::processf);
}

// Drops an unfinished series so that it does not go on when processing starts again. mValue may
// stay, since it is read only while repeats are left.
void EventRepeaterAtomProcessor::stopProcessing() {
    mRepeatsLeft = 0;
    mCountdown = 0;
    DynamicPortsProcessor::stopProcessing();
}

void EventRepeaterAtomProcessor::processf(engine::Context const* context) {
    engine::EventBufferBase* out = clearedOutput(*this, 0);
    if (out == nullptr)
        return;
    uint32_t const len = context->getLen();
    double const period = double(valueAt(*this, 1, 0)) * context->getSampleRate();
    double const duration = double(valueAt(*this, 2, 0)) * context->getSampleRate();
    // At least 1, because mCountdown is tested for exactly 0 and a negative step would never reach
    // it. A changed period applies to a running series from its next repeat; the number of repeats
    // stays as set.
    int64_t const step = std::max<int64_t>(1, truncated(period));
    engine::EventBufferBase const* events = inputEvents(*this, 0);
    unsigned const count = events ? events->getCount() : 0;
    unsigned next = 0;
    for (uint32_t i = 0; i < len; ++i) {
        // An event between samples waits for the next whole one: time 896 (sample 3.5) is taken at
        // sample 4 but keeps its time.
        bool taken = false;
        // Every event due at this sample passes at its own time; the series follows the last of them.
        while (next < count && int64_t(events->getTimeAt(next)) <= int64_t(i) * 256) {
            appendSized(out, events->getRecord(next), events->getRecordSize());
            mValue = valueWord(events, next);
            // A new event replaces the running series. The event itself counts as the first of it:
            // 1 s at a period of 0.25 s gives 4 - 1 = 3 repeats. A duration below the period gives
            // -1, which means none.
            mRepeatsLeft = period > 0 ? truncated(duration / period) - 1 : 0;
            mCountdown = step;
            ++next;
            taken = true;
        }
        if (!taken && mRepeatsLeft > 0 && mCountdown == 0) {
            engine::Event repeat;
            repeat.time = engine::time_fx1616(i << 8);
            repeat.data = mValue;
            appendSized(out, &repeat, sizeof repeat);
            --mRepeatsLeft;
            mCountdown = step;
        }
        // The sample that set the countdown is counted too, so a step of 100 set at sample 10
        // repeats at sample 110.
        if (mCountdown > 0)
            --mCountdown;
    }
}

// --- Integer counter ---

IntCounterProcessor::IntCounterProcessor(engine::ProcessorSpecification const& spec,
                                         engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec) {
    init(spec, env);
}

engine::ProcessableAndProcessFunc IntCounterProcessor::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &IntCounterProcessor::processf);
}

// Sends the new count for every set and add, at that event's time. With the counter at 3, an add
// of 2 and a set to 7 at the same time send 5, then 7.
void IntCounterProcessor::processf(engine::Context const*) {
    engine::EventBufferBase* out = clearedOutput(*this, 0);
    if (out == nullptr)
        return;
    engine::EventBufferBase const* sets = inputEvents(*this, 0);
    engine::EventBufferBase const* adds = inputEvents(*this, 1);
    unsigned const setCount = sets ? sets->getCount() : 0;
    unsigned const addCount = adds ? adds->getCount() : 0;
    unsigned s = 0, a = 0;
    while (s < setCount || a < addCount) {
        // Merged in time order; at equal times the add goes first.
        bool const add = a < addCount && (s >= setCount || adds->getTimeAt(a) <= sets->getTimeAt(s));
        engine::EventBufferBase const* from = add ? adds : sets;
        unsigned const index = add ? a++ : s++;
        auto const value = int32_t(valueWord(from, index));
        // Wrapping arithmetic: a sum past the int32 range must not be undefined.
        mCounter = add ? int32_t(uint32_t(mCounter) + uint32_t(value)) : value;
        // Applies to sets as well as adds: 14 + 3 = 17 becomes 1, and a set to 16 becomes 0. One
        // subtraction only, so 40 becomes 24; negative counts stay as they are.
        if (mCounter > HIGHEST)
            mCounter = int32_t(uint32_t(mCounter) - 16u);
        engine::IntEvent event;
        event.time = from->getTimeAt(index);
        event.value = mCounter;
        appendSized(out, &event, sizeof event);
    }
}

// --- Integer event ---

namespace {

// Runs while the processor is constructed; a component of another type gives 0.
int32_t eventValueOf(engine::ProcessorSpecification const& spec) {
    auto const* atom = dynamic_cast<IntEventAtom const*>(spec.getComponent());
    return atom ? atom->getEventValue() : 0;
}

} // namespace

IntEventProcessor::IntEventProcessor(engine::ProcessorSpecification const& spec,
                                     engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec), mEventValue(eventValueOf(spec)) {
    init(spec, env);
}

engine::ProcessableAndProcessFunc IntEventProcessor::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &IntEventProcessor::processf);
}

void IntEventProcessor::onMessage(unsigned int id, engine::Arguments const* arguments) {
    // Other ids and messages without an argument leave the value as it was.
    if (id == 0 && arguments != nullptr && arguments->getCount() >= 1)
        mEventValue = arguments->getInt(0);
}

void IntEventProcessor::processf(engine::Context const*) {
    engine::EventBufferBase* out = clearedOutput(*this, 0);
    engine::EventBufferBase const* events = inputEvents(*this, 0);
    // The null tests sit in the loop condition, so a missing port means no pass at all; the output
    // has been emptied by then.
    for (unsigned i = 0; out != nullptr && events != nullptr && i < events->getCount(); ++i)
        appendSized(out, events->getRecord(i), events->getRecordSize());
}

// --- Decimal event filter ---

namespace {

// Together with the 0.5 below, the fallback of 1 (greater than) passes note-ons and drops
// note-offs when there is no atom to ask.
int32_t comparisonOf(engine::ProcessorSpecification const& spec) {
    auto const* atom = dynamic_cast<DecimalEventFilterAtom const*>(spec.getComponent());
    return atom && atom->getComparison() ? atom->getComparison()->get() : 1;
}

double comparisonValueOf(engine::ProcessorSpecification const& spec) {
    auto const* atom = dynamic_cast<DecimalEventFilterAtom const*>(spec.getComponent());
    return atom ? atom->getComparisonValue() : 0.5;
}

} // namespace

DecimalEventFilterAtomProcessor::DecimalEventFilterAtomProcessor(engine::ProcessorSpecification const& spec,
                                                                 engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec), mComparison(comparisonOf(spec)), mComparisonValue(comparisonValueOf(spec)) {
    init(spec, env);
}

engine::ProcessableAndProcessFunc DecimalEventFilterAtomProcessor::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &DecimalEventFilterAtomProcessor::processf);
}

// Either setting applies from the next processed chunk. Both take the first argument; an unknown
// id changes nothing.
void DecimalEventFilterAtomProcessor::onMessage(unsigned int id, engine::Arguments const* arguments) {
    if (arguments == nullptr || arguments->getCount() < 1)
        return;
    if (id == DecimalEventFilterAtomBase::COMPARISON_MESSAGE)
        mComparison = int32_t(arguments->getInt64(0));
    else if (id == DecimalEventFilterAtomBase::COMPARISON_VALUE_MESSAGE)
        mComparisonValue = arguments->getDouble(0);
}

// Ordinals 6 to 9 repeat 4 to 1 in reverse, so 6 acts as 4 and 9 as 1. A NaN on either side fails
// every comparison but 5, "not equal".
bool DecimalEventFilterAtomProcessor::passes(int32_t comparison, double v, double c) {
    switch (comparison) {
    case 0:
        return v == c;
    case 1:
    case 9:
        return v > c;
    case 2:
    case 8:
        return v < c;
    case 3:
    case 7:
        return v >= c;
    case 4:
    case 6:
        return v <= c;
    case 5:
        return v != c;
    default:
        return false; // no such comparison: every event is dropped
    }
}

void DecimalEventFilterAtomProcessor::processf(engine::Context const*) {
    engine::EventBufferBase* out = clearedOutput(*this, 0);
    engine::EventBufferBase const* events = inputEvents(*this, 0);
    if (out == nullptr || events == nullptr)
        return;
    // The record size alone tells note triggers from decimal events, and it is the same for the
    // whole buffer.
    bool const triggers = events->getRecordSize() == sizeof(engine::NoteTriggerEvent);
    for (unsigned i = 0; i < events->getCount(); ++i) {
        engine::FloatEvent event;
        if (triggers) {
            auto const* trigger = static_cast<engine::NoteTriggerEvent const*>(events->getRecord(i));
            event.time = trigger->time;
            // A trigger that passes leaves as a decimal event with this value, not as a trigger.
            event.value = trigger->data[0] != 0 ? 1.0f : 0.0f;
        } else {
            event = *static_cast<engine::FloatEvent const*>(events->getRecord(i));
        }
        // The event's float is widened to double. A float 0.1 becomes about 0.1000000015, so it is
        // greater than a comparison value of 0.1, not equal to it; 0.5 is exact in both.
        if (passes(mComparison, double(event.value), mComparisonValue))
            appendSized(out, &event, sizeof event);
    }
}

// --- Note trigger to decimal events ---

NoteEventToDecimalEventAtomProcessor::NoteEventToDecimalEventAtomProcessor(engine::ProcessorSpecification const& spec,
                                                                           engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec) {
    init(spec, env);
}

engine::ProcessableAndProcessFunc NoteEventToDecimalEventAtomProcessor::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &NoteEventToDecimalEventAtomProcessor::processf);
}

// The two outputs are independent: either may be missing, and both are emptied before the input is
// checked.
void NoteEventToDecimalEventAtomProcessor::processf(engine::Context const* context) {
    engine::EventBufferBase* gains = clearedOutput(*this, 0);
    engine::EventBufferBase* ones = clearedOutput(*this, 1);
    engine::EventBufferBase const* events = inputEvents(*this, 0);
    if (events == nullptr || events->getRecordSize() < sizeof(engine::NoteTriggerEvent))
        return;
    int64_t const last = int64_t(context->getLen()) - 1;
    for (unsigned i = 0; i < events->getCount(); ++i) {
        auto const* trigger = static_cast<engine::NoteTriggerEvent const*>(events->getRecord(i));
        // A zero here marks a note-off, which makes no event on either output.
        if (trigger->data[0] == 0)
            continue;
        // The sample indexes the range signal, so it is kept inside the chunk; the event's own
        // time is not changed. The inner max keeps the upper bound from falling below 0 for an
        // empty chunk, which std::clamp does not allow.
        int64_t const sample = std::clamp<int64_t>(int64_t(trigger->time) >> 8, 0, std::max<int64_t>(last, 0));
        double const range = valueAt(*this, 1, uint32_t(sample));
        engine::FloatEvent event;
        event.time = trigger->time;
        // Velocity 127 is 0 dB, so 1.0 for any finite range; velocity 0 is a full range lower, so
        // 20 dB gives 10^-1 = 0.1. A range of 0 makes every velocity 1.0.
        event.value = float(std::pow(10.0, (double(trigger->data[2]) / 127.0 - 1.0) * range * 0.05));
        if (gains)
            appendSized(gains, &event, sizeof event);
        // The same record is reused with only its value changed, so both outputs carry the same
        // time.
        event.value = 1.0f;
        if (ones)
            appendSized(ones, &event, sizeof event);
    }
}

} // namespace mvr::common_atoms
