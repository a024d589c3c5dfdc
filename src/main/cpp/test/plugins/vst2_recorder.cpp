// A recording VST 2 test plug-in, built as one module per kind (VST2_TEST_KIND): 0 parameters with
// programs and key names, 1 program chunks, 2 without effFlagsCanReplacing (the accumulating process
// only), 3 misbehaving (a test drives its calls into the host from any thread), 4 announcing both preset
// extensions. It answers from its control block (Vst2TestPlugin.h) and records every dispatcher call.
// Its audio: every output channel is its input channel (or silence) plus param 0.
#include "src/main/cpp/test/plugins/Vst2TestPlugin.h"

#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

// Plays a plug-in whose answers a test scripts and whose calls a test reads back, both through one
// static state block. The test gets the block from testState and sets it; VSTPluginMain then
// copies the counts, flags and ids into a new effect, while dispatch and the process functions
// read the block live on each call. All effects of the module share that block, including
// parameter values, current program and call log. testReset restores the defaults, and
// testCallHost sends a call to the host in the name of the newest effect.
#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

Vst2TestState state;
// Effect 65 gets the slot of effect 1 again, so no more than 64 may be in use at once.
constexpr int MAX_EFFECTS = 64;
AEffect effects[MAX_EFFECTS];
int effectCount = 0;
// The callback given with the newest effect; the process functions of older effects use it too.
audioMasterCallback host = nullptr;
AEffect* lastEffect = nullptr;

// Clears the call log, counters and parameter values along with the settings. Effects already made
// keep the counts and flags copied into them, and the host callback, the newest effect and an open
// editor are untouched.
void reset() {
    std::memset(&state, 0, sizeof state);
    state.numParams = 4;
    state.numPrograms = 3;
    state.numInputs = 2;
    state.numOutputs = 2;
    // Gives each kind its own id: kind 2 gets 0x51525333.
    state.uniqueID = 0x51525331 + VST2_TEST_KIND;
    state.version = 7;
    state.category = kPlugCategEffect;
    state.flags = effFlagsCanReplacing | effFlagsHasEditor;
    state.canReceiveMidi = 1;
    state.canSendMidi = 1;
    // With -1 no output pin is described, as each index from 0 up is beyond the limit of -2 in
    // dispatch. A value of 1 describes pins 0 and 1.
    state.describedOutputPins = -1;
    state.refusedParameter = -1;
    std::strcpy(state.effectName, "Recorder");
    std::strcpy(state.vendor, "Quenda Tests");
    std::strcpy(state.keyName, "Kick");
    state.presetAnswer = 1;
    for (int p = 0; p < Vst2TestState::MAX_PROGRAMS; ++p) {
        std::strcpy(state.programNames[p], "Program ");
        // "Program " has eight characters, so the letter replaces its terminator; the zero that
        // ends the name is left from the memset. Program 0 becomes "Program A".
        state.programNames[p][8] = static_cast<char>('A' + p);
    }
#if VST2_TEST_KIND == 1
    state.flags |= effFlagsProgramChunks;
    state.chunkSize = 5;
    std::memcpy(state.chunk, "chunk", 5);
#elif VST2_TEST_KIND == 2
    // VSTPluginMain sets the processReplacing pointer for this kind as well, so it is the missing
    // flag that tells the host to use process.
    state.flags &= ~effFlagsCanReplacing;
#elif VST2_TEST_KIND == 4
    state.canPresetFileLoading = 1;
    state.canPresetContainerFileLoading = 1;
#endif
}

// The block has its kind's defaults from the module's load on; a test changes them before it makes an
// effect.
bool const initialised = (reset(), true);

// The editor: a child window of the host's window on a connection of its own.
xcb_connection_t* editorConnection = nullptr;
// Has a meaning only while editorConnection is not null.
xcb_window_t editorWindow = 0;

// Creates the window in the host's and returns once the X server has handled the requests, so the
// host can find the child right after effEditOpen.
void openEditor(void* parent) {
    editorConnection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(editorConnection) != 0) {
        // xcb_connect returns an object even when it fails, and that too must be released. The
        // null afterwards makes closeEditor do nothing.
        xcb_disconnect(editorConnection);
        editorConnection = nullptr;
        return;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(editorConnection)).data;
    editorWindow = xcb_generate_id(editorConnection);
    auto const width = static_cast<uint16_t>(state.rect.right - state.rect.left);
    auto const height = static_cast<uint16_t>(state.rect.bottom - state.rect.top);
    // X refuses a window with a side of 0, so an empty rectangle, as after a reset, gives 10 by
    // 10.
    xcb_create_window(editorConnection, XCB_COPY_FROM_PARENT, editorWindow,
                      static_cast<xcb_window_t>(reinterpret_cast<uintptr_t>(parent)), 0, 0, width > 0 ? width : 10,
                      height > 0 ? height : 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(editorConnection, editorWindow);
    // The focus itself is of no interest: waiting for a reply sends the buffered requests and lets
    // the server work through them first.
    free(xcb_get_input_focus_reply(editorConnection, xcb_get_input_focus(editorConnection), nullptr));
}

