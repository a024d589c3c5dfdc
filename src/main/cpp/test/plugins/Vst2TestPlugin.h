// The control block of our recording VST 2 test plug-ins, shared by the plug-in modules and the tests:
// the test sets up what the plug-in answers, the plug-in records what the host asked of it. Each module
// has one block (the tests reach it through the module's exported testState); every effect of the module
// shares it. Plain data only, so that both sides agree on it without linking anything.
#pragma once

#include "src/main/cpp/vst2/Vst2Interface.h"

#include <cstdint>

struct Vst2TestCall {
    int32_t opcode;
    int32_t index;
    int64_t value;
    float opt;
    // The text the call carried (effCanDo, effSetProgramName), else empty.
    char text[48];
};

struct Vst2TestState {
    static constexpr int MAX_CALLS = 2048;
    static constexpr int MAX_PARAMS = 64;
    static constexpr int MAX_PROGRAMS = 8;

    // ---- set by the test (the module's defaults come from its kind)
    int32_t flags;
    int32_t numParams;
    int32_t numPrograms;
    int32_t numInputs;
    int32_t numOutputs;
    int32_t uniqueID;
    int32_t version;
    int32_t initialDelay;
    int32_t category;
    VstIntPtr tailSize;
    // Answers to effCanDo.
    int32_t canReceiveMidi;
    int32_t canSendMidi;
    int32_t canReceiveSysex;
    int32_t canPresetFileLoading;
    int32_t canPresetContainerFileLoading;
    // Outputs described by pin properties (stereo pins), -1: none answers 1.
    int32_t describedOutputPins;
    // The parameter effCanBeAutomated refuses; -1: none.
    int32_t refusedParameter;
    char effectName[64];
    char vendor[64];
    char keyName[64];
    int32_t hasRect;
    ERect rect;
    // What effGetChunk answers.
    int32_t chunkSize;
    uint8_t chunk[256];
    // What the preset extensions answer, and the message they leave.
    VstIntPtr presetAnswer;
    char presetMessage[128];
    // Sent through audioMasterProcessEvents inside every processReplacing call.
    int32_t outputEventCount;
    VstMidiEvent outputEvents[4];
    int32_t sendOutputSysex;

    // ---- recorded by the plug-in
    Vst2TestCall calls[MAX_CALLS];
    int32_t callCount;
    float params[MAX_PARAMS];
    int32_t program;
    char programNames[MAX_PROGRAMS][32];
    int32_t processEventsCalls;
    int32_t lastEventCount;
    VstMidiEvent lastMidi[256];
    int32_t lastSysexCount;
    VstMidiSysexEvent lastSysex;
    uint8_t lastSysexBytes[16];
    VstTimeInfo lastTime;
    int32_t timeWasNull;
    int32_t lastProcessLevel;
    int32_t processReplacingCalls;
    int32_t processCalls;
    // The first output sample as the accumulating process found it.
    float outputBeforeProcess;
    int32_t lastSetChunkIndex;
    int32_t lastSetChunkSize;
    uint8_t lastSetChunk[512];
};

extern "C" {
using Vst2TestStateProc = Vst2TestState* (*)();
// Calls the host callback the module was given, for the last effect it made.
using Vst2TestCallHostProc = VstIntPtr (*)(int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt);
// Puts the block back to the module's defaults.
using Vst2TestResetProc = void (*)();
}
