// How the atoms' processors read their control inports at the moment of use: an integer inport gives the
// value of its last event in the chunk, a value inport its first sample. Audio thread; no allocation.
#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/EventInport.h"

#include <cstdint>

namespace mvr::common_atoms {

// The last integer event of a discrete inport; fallback for a missing or unconnected port.
inline int32_t lastIntValue(engine::Processor& processor, unsigned index, int32_t fallback = 0) {
    auto const* inport = dynamic_cast<engine::DiscreteParameterInport const*>(processor.getInport(index));
    return inport ? inport->getLastIntEvent(fallback) : fallback;
}

// The first sample of an audio inport (its constant when compressed); fallback without a signal.
inline float firstSampleValue(engine::Processor& processor, unsigned index, float fallback = 0) {
    auto const* inport = dynamic_cast<engine::AudioInport const*>(processor.getInport(index));
    engine::AudioBuffer const* buffer = inport ? inport->getBuffer() : nullptr;
    return buffer ? buffer->data()[0] : fallback;
}

// The pitch class of any key or root: 0 to 11 also for negative values.
inline int32_t pitchClass(int64_t x) {
    return int32_t(((x % 12) + 12) % 12);
}

} // namespace mvr::common_atoms
