// The parts of the VST 3 processing interfaces through which events and parameter changes pass into
// and out of a plug-in's process call, declared from the published interface description: the event
// record with its kinds, the event list, the parameter-value queue and the parameter changes. Slots are
// in published order; the record's layout is pinned for both ABIs of the platform (natural alignment,
// so a double aligns to 4 on i386).
#pragma once

#include "src/main/cpp/vst3/Vst3Interfaces.h"

namespace Steinberg::Vst {

using ParamID = uint32;
using ParamValue = double;
using TQuarterNotes = double;
using TChar = char16;
using NoteExpressionTypeID = uint32;
using NoteExpressionValue = double;

// Records carry the id in a plain NoteExpressionTypeID field, so a received value need not be one
// of these enumerators.
enum NoteExpressionTypeIDs : NoteExpressionTypeID {
    kVolumeTypeID = 0,
    kPanTypeID = 1,
    kTuningTypeID = 2,
    kVibratoTypeID = 3,
    kExpressionTypeID = 4,
    kBrightnessTypeID = 5,
};

struct NoteOnEvent {
    int16 channel;
    int16 pitch;
    float tuning;
    float velocity;
    int32 length;
    int32 noteId;
};

// Velocity comes before tuning here, the reverse of NoteOnEvent, so one record cannot be read
// through the other's union member beyond channel and pitch.
struct NoteOffEvent {
    int16 channel;
    int16 pitch;
    float velocity;
    int32 noteId;
    float tuning;
};

struct DataEvent {
    enum DataTypes : uint32 { kMidiSysEx = 0 };
    uint32 size;
    uint32 type;
    // Copying the record copies only this pointer, so a receiver that keeps the event must copy
    // the size bytes itself.
    uint8 const* bytes;
};

struct PolyPressureEvent {
    int16 channel;
    int16 pitch;
    float pressure;
    int32 noteId;
};

struct NoteExpressionValueEvent {
    NoteExpressionTypeID typeId;
    int32 noteId;
    NoteExpressionValue value;
};

struct NoteExpressionTextEvent {
    NoteExpressionTypeID typeId;
    int32 noteId;
    uint32 textLen;
    TChar const* text;
};

struct ChordEvent {
    int16 root;
    int16 bassNote;
    int16 mask;
    uint16 textLen;
    TChar const* text;
};

struct ScaleEvent {
    int16 root;
    int16 mask;
    // Ends at byte 6, so two bytes of padding precede the pointer; ChordEvent has one more int16
    // and needs none.
    uint16 textLen;
    TChar const* text;
};

struct LegacyMIDICCOutEvent {
    // Unsigned, unlike the fields after it, so numbers above 127 fit.
    uint8 controlNumber;
    int8 channel;
    int8 value;
    int8 value2;
};

struct Event {
    enum EventFlags : uint16 {
        kIsLive = 1 << 0,
        kUserReserved1 = 1 << 14,
        kUserReserved2 = 1 << 15,
    };
    enum EventTypes : uint16 {
        kNoteOnEvent = 0,
        kNoteOffEvent = 1,
        kDataEvent = 2,
        kPolyPressureEvent = 3,
        kNoteExpressionValueEvent = 4,
        kNoteExpressionTextEvent = 5,
        kChordEvent = 6,
        kScaleEvent = 7,
        // The largest uint16 value, far from the consecutive kinds above; a table indexed by type
        // must handle it separately.
        kLegacyMIDICCOutEvent = 65535,
    };

    int32 busIndex;
    int32 sampleOffset;
    TQuarterNotes ppqPosition;
    uint16 flags;
    // Tells which union member holds the payload; check it before reading one.
    uint16 type;
    union {
        NoteOnEvent noteOn;
        NoteOffEvent noteOff;
        DataEvent data;
        PolyPressureEvent polyPressure;
        NoteExpressionValueEvent noteExpressionValue;
        NoteExpressionTextEvent noteExpressionText;
        ChordEvent chord;
        ScaleEvent scale;
        LegacyMIDICCOutEvent midiCCOut;
    };
};

// These sizes hold on both ABIs because no member is a pointer and the one double already sits at
// offset 8. NoteOnEvent: 2 + 2 + 4 * 4 = 20.
static_assert(sizeof(NoteOnEvent) == 20 && sizeof(NoteOffEvent) == 16 && sizeof(PolyPressureEvent) == 12);
static_assert(sizeof(NoteExpressionValueEvent) == 16 && sizeof(LegacyMIDICCOutEvent) == 4);
#if defined(__x86_64__)
static_assert(sizeof(DataEvent) == 16 && sizeof(NoteExpressionTextEvent) == 24 && sizeof(ChordEvent) == 16);
// Flags and type end at byte 20; the union's pointers and double need alignment 8, so it starts at
// 24. Its largest member takes 24 bytes: 24 + 24 = 48.
static_assert(sizeof(Event) == 48 && offsetof(Event, ppqPosition) == 8 && offsetof(Event, type) == 18 &&
              offsetof(Event, noteOn) == 24);
#elif defined(__i386__)
static_assert(sizeof(DataEvent) == 12 && sizeof(NoteExpressionTextEvent) == 16 && sizeof(ChordEvent) == 12);
// Alignment 4 lets the union start right at byte 20. With 4-byte pointers the largest member is
// NoteOnEvent: 20 + 20 = 40.
static_assert(sizeof(Event) == 40 && offsetof(Event, ppqPosition) == 8 && offsetof(Event, type) == 18 &&
              offsetof(Event, noteOn) == 20);
#endif

// Calls cross the plug-in boundary by vtable position, so adding or reordering virtual methods
// here breaks compiled plug-ins.
class IEventList : public FUnknown {
public:
    virtual int32 getEventCount() = 0;
    virtual tresult getEvent(int32 index, Event& e) = 0;
    virtual tresult addEvent(Event& e) = 0;
};

class IParamValueQueue : public FUnknown {
public:
    virtual ParamID getParameterId() = 0;
    virtual int32 getPointCount() = 0;
    virtual tresult getPoint(int32 index, int32& sampleOffset, ParamValue& value) = 0;
    // The index is an output: the implementation reports through it where the point went.
    virtual tresult addPoint(int32 sampleOffset, ParamValue value, int32& index) = 0;
};

class IParameterChanges : public FUnknown {
public:
    virtual int32 getParameterCount() = 0;
    // Takes a position below getParameterCount(), not a ParamID; the queue itself names its
    // parameter through getParameterId().
    virtual IParamValueQueue* getParameterData(int32 index) = 0;
    // The id is passed by reference, which is an address in the binary interface; taking it by
    // value would change the call.
    virtual IParamValueQueue* addParameterData(ParamID const& id, int32& index) = 0;
};

} // namespace Steinberg::Vst
