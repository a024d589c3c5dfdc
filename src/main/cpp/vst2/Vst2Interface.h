// The parts of the VST 2.4 plug-in interface the host uses, declared from the published interface
// description: the effect structure a module's entry point returns, its magic, the callback types, the
// records exchanged through the dispatcher and the host callback, and the opcodes, flags and constants.
// The layouts are the plug-ins' (pinned below for x86-64 and for i386, the 32-bit plug-in host).
#pragma once

#include <cstddef>
#include <cstdint>

// Sets out the binary contract between this host and a VST 2.4 module. The host passes its
// audioMasterCallback to the module's entry point and gets an AEffect back. From then on it drives
// the plug-in through the function pointers in that structure, mostly the dispatcher with a
// Vst2EffectOpcode, while the plug-in calls back with a Vst2HostOpcode. The opcode decides what
// index, value, ptr and opt mean and which of the records below ptr refers to. The assertions at
// the end stop the build when a field moves, since compiled plug-ins read these bytes directly.
struct AEffect;

using VstIntPtr = intptr_t;
using audioMasterCallback = VstIntPtr (*)(AEffect* effect, int32_t opcode, int32_t index, VstIntPtr value, void* ptr,
                                          float opt);
using AEffectDispatcherProc = VstIntPtr (*)(AEffect* effect, int32_t opcode, int32_t index, VstIntPtr value, void* ptr,
                                            float opt);
using AEffectProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs, int32_t sampleFrames);
using AEffectProcessDoubleProc = void (*)(AEffect* effect, double** inputs, double** outputs, int32_t sampleFrames);
using AEffectSetParameterProc = void (*)(AEffect* effect, int32_t index, float parameter);
using AEffectGetParameterProc = float (*)(AEffect* effect, int32_t index);
// The module's exported "VSTPluginMain" (or "main").
using Vst2EntryProc = AEffect* (*)(audioMasterCallback host);

// 'VstP'
constexpr int32_t kEffectMagic = 0x56737450;

// Requests from the host to the plug-in. The numbers are part of the binary interface, so they are
// written out and have gaps (9 and 16 to 18, for instance); renumbering one would send plug-ins a
// different request.
enum Vst2EffectOpcode : int32_t {
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,
    effGetProgram = 3,
    effSetProgramName = 4,
    effGetProgramName = 5,
    effGetParamLabel = 6,
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    // The value argument is 1 to switch processing on and 0 to switch it off.
    effMainsChanged = 12,
    effEditGetRect = 13,
    effEditOpen = 14,
    effEditClose = 15,
    effEditIdle = 19,
    effGetChunk = 23,
    effSetChunk = 24,
    effProcessEvents = 25,
    effCanBeAutomated = 26,
    effString2Parameter = 27,
    // The index argument selects the program, so a name can be read without changing the current
    // program.
    effGetProgramNameIndexed = 29,
    effGetInputProperties = 33,
    effGetOutputProperties = 34,
    effGetPlugCategory = 35,
    effOfflineNotify = 38,
    effOfflinePrepare = 39,
    effOfflineRun = 40,
    effProcessVarIo = 41,
    effSetSpeakerArrangement = 42,
    effSetBypass = 44,
    effGetEffectName = 45,
    effGetVendorString = 47,
    effGetProductString = 48,
    effGetVendorVersion = 49,
    effVendorSpecific = 50,
    // The question is a string in ptr. 1 means yes, -1 no and 0 that the plug-in does not know.
    effCanDo = 51,
    // 0 means the plug-in gives no answer and 1 that it has no tail; larger values are a length in
    // samples.
    effGetTailSize = 52,
    effIdle = 53,
    effGetParameterProperties = 56,
    effGetVstVersion = 58,
    effEditKeyDown = 59,
    effEditKeyUp = 60,
    effSetEditKnobMode = 61,
    effGetMidiProgramName = 62,
    effGetCurrentMidiProgram = 63,
    effGetMidiProgramCategory = 64,
    effHasMidiProgramsChanged = 65,
    effGetMidiKeyName = 66,
    effBeginSetProgram = 67,
    effEndSetProgram = 68,
    effGetSpeakerArrangement = 69,
    // Each call returns the id of the next plug-in in a shell and writes its name to ptr; 0 ends
    // the list.
    effShellGetNextPlugin = 70,
    effStartProcess = 71,
    effStopProcess = 72,
    effSetTotalSampleToProcess = 73,
    effSetPanLaw = 74,
    effBeginLoadBank = 75,
    effBeginLoadProgram = 76,
    effSetProcessPrecision = 77,
    effGetNumMidiInputChannels = 78,
    effGetNumMidiOutputChannels = 79,
};

