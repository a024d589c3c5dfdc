// Event records: fixed-size, each beginning with its time inside the chunk (time_fx1616, 1/256 sample).
// The record type of a buffer follows from its port type; the sizes are part of the engine's contract
// with compiled DSP code and with the subsystems that produce and consume the larger records, whose
// bytes beyond the fields below they define themselves.
#pragma once

#include "src/main/cpp/core/TimeSignature.h"
#include "src/main/cpp/core/TimeTypes.h"

#include <cstddef>
#include <cstdint>

namespace engine {

struct Event {
    time_fx1616 time = 0;
    uint32_t data = 0;
};

struct BoolEvent {
    time_fx1616 time = 0;
    bool value = false;
};

struct IntEvent {
    time_fx1616 time = 0;
    int32_t value = 0;
};

struct FloatEvent {
    time_fx1616 time = 0;
    float value = 0;
};

// MIDI word: status in bits 0-7, data 1 in 8-15, data 2 in 16-23, expression kind in 24-30 (0 plain
// MIDI; 1 channel transpose, 4 channel timbre, 5 channel pressure, each with the 14-bit value
// data 1 + data 2 * 128).
struct MidiEvent {
    time_fx1616 time = 0;
    int32_t midi = 0;
};

// The value and ramp length of an expression change; the automation interpolation reads them as one.
struct TransitionTimeEventData {
    float value = 0;
    int32_t transitionTimeInSamples = 0;
};

struct alignas(8) NoteEvent {
    enum Type : int32_t {
        NOTE_ON = 0,
        NOTE_OFF = 1,
        TRANSPOSE = 2,
        AMPLITUDE = 3,
        PAN = 4,
        TIMBRE = 5,
        PRESSURE = 6,
        WRAPPED_MIDI = 7,
        NOTE_CHOKE = 8,
        // A SysEx message of at most SYSEX_ROOM bytes (F0 to F7) in `reserved`; `midi` holds its length.
        SYSEX = 11,
    };
    static constexpr int32_t SYSEX_ROOM = 20;

    time_fx1616 time = 0;
    int32_t type = NOTE_ON;
    int32_t channel = 0; // 0-15
    int32_t key = 0;     // 0-127; 0 for a wrapped MIDI event
    TransitionTimeEventData transition;
    int32_t midi = 0; // the MIDI word of a wrapped MIDI event
    unsigned char reserved[20] = {};
    unsigned char flagA = 1;
    unsigned char flagB = 0;
};

struct alignas(8) NoteTriggerEvent {
    time_fx1616 time = 0;
    unsigned char data[12] = {};
};

template <typename T>
struct PointerEvent {
    time_fx1616 time = 0;
    T* pointer = nullptr;
};

template <typename T>
struct alignas(8) AutomationEvent {
    time_fx1616 time = 0;
    T value{};
    // 0 on the value sent when automation stops driving the parameter.
    unsigned char isAutomated = 0;
};

template <typename T>
struct alignas(8) InterpolatedAutomationEvent {
    // Ramp lengths: a jump, and the record that carries no value (the parameter keeps its own).
    static constexpr int32_t JUMP = 0;
    static constexpr int32_t NO_VALUE = INT32_MIN;

    time_fx1616 time = 0;
    T value{};
    unsigned char isAutomated = 0;
    T targetValue{};
    // Samples over which the consumer moves from its current value to targetValue.
    int32_t rampLength = 0;
};

struct TimeSignatureEvent {
    time_fx1616 time = 0;
    TimeSignature signature;
};

// The command record between the clip launcher, the sequencers and the lane chains; bytes 8-90 carry
// the clip data. node is the clip event node, the timeline node or the matrix slot node the command
// names (none when not given).
struct alignas(8) ClipEvent {
    enum Type : int32_t {
        START_CLIP = 0,
        STOP_CLIP = 1,
        START_CLIP_LOOP = 2,
        STOP_CLIP_LOOP = 3,
        CLIP_LOOPED = 4,
        START_ARRANGEMENT = 5,
        STOP_ARRANGEMENT = 6,
        ABORT_AUTOMATION_OVERRIDE = 7,
        JUMP_ARRANGEMENT_WHILE_STOPPED = 8,
        START_SLOT_RECORDING = 9,
        STOP_SLOT_RECORDING = 10,
        CLIP_CONTENT_CHANGED = 11,
        FADE_IN_END = 12,
        FADE_OUT_START = 13,
    };

