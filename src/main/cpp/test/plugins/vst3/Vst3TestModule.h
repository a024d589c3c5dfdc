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

// A parameter the controller lists.
struct Vst3TestParameter {
    uint32_t id;
    int32_t flags;
    int32_t stepCount;
    int32_t unitId;
    double defaultValue;
    char title[32];
};

// A MIDI controller (128 channel pressure, 129 pitch bend) the controller maps to a parameter.
struct Vst3TestMapping {
    int32_t bus;
    int32_t channel;
    int32_t controller;
    uint32_t id;
};

// An event as the processor saw it or is to send: type as published; channel, pitch and noteId of the
// note events; typeId of a note expression; value: velocity, pressure or the expression's value.
struct Vst3TestEvent {
    int32_t type;
    int32_t sampleOffset;
    int32_t channel;
    int32_t pitch;
    int32_t noteId;
    uint32_t typeId;
    double value;
    int32_t dataSize;
};

// One parameter's queue in a process call: its points' count and the last point.
struct Vst3TestQueue {
    uint32_t id;
    int32_t pointCount;
    int32_t lastOffset;
    double lastValue;
};

struct Vst3TestState {
    static constexpr int MAX_LINES = 1024;
    static constexpr int LINE_BYTES = 240;
    static constexpr int MAX_BUSES = 8;
    static constexpr int MAX_PARAMETERS = 16;
    static constexpr int MAX_MAPPINGS = 8;
    static constexpr int MAX_EVENTS = 64;
    static constexpr int MAX_QUEUES = 16;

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

    // ---- parameters, set by the test: the controller lists parameterCount parameters, the first
    // MAX_PARAMETERS from the table, the rest automatable with ids 1000 + index.
    int32_t parameterCount;
    Vst3TestParameter parameters[MAX_PARAMETERS];
    // What getParamNormalized answers for every id.
    double normalizedValue;
    int32_t stringByValueResult;
    char stringByValue[32];
    int32_t valueByStringResult;
    double valueByString;
    int32_t mappingCount;
    Vst3TestMapping mappings[MAX_MAPPINGS];
    // IUnitInfo: one root unit with this program list; programs named "Preset <i>" when programsNamed.
    int32_t offersUnitInfo;
    int32_t programListId;
    int32_t programsNamed;
    // INoteExpressionController on bus 0, channel 0: these types with this description.
    int32_t noteExpressionCount;
    uint32_t noteExpressionTypes[4];
    double noteExpressionDefault;
    double noteExpressionMinimum;
    double noteExpressionMaximum;
    // ---- the view, set by the test: its size and getSize's answer, whether it resizes, its size bounds
    // (none while the maximum width is 0), whether it answers the content-scale interface.
    int32_t viewWidth;
    int32_t viewHeight;
    int32_t viewGetSizeResult;
    int32_t viewResizable;
    int32_t viewMinimumWidth;
    int32_t viewMinimumHeight;
    int32_t viewMaximumWidth;
    int32_t viewMaximumHeight;
    int32_t viewScales;
    // Recorded: the parent the view was attached to.
    uint64_t attachedParent;
    // ---- the editor's run-loop handlers (the pipe's, the 5 ms and the 7 ms timer's), recorded: their
    // references beyond the module's own and their calls
    int32_t runLoopReferences[3];
    int32_t runLoopCalls[3];
    // ---- presets, set by the test: the component's preset-loading extensions and their answer; what
    // the controller's setState answers (0 kResultOk).
    int32_t offersPresetFileLoading;
    int32_t offersPresetContainerLoading;
    int32_t presetLoadingAccepts;
    int32_t controllerSetStateResult;
    int32_t failComponentGetState;
    // ---- processing, set by the test
    int32_t refuseSample32;
    uint32_t tailSamples;
    int32_t outputEventCount;
    Vst3TestEvent outputEvents[MAX_EVENTS];
    int32_t outputChangeCount;
    Vst3TestQueue outputChanges[MAX_QUEUES];
    // ---- the last process call, recorded by the module
    int32_t processCount;
    int32_t processMode;
    int32_t numSamples;
    uint64_t inputSilenceFlags;
    uint32_t contextState;
    double sampleRate;
    double tempo;
    int32_t timeSigNumerator;
    int32_t timeSigDenominator;
    double cycleStart;
    double cycleEnd;
    int64_t systemTime;
    double projectTimeMusic;
    int64_t projectTimeSamples;
    int32_t hadInputEvents;
    int32_t hadOutputEvents;
    int32_t inputEventCount;
    Vst3TestEvent inputEvents[MAX_EVENTS];
    int32_t inputQueueCount;
    Vst3TestQueue inputQueues[MAX_QUEUES];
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
using Vst3TestRunLoopRegisterProc = int32_t (*)();
using Vst3TestRunLoopPokeProc = void (*)();
using Vst3TestContextMenuProc = int32_t (*)(uint32_t id);
