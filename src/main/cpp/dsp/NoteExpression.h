// The value ranges of the note expression events (transpose, amplitude, pan, timbre, pressure), shared
// by the note helpers that write them and the interpolators that replay them.
#pragma once

#include "src/main/include/engine/event/Events.h"

namespace engine {

// Transpose to [-128, 128] semitones, amplitude [0, 10], pan [-1, 1], timbre [-10, 10], pressure
// [0, 1]; other event types are not clamped.
inline float clampNoteExpression(int32_t type, float value) {
    auto clamp = [value](float low, float high) { return value < low ? low : value > high ? high : value; };
    switch (type) {
    case NoteEvent::TRANSPOSE:
        return clamp(-128.0f, 128.0f);
    case NoteEvent::AMPLITUDE:
        return clamp(0.0f, 10.0f);
    case NoteEvent::PAN:
        return clamp(-1.0f, 1.0f);
    case NoteEvent::TIMBRE:
        return clamp(-10.0f, 10.0f);
    case NoteEvent::PRESSURE:
        return clamp(0.0f, 1.0f);
    default:
        return value;
    }
}

} // namespace engine