// Requests from the plug-in to the host, numbered in a range of their own: 2 means something
// different here than in Vst2EffectOpcode.
enum Vst2HostOpcode : int32_t {
    audioMasterAutomate = 0,
    audioMasterVersion = 1,
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
    audioMasterPinConnected = 4,
    audioMasterWantMidi = 6,
    // The answer is a pointer to a VstTimeInfo, returned as an integer.
    audioMasterGetTime = 7,
    audioMasterProcessEvents = 8,
    audioMasterSetTime = 9,
    audioMasterTempoAt = 10,
    audioMasterGetNumAutomatableParameters = 11,
    audioMasterGetParameterQuantization = 12,
    audioMasterIOChanged = 13,
    audioMasterNeedIdle = 14,
    // The index argument carries the width and the value argument the height.
    audioMasterSizeWindow = 15,
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetInputLatency = 18,
    audioMasterGetOutputLatency = 19,
    audioMasterGetPreviousPlug = 20,
    audioMasterGetNextPlug = 21,
    audioMasterWillReplaceOrAccumulate = 22,
    audioMasterGetCurrentProcessLevel = 23,
    audioMasterGetAutomationState = 24,
    audioMasterOfflineStart = 25,
    audioMasterOfflineRead = 26,
    audioMasterOfflineWrite = 27,
    audioMasterOfflineGetCurrentPass = 28,
    audioMasterOfflineGetCurrentMetaPass = 29,
    audioMasterSetOutputSampleRate = 30,
    audioMasterGetOutputSpeakerArrangement = 31,
    audioMasterGetVendorString = 32,
    audioMasterGetProductString = 33,
    audioMasterGetVendorVersion = 34,
    audioMasterVendorSpecific = 35,
    audioMasterSetIcon = 36,
    audioMasterCanDo = 37,
    audioMasterGetLanguage = 38,
    audioMasterOpenWindow = 39,
    audioMasterCloseWindow = 40,
    audioMasterGetDirectory = 41,
    audioMasterUpdateDisplay = 42,
    audioMasterBeginEdit = 43,
    // Highest host opcode; Vst2PluginInstance.cpp takes it as the upper bound of what it answers.
    audioMasterEndEdit = 44,
};

// The values also index the table of names in Vst2PluginInstance::getCategory, so the two must
// stay in the same order.
enum Vst2PlugCategory : int32_t {
    kPlugCategUnknown = 0,
    kPlugCategEffect = 1,
    kPlugCategSynth = 2,
    kPlugCategAnalysis = 3,
    kPlugCategMastering = 4,
    kPlugCategSpacializer = 5,
    kPlugCategRoomFx = 6,
    kPlugSurroundFx = 7,
    kPlugCategRestoration = 8,
    kPlugCategOfflineProcess = 9,
    // A module that holds several plug-ins; listDeviceIds asks such an effect for the ids inside
    // it.
    kPlugCategShell = 10,
    kPlugCategGenerator = 11,
};

// Bits of AEffect::flags, set by the plug-in.
enum Vst2EffectFlags : int32_t {
    effFlagsHasEditor = 1 << 0,
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    // Decides in computeOutcome whether a plug-in that gives no tail length may be taken as
    // silent.
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsCanDoubleReplacing = 1 << 12,
};

// Tells a plug-in which kind of thread it is calling from.
enum Vst2ProcessLevel : int32_t {
    kVstProcessLevelUnknown = 0,
    kVstProcessLevelUser = 1,
    kVstProcessLevelRealtime = 2,
    kVstProcessLevelPrefetch = 3,
    kVstProcessLevelOffline = 4,
};

constexpr int32_t kVstLangEnglish = 1;

// Value of the type field that starts each event record; it must be checked before a VstEvent is
// cast to one of the specific records.
enum Vst2EventType : int32_t {
    kVstMidiType = 1,
    kVstSysExType = 6,
};

// Transport bits describe state, while the Valid bits say which fields of VstTimeInfo hold
// something meaningful. A field whose Valid bit is clear may still contain a fallback number.
enum Vst2TimeInfoFlags : int32_t {
    kVstTransportChanged = 1,
    kVstTransportPlaying = 1 << 1,
    kVstTransportCycleActive = 1 << 2,
    kVstTransportRecording = 1 << 3,
    kVstAutomationWriting = 1 << 6,
    kVstAutomationReading = 1 << 7,
    kVstNanosValid = 1 << 8,
    kVstPpqPosValid = 1 << 9,
    kVstTempoValid = 1 << 10,
    kVstBarsValid = 1 << 11,
    kVstCyclePosValid = 1 << 12,
    kVstTimeSigValid = 1 << 13,
    kVstSmpteValid = 1 << 14,
    kVstClockValid = 1 << 15,
};

