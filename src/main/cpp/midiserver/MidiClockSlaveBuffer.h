// The clock and transport messages that arrive at one MIDI input port, kept for the engine's MIDI clock
// follower: clock ticks in one ring (256 records), start, continue, stop and song position in another
// (32 records). The port's dispatcher writes them under midiInputSpinMutex; the follower reads them on
// the audio thread without any lock. A follower that falls behind loses the newest records (counted),
// never the ones it has not read yet.
#pragma once

#include "src/main/cpp/midiserver/SpscRing.h"

#include <atomic>
#include <cstdint>

namespace MidiSystem {

class MidiClockSlaveBuffer {
public:
    enum EventType : int32_t { TICK = 0, START = 1, CONTINUE = 2, STOP = 3, SONG_POSITION = 4 };

    struct Event {
        int32_t type = TICK;
        // The 14-bit song position for SONG_POSITION, else 0.
        uint16_t value = 0;
        // Nanoseconds of the realtime clock.
        int64_t time = 0;
    };

    static constexpr size_t TICK_RING_SIZE = 256;
    static constexpr size_t TRANSPORT_RING_SIZE = 32;

    // Writer side (the dispatcher). Each sets the last time.
    void checkTime(int64_t time) { mLastTime.store(time, std::memory_order_relaxed); }
    void addTickEvent(EventType type, int64_t time);
    void addTransportEvent(EventType type, int64_t time);
    void addSPPEvent(EventType type, uint16_t value, int64_t time);

    // Reader side (the clock follower): the oldest waiting record, false when none waits.
    bool readTickEvent(Event& event) { return mTicks.pop(event); }
    bool readTransportEvent(Event& event) { return mTransport.pop(event); }
    // The oldest waiting record left in its ring (a record of a later chunk stays); drop takes it.
    bool peekTickEvent(Event& event) const { return mTicks.peek(event); }
    bool peekTransportEvent(Event& event) const { return mTransport.peek(event); }
    void dropTickEvent() { mTicks.dropFront(); }
    void dropTransportEvent() { mTransport.dropFront(); }

    int64_t getLastTime() const { return mLastTime.load(std::memory_order_relaxed); }
    uint64_t getDroppedTicks() const { return mTicks.getDropped(); }
    uint64_t getDroppedTransportEvents() const { return mTransport.getDropped(); }

private:
    std::atomic<int64_t> mLastTime{0};
    SpscRing<Event, TICK_RING_SIZE> mTicks;
    SpscRing<Event, TRANSPORT_RING_SIZE> mTransport;
};

} // namespace MidiSystem
