/*
 * Files clock and transport messages into their rings. The arrival time is stored before the push,
 * so getLastTime() moves on even when a full ring loses the record.
 */
#include "src/main/cpp/midiserver/MidiClockSlaveBuffer.h"

namespace MidiSystem {

void MidiClockSlaveBuffer::addTickEvent(EventType type, int64_t time) {
    checkTime(time);
    mTicks.push(Event{type, 0, time});
}

void MidiClockSlaveBuffer::addTransportEvent(EventType type, int64_t time) {
    checkTime(time);
    mTransport.push(Event{type, 0, time});
}

void MidiClockSlaveBuffer::addSPPEvent(EventType type, uint16_t value, int64_t time) {
    checkTime(time);
    mTransport.push(Event{type, value, time});
}

} // namespace MidiSystem
