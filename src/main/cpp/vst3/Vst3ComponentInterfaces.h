// The parts of the VST 3 component and controller interfaces the host uses, declared from the published
// interface description: streams, the plug-in base, the component with its buses, the audio processor
// with its process records, connection points, the edit controllers and the component handlers, units
// and program lists, note expression, MIDI mapping, the channel-context listener, the editor view with
// its frame and the Linux run loop. Slots are in published order; the records' layouts are pinned for
// both ABIs of the platform (natural alignment, so a double or 64-bit integer aligns to 4 on i386).
#pragma once

#include "src/main/cpp/vst3/Vst3HostInterfaces.h"

namespace Steinberg {

using uint64 = uint64_t;
using TBool = uint8;
using TSize = int64;

// Component, controller, unit and program data all travel through this interface. The byte counts
// come back separately from the result code, since a transfer may move fewer bytes than asked for.
class IBStream : public FUnknown {
public:
    enum IStreamSeekMode : int32 { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };
    virtual tresult read(void* buffer, int32 numBytes, int32* numBytesRead) = 0;
    virtual tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) = 0;
    virtual tresult seek(int64 pos, int32 mode, int64* result) = 0;
    virtual tresult tell(int64* pos) = 0;
};

// Base of both IComponent and IEditController, so these two slots precede their own. A virtual
// destructor added to an interface here would take slots too and shift every later call to the
// wrong function.
class IPluginBase : public FUnknown {
public:
    virtual tresult initialize(FUnknown* context) = 0;
    virtual tresult terminate() = 0;
};

// Right and bottom lie just outside the area: left 10 and right 110 give a width of 100. The two
// helpers are not virtual, so the record stays four plain integers.
struct ViewRect {
    int32 left;
    int32 top;
    int32 right;
    int32 bottom;
    int32 getWidth() const noexcept { return right - left; }
    int32 getHeight() const noexcept { return bottom - top; }
};
static_assert(sizeof(ViewRect) == 16);

// The view and its frame name each other, so one of them has to be declared ahead.
class IPlugFrame;

// The host asks isPlatformTypeSupported before attached, and each successful attached is paired
// with one removed. checkSizeConstraint takes its rectangle by pointer so that the plug-in can
// adjust it in place to a size it accepts.
class IPlugView : public FUnknown {
public:
    virtual tresult isPlatformTypeSupported(FIDString type) = 0;
    virtual tresult attached(void* parent, FIDString type) = 0;
    virtual tresult removed() = 0;
    virtual tresult onWheel(float distance) = 0;
    virtual tresult onKeyDown(char16 key, int16 keyCode, int16 modifiers) = 0;
    virtual tresult onKeyUp(char16 key, int16 keyCode, int16 modifiers) = 0;
    virtual tresult getSize(ViewRect* size) = 0;
    virtual tresult onSize(ViewRect* newSize) = 0;
    virtual tresult onFocus(TBool state) = 0;
    virtual tresult setFrame(IPlugFrame* frame) = 0;
    virtual tresult canResize() = 0;
    virtual tresult checkSizeConstraint(ViewRect* rect) = 0;
};

class IPlugFrame : public FUnknown {
public:
    // The plug-in's request for a new size. The host answers it by resizing its window and calling
    // onSize on the view, so this call can lead back into the plug-in before it returns.
    virtual tresult resizeView(IPlugView* view, ViewRect* newSize) = 0;
};

class IPlugViewContentScaleSupport : public FUnknown {
public:
    using ScaleFactor = float;
    virtual tresult setContentScaleFactor(ScaleFactor factor) = 0;
};

namespace Linux {

using FileDescriptor = int;
using TimerInterval = uint64;

class IEventHandler : public FUnknown {
public:
    virtual void onFDIsSet(FileDescriptor fd) = 0;
};

class ITimerHandler : public FUnknown {
public:
    virtual void onTimer() = 0;
};

// Lets a plug-in's editor receive descriptor and timer events on the host's own loop. The
// unregister calls take only the handler, so its pointer is the key by which the host finds a
// registration again.
class IRunLoop : public FUnknown {
public:
    virtual tresult registerEventHandler(IEventHandler* handler, FileDescriptor fd) = 0;
    virtual tresult unregisterEventHandler(IEventHandler* handler) = 0;
    virtual tresult registerTimer(ITimerHandler* handler, TimerInterval milliseconds) = 0;
    virtual tresult unregisterTimer(ITimerHandler* handler) = 0;
};

} // namespace Linux

