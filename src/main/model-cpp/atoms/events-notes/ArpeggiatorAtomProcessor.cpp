/*
 * Turns held keys into a timed pattern of notes. processf cuts each chunk at its note events:
 * processRange runs up to an event, processNoteEvent applies it, and the next range follows.
 * processRange counts mTimeToStep and mGate down in beat time, calling processStep when a step is
 * due and releaseNotes when a gate ends. Held keys expand over the octaves into mEffective, from
 * which the steps take their keys. The counters and the pattern position live across chunks, while
 * mOutput is set anew by processf, so the methods that write notes depend on it.
 */
#include "src/main/model-cpp/atoms/events-notes/ArpeggiatorAtomProcessor.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/ProcessorSpecification.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/EventInport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/model-cpp/atoms/events-notes/ArpeggiatorAtom.h"
#include "src/main/model-cpp/atoms/events-notes/DelayedTransport.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace mvr::common_atoms {

namespace {

int32_t alignmentDelayOf(engine::ProcessorSpecification const& spec) {
    // Read once at construction; onMessage brings later changes. A component of another type gives
    // a delay of 0.
    auto const* atom = dynamic_cast<ArpeggiatorAtom const*>(spec.getComponent());
    return atom ? atom->getTransportTimeAlignmentDelay() : 0;
}

int64_t floorToInt64(double x) {
    double const f = std::floor(x);
    // Floor, not truncation, keeps positions before the song start on the right step: -0.25
    // becomes -1. NaN, infinity and magnitudes from 1e15 give 0, which keeps the cast defined.
    return std::fabs(f) < 1e15 ? int64_t(f) : 0;
}

engine::NoteEvent noteEvent(engine::time_fx1616 time, int32_t type, int channel, int key, float velocity) {
    engine::NoteEvent event;
    event.time = time;
    event.type = type;
    event.channel = channel;
    event.key = key;
    event.transition.value = velocity;
    return event;
}

} // namespace

ArpeggiatorAtomProcessor::ArpeggiatorAtomProcessor(engine::ProcessorSpecification const& spec,
                                                   engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec), mAlignmentDelay(alignmentDelayOf(spec)) {
    init(spec, env);
    // memset writes bytes; all bits set reads as -1 in a signed element, the mark for no source.
    std::memset(mHeldChannel, NOT_HELD, sizeof mHeldChannel);
    std::memset(mSourceKey, -1, sizeof mSourceKey);
    std::memset(mSourceChannel, -1, sizeof mSourceChannel);
    std::memset(mExpressionSource, -1, sizeof mExpressionSource);
    if (auto* steps = dynamic_cast<engine::EventOutport*>(getOutport(1))) {
        engine::IntEvent first;
        steps->getEventBuffer()->appendRecord(&first);
    }
}

engine::ProcessableAndProcessFunc ArpeggiatorAtomProcessor::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &ArpeggiatorAtomProcessor::processf);
}

void ArpeggiatorAtomProcessor::onMessage(unsigned int id, engine::Arguments const* arguments) {
    if (id == 0 && arguments != nullptr && arguments->getCount() >= 1)
        mAlignmentDelay = arguments->getInt(0);
}

// --- Port readers ---

float ArpeggiatorAtomProcessor::valueAt(unsigned inport, int sample, float fallback) const {
    // The const_cast is there because getInport is not const; the port is just read.
    auto const* port =
        dynamic_cast<engine::AudioInport const*>(const_cast<ArpeggiatorAtomProcessor*>(this)->getInport(inport));
    engine::AudioBuffer const* buffer = port ? port->getBuffer() : nullptr;
    if (buffer == nullptr)
        return fallback;
    // A compressed buffer is read at index 0 for any sample. Otherwise the samples are interleaved
    // and the first channel is taken: sample 5 of a stereo buffer is at index 10.
    return buffer->data()[buffer->isCompressed() ? 0 : uint32_t(sample) * buffer->getChannels()];
}

float ArpeggiatorAtomProcessor::getVelocityAt(int step, int sample) const {
    // Velocity and gate inports alternate from 6 on: step 0 uses 6 and 7, step 3 uses 12 and 13.
    // The step must lie inside the pattern, which processf limits to MAX_STEPS.
    return std::clamp(valueAt(unsigned(6 + 2 * step), sample, 1), 0.0f, 1.0f);
}

