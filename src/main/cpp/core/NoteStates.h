// Writes note starts, stops and expression updates into a chunk's note event buffer. An expression
// update goes out with a 20 ms transition and is followed, when the transition ends, by a ramp-end
// event that restates the value with no transition; a newer update of the same key and kind purges the
// pending ramp end. Pending ramp ends survive from chunk to chunk, re-timed at each afterProcess.
//
// The ring of pending ramp ends holds one entry per key and kind and more: when it fills up, purged
// entries are dropped to make room; only if none is purged is the new ramp end refused (its ramp then
// stops one step short of the value). Audio thread only; allocates nothing but event-buffer growth.
#pragma once

#include "src/main/cpp/core/TimeTypes.h"
#include "src/main/include/engine/event/EventBuffer.h"
#include "src/main/include/engine/event/Events.h"

#include <cstdint>

namespace engine {

class Context;

class NoteStateRampEndEvent {
public:
    NoteStateRampEndEvent() = default;
    NoteStateRampEndEvent(time_fx1616 time, int32_t type, int channel, int key, float value)
        : mTime(time), mType(type), mChannel(channel), mKey(key), mValue(value) {}

    time_fx1616 getTime() const { return mTime; }
    void setTime(time_fx1616 time) { mTime = time; }
    int32_t getEventType() const { return mType; }
    int getChannel() const { return mChannel; }
    int getKey() const { return mKey; }
    float getValue() const { return mValue; }
    bool wasPurged() const { return mPurged; }
    void purge() { mPurged = true; }

private:
    time_fx1616 mTime = 0; // 1/256 sample, relative to the current chunk
    int32_t mType = NoteEvent::NOTE_ON;
    int32_t mChannel = 0;
    int32_t mKey = 0;
    float mValue = 0;
    bool mPurged = false;
};

class NoteStates {
public:
    // Room for a pending ramp end of every key (0-127) and event type (0-7).
    static constexpr int RING_SIZE = 1024;

    NoteStates() = default;

    void beforeProcess(EventBuffer<NoteEvent>& buffer, Context const* context);
    // Returns false when the ramp end could not be queued (see the class comment).
    bool updateParameter(time_fx1616 time, int32_t type, int channel, int key, float value, bool immediate);
    bool updateTranspose(time_fx1616 time, int channel, int key, float value, bool immediate) {
        return updateParameter(time, NoteEvent::TRANSPOSE, channel, key, value, immediate);
    }
    bool updateAmplitude(time_fx1616 time, int channel, int key, float value, bool immediate) {
        return updateParameter(time, NoteEvent::AMPLITUDE, channel, key, value, immediate);
    }
    bool updatePan(time_fx1616 time, int channel, int key, float value, bool immediate) {
        return updateParameter(time, NoteEvent::PAN, channel, key, value, immediate);
    }
    bool updateTimbre(time_fx1616 time, int channel, int key, float value, bool immediate) {
        return updateParameter(time, NoteEvent::TIMBRE, channel, key, value, immediate);
    }
    bool updatePressure(time_fx1616 time, int channel, int key, float value, bool immediate) {
        return updateParameter(time, NoteEvent::PRESSURE, channel, key, value, immediate);
    }

    void startNote(time_fx1616 time, int channel, int key, float velocity);
    void stopNote(time_fx1616 time, int channel, int key, float velocity);
    // MIDI velocities, mapped with mapVelocity.
    void startNote(time_fx1616 time, int channel, int key, int velocity);
    void stopNote(time_fx1616 time, int channel, int key, int velocity);

    // Emits the ramp ends due before `sample`.
    void processDelayBuffer(unsigned sample);
    void afterProcess(EventBuffer<NoteEvent>& buffer, Context const* context);

    // MIDI velocity to 0..1: (velocity - 1) / 126, clamped; 0 and 1 both give 0.
    static float mapVelocity(int velocity);

    int getRampLength() const { return mRampLength; }
    int pendingRampEnds() const { return (mWrite - mRead + RING_SIZE) % RING_SIZE; }
    EventBuffer<NoteEvent>* getOutput() const { return mOutput; }

private:
    void append(time_fx1616 time, int32_t type, int channel, int key, float value, int32_t transition);
    // Drops purged entries, keeping the order of the others.
    void compact();

    EventBuffer<NoteEvent>* mOutput = nullptr;
    NoteStateRampEndEvent mRing[RING_SIZE];
    int mRead = 0;
    int mWrite = 0;
    int mRampLength = 0;
};

} // namespace engine