// Resetting the connection to null makes a second close, or one without an open, harmless.
void closeEditor() {
    if (editorConnection == nullptr)
        return;
    xcb_destroy_window(editorConnection, editorWindow);
    xcb_flush(editorConnection);
    xcb_disconnect(editorConnection);
    editorConnection = nullptr;
}

// Appends to the log in order of arrival. Once MAX_CALLS entries are stored, later calls are
// dropped and the first ones stay.
void record(int32_t opcode, int32_t index, VstIntPtr value, char const* text, float opt) {
    if (state.callCount >= Vst2TestState::MAX_CALLS)
        return;
    Vst2TestCall& call = state.calls[state.callCount++];
    call.opcode = opcode;
    call.index = index;
    call.value = value;
    call.opt = opt;
    call.text[0] = 0;
    if (text != nullptr) {
        std::strncpy(call.text, text, sizeof call.text - 1);
        // strncpy writes no terminator when the text fills the field.
        call.text[sizeof call.text - 1] = 0;
    }
}

// The size is that of the whole field with its terminator: 9 lets through eight characters. Longer
// text is cut, and a null target is left alone.
void copyText(void* ptr, char const* text, size_t size) {
    if (ptr != nullptr) {
        size_t const length = strnlen(text, size - 1);
        std::memcpy(ptr, text, length);
        static_cast<char*>(ptr)[length] = 0;
    }
}

// The table is built from the block on each query, so a changed answer counts from the next one.
// Unknown strings get 0.
VstIntPtr canDo(char const* text) {
    struct Answer {
        char const* text;
        int32_t answer;
    } const answers[] = {{"receiveVstMidiEvent", state.canReceiveMidi},
                         {"sendVstMidiEvent", state.canSendMidi},
                         {"receiveVstSysexEvent", state.canReceiveSysex},
                         {"QuendaPresetFileLoading", state.canPresetFileLoading},
                         {"QuendaPresetContainerFileLoading", state.canPresetContainerFileLoading}};
    for (Answer const& a : answers) {
        if (std::strcmp(a.text, text) == 0)
            return a.answer;
    }
    return 0;
}

// Copies what a test wants to see, because the host's list need not outlive the call. Each call
// starts filling lastMidi from the front again; lastEventCount is the host's full number, even if
// fewer events were kept.
void takeEvents(VstEvents const* events) {
    ++state.processEventsCalls;
    state.lastEventCount = events->numEvents;
    int midi = 0;
    state.lastSysexCount = 0;
    for (int32_t i = 0; i < events->numEvents; ++i) {
        VstEvent const* event = events->events[i];
        if (event->type == kVstMidiType && midi < 256) {
            state.lastMidi[midi++] = *reinterpret_cast<VstMidiEvent const*>(event);
        } else if (event->type == kVstSysExType) {
            auto const* sysex = reinterpret_cast<VstMidiSysexEvent const*>(event);
            // Copies the structure only, whose dump pointer still leads to the host's memory. The
            // bytes are kept apart, for dumps of 1 to 16 bytes.
            state.lastSysex = *sysex;
            ++state.lastSysexCount;
            if (sysex->dumpBytes > 0 && sysex->dumpBytes <= 16)
                std::memcpy(state.lastSysexBytes, sysex->sysexDump, static_cast<size_t>(sysex->dumpBytes));
        }
    }
}