float ArpeggiatorAtomProcessor::getGateAt(int step, int sample) const {
    return std::clamp(valueAt(unsigned(7 + 2 * step), sample, 1), 0.0f, 100.0f);
}

float ArpeggiatorAtomProcessor::globalVelAt(int sample) const {
    return std::clamp(valueAt(GLOBAL_VELOCITY_INPORT, sample, 1), 0.0f, 1.0f);
}

float ArpeggiatorAtomProcessor::globalGateAt(int sample) const {
    return std::clamp(valueAt(GLOBAL_GATE_INPORT, sample, 1), 0.0f, 100.0f);
}

int32_t ArpeggiatorAtomProcessor::lastInt(unsigned inport, int32_t fallback) const {
    auto const* port = dynamic_cast<engine::DiscreteParameterInport const*>(
        const_cast<ArpeggiatorAtomProcessor*>(this)->getInport(inport));
    return port && port->isConnected() ? port->getLastIntEvent(fallback) : fallback;
}

bool ArpeggiatorAtomProcessor::lastBool(unsigned inport) const {
    auto const* port = dynamic_cast<engine::DiscreteParameterInport const*>(
        const_cast<ArpeggiatorAtomProcessor*>(this)->getInport(inport));
    return port && port->isConnected() && port->getLastBoolEvent(false);
}

int64_t ArpeggiatorAtomProcessor::stepLength() const {
    // A rate of 0 or below has no steps (0 here, and every caller checks).
    return mRate > 0 ? int64_t(0x1p32 / mRate) : 0;
}

// --- Key queries ---

int32_t ArpeggiatorAtomProcessor::getNextKey(int32_t key) const {
    // A key of -1 starts the search at 0. The shift drops the keys below k, and an empty rest
    // skips to the end of the 64-bit word: from key 60 with only 64 set, k goes 61, 63, then 64,
    // where bit 0 of the second word matches.
    for (int k = std::max(key + 1, 0); k < KEYS; ++k) {
        uint64_t const rest = mEffective[k >> 6] >> (k & 63);
        if (rest != 0)
            return k + std::countr_zero(rest);
        k = (k | 63);
    }
    return -1;
}

int32_t ArpeggiatorAtomProcessor::getPreviousKey(int32_t key) const {
    for (int k = std::min(key - 1, KEYS - 1); k >= 0; --k)
        if (has(mEffective, k))
            return k;
    return -1;
}

int32_t ArpeggiatorAtomProcessor::getRandomKey() const {
    int const count = std::popcount(mEffective[0]) + std::popcount(mEffective[1]);
    if (count == 0)
        return -1; // nothing to draw from
    // Draws a rank among the set keys and walks up to it: with 60, 64 and 67 set, a draw of 1
    // gives 64.
    int n = std::rand() % count;
    for (int k = getLowestKey(); k >= 0; k = getNextKey(k))
        if (n-- == 0)
            return k;
    return -1;
}

void ArpeggiatorAtomProcessor::updateEffectiveNoteMask() {
    // Rebuilt from nothing, so keys whose source was let go vanish. Sounding notes are unaffected,
    // as they keep their source in mExpressionSource.
    mEffective[0] = mEffective[1] = 0;
    std::memset(mSourceKey, -1, sizeof mSourceKey);
    std::memset(mSourceChannel, -1, sizeof mSourceChannel);
    if (!anyHeld())
        return;
    for (int k = 0; k < KEYS; ++k) {
        // The lowest octave offset wins. With 60 held over two octaves, 60 and 72 are set and both
        // have source 60; if 72 is held as well, it is its own source. An octave count of 0 or
        // less leaves the set empty.
        for (int o = 0; o < mOctaves; ++o) {
            int const source = k - 12 * o;
            if (source < 0)
                break;
            if (has(mHeld, source)) {
                put(mEffective, k, true);
                mSourceKey[k] = int8_t(source);
                mSourceChannel[k] = int8_t(mHeldChannel[source]);
                break;
            }
        }
    }
}

// --- Chunks ---