enum Vst2PinFlags : int32_t {
    kVstPinIsActive = 1 << 0,
    // The pin and the one after it form a stereo pair, so a walk over the pins has to advance by
    // two.
    kVstPinIsStereo = 1 << 1,
    kVstPinUseSpeaker = 1 << 2,
};

// Says which members of VstParameterProperties the plug-in filled in; the other members should not
// be relied on.
enum Vst2ParameterFlags : int32_t {
    kVstParameterIsSwitch = 1 << 0,
    kVstParameterUsesIntegerMinMax = 1 << 1,
    kVstParameterUsesFloatStep = 1 << 2,
    kVstParameterUsesIntStep = 1 << 3,
    kVstParameterSupportsDisplayIndex = 1 << 4,
    kVstParameterSupportsDisplayCategory = 1 << 5,
    kVstParameterCanRamp = 1 << 6,
};

// Key modifiers as plug-ins expect them. The host's own bits are arranged differently and are
// translated by vstModifiers.
enum Vst2KeyModifier : int32_t {
    MODIFIER_SHIFT = 1 << 0,
    MODIFIER_ALTERNATE = 1 << 1,
    MODIFIER_COMMAND = 1 << 2,
    MODIFIER_CONTROL = 1 << 3,
};

// The module creates this structure and the host works on it in place. Field order and widths are
// fixed by existing plug-ins, so nothing may be added, removed or reordered.
struct AEffect {
    // Compared with kEffectMagic before any other field is used.
    int32_t magic;
    AEffectDispatcherProc dispatcher;
    AEffectProcessProc process; // deprecated accumulating process
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;
    int32_t numPrograms;
    int32_t numParams;
    int32_t numInputs;
    int32_t numOutputs;
    int32_t flags;
    // Belongs to the host: it holds the address of the Vst2PluginInstance, which is how a callback
    // finds its instance.
    VstIntPtr resvd1;
    VstIntPtr resvd2;
    // Delay of the plug-in in samples; computeOutcome adds it to the tail length.
    int32_t initialDelay;
    int32_t realQualities;
    int32_t offQualities;
    float ioRatio;
    void* object;
    void* user;
    int32_t uniqueID;
    int32_t version;
    AEffectProcessProc processReplacing;
    AEffectProcessDoubleProc processDoubleReplacing;
    // Padding that brings the structure to its full size: 136 + 56 = 192 bytes on x86-64 and 88 +
    // 56 = 144 on i386.
    char future[56];
};

// Edges rather than a size, so the width is right minus left and the height bottom minus top.
struct ERect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

// Common head of the event records: type, byteSize, deltaFrames and flags lie at the same offsets
// in the MIDI and sysex records, which allows the casts between them.
struct VstEvent {
    int32_t type;
    int32_t byteSize;
    int32_t deltaFrames;
    int32_t flags;
    char data[16];
};

// The list handed to effProcessEvents: the header is followed by as many pointers as the host made room
// for (the two here are the declared minimum).
struct VstEvents {
    // Number of pointers in use, which may be greater than the two declared in events.
    int32_t numEvents;
    VstIntPtr reserved;
    VstEvent* events[2];
};

