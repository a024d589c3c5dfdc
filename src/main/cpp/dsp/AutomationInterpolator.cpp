/*
 * Turns target points queued at sample offsets into ramped values, either written to a buffer,
 * returned sample by sample or skipped over without output. Both interpolators keep a current
 * value, an increment, a count of remaining steps and a ring of pending points; queueValue fills
 * the ring, and the process functions run the old ramp up to a point's offset before taking it.
 * They differ in their step size and in when they count as constant. NoteAutomationInterpolators
 * keeps a set of AutomationInterpolators for each key, resets them at note-on, advances those of
 * keys that are on, and can forward their state as events for another key.
 */
#include "src/main/cpp/dsp/AutomationInterpolator.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/dsp/NoteExpression.h"

namespace engine {

namespace {

// Fills just the pattern slots and marks the buffer compressed, so a steady value costs the same
// for any chunk length.
void writeConstant(AudioBuffer& buffer, float value) {
    float* pattern = buffer.data();
    for (unsigned i = 0; i < AudioBuffer::PATTERN_SLOTS; ++i)
        pattern[i] = value;
    buffer.afterWrite(true);
}

} // namespace

// --- AutomationInterpolator ---

bool AutomationInterpolator::queueValue(int offset, float target, int length) {
    // An immediate point overtakes those still queued, which stay in the ring and apply later.
    if (offset < 1) {
        onValue(target, length);
        return true;
    }
    // One slot stays free so that equal indices can mean empty: 64 slots hold at most 63 points.
    // Adding QUEUE_SIZE before stepping back keeps the index from going negative when mWrite is 0.
    int const next = (mWrite + 1) % QUEUE_SIZE;
    if (next == mRead) {
        // Full: coalesce into the newest point, which is at or before this offset.
        mQueue[(mWrite + QUEUE_SIZE - 1) % QUEUE_SIZE] = Point{offset, target, length};
        return false;
    }
    mQueue[mWrite] = Point{offset, target, length};
    mWrite = next;
    return true;
}

void AutomationInterpolator::onValue(float target, int length) {
    mRemaining = length;
    if (length != 0) {
        // From 0 to 1 with length 3 the increment is 0.25, and the ramp rests at 0.75 after its
        // three steps.
        mIncrement = (target - mValue) / float(length + 1);
    } else {
        mValue = target;
        mIncrement = 0;
    }
}

void AutomationInterpolator::take() {
    Point const& p = mQueue[mRead];
    mRead = (mRead + 1) % QUEUE_SIZE;
    onValue(p.target, p.length);
}

// The increment is kept when the steps run out. The value then holds, but isFlatAt stays false
// until a point of length 0, a ramp to the present value, or hold() clears it.
void AutomationInterpolator::advance() {
    if (mRemaining > 0) {
        mValue += mIncrement;
        --mRemaining;
    }
}

void AutomationInterpolator::advanceBy(int n) {
    if (n <= 0)
        return;
    // Limited to the steps left: with 3 remaining and n = 5 the value moves three increments and
    // the count ends at 0. One multiplication replaces the additions of advance(), so the last
    // bits may differ.
    int const steps = n < mRemaining ? n : mRemaining;
    if (steps > 0 && mIncrement != 0)
        mValue += float(steps) * mIncrement;
    mRemaining = mRemaining - n > 0 ? mRemaining - n : 0;
}

void AutomationInterpolator::checkQueueUpToSample(int index) {
    // Several points may be due together; they are taken in queue order, each starting from the
    // value the one before left.
    while (!isQueueEmpty() && mQueue[mRead].offset <= index)
        take();
}

float AutomationInterpolator::processSample(int index) {
    // Points are taken before advancing, so a new ramp already moves in its own sample, while a
    // point of length 0 outputs its exact target there.
    checkQueueUpToSample(index);
    advance();
    return mValue;
}

float AutomationInterpolator::processRamp() {
    advance();
    return mValue;
}

void AutomationInterpolator::process(Context const* context, AudioBuffer& buffer) {
    // The test is on the increment, so a finished ramp still waiting for its end point is written
    // out sample by sample.
    if (isQueueEmpty() && mIncrement == 0) {
        writeConstant(buffer, mValue);
        return;
    }
    buffer.afterWrite(false);
    float* out = buffer.data();
    int const length = int(context->getLen());
    int pos = 0;
    while (!isQueueEmpty()) {
        int const offset = mQueue[mRead].offset;
        // With a point at offset 40, samples 0 to 39 follow the old ramp and sample 40 is the
        // first of the new one. Points past the chunk's end are taken as well once the output is
        // full, so the queue is empty afterwards.
        for (; pos < offset && pos < length; ++pos) {
            advance();
            out[pos] = mValue;
        }
        take();
    }
    for (; pos < length; ++pos) {
        advance();
        out[pos] = mValue;
    }
}

void AutomationInterpolator::processSkip(int from, int to) {
    // With no steps left and no points nothing could change. An empty range returns without taking
    // points, even those already due.
    if ((mRemaining == 0 && isQueueEmpty()) || from >= to)
        return;
    int pos = from;
    while (!isQueueEmpty()) {
        int const e = mQueue[mRead].offset;
        int const m = e < to ? e : to;
        // A point at or before the current position is taken without advancing.
        advanceBy(m - pos);
        // For the range 0 to 64 with points at 16 and 100, the ramp advances 16, takes the first
        // point and advances 48; the second stays queued. A point exactly at the end is taken, and
        // its ramp starts to move in the next range.
        if (e <= to)
            take();
        if (m >= to)
            return;
        // A late point has m below pos, and moving back to it would advance the same samples
        // twice.
        if (m > pos)
            pos = m;
    }
    advanceBy(to - pos);
}

void AutomationInterpolator::processSkip(Context const* context) {
    processSkip(0, int(context->getLen()));
}

// Freezes the output at its present value, dropping both the ramp and the pending points.
void AutomationInterpolator::hold() {
    mRead = mWrite = 0;
    mIncrement = 0;
    mRemaining = 0;
}

void AutomationInterpolator::reset(float value) {
    hold();
    mValue = value;
}

void AutomationInterpolator::sendDataForProxyNote(EventBuffer<NoteEvent>* buffer, int32_t type, int channel, int key,
                                                  time_fx1616 time, bool immediate) const {
    NoteEvent event;
    event.time = time;
    event.type = type;
    event.channel = channel;
    event.key = key;
    // The clamp affects only the event; mValue keeps its unclamped value.
    event.transition.value = clampNoteExpression(type, mValue);
    event.transition.transitionTimeInSamples = immediate ? 0 : mRemaining;
    buffer->addEvent(event);
}

// --- SimpleSmoothedInterpolator ---

bool SimpleSmoothedInterpolator::queueValue(int offset, float target, int steps) {
    if (offset <= 0) {
        Point const p{offset, target, steps};
        if (p.steps > 0) {
            mRemaining = p.steps;
            // The same arithmetic as in take(), so immediate and queued points give equal ramps.
            // From 0 to 1 in 4 steps moves 0.25 per sample and arrives at 1 on the fourth; zero or
            // negative steps jump.
            mIncrement = (p.target - mValue) * (1.0f / float(p.steps));
        } else {
            mValue = p.target;
            mIncrement = 0;
            mRemaining = 0;
        }
        return true;
    }
    int const next = (mWrite + 1) % QUEUE_SIZE;
    if (next == mRead) {
        mQueue[(mWrite + QUEUE_SIZE - 1) % QUEUE_SIZE] = Point{offset, target, steps};
        return false;
    }
    mQueue[mWrite] = Point{offset, target, steps};
    mWrite = next;
    return true;
}

// Starts a ramp directly, leaving queued points pending. It divides where take() multiplies by a
// reciprocal, so the increment may differ in its last bit.
void SimpleSmoothedInterpolator::onPopEvent(float target, int steps) {
    if (steps > 0) {
        mRemaining = steps;
        mIncrement = (target - mValue) / float(steps);
    } else {
        mValue = target;
        mIncrement = 0;
        mRemaining = 0;
    }
}

void SimpleSmoothedInterpolator::take() {
    Point const p = mQueue[mRead];
    mRead = (mRead + 1) % QUEUE_SIZE;
    if (p.steps > 0) {
        mRemaining = p.steps;
        mIncrement = (p.target - mValue) * (1.0f / float(p.steps));
    } else {
        mValue = p.target;
        mIncrement = 0;
        mRemaining = 0;
    }
}

void SimpleSmoothedInterpolator::advance() {
    if (mRemaining > 0) {
        // The target is reached by summing increments and is not set at the end, so rounding may
        // leave a tiny difference.
        mValue += mIncrement;
        --mRemaining;
    }
}

float SimpleSmoothedInterpolator::processSample(int index) {
    // The match is exact: a point whose index was passed over stays at the head and holds back
    // those behind it.
    while (!isQueueEmpty() && mQueue[mRead].offset == index)
        take();
    advance();
    return mValue;
}

void SimpleSmoothedInterpolator::process(Context const* context, AudioBuffer& buffer) {
    // Here the remaining steps decide, so a finished ramp counts as constant although its
    // increment is still set.
    if (isQueueEmpty() && mRemaining == 0) {
        writeConstant(buffer, mValue);
        return;
    }
    buffer.afterWrite(false);
    float* out = buffer.data();
    int const length = int(context->getLen());
    int pos = 0;
    while (!isQueueEmpty()) {
        int const offset = mQueue[mRead].offset;
        for (; pos < offset && pos < length; ++pos) {
            advance();
            out[pos] = mValue;
        }
        take();
    }
    for (; pos < length; ++pos) {
        advance();
        out[pos] = mValue;
    }
}

void SimpleSmoothedInterpolator::processSkip(Context const* context) {
    int const length = int(context->getLen());
    int pos = 0;
    auto skip = [this](int samples) {
        int const steps = samples < mRemaining ? samples : mRemaining;
        // Repeated addition follows the same rounding as process(), so skipping a chunk leaves the
        // same value as rendering it.
        for (int i = 0; i < steps; ++i)
            mValue += mIncrement;
        mRemaining -= steps > 0 ? steps : 0;
    };
    while (!isQueueEmpty()) {
        int const offset = mQueue[mRead].offset;
        int const end = offset < length ? offset : length;
        if (end > pos) {
            skip(end - pos);
            pos = end;
        }
        take();
    }
    if (length > pos)
        skip(length - pos);
}

void SimpleSmoothedInterpolator::reset() {
    mValue = 0;
    mIncrement = 0;
    mRemaining = 0;
}

// --- NoteAutomationInterpolators ---

namespace {

bool validKey(int key) {
    return key >= 0 && key < NoteAutomationInterpolators::KEYS;
}
// Relies on the types being consecutive, so that subtracting FIRST_TYPE gives an array index from
// 0 to 4.
bool validType(int32_t type) {
    return type >= NoteEvent::TRANSPOSE && type <= NoteEvent::PRESSURE;
}

} // namespace

void NoteAutomationInterpolators::noteOn(int key) {
    if (!validKey(key))
        return;
    // One bit per key in two words: key 70 is bit 6 of word 1.
    mKeysOn[key >> 6] |= uint64_t(1) << (key & 63);
    // Clears pending points and ramps too, so points for a new note must be queued after this
    // call. Amplitude starts at 1, the others at 0.
    for (int t = 0; t < TYPES; ++t)
        mInterpolators[key][t].reset(t + FIRST_TYPE == NoteEvent::AMPLITUDE ? 1.0f : 0.0f);
}

// Only the bit is cleared: the interpolators keep their state, which can still be read and
// forwarded, but processRange no longer advances them.
void NoteAutomationInterpolators::noteOff(int key) {
    if (validKey(key))
        mKeysOn[key >> 6] &= ~(uint64_t(1) << (key & 63));
}

bool NoteAutomationInterpolators::isKeyOn(int key) const {
    return validKey(key) && (mKeysOn[key >> 6] >> (key & 63) & 1) != 0;
}

// Whether the key is on is not checked, and the full-queue result is dropped.
void NoteAutomationInterpolators::queueValue(int32_t type, int key, int offset, float value, int length) {
    if (validType(type) && validKey(key))
        mInterpolators[key][type - FIRST_TYPE].queueValue(offset, value, length);
}

void NoteAutomationInterpolators::queueValue(NoteEvent const& event) {
    queueValue(event.type, event.key, event.time >> 8, event.transition.value,
               event.transition.transitionTimeInSamples);
}

void NoteAutomationInterpolators::processRange(Context const*, int from, int to) {
    for (int key = 0; key < KEYS; ++key)
        if (isKeyOn(key))
            for (int t = 0; t < TYPES; ++t)
                mInterpolators[key][t].processSkip(from, to);
}

void NoteAutomationInterpolators::sendDataForProxyNote(EventBuffer<NoteEvent>* buffer, uint32_t mask, time_fx1616 time,
                                                       int channel, int sourceKey, int proxyKey, bool immediate) const {
    if (!validKey(sourceKey))
        return;
    for (int t = 0; t < TYPES; ++t) {
        // A mask of 5 selects types FIRST_TYPE and FIRST_TYPE + 2.
        if ((mask & (1u << t)) == 0)
            continue;
        AutomationInterpolator const& source = mInterpolators[sourceKey][t];
        // A ramp that has run out but not had its end point still counts as not flat and is sent,
        // with a transition time of 0.
        if (!source.isFlatAt(0))
            source.sendDataForProxyNote(buffer, t + FIRST_TYPE, channel, proxyKey, time, immediate);
    }
}

} // namespace engine
