// The control block of our logging VST 3 test module, shared by the module and the tests: the test sets
// up what the module answers, the module logs every call the host makes (queries included, reference
// counting left out) as one line each. Plain data only: the module speaks to the host through plain
// function-pointer tables in slot order, so that a slot or layout mistake on either side shows.
#pragma once

#include <cstdint>

struct Vst3TestBus {
    int32_t channelCount;
    uint64_t arrangement;
    int32_t busType;
    char name[32];
};

struct Vst3TestState {
    static constexpr int MAX_LINES = 1024;
    static constexpr int LINE_BYTES = 240;
    static constexpr int MAX_BUSES = 8;

    // ---- set by the test (testReset gives the defaults)
    char vendor[64];
    int32_t audioInputCount;
    int32_t audioOutputCount;
    int32_t eventInputCount;
    int32_t eventOutputCount;
    Vst3TestBus audioInputs[MAX_BUSES];
    Vst3TestBus audioOutputs[MAX_BUSES];
    int32_t setActiveTrueResult;
    int32_t setupProcessingResult;
    int32_t controllerClassIdResult;
    int32_t latencySamples;
    int32_t offersAudioInterfaceListener;
    int32_t offersChannelInfoListener;
    // createView("editor") makes a view; its onSize asks for another size once.
    int32_t offersView;
    int32_t resizeAgainInOnSize;
    // ---- recorded by the module
    int32_t lineCount;
    char lines[MAX_LINES][LINE_BYTES];
    // Objects of the module alive now.
    int32_t liveObjects;
    // The context the last component was initialised with (the host's FUnknown face), and the handler
    // its controller was given, without references.
    void* hostContext;
    void* componentHandler;
    // The frame the last view was given.
    void* plugFrame;
};

using Vst3TestStateProc = Vst3TestState* (*)();
using Vst3TestResetProc = void (*)();
// Calls through the host's tables: getName (slot 3 of IHostApplication), createInstance (slot 4),
// queryInterface (slot 0) of the host context.
using Vst3TestHostGetNameProc = int32_t (*)(char16_t* name);
using Vst3TestHostCreateInstanceProc = int32_t (*)(char const* cid, char const* iid, void** object);
using Vst3TestHostQueryProc = int32_t (*)(char const* iid, void** object);
// A slot of any interface: no argument, one 32-bit argument, a 32-bit and a double argument.
using Vst3TestCallProc = int32_t (*)(void* object, int slot);
using Vst3TestCallU32Proc = int32_t (*)(void* object, int slot, uint32_t value);
using Vst3TestCallPointersProc = int32_t (*)(void* object, int slot, void* first, void* second);
using Vst3TestCallU32DoubleProc = int32_t (*)(void* object, int slot, uint32_t value, double number);
