// How the readout nodes read the outports connected to them at the moment of use: an audio outport gives
// its first sample (its constant when compressed), an event outport the 32-bit value after the time of a
// record (integer events, and a boolean's byte for the boolean ports), and a point of a scope extends its
// extremes sample by sample. Audio thread; no allocation.
#pragma once

#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventOutport.h"

#include <cstdint>
#include <cstring>

namespace mvr::core::readout {

// 0.0 without a port or a buffer.
inline float firstSample(engine::Outport const* port) {
    engine::AudioBuffer const* buffer =
        port != nullptr ? static_cast<engine::AudioOutport const*>(port)->getBuffer() : nullptr;
    return buffer != nullptr ? buffer->data()[0] : 0.0f;
}

// The value of record `index` of an event port's chunk, read as an int32 (a boolean record as its byte,
// 0 or 1); 0 without a port or such a record.
inline int32_t valueAt(engine::Outport const* port, unsigned index, bool boolean = false) {
    auto const* events = port != nullptr ? static_cast<engine::EventOutport const*>(port)->getEventBuffer() : nullptr;
    if (events == nullptr || index >= events->getCount() || events->getRecordSize() < (boolean ? 5 : 8))
        return 0;
    auto const* record = static_cast<unsigned char const*>(events->getRecord(index)) + 4;
    if (boolean)
        return *record != 0 ? 1 : 0;
    int32_t value;
    std::memcpy(&value, record, sizeof value);
    return value;
}

// The last record's value: on a discrete-parameter port the value in force.
inline int32_t lastValue(engine::Outport const* port, bool boolean = false) {
    auto const* events = port != nullptr ? static_cast<engine::EventOutport const*>(port)->getEventBuffer() : nullptr;
    return events != nullptr && events->getCount() > 0 ? valueAt(port, events->getCount() - 1u, boolean) : 0;
}

// The minimum and maximum of the point being built: a new point starts at its first sample.
struct Extremes {
    float min = 0.0f;
    float max = 0.0f;

    void take(float sample, bool startsPoint) {
        if (startsPoint)
            min = max = sample;
        else if (sample < min)
            min = sample;
        else if (sample > max)
            max = sample;
    }
};

} // namespace mvr::core::readout