// Logs the call before it answers, so opcodes that fall to the default are recorded as well.
VstIntPtr dispatch(AEffect* effect, int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt) {
    // Only for these two opcodes is ptr read as text for the log; elsewhere it may be a structure
    // or a buffer still to be filled.
    char const* text = opcode == effCanDo || opcode == effSetProgramName ? static_cast<char const*>(ptr) : nullptr;
    record(opcode, index, value, text, opt);
    switch (opcode) {
    case effSetProgram:
        state.program = static_cast<int32_t>(value);
        return 0;
    case effGetProgram:
        return state.program;
    case effSetProgramName:
        // effSetProgram stores any number, so the range is checked here, before the name is
        // written.
        if (state.program >= 0 && state.program < Vst2TestState::MAX_PROGRAMS)
            copyText(state.programNames[state.program], static_cast<char const*>(ptr), 32);
        return 0;
    case effGetProgramNameIndexed:
        if (index < 0 || index >= Vst2TestState::MAX_PROGRAMS)
            return 0;
        copyText(ptr, state.programNames[index], 32);
        return 1;
    case effGetParamName: {
        char name[16] = "Gain 0";
        // Puts the last digit of the index in place of the 0: parameter 12 is "Gain 2".
        name[5] = static_cast<char>('0' + index % 10);
        copyText(ptr, name, 9);
        return 0;
    }
    case effGetParamLabel:
        copyText(ptr, "dB", 9);
        return 0;
    case effGetParamDisplay: {
        char text[16];
        // Works in whole hundredths, cut off rather than rounded: 0.75 gives 75 and the digits 0,
        // 7 and 5, so "0.75"; 1.0 gives "1.00".
        int hundredths =
            index >= 0 && index < Vst2TestState::MAX_PARAMS ? static_cast<int>(state.params[index] * 100) : 0;
        text[0] = static_cast<char>('0' + hundredths / 100 % 10);
        text[1] = '.';
        text[2] = static_cast<char>('0' + hundredths / 10 % 10);
        text[3] = static_cast<char>('0' + hundredths % 10);
        text[4] = 0;
        copyText(ptr, text, 9);
        return 0;
    }
    case effEditGetRect:
        if (ptr != nullptr)
            *static_cast<ERect**>(ptr) = state.hasRect ? &state.rect : nullptr;
        return state.hasRect;
    case effGetChunk:
        // Hands out the block's own bytes, not a copy, so the host sees later changes through the
        // same pointer. An empty chunk gives null and size 0.
        if (ptr != nullptr)
            *static_cast<void**>(ptr) = state.chunkSize > 0 ? state.chunk : nullptr;
        return state.chunkSize;
    case effSetChunk:
        state.lastSetChunkIndex = index;
        state.lastSetChunkSize = static_cast<int32_t>(value);
        // The size is noted even when the data doesn't fit; the bytes are then not copied and the
        // earlier ones stay.
        if (value > 0 && static_cast<size_t>(value) <= sizeof state.lastSetChunk)
            std::memcpy(state.lastSetChunk, ptr, static_cast<size_t>(value));
        return 1;
    case effProcessEvents:
        takeEvents(static_cast<VstEvents const*>(ptr));
        return 1;
    case effCanBeAutomated:
        return index == state.refusedParameter ? 0 : 1;
    case effGetOutputProperties:
        // The limit counts stereo pairs: 2 describes the four pins 0 to 3, of which pin 0 is
        // "Main" and the others "Aux".
        if (index >= state.describedOutputPins * 2 || ptr == nullptr)
            return 0;
        {
            auto* pin = static_cast<VstPinProperties*>(ptr);
            copyText(pin->label, index == 0 ? "Main" : "Aux", sizeof pin->label);
            pin->flags = kVstPinIsStereo | kVstPinIsActive;
        }
        return 1;
    case effGetPlugCategory:
        return state.category;
    case effGetEffectName:
        copyText(ptr, state.effectName, 64);
        return 1;
    case effGetVendorString:
        copyText(ptr, state.vendor, 64);
        return 1;
    case effGetVendorVersion:
        return 1234;
    case effVendorSpecific:
        // The message is written only with the answer 0; the default answer is 1 and leaves the
        // buffer as it was.
        if (ptr != nullptr && state.presetAnswer == 0)
            copyText(ptr, state.presetMessage, 128);
        return state.presetAnswer;
    case effCanDo:
        return canDo(static_cast<char const*>(ptr));
    case effGetTailSize:
        return state.tailSize;
    case effGetVstVersion:
        return 2400;
    case effGetMidiKeyName:
        if (ptr != nullptr)
            copyText(static_cast<MidiKeyName*>(ptr)->keyName, state.keyName, 64);
        return 1;
    case effBeginSetProgram:
    case effEndSetProgram:
        return 1;
    case effEditOpen:
        openEditor(ptr);
        return 1;
    case effEditClose:
        closeEditor();
        return 0;
    case effClose:
        // The slot is static, so nothing is freed; the cleared magic marks the effect as closed
        // until VSTPluginMain fills the slot again.
        effect->magic = 0;
        return 0;
    default:
        return 0;
    }
}

void setParameter(AEffect*, int32_t index, float value) {
    if (index >= 0 && index < Vst2TestState::MAX_PARAMS)
        state.params[index] = value;
}

float getParameter(AEffect*, int32_t index) {
    return index >= 0 && index < Vst2TestState::MAX_PARAMS ? state.params[index] : 0.0f;
}