struct VstMidiEvent {
    int32_t type;
    int32_t byteSize;
    // Position of the event in samples from the start of the block.
    int32_t deltaFrames;
    int32_t flags;
    int32_t noteLength;
    int32_t noteOffset;
    // A short MIDI message takes up to three bytes; the fourth stays zero.
    char midiData[4];
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

// Holds pointers, so its size differs between the two targets, unlike the MIDI record.
struct VstMidiSysexEvent {
    int32_t type;
    int32_t byteSize;
    int32_t deltaFrames;
    int32_t flags;
    int32_t dumpBytes;
    VstIntPtr resvd1;
    // Points at dumpBytes bytes kept elsewhere, which have to stay in place while the plug-in
    // handles the event.
    char* sysexDump;
    VstIntPtr resvd2;
};

// Positions are in quarter notes except samplePos, which is in samples, and nanoSeconds.
struct VstTimeInfo {
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    int32_t timeSigNumerator;
    int32_t timeSigDenominator;
    int32_t smpteOffset;
    int32_t smpteFrameRate;
    int32_t samplesToNextClock;
    int32_t flags;
};

// Describes one channel; the host clears it before asking, so text and flags the plug-in leaves
// alone read as empty.
struct VstPinProperties {
    char label[64];
    int32_t flags;
    int32_t arrangementType;
    char shortLabel[8];
    char future[48];
};

struct VstParameterProperties {
    float stepFloat;
    float smallStepFloat;
    float largeStepFloat;
    char label[64];
    int32_t flags;
    int32_t minInteger;
    int32_t maxInteger;
    int32_t stepInteger;
    int32_t largeStepInteger;
    char shortLabel[8];
    int16_t displayIndex;
    int16_t category;
    int16_t numParametersInCategory;
    int16_t reserved;
    char categoryLabel[24];
    char future[16];
};

struct VstPatchChunkInfo {
    int32_t version;
    int32_t pluginUniqueID;
    int32_t pluginVersion;
    int32_t numElements;
    char future[48];
};

// Ends in two bytes of padding: 4 + 1 + 1 makes 6, rounded up to 8 by the alignment of character.
struct VstKeyCode {
    int32_t character;
    unsigned char virt;
    unsigned char modifier;
};

// The host sets thisProgramIndex before the call and the plug-in fills in the rest.
struct MidiProgramName {
    int32_t thisProgramIndex;
    char name[64];
    char midiProgram;
    char midiBankMsb;
    char midiBankLsb;
    char reserved;
    int32_t parentCategoryIndex;
    int32_t flags;
};

struct MidiProgramCategory {
    int32_t thisCategoryIndex;
    char name[64];
    int32_t parentCategoryIndex;
    int32_t flags;
};

struct MidiKeyName {
    int32_t thisProgramIndex;
    int32_t thisKeyNumber;
    char keyName[64];
    int32_t reserved;
    int32_t flags;
};

// Sizes that do not depend on the pointer width.
static_assert(sizeof(ERect) == 8 && sizeof(VstEvent) == 32 && sizeof(VstMidiEvent) == 32);
static_assert(offsetof(VstMidiEvent, midiData) == 24 && offsetof(VstMidiEvent, detune) == 28);
// Eight doubles come first, 64 bytes, followed by six 32-bit integers, 24 bytes; with no gap
// between them the total is 88 on both targets.
static_assert(sizeof(VstTimeInfo) == 88 && offsetof(VstTimeInfo, timeSigNumerator) == 64);
static_assert(offsetof(VstTimeInfo, flags) == 84);
static_assert(sizeof(VstPinProperties) == 128 && offsetof(VstPinProperties, flags) == 64);
// Three floats and the 64-byte label put flags at 12 + 64 = 76.
static_assert(sizeof(VstParameterProperties) == 152 && offsetof(VstParameterProperties, flags) == 76);
static_assert(offsetof(VstParameterProperties, categoryLabel) == 112);
static_assert(sizeof(VstPatchChunkInfo) == 64 && sizeof(VstKeyCode) == 8);
static_assert(sizeof(MidiProgramName) == 80 && offsetof(MidiProgramName, midiProgram) == 68);
static_assert(sizeof(MidiProgramCategory) == 76 && sizeof(MidiKeyName) == 80);
static_assert(offsetof(MidiKeyName, keyName) == 8);

#if defined(__x86_64__)
static_assert(sizeof(AEffect) == 192);
// The 4-byte magic is padded to 8 and four 8-byte pointers follow, which gives 8 + 32 = 40.
static_assert(offsetof(AEffect, numPrograms) == 40 && offsetof(AEffect, flags) == 56);
static_assert(offsetof(AEffect, resvd1) == 64 && offsetof(AEffect, initialDelay) == 80);
static_assert(offsetof(AEffect, object) == 96 && offsetof(AEffect, uniqueID) == 112);
static_assert(offsetof(AEffect, processReplacing) == 120 && offsetof(AEffect, future) == 136);
static_assert(sizeof(VstMidiSysexEvent) == 48 && offsetof(VstMidiSysexEvent, sysexDump) == 32);
static_assert(offsetof(VstEvents, events) == 16);
#elif defined(__i386__)
static_assert(sizeof(AEffect) == 144);
// Pointers take 4 bytes here and need no padding after magic, which gives 4 + 16 = 20.
static_assert(offsetof(AEffect, numPrograms) == 20 && offsetof(AEffect, flags) == 36);
static_assert(offsetof(AEffect, resvd1) == 40 && offsetof(AEffect, initialDelay) == 48);
static_assert(offsetof(AEffect, object) == 64 && offsetof(AEffect, uniqueID) == 72);
static_assert(offsetof(AEffect, processReplacing) == 80 && offsetof(AEffect, future) == 88);
static_assert(sizeof(VstMidiSysexEvent) == 32 && offsetof(VstMidiSysexEvent, sysexDump) == 24);
static_assert(offsetof(VstEvents, events) == 8);
#endif