void ArpeggiatorAtomProcessor::processf(engine::Context const* context) {
    mContext = context;
    auto* notesOut = dynamic_cast<engine::EventOutport*>(getOutport(0));
    mOutput = notesOut ? static_cast<engine::EventBuffer<engine::NoteEvent>*>(notesOut->getEventBuffer()) : nullptr;
    if (mOutput == nullptr)
        return;
    mOutput->clear();
    if (auto* steps = dynamic_cast<engine::DiscreteParameterOutport*>(getOutport(1)))
        steps->clear();

    double const previous = mRate;
    double const rate = std::min<double>(getRateAt(0), 100);
    // NaN passes through the min above, as its comparison is false, and is turned into 0 here,
    // which means no steps.
    mRate = rate == rate ? rate : 0;
    // Compares with the previous chunk's rate: from 4 to 4.5 counts as a change, from 4 to 4.3
    // does not. A smaller change takes effect when the next step length is computed.
    if (std::fabs(previous - mRate) > previous * 0.1)
        rateChanged(context);

    int32_t const mode = lastInt(2, UP);
    int32_t const octaves = lastInt(3, mOctaves);
    if (octaves != mOctaves) {
        mOctaves = octaves;
        updateEffectiveNoteMask();
    }
    mShuffle = lastBool(4);
    mRestart = lastBool(RESTART_INPORT);
    // At least 1, because applyNoteOnSync takes a remainder by this length.
    mPatternLength = std::clamp(lastInt(5, mPatternLength), 1, MAX_STEPS);

    int const len = int(context->getLen());
    // Playback starting re-aligns the grid at the sample at which it starts.
    int const started = DelayedTransport(context, mAlignmentDelay).findFlag(DelayedTransport::STARTED);
    if (started >= 0 && !mRestart)
        applyNoteOnSync(context, engine::time_fx1616(started << 8));

    auto const* notesIn = dynamic_cast<engine::EventInport const*>(getInport(0));
    engine::EventBufferBase const* events =
        notesIn != nullptr && notesIn->isConnected() ? notesIn->getEventBuffer() : nullptr;
    int position = 0;
    for (unsigned i = 0; events != nullptr && i < events->getCount(); ++i) {
        auto const& event = *static_cast<engine::NoteEvent const*>(events->getRecord(i));
        int const sample = std::clamp(int(event.time >> 8), 0, len);
        // Events at the same sample are applied with no range between them, so a chord is fully
        // held before a step picks from it.
        if (sample > position) {
            processRange(context, position, sample, mode);
            position = sample;
        }
        processNoteEvent(context, event);
    }
    // Runs the rest of the chunk, or all of it when there are no events.
    processRange(context, position, len, mode);
}

void ArpeggiatorAtomProcessor::processNoteEvent(engine::Context const* context, engine::NoteEvent const& event) {
    int const key = event.key;
    switch (event.type) {
    case engine::NoteEvent::NOTE_OFF:
        if (key < 0 || key >= KEYS)
            return;
        put(mHeld, key, false);
        mHeldChannel[key] = NOT_HELD;
        updateEffectiveNoteMask();
        // Runs before noteOff, because the release still reads the expression of the source key.
        if (!anyHeld())
            releaseNotes(event.time);
        mExpressions.noteOff(key);
        return;
    case engine::NoteEvent::NOTE_ON:
        if (key < 0 || key >= KEYS)
            return;
        // Tested before the key is put in, as the first key of a phrase restarts the pattern. Keys
        // added later join the running one.
        if (!anyHeld()) {
            reset();
            applyNoteOnSync(context, event.time);
        }
        put(mHeld, key, true);
        mHeldChannel[key] = uint8_t(event.channel & 15);
        updateEffectiveNoteMask();
        mExpressions.noteOn(key);
        // A new note starts from neutral expression: 1 for amplitude, 0 for the others. The loop
        // relies on the types being consecutive from TRANSPOSE to PRESSURE.
        for (int32_t type = engine::NoteEvent::TRANSPOSE; type <= engine::NoteEvent::PRESSURE; ++type)
            mExpressions.interpolator(key, type).reset(type == engine::NoteEvent::AMPLITUDE ? 1.0f : 0.0f);
        return;
    case engine::NoteEvent::TRANSPOSE:
    case engine::NoteEvent::AMPLITUDE:
    case engine::NoteEvent::PAN:
    case engine::NoteEvent::TIMBRE:
    case engine::NoteEvent::PRESSURE: {
        if (key < 0 || key >= KEYS)
            return;
        mExpressions.queueValue(event.type, key, int(event.time >> 8), event.transition.value,
                                event.transition.transitionTimeInSamples);
        // One bit per expression type, with TRANSPOSE as bit 0, so that just the type that arrived
        // is sent to the sounding notes.
        uint32_t const mask = 1u << (event.type - engine::NoteEvent::TRANSPOSE);
        for (unsigned i = 0; i < mSoundingCount; ++i) {
            Sounding const& s = mSounding[i];
            if (mExpressionSource[s.key] >= 0)
                mExpressions.sendDataForProxyNote(mOutput, mask, event.time, s.channel, mExpressionSource[s.key], s.key,
                                                  false);
        }
        return;
    }
    default:
        // Other event types pass through unchanged.
        mOutput->addEvent(event);
        return;
    }
}