// Asks the host from inside a process call, so the answers are those it gives on the processing
// thread at that moment. The time is copied because the pointer is the host's; on null, lastTime
// keeps its earlier value and timeWasNull tells the two apart.
void observeHost(AEffect* effect) {
    auto* time = reinterpret_cast<VstTimeInfo*>(host(effect, audioMasterGetTime, 0, 0, nullptr, 0.0f));
    state.timeWasNull = time == nullptr;
    if (time != nullptr)
        state.lastTime = *time;
    state.lastProcessLevel = static_cast<int32_t>(host(effect, audioMasterGetCurrentProcessLevel, 0, 0, nullptr, 0.0f));
}

// Sends nothing unless the test asked for it. Of outputEventCount at most four go out, so 6 sends
// 4, with the sysex event last.
void sendOutputEvents(AEffect* effect) {
    if (state.outputEventCount <= 0 && !state.sendOutputSysex)
        return;
    // Follows the layout of VstEvents with room for five pointers, four from the block and one
    // sysex. It lives on the stack, so the host must take what it needs before it returns.
    struct {
        int32_t numEvents;
        VstIntPtr reserved;
        VstEvent* events[5];
    } list{};
    VstMidiSysexEvent sysex{};
    sysex.type = kVstSysExType;
    sysex.byteSize = sizeof sysex;
    for (int32_t i = 0; i < state.outputEventCount && i < 4; ++i)
        list.events[list.numEvents++] = reinterpret_cast<VstEvent*>(&state.outputEvents[i]);
    if (state.sendOutputSysex)
        list.events[list.numEvents++] = reinterpret_cast<VstEvent*>(&sysex);
    host(effect, audioMasterProcessEvents, 0, 0, &list, 0.0f);
}

void processReplacing(AEffect* effect, float** inputs, float** outputs, int32_t frames) {
    ++state.processReplacingCalls;
    observeHost(effect);
    for (int32_t c = 0; c < state.numOutputs; ++c) {
        for (int32_t i = 0; i < frames; ++i) {
            // A channel without an input counts as silence: with one input and two outputs, the
            // second output is param 0 throughout.
            float in = inputs != nullptr && c < state.numInputs ? inputs[c][i] : 0.0f;
            outputs[c][i] = in + state.params[0];
        }
    }
    // Comes after the audio is written; process sends no output events.
    sendOutputEvents(effect);
}

void process(AEffect* effect, float** inputs, float** outputs, int32_t frames) {
    ++state.processCalls;
    observeHost(effect);
    // Must be read before the loop adds to it: it shows a test what the host left in the buffer
    // the effect accumulates into.
    state.outputBeforeProcess = state.numOutputs > 0 ? outputs[0][0] : 0.0f;
    for (int32_t c = 0; c < state.numOutputs; ++c) {
        for (int32_t i = 0; i < frames; ++i) {
            float in = inputs != nullptr && c < state.numInputs ? inputs[c][i] : 0.0f;
            outputs[c][i] += in + state.params[0];
        }
    }
}

} // namespace

TEST_EXPORT AEffect* VSTPluginMain(audioMasterCallback callback) {
    if (callback == nullptr || !initialised)
        return nullptr;
    host = callback;
    // Effects are few at a time: slots are reused in turn.
    AEffect* effect = &effects[effectCount++ % MAX_EFFECTS];
    std::memset(effect, 0, sizeof *effect);
    effect->magic = kEffectMagic;
    effect->dispatcher = dispatch;
    effect->process = process;
    effect->processReplacing = processReplacing;
    effect->setParameter = setParameter;
    effect->getParameter = getParameter;
    // The counts and flags are fixed here: changing the block later alters what dispatch answers,
    // but not these fields of an existing effect.
    effect->numPrograms = state.numPrograms;
    effect->numParams = state.numParams;
    effect->numInputs = state.numInputs;
    effect->numOutputs = state.numOutputs;
    effect->flags = state.flags;
    effect->initialDelay = state.initialDelay;
    effect->uniqueID = state.uniqueID;
    effect->version = state.version;
    lastEffect = effect;
    return effect;
}

// Gives the live block, not a copy, so writes through it take effect at once.
TEST_EXPORT Vst2TestState* testState() {
    return &state;
}

TEST_EXPORT void testReset() {
    reset();
}

TEST_EXPORT VstIntPtr testCallHost(int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt) {
    // Runs on the caller's thread, which lets a test choose the thread the host is called from.
    // Before the first effect is made there is no callback, and the result is 0.
    return host != nullptr ? host(lastEffect, opcode, index, value, ptr, opt) : 0;
}