namespace Vst {

using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
using UnitID = int32;
using ProgramListID = int32;
using CtrlNumber = int16;
using KnobMode = int32;
using SpeakerArrangement = uint64;
using Sample32 = float;
using Sample64 = double;
using SampleRate = double;
using TSamples = int64;
using CString = char8 const*;

inline constexpr UnitID kRootUnitId = 0;
// Ordinary MIDI controllers occupy 0 to 127, so channel pressure and pitch bend, which are
// separate MIDI messages, get the next numbers and can share one mapping call.
enum ControllerNumbers : CtrlNumber {
    kCtrlBankSelectMSB = 0,
    kAfterTouch = 128,
    kPitchBend = 129,
};

enum MediaTypes : MediaType { kAudio = 0, kEvent = 1 };
enum BusDirections : BusDirection { kInput = 0, kOutput = 1 };
enum BusTypes : BusType { kMain = 0, kAux = 1 };
enum ProcessModes : int32 { kRealtime = 0, kPrefetch = 1, kOffline = 2 };
enum SymbolicSampleSizes : int32 { kSample32 = 0, kSample64 = 1 };
enum KnobModes : KnobMode { kCircularMode = 0, kRelativCircularMode = 1, kLinearMode = 2 };
// Bits of the mask given to restartComponent. Several may arrive in one call, so test each with a
// bitwise and: changed values together with a changed latency come as 4 + 8 = 12.
enum RestartFlags : int32 {
    kReloadComponent = 1 << 0,
    kIoChanged = 1 << 1,
    kParamValuesChanged = 1 << 2,
    kLatencyChanged = 1 << 3,
    kParamTitlesChanged = 1 << 4,
    kMidiCCAssignmentChanged = 1 << 5,
    kNoteExpressionChanged = 1 << 6,
    kIoTitlesChanged = 1 << 7,
    kPrefetchableSupportChanged = 1 << 8,
    kRoutingInfoChanged = 1 << 9,
    kKeyswitchChanged = 1 << 10,
    kParamIDMappingChanged = 1 << 11,
};

namespace SpeakerArr {
// Each set bit stands for one speaker, so the channel count is the number of set bits. k51 is
// kStereo, kStereoCLfe and kStereoSurround together: 0x3 + 0xC + 0x30 = 0x3F, six channels. The
// two-speaker masks differ only in which speakers they name, so compare masks, not counts.
constexpr SpeakerArrangement kEmpty = 0;
// Mono has a speaker bit of its own, bit 19, and is not the left speaker of kStereo.
constexpr SpeakerArrangement kMono = 0x80000;
constexpr SpeakerArrangement kStereo = 0x3;
constexpr SpeakerArrangement kStereoSurround = 0x30;
constexpr SpeakerArrangement kStereoCenter = 0xC0;
constexpr SpeakerArrangement kStereoSide = 0x600;
constexpr SpeakerArrangement kStereoCLfe = 0xC;
constexpr SpeakerArrangement kStereoTF = 0x5000;
constexpr SpeakerArrangement kStereoTS = 0x3000000;
constexpr SpeakerArrangement kStereoTR = 0x28000;
constexpr SpeakerArrangement kStereoBF = 0x50000000;
constexpr SpeakerArrangement k51 = 0x3F;
} // namespace SpeakerArr

struct BusInfo {
    enum BusFlags : uint32 { kDefaultActive = 1 << 0, kIsControlVoltage = 1 << 1 };
    MediaType mediaType;
    BusDirection direction;
    int32 channelCount;
    String128 name;
    BusType busType;
    uint32 flags;
};
// Three 4-byte fields put the name at 12, and its 128 two-byte units end at 268. No member is
// wider than 4 bytes, so one check serves both ABIs.
static_assert(sizeof(BusInfo) == 276 && offsetof(BusInfo, name) == 12 && offsetof(BusInfo, busType) == 268);

struct RoutingInfo {
    MediaType mediaType;
    int32 busIndex;
    int32 channel;
};
static_assert(sizeof(RoutingInfo) == 12);

// Buses are addressed by media type, direction and an index below getBusCount for that pair. Buses
// are switched on with activateBus while the component is inactive, and setActive follows. The
// stream written by getState serves setState here and also the controller's setComponentState.
class IComponent : public IPluginBase {
public:
    virtual tresult getControllerClassId(TUID classId) = 0;
    virtual tresult setIoMode(IoMode mode) = 0;
    virtual int32 getBusCount(MediaType type, BusDirection dir) = 0;
    virtual tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) = 0;
    virtual tresult getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
    virtual tresult activateBus(MediaType type, BusDirection dir, int32 index, TBool state) = 0;
    virtual tresult setActive(TBool state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;
};

// Fixed before the component is made active. A later process call must not ask for more than
// maxSamplesPerBlock samples, since plug-ins size their buffers by it.
struct ProcessSetup {
    int32 processMode;
    int32 symbolicSampleSize;
    int32 maxSamplesPerBlock;
    SampleRate sampleRate;
};

struct AudioBusBuffers {
    int32 numChannels;
    // Bit n marks channel n as silent: 0x3 on a stereo bus means both channels.
    uint64 silenceFlags;
    // Both members share one pointer. The symbolicSampleSize of the process call decides which is
    // valid, and it leads to an array of numChannels channel pointers.
    union {
        Sample32** channelBuffers32;
        Sample64** channelBuffers64;
    };
};

struct Chord {
    uint8 keyNote;
    uint8 rootNote;
    int16 chordMask;
};

// The rate is a whole number, so a fractional one such as 29.97 is expressed as a nominal rate
// with flags that qualify it.
struct FrameRate {
    uint32 framesPerSecond;
    uint32 flags;
};

struct ProcessContext {
    // The first three bits are transport states and the Valid bits vouch for fields. A field whose
    // Valid bit is clear must not be read. sampleRate and projectTimeSamples have no such bit and
    // are expected to be filled in every time.
    enum StatesAndFlags : uint32 {
        kPlaying = 1 << 1,
        kCycleActive = 1 << 2,
        kRecording = 1 << 3,
        kSystemTimeValid = 1 << 8,
        kContTimeValid = 1 << 17,
        kProjectTimeMusicValid = 1 << 9,
        kBarPositionValid = 1 << 11,
        kCycleValid = 1 << 12,
        kTempoValid = 1 << 10,
        kTimeSigValid = 1 << 13,
        kChordValid = 1 << 18,
        kSmpteValid = 1 << 14,
        kClockValid = 1 << 15,
    };
    uint32 state;
    double sampleRate;
    TSamples projectTimeSamples;
    int64 systemTime;
    TSamples continousTimeSamples;
    TQuarterNotes projectTimeMusic;
    // The start of the current bar, in quarter notes like the other musical positions: at 10.5 in
    // 4/4 this is 8.
    TQuarterNotes barPositionMusic;
    TQuarterNotes cycleStartMusic;
    TQuarterNotes cycleEndMusic;
    double tempo;
    int32 timeSigNumerator;
    int32 timeSigDenominator;
    Chord chord;
    int32 smpteOffsetSubframes;
    FrameRate frameRate;
    int32 samplesToNextClock;
};

// numInputs and numOutputs count buses, not channels; the channels are counted within each
// AudioBusBuffers. A call with numSamples 0 is legal and delivers parameter changes without
// rendering audio.
struct ProcessData {
    int32 processMode;
    int32 symbolicSampleSize;
    int32 numSamples;
    int32 numInputs;
    int32 numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    IEventList* inputEvents;
    IEventList* outputEvents;
    ProcessContext* processContext;
};

// Nothing in these two is wider than 4 bytes, so they need no check per ABI.
static_assert(sizeof(Chord) == 4 && sizeof(FrameRate) == 8);
#if defined(__x86_64__)
static_assert(sizeof(ProcessSetup) == 24 && offsetof(ProcessSetup, sampleRate) == 16);
// The 64-bit flags must start on a multiple of 8 here, which leaves 4 bytes of padding after
// numChannels.
static_assert(sizeof(AudioBusBuffers) == 24 && offsetof(AudioBusBuffers, silenceFlags) == 8 &&
              offsetof(AudioBusBuffers, channelBuffers32) == 16);
// The first 4-byte gap follows state; the last field ends at 108 and is padded to 112.
static_assert(sizeof(ProcessContext) == 112 && offsetof(ProcessContext, sampleRate) == 8 &&
              offsetof(ProcessContext, tempo) == 72 && offsetof(ProcessContext, chord) == 88 &&
              offsetof(ProcessContext, frameRate) == 96 && offsetof(ProcessContext, samplesToNextClock) == 104);
// Five integers end at 20, padding moves the pointers to 24, and seven of them reach 80.
static_assert(sizeof(ProcessData) == 80 && offsetof(ProcessData, inputs) == 24 &&
              offsetof(ProcessData, processContext) == 72);
#elif defined(__i386__)
static_assert(sizeof(ProcessSetup) == 20 && offsetof(ProcessSetup, sampleRate) == 12);
static_assert(sizeof(AudioBusBuffers) == 16 && offsetof(AudioBusBuffers, silenceFlags) == 4 &&
              offsetof(AudioBusBuffers, channelBuffers32) == 12);
// With 4-byte alignment both gaps vanish, so the fields after state sit 4 lower and the record
// ends at 104.
static_assert(sizeof(ProcessContext) == 104 && offsetof(ProcessContext, sampleRate) == 4 &&
              offsetof(ProcessContext, tempo) == 68 && offsetof(ProcessContext, chord) == 84 &&
              offsetof(ProcessContext, frameRate) == 92 && offsetof(ProcessContext, samplesToNextClock) == 100);
static_assert(sizeof(ProcessData) == 48 && offsetof(ProcessData, inputs) == 20 &&
              offsetof(ProcessData, processContext) == 44);
#endif

// The usual order is setupProcessing, setActive on the component, setProcessing, then process.
// setBusArrangements takes one mask per bus. After a refusal the host can read with
// getBusArrangement what the plug-in uses instead. A latency change is announced through
// kLatencyChanged, after which getLatencySamples is read again.
class IAudioProcessor : public FUnknown {
public:
    virtual tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                       int32 numOuts) = 0;
    virtual tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) = 0;
    virtual tresult canProcessSampleSize(int32 symbolicSampleSize) = 0;
    virtual uint32 getLatencySamples() = 0;
    virtual tresult setupProcessing(ProcessSetup& setup) = 0;
    virtual tresult setProcessing(TBool state) = 0;
    virtual tresult process(ProcessData& data) = 0;
    virtual uint32 getTailSamples() = 0;
};