    time_fx1616 time = 0;
    BeatTime beatTime = 0;
    BeatTime position = 0;
    BeatTime auxPosition = 0;
    BeatTime fadeDelay = 0;
    BeatTime fadeLength = 0;
    void* node = nullptr;
    TimeSignature timeSignature{TimeSignature::INVALID_VALUE};
    int32_t type = START_CLIP;
    int32_t layer = 0;
    unsigned char deferAudioStop = 0;
    unsigned char isArrangement = 0;
    unsigned char isLoopRestart = 0;
};

struct alignas(8) SequencerNoteEvent {
    time_fx1616 time = 0;
    unsigned char data[76] = {};
};

// The coefficients sit where a BiquadCoeff<double> would: a1, a2, b0, b1, b2 at byte 8.
struct BiquadEvent {
    time_fx1616 time = 0;
    int32_t producerValue = 0;
    double coefficients[5] = {};
};

template <typename T, size_t N>
struct alignas(8) ArrayEvent {
    time_fx1616 time = 0;
    T values[N] = {};
};

static_assert(sizeof(Event) == 8);
static_assert(sizeof(BoolEvent) == 8 && offsetof(BoolEvent, value) == 4);
static_assert(sizeof(IntEvent) == 8 && offsetof(IntEvent, value) == 4);
static_assert(sizeof(FloatEvent) == 8);
static_assert(sizeof(MidiEvent) == 8 && offsetof(MidiEvent, midi) == 4);
static_assert(sizeof(NoteEvent) == 56);
static_assert(offsetof(NoteEvent, type) == 4 && offsetof(NoteEvent, channel) == 8 && offsetof(NoteEvent, key) == 12);
static_assert(offsetof(NoteEvent, transition) == 16 && offsetof(NoteEvent, midi) == 24);
static_assert(offsetof(NoteEvent, flagA) == 48 && offsetof(NoteEvent, flagB) == 49);
static_assert(sizeof(NoteTriggerEvent) == 16);
static_assert(sizeof(PointerEvent<void>) == 16 && offsetof(PointerEvent<void>, pointer) == 8);
static_assert(sizeof(AutomationEvent<bool>) == 8 && offsetof(AutomationEvent<bool>, isAutomated) == 5);
static_assert(sizeof(AutomationEvent<int>) == 16 && offsetof(AutomationEvent<int>, isAutomated) == 8);
static_assert(sizeof(InterpolatedAutomationEvent<float>) == 24);
static_assert(offsetof(InterpolatedAutomationEvent<float>, isAutomated) == 8);
static_assert(offsetof(InterpolatedAutomationEvent<float>, targetValue) == 12);
static_assert(offsetof(InterpolatedAutomationEvent<float>, rampLength) == 16);
static_assert(sizeof(AutomationEvent<TimeSignature>) == 40);
static_assert(sizeof(TimeSignatureEvent) == 32);
static_assert(sizeof(ClipEvent) == 96);
static_assert(offsetof(ClipEvent, beatTime) == 8 && offsetof(ClipEvent, node) == 48);
static_assert(offsetof(ClipEvent, timeSignature) == 56 && offsetof(ClipEvent, type) == 80);
static_assert(offsetof(ClipEvent, layer) == 84 && offsetof(ClipEvent, isLoopRestart) == 90);
static_assert(sizeof(SequencerNoteEvent) == 80);
static_assert(sizeof(BiquadEvent) == 48 && offsetof(BiquadEvent, coefficients) == 8);
static_assert(sizeof(ArrayEvent<float, 2>) == 16);
static_assert(sizeof(ArrayEvent<double, 2>) == 24);
static_assert(sizeof(ArrayEvent<double, 5>) == 48);

} // namespace engine