void ArpeggiatorAtomProcessor::processRange(engine::Context const* context, int first, int end, int32_t mode) {
    if (first >= end)
        return;
    DelayedTransport transport(context, mAlignmentDelay);
    bool const playing = transport.isPlayingAt(first);
    engine::BeatTime const stoppedStep = transport.stoppedStepAt(first);
    // Beat time gained by one sample: taken from the transport while it plays, a constant step
    // while it stands still.
    auto advanceAt = [&](int s) { return playing ? transport.beatTimeDiffAt(s) : stoppedStep; };
    engine::BeatTime const d = playing ? transport.durationOf(first, end) : stoppedStep * engine::BeatTime(end - first);
    // The nearer of the two deadlines: a gate of 300 and a step in 500 give 300, and with no gate
    // running it is the step. A value of 0 means a step is due at the first sample, which needs
    // the loop below.
    int64_t const e = mGate > 0 && mGate < mTimeToStep ? mGate : mTimeToStep;
    bool const stepsPossible = stepLength() > 0 && anyHeld();
    if ((e != 0 && e >= d) || (!stepsPossible && (mGate <= 0 || mGate > d))) {
        // Neither a step nor a gate end falls into the range.
        mTimeToStep -= d;
        mElapsed += d;
        mGate = std::max<int64_t>(0, mGate - d);
        if (mGate < 1)
            mGate = 0;
    } else {
        // The gate is handled before the step, so old notes end before new ones start on the same
        // sample. A step at sample 0 with 10 units per sample, a gate of 50 and 100 units to the
        // next step releases at sample 5 and steps again at sample 10.
        for (int i = first; i < end; ++i) {
            engine::BeatTime const g = advanceAt(i);
            if (mGate > 0) {
                mGate -= g;
                if (mGate <= 0) {
                    mGate = 0;
                    releaseNotes(engine::time_fx1616(i << 8));
                }
            }
            if (mTimeToStep < 1 && stepsPossible)
                processStep(context, engine::time_fx1616(i << 8), mode);
            // Added after the step, so that processStep sees the elapsed time at the start of this
            // sample.
            mElapsed += g;
            mTimeToStep -= g;
        }
    }
    mExpressions.processRange(context, first, end);
}