// A connection works one way, so joining component and controller takes two connect calls, one on
// each side with the other as argument.
class IConnectionPoint : public FUnknown {
public:
    virtual tresult connect(IConnectionPoint* other) = 0;
    virtual tresult disconnect(IConnectionPoint* other) = 0;
    virtual tresult notify(IMessage* message) = 0;
};

struct ParameterInfo {
    enum ParameterFlags : int32 {
        kNoFlags = 0,
        kCanAutomate = 1 << 0,
        kIsReadOnly = 1 << 1,
        kIsWrapAround = 1 << 2,
        kIsList = 1 << 3,
        kIsHidden = 1 << 4,
        kIsProgramChange = 1 << 15,
        kIsBypass = 1 << 16,
    };
    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    // Counts steps, not values: 0 is continuous, 1 a switch, and 3 gives four values at 0, 1/3,
    // 2/3 and 1 of the normalized range.
    int32 stepCount;
    ParamValue defaultNormalizedValue;
    UnitID unitId;
    int32 flags;
};
// The three texts end at 772 and stepCount at 776, a multiple of 8, so the double needs no padding
// on either ABI.
static_assert(sizeof(ParameterInfo) == 792 && offsetof(ParameterInfo, stepCount) == 772 &&
              offsetof(ParameterInfo, defaultNormalizedValue) == 776 && offsetof(ParameterInfo, flags) == 788);

