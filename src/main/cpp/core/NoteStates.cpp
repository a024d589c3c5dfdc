/*
 * Appends note events to the chunk's buffer and keeps a ring of ramp ends that fall due later.
 * updateParameter first flushes what is due, then writes its own event and queues the matching
 * ramp end; afterProcess flushes the rest of the chunk and shifts what remains into the next one.
 * The flush stops at the first entry not yet due, so updates must come in time order.
 */
#include "src/main/cpp/core/NoteStates.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/NoteExpression.h"

namespace engine {

float NoteStates::mapVelocity(int velocity) {
    // 64 gives 63/126 = 0.5; velocity 0 would come out negative and is clamped to 0.
    float const v = float(velocity - 1) * 0.007936508f;
    return v < 0 ? 0.0f : v > 1 ? 1.0f : v;
}

void NoteStates::beforeProcess(EventBuffer<NoteEvent>& buffer, Context const* context) {
    buffer.clear();
    mOutput = &buffer;
    mRampLength = int(0.02 * context->getSampleRate());
}

void NoteStates::append(time_fx1616 time, int32_t type, int channel, int key, float value, int32_t transition) {
    // Outside a chunk there is no buffer and the event is dropped.
    if (mOutput == nullptr)
        return;
    NoteEvent event;
    event.time = time;
    event.type = type;
    event.channel = channel;
    event.key = key;
    event.transition.value = value;
    event.transition.transitionTimeInSamples = transition;
    mOutput->addEvent(event);
}

void NoteStates::compact() {
    int kept = mRead;
    for (int i = mRead; i != mWrite; i = (i + 1) % RING_SIZE) {
        // kept never runs ahead of i, so no entry is overwritten before it is read.
        if (!mRing[i].wasPurged()) {
            mRing[kept] = mRing[i];
            kept = (kept + 1) % RING_SIZE;
        }
    }
    mWrite = kept;
}

bool NoteStates::updateParameter(time_fx1616 time, int32_t type, int channel, int key, float value, bool immediate) {
    // Ramp ends before this sample go out first, which keeps the buffer in time order. One due on
    // this very sample stays queued, so the loop below can still purge it.
    processDelayBuffer(unsigned(time >> 8));
    for (int i = mRead; i != mWrite; i = (i + 1) % RING_SIZE) {
        NoteStateRampEndEvent& pending = mRing[i];
        if (!pending.wasPurged() && pending.getKey() == key && pending.getEventType() == type)
            pending.purge();
    }
    append(time, type, channel, key, clampNoteExpression(type, value), immediate ? 0 : mRampLength);
    if (immediate)
        return true;
    // One slot stays free, because equal indices mean an empty ring.
    if ((mWrite + 1) % RING_SIZE == mRead)
        compact();
    if ((mWrite + 1) % RING_SIZE == mRead)
        return false;
    mRing[mWrite] = NoteStateRampEndEvent(time + mRampLength * 256, type, channel, key, value);
    mWrite = (mWrite + 1) % RING_SIZE;
    return true;
}

void NoteStates::startNote(time_fx1616 time, int channel, int key, float velocity) {
    append(time, NoteEvent::NOTE_ON, channel, key, velocity, 0);
}

void NoteStates::stopNote(time_fx1616 time, int channel, int key, float velocity) {
    append(time, NoteEvent::NOTE_OFF, channel, key, velocity, 0);
}

void NoteStates::startNote(time_fx1616 time, int channel, int key, int velocity) {
    startNote(time, channel, key, mapVelocity(velocity));
}

void NoteStates::stopNote(time_fx1616 time, int channel, int key, int velocity) {
    stopNote(time, channel, key, mapVelocity(velocity));
}

void NoteStates::processDelayBuffer(unsigned sample) {
    while (mRead != mWrite && int64_t(mRing[mRead].getTime() >> 8) < int64_t(sample)) {
        NoteStateRampEndEvent const due = mRing[mRead];
        mRead = (mRead + 1) % RING_SIZE;
        if (due.wasPurged())
            continue;
        append((due.getTime() >> 8) << 8, due.getEventType(), due.getChannel(), due.getKey(),
               clampNoteExpression(due.getEventType(), due.getValue()), 0);
    }
}

void NoteStates::afterProcess(EventBuffer<NoteEvent>&, Context const* context) {
    unsigned const length = context->getLen();
    processDelayBuffer(length);
    // At 48 kHz a ramp takes 960 samples: an update at sample 100 ends at 1060, which becomes 548
    // after a 512-frame chunk, then 36, and goes out in the third chunk.
    for (int i = mRead; i != mWrite; i = (i + 1) % RING_SIZE)
        mRing[i].setTime(mRing[i].getTime() - time_fx1616(length * 256));
    mOutput = nullptr;
}

} // namespace engine