void ArpeggiatorAtomProcessor::processStep(engine::Context const* context, engine::time_fx1616 time, int32_t mode) {
    int32_t next = mStepIndex + 1;
    if (next >= mPatternLength)
        next = 0;
    // The index stays the same just when a pattern of one step repeats, and then no event is
    // written.
    if (next != mStepIndex) {
        if (auto* steps = dynamic_cast<engine::EventOutport*>(getOutport(1))) {
            engine::IntEvent event;
            event.time = time;
            event.value = next;
            steps->getEventBuffer()->appendRecord(&event);
        }
    }
    int const sample = int(time >> 8);
    float const stepVelocity = getVelocityAt(next, sample);
    float const stepGate = getGateAt(next, sample);
    float const velocity = globalVelAt(sample) * stepVelocity;
    float const gate = globalGateAt(sample) * stepGate;
    mStepIndex = next;
    // Must run while mTimeToStep still holds the overrun of the last step, which it carries over.
    // It also runs for silent steps, so the grid position moves on with them.
    int64_t const toStep = calculateBeatTimeUntilNextStep(context);
    mTimeToStep = toStep;
    if (velocity == 0)
        return; // a silent step: the notes sounding go on until their gate ends
    releaseNotes(time);
    // The gate is a fraction of the time to the next step: 0.5 of 1000 units gives 500. It is set
    // before the notes are played because playStepNote tests it.
    mGate = int64_t(double(gate) * double(toStep));
    switch (mode) {
    case POLY:
        for (int32_t k = getLowestKey(); k >= 0; k = getNextKey(k))
            playStepNote(time, k, velocity);
        return;
    case UP: {
        // After a reset the last key is -1, which finds the lowest key. Past the top it wraps:
        // with 60, 64 and 67 set, 67 is followed by 60.
        int32_t k = getNextKey(mLastKey);
        playStepNote(time, k >= 0 ? k : getLowestKey(), velocity);
        return;
    }
    case DOWN: {
        int32_t k = mLastKey >= 0 ? getPreviousKey(mLastKey) : -1;
        playStepNote(time, k >= 0 ? k : getHighestKey(), velocity);
        return;
    }
    case UP_DOWN:
    case UP_THEN_DOWN:
    case DOWN_UP:
    case DOWN_THEN_UP: {
        bool const upFirst = mode == UP_DOWN || mode == UP_THEN_DOWN;
        bool const repeatTurn = mode == UP_THEN_DOWN || mode == DOWN_THEN_UP;
        if (mLastKey < 0) {
            mDirection = 0;
            playStepNote(time, upFirst ? getLowestKey() : getHighestKey(), velocity);
            return;
        }
        // mDirection is relative to the mode: 0 is its first direction, 1 the opposite one.
        bool const goingUp = (mDirection == 0) == upFirst;
        int32_t k = goingUp ? getNextKey(mLastKey) : getPreviousKey(mLastKey);
        // With 60, 64 and 67, UP_DOWN plays 60 64 67 64 60 64, while UP_THEN_DOWN plays 60 64 67
        // 67 64 60 60.
        if (k < 0) {
            // The turn: the direction flips, and the turning key sounds once more where the mode says so.
            mDirection = 1 - mDirection;
            if (repeatTurn) {
                k = mLastKey;
            } else {
                k = goingUp ? getPreviousKey(mLastKey) : getNextKey(mLastKey);
                // With a single key there is no neighbour on either side, so it repeats.
                if (k < 0)
                    k = mLastKey;
            }
        }
        playStepNote(time, k, velocity);
        return;
    }
    case RANDOM:
        playStepNote(time, getRandomKey(), velocity);
        return;
    default:
        return;
    }
}

void ArpeggiatorAtomProcessor::playStepNote(engine::time_fx1616 time, int32_t key, float velocity) {
    if (key < 0 || key >= KEYS || !has(mEffective, key))
        return; // nothing to play: an empty set
    int const channel = mSourceChannel[key] < 0 ? 0 : mSourceChannel[key];
    // Too short a gate gives no note, yet mLastKey still moves below, so the pattern goes on as if
    // the key had sounded.
    if (mGate > SHORTEST_GATE && mSoundingCount < unsigned(KEYS)) {
        mSounding[mSoundingCount++] = Sounding{uint8_t(channel), uint8_t(key)};
        mOutput->addEvent(noteEvent(time, engine::NoteEvent::NOTE_ON, channel, key, velocity));
        // Copied because mSourceKey is rebuilt whenever the held keys change, while this note must
        // keep its source until released.
        mExpressionSource[key] = mSourceKey[key];
        if (mExpressionSource[key] >= 0)
            sendNoteExpressions(mExpressionSource[key], channel, key, time, false);
    }
    mLastKey = key;
}

void ArpeggiatorAtomProcessor::sendNoteExpressions(int32_t sourceKey, int channel, int key, engine::time_fx1616 time,
                                                   bool release) {
    for (int32_t type = engine::NoteEvent::TRANSPOSE; type <= engine::NoteEvent::PRESSURE; ++type) {
        engine::AutomationInterpolator const& source = mExpressions.interpolator(sourceKey, type);
        // A type with nothing queued and a value of 0 is skipped; amplitude at its neutral 1 is
        // still sent.
        if (!source.isQueueEmpty() || source.getCurrentOutputValue() != 0)
            source.sendDataForProxyNote(mOutput, type, channel, key, time, release);
    }
}

void ArpeggiatorAtomProcessor::releaseNotes(engine::time_fx1616 time) {
    for (unsigned i = 0; i < mSoundingCount; ++i) {
        Sounding const& s = mSounding[i];
        // Expression goes out before the note off, and the source is cleared after it, so later
        // expression events no longer reach this key.
        if (mExpressionSource[s.key] >= 0)
            sendNoteExpressions(mExpressionSource[s.key], s.channel, s.key, time, true);
        mOutput->addEvent(noteEvent(time, engine::NoteEvent::NOTE_OFF, s.channel, s.key, 0.5f));
        mExpressionSource[s.key] = -1;
    }
    mSoundingCount = 0;
}