// One gesture on a parameter is beginEdit, any number of performEdit calls and endEdit, all with
// the same id. This is how a change made in the editor reaches the host.
class IComponentHandler : public FUnknown {
public:
    virtual tresult beginEdit(ParamID id) = 0;
    virtual tresult performEdit(ParamID id, ParamValue valueNormalized) = 0;
    virtual tresult endEdit(ParamID id) = 0;
    virtual tresult restartComponent(int32 flags) = 0;
};

class IComponentHandler2 : public FUnknown {
public:
    virtual tresult setDirty(TBool state) = 0;
    virtual tresult requestOpenEditor(FIDString name) = 0;
    // Brackets the gestures of several parameters so that the host can treat them as one edit.
    virtual tresult startGroupEdit() = 0;
    virtual tresult finishGroupEdit() = 0;
};

// The context menu's own interface belongs with the parameter context menus.
class IContextMenu;

class IComponentHandler3 : public FUnknown {
public:
    // A null paramID asks for a menu that belongs to no particular parameter.
    virtual IContextMenu* createContextMenu(IPlugView* plugView, ParamID const* paramID) = 0;
};

class IEditController : public IPluginBase {
public:
    virtual tresult setComponentState(IBStream* state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;
    virtual int32 getParameterCount() = 0;
    virtual tresult getParameterInfo(int32 paramIndex, ParameterInfo& info) = 0;
    // The text goes into the caller's buffer of 128 units. An array parameter decays to a pointer,
    // so neither the compiler nor the callee can check its length.
    virtual tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) = 0;
    virtual tresult getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) = 0;
    virtual ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
    virtual ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
    virtual ParamValue getParamNormalized(ParamID id) = 0;
    // Moves a parameter from the host's side, the opposite direction to performEdit.
    virtual tresult setParamNormalized(ParamID id, ParamValue value) = 0;
    virtual tresult setComponentHandler(IComponentHandler* handler) = 0;
    virtual IPlugView* createView(FIDString name) = 0;
};

