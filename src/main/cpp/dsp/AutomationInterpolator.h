// Linear ramps to values queued at sample offsets of the chunk, for note expressions and automation
// points. A ramp of length L moves by (target - value) / (L + 1) per sample and so stops one step short
// of its target: the following point (for note expressions the ramp end of length 0 that the note
// helpers send one sample after the ramp) sets the exact value.
//
// Points belong to the chunk in which they were queued and are consumed by that chunk's process() or
// processSkip() calls; offsets are not re-based between chunks. Audio thread only; no allocation.
#pragma once

#include "src/main/include/engine/event/EventBuffer.h"
#include "src/main/include/engine/event/Events.h"

#include <cstdint>

namespace engine {

class AudioBuffer;
class Context;

class AutomationInterpolator {
public:
    static constexpr int QUEUE_SIZE = 64;

    AutomationInterpolator() = default;

    // offset < 1 applies the point at once. Points come in increasing offset order. When the queue is
    // full the newest pending point is replaced by this one (so the latest target still arrives) and
    // false is returned.
    bool queueValue(int offset, float target, int length);
    void onValue(float target, int length);
    // Takes every queued point at or before index.
    void checkQueueUpToSample(int index);
    // Takes the due points, advances one sample and returns the value.
    float processSample(int index);
    // Advances one sample.
    float processRamp();
    void process(Context const* context, AudioBuffer& buffer);
    void processSkip(int from, int to);
    void processSkip(Context const* context);

    float getCurrentOutputValue() const { return mValue; }
    // The queue is empty and the ramp has no increment (the argument is not compared).
    bool isFlatAt(float) const { return isQueueEmpty() && mIncrement == 0; }
    void hold();
    // Drops the queued points; a running ramp goes on.
    void clearQueue() { mRead = mWrite = 0; }
    void reset(float value);
    // Appends the current value (clamped by type) with the remaining ramp as its transition time, or
    // none when immediate.
    void sendDataForProxyNote(EventBuffer<NoteEvent>* buffer, int32_t type, int channel, int key, time_fx1616 time,
                              bool immediate) const;

    bool isQueueEmpty() const { return mRead == mWrite; }
    int queuedCount() const { return (mWrite - mRead + QUEUE_SIZE) % QUEUE_SIZE; }
    int remainingSteps() const { return mRemaining; }
    float increment() const { return mIncrement; }

private:
    struct Point {
        int32_t offset;
        float target;
        int32_t length;
    };

    void take();
    void advance();
    // Advances the running ramp over n samples at once.
    void advanceBy(int n);

    float mValue = 0;
    float mIncrement = 0;
    int32_t mRemaining = 0;
    Point mQueue[QUEUE_SIZE] = {};
    int mWrite = 0;
    int mRead = 0;
};

// Linear ramps to values queued at sample offsets, reaching each target after n samples. Audio thread.
class SimpleSmoothedInterpolator {
public:
    static constexpr int QUEUE_SIZE = 8;

    SimpleSmoothedInterpolator() = default;

    // offset <= 0 applies the point at once. When the queue is full the newest pending point is replaced
    // by this one and false is returned.
    bool queueValue(int offset, float target, int steps);
    void onPopEvent(float target, int steps);
    // Takes the points queued for exactly this index, then advances one sample; call for every index in
    // order.
    float processSample(int index);
    void process(Context const* context, AudioBuffer& buffer);
    void processSkip(Context const* context);
    // Value, increment and remaining to 0; queued points stay.
    void reset();
    // Drops the queued points; a running ramp goes on.
    void clearQueue() { mRead = mWrite = 0; }

    float getValue() const { return mValue; }
    bool isQueueEmpty() const { return mRead == mWrite; }

private:
    struct Point {
        int32_t offset;
        float target;
        int32_t steps;
    };

    void take();
    void advance();

    float mValue = 0;
    float mIncrement = 0;
    int32_t mRemaining = 0;
    Point mQueue[QUEUE_SIZE] = {};
    int mWrite = 0;
    int mRead = 0;
};

// Five AutomationInterpolators per key (transpose, amplitude, pan, timbre, pressure: note event types
// 2 to 6) for 128 keys, with the set of keys that are on. About half a megabyte; lives inside its
// processor. Audio thread only.
class NoteAutomationInterpolators {
public:
    static constexpr int KEYS = 128;
    static constexpr int TYPES = 5;
    static constexpr int FIRST_TYPE = NoteEvent::TRANSPOSE;

    NoteAutomationInterpolators() = default;

    void noteOn(int key);
    void noteOff(int key);
    bool isKeyOn(int key) const;
    // Types 2-6 and keys 0-127; anything else is ignored.
    void queueValue(int32_t type, int key, int offset, float value, int length);
    void queueValue(NoteEvent const& event);
    void processRange(Context const* context, int from, int to);
    // mask bits 0-4 select transpose, amplitude, pan, timbre, pressure: each selected expression of the
    // source key that is not flat is sent for the proxy key.
    void sendDataForProxyNote(EventBuffer<NoteEvent>* buffer, uint32_t mask, time_fx1616 time, int channel,
                              int sourceKey, int proxyKey, bool immediate) const;

    AutomationInterpolator& interpolator(int key, int32_t type) { return mInterpolators[key][type - FIRST_TYPE]; }
    AutomationInterpolator const& interpolator(int key, int32_t type) const {
        return mInterpolators[key][type - FIRST_TYPE];
    }

private:
    AutomationInterpolator mInterpolators[KEYS][TYPES];
    uint64_t mKeysOn[2] = {};
};

} // namespace engine