void ArpeggiatorAtomProcessor::applyNoteOnSync(engine::Context const* context, engine::time_fx1616 time) {
    int const len = int(context->getLen());
    // An event may be stamped at the chunk's end, where there is no sample to query, so it is
    // pulled back to the last one.
    int const sample = std::clamp(int(time >> 8), 0, std::max(len - 1, 0));
    DelayedTransport transport(context, mAlignmentDelay);
    int64_t const length = stepLength();
    // With the transport stopped, or no steps, the counters stay as they are; after a reset the
    // first step is then due at once.
    if (transport.isPlayingAt(sample) && length > 0) {
        engine::BeatTime const c = transport.beatTimeAt(sample);
        auto startOf = [&](int64_t h) {
            engine::BeatTime const start = h * length;
            return mShuffle ? context->applyShuffleToBeatTime(start) : start;
        };
        // Index of the grid step that holds the position. Without shuffle, at position 1.6 and
        // rate 4, 6.4 gives step 6, which began at 1.5; that is over a sample ago, so step 7 at
        // 1.75 is taken and 0.15 remains. The stored index is one lower, as processStep adds one
        // first.
        int64_t h = floorToInt64(double(c) * mRate * 0x1p-32);
        engine::BeatTime start = startOf(h);
        if (start + transport.beatTimeDiffAt(sample) - c < 0) {
            // The current step began more than a sample ago: the next grid step is the first.
            ++h;
            start = startOf(h);
        }
        // From here on elapsed time is the song position, which the shuffled step calculation
        // subtracts from a grid position.
        mElapsed = c;
        mTimeToStep = start - c;
        // Negative song positions (a count-in) still give an index inside the pattern.
        mStepIndex = int32_t(((h % mPatternLength) + mPatternLength) % mPatternLength) - 1;
        mNextStepPosition = floorToInt64(double(start) * mRate * 0x1p-32) * length;
    }
    // With restart on, the pattern begins at its first step, though the timing above still follows
    // the grid.
    if (mRestart)
        mStepIndex = -1;
}

void ArpeggiatorAtomProcessor::rateChanged(engine::Context const* context) {
    if (DelayedTransport(context, mAlignmentDelay).isPlayingAt(0)) {
        applyNoteOnSync(context, 0);
        return;
    }
    int64_t const length = stepLength();
    // A pending step no longer than the new length is left alone, so a slower rate starts with the
    // step after it.
    if (length <= 0 || mTimeToStep <= length)
        return;
    // The pending step is shortened by whole new steps until it is at most one new step away: the same
    // as subtracting one step at a time, in one go.
    int64_t const steps = (mTimeToStep - 1) / length;
    // With 1000 units pending and a new length of 300, three steps go and 100 units remain;
    // exactly 900 pending leaves 300, never 0.
    mNextStepPosition -= steps * length;
    mTimeToStep -= steps * length;
    // The gate shrinks by at most as many steps and stays above 0: 700 units at a length of 300
    // lose 600 and keep 100.
    if (mGate > length)
        mGate -= std::min(steps, (mGate - 1) / length) * length;
}

int64_t ArpeggiatorAtomProcessor::calculateBeatTimeUntilNextStep(engine::Context const* context) {
    int64_t const length = stepLength();
    int64_t toStep;
    // With shuffle the wait runs from the elapsed time to the shuffled place of the next grid
    // step, so an overrun is absorbed without a carry. Without it, an overrun of 30 shortens a
    // step of 1000 to 970.
    if (mShuffle)
        toStep = context->applyShuffleToBeatTime(mNextStepPosition + length) - mElapsed;
    else
        // What the last step ran over is carried, so that the grid does not drift by a fraction of a
        // sample with every step.
        toStep = length + std::min<int64_t>(mTimeToStep, 0);
    // Advanced in both cases, so the unshuffled position is ready if shuffle is switched on in
    // mid-pattern.
    mNextStepPosition += length;
    return toStep;
}

void ArpeggiatorAtomProcessor::reset() {
    // Prepares an immediate first step: no time is left to wait, index -1 advances to 0, and no
    // last key lets each mode begin at its own end. The list of sounding notes is not touched;
    // ending them is up to releaseNotes.
    mDirection = 0;
    mLastKey = -1;
    mStepIndex = -1;
    mTimeToStep = 0;
    mGate = 0;
    mElapsed = 0;
    mNextStepPosition = 0;
}

} // namespace mvr::common_atoms