class IEditController2 : public FUnknown {
public:
    virtual tresult setKnobMode(KnobMode mode) = 0;
    // With onlyCheck set, the plug-in only answers whether it has help to show and opens nothing.
    virtual tresult openHelp(TBool onlyCheck) = 0;
    virtual tresult openAboutBox(TBool onlyCheck) = 0;
};

class IEditControllerHostEditing : public FUnknown {
public:
    virtual tresult beginEditFromHost(ParamID paramID) = 0;
    virtual tresult endEditFromHost(ParamID paramID) = 0;
};

// Units form a tree through parentUnitId, with kRootUnitId at its top.
struct UnitInfo {
    UnitID id;
    UnitID parentUnitId;
    String128 name;
    ProgramListID programListId;
};
static_assert(sizeof(UnitInfo) == 268 && offsetof(UnitInfo, programListId) == 264);

struct ProgramListInfo {
    ProgramListID id;
    String128 name;
    int32 programCount;
};
static_assert(sizeof(ProgramListInfo) == 264);

// Units and lists are enumerated by index, but the other calls take the id found in the record,
// and the two need not be equal.
class IUnitInfo : public FUnknown {
public:
    virtual int32 getUnitCount() = 0;
    virtual tresult getUnitInfo(int32 unitIndex, UnitInfo& info) = 0;
    virtual int32 getProgramListCount() = 0;
    virtual tresult getProgramListInfo(int32 listIndex, ProgramListInfo& info) = 0;
    virtual tresult getProgramName(ProgramListID listId, int32 programIndex, String128 name) = 0;
    virtual tresult getProgramInfo(ProgramListID listId, int32 programIndex, CString attributeId,
                                   String128 attributeValue) = 0;
    virtual tresult hasProgramPitchNames(ProgramListID listId, int32 programIndex) = 0;
    virtual tresult getProgramPitchName(ProgramListID listId, int32 programIndex, int16 midiPitch, String128 name) = 0;
    virtual UnitID getSelectedUnit() = 0;
    virtual tresult selectUnit(UnitID unitId) = 0;
    virtual tresult getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32 channel, UnitID& unitId) = 0;
    // The first argument has two readings: with programIndex 0 or above it is a program list, with
    // a negative one it is a unit.
    virtual tresult setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data) = 0;
};

class IUnitData : public FUnknown {
public:
    virtual tresult unitDataSupported(UnitID unitID) = 0;
    virtual tresult getUnitData(UnitID unitId, IBStream* data) = 0;
    virtual tresult setUnitData(UnitID unitId, IBStream* data) = 0;
};

class IProgramListData : public FUnknown {
public:
    virtual tresult programDataSupported(ProgramListID listId) = 0;
    virtual tresult getProgramData(ProgramListID listId, int32 programIndex, IBStream* data) = 0;
    virtual tresult setProgramData(ProgramListID listId, int32 programIndex, IBStream* data) = 0;
};

struct NoteExpressionValueDescription {
    NoteExpressionValue defaultValue;
    NoteExpressionValue minimum;
    NoteExpressionValue maximum;
    int32 stepCount;
};

struct NoteExpressionTypeInfo {
    enum NoteExpressionTypeFlags : int32 {
        kIsBipolar = 1 << 0,
        kIsOneShot = 1 << 1,
        kIsAbsolute = 1 << 2,
        kAssociatedParameterIDValid = 1 << 3,
    };
    NoteExpressionTypeID typeId;
    String128 title;
    String128 shortTitle;
    String128 units;
    int32 unitId;
    NoteExpressionValueDescription valueDesc;
    // Meaningful only when flags has kAssociatedParameterIDValid.
    ParamID associatedParameterId;
    int32 flags;
};
#if defined(__x86_64__)
static_assert(sizeof(NoteExpressionValueDescription) == 32);
// The description is 28 bytes rounded up to 32 for its doubles, so the parameter id lands at 808
// and flags at 812.
static_assert(sizeof(NoteExpressionTypeInfo) == 816 && offsetof(NoteExpressionTypeInfo, valueDesc) == 776 &&
              offsetof(NoteExpressionTypeInfo, flags) == 812);
#elif defined(__i386__)
static_assert(sizeof(NoteExpressionValueDescription) == 28);
static_assert(sizeof(NoteExpressionTypeInfo) == 812 && offsetof(NoteExpressionTypeInfo, valueDesc) == 776 &&
              offsetof(NoteExpressionTypeInfo, flags) == 808);
#endif

// An index below the count leads to a record, and the typeId in that record is what the two text
// conversions expect. Both are specific to one bus and channel.
class INoteExpressionController : public FUnknown {
public:
    virtual int32 getNoteExpressionCount(int32 busIndex, int16 channel) = 0;
    virtual tresult getNoteExpressionInfo(int32 busIndex, int16 channel, int32 noteExpressionIndex,
                                          NoteExpressionTypeInfo& info) = 0;
    virtual tresult getNoteExpressionStringByValue(int32 busIndex, int16 channel, NoteExpressionTypeID id,
                                                   NoteExpressionValue valueNormalized, String128 string) = 0;
    virtual tresult getNoteExpressionValueByString(int32 busIndex, int16 channel, NoteExpressionTypeID id,
                                                   TChar const* string, NoteExpressionValue& valueNormalized) = 0;
};

// Controller moves reach a plug-in as parameter changes, so the host asks here which parameter a
// controller drives. It must ask again after kMidiCCAssignmentChanged. The number may also be
// kAfterTouch or kPitchBend.
class IMidiMapping : public FUnknown {
public:
    virtual tresult getMidiControllerAssignment(int32 busIndex, int16 channel, CtrlNumber midiControllerNumber,
                                                ParamID& id) = 0;
};

namespace ChannelContext {
class IInfoListener : public FUnknown {
public:
    // Track properties arrive as keyed attributes, so a listener looks up the ids it knows and
    // must cope with one that is absent.
    virtual tresult setChannelContextInfos(IAttributeList* list) = 0;
};
} // namespace ChannelContext

} // namespace Vst
} // namespace Steinberg
