// A VST 2 effect for the plug-in device tests whose process call and stop can be held: while the test sets
// the control block's hold word, a process call marks itself as held and waits, so that a test can act while
// the engine's audio thread is inside the plug-in; the stop-hold word does the same for effStopProcess, and
// the load-hold word for the load of an effect (a plug-in that takes long to load), and the dispatch-hold words
// for a suspend, a close or any one opcode (a call of the host's main thread that never returns), which may first
// take stdio's lock on the standard error stream and keep it; a process call can also be made to last a while (a
// busy plug-in), and so can the next call of any one opcode (a slow program change, preset save or editor idle
// tick, which then returns). On the test's word before its load an effect has an editor, a window of its own in
// the host's. Per effect it records its
// process calls, stops and closes, a close that comes while a process call runs or before the test marked the
// effect let go of, any call after the close, the order of its start, stop, suspend, resume, close and
// bus-query calls, and any call that comes while its stop or a process call runs. On the test's word a
// process call reports a change of its buses to the host. The block is the file named by
// QUENDA_VST2_HOLD_CONTROL (see Vst2HoldControl.h); without it the effect only plays. Two inputs, two
// outputs; its output is 0.25.
#include "src/main/cpp/test/plugins/Vst2HoldControl.h"
#include "src/main/cpp/vst2/Vst2Interface.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The effects the module has made and not yet closed, whatever block each was made under (the module
// stays loaded in a host for its life, while effects come and go). Made and closed on the host's main
// thread.
constexpr int MAX_EFFECTS = 256;
AEffect effects[MAX_EFFECTS];
struct Record {
    Vst2HoldControl* control;
    int index;
    bool live;
    // The editor's window in the host's, on a connection of its own; null while closed.
    xcb_connection_t* editorConnection;
    xcb_window_t editorWindow;
};
// The editor's size, as effEditGetRect gives it.
ERect editorRect{0, 0, 120, 200};
Record records[MAX_EFFECTS];
int nextSlot = 0;
// The host's callback, the same for every effect of the module.
audioMasterCallback hostCallback = nullptr;

// A slot whose effect was closed, or -1 when all are live.
int takeSlot() {
    for (int tried = 0; tried < MAX_EFFECTS; ++tried) {
        int const slot = (nextSlot + tried) % MAX_EFFECTS;
        if (!records[slot].live) {
            nextSlot = (slot + 1) % MAX_EFFECTS;
            return slot;
        }
    }
    return -1;
}

// The block of the path in the environment, mapped once per path (an earlier block stays mapped for the
// effects made under it).
Vst2HoldControl* mappedControl = nullptr;
std::string mappedPath;

Vst2HoldControl* controlBlock() {
    char const* path = std::getenv("QUENDA_VST2_HOLD_CONTROL");
    if (path == nullptr)
        return nullptr;
    if (mappedControl != nullptr && mappedPath == path)
        return mappedControl;
    int const fd = ::open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    void* block = ::mmap(nullptr, sizeof(Vst2HoldControl), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (block == MAP_FAILED)
        return nullptr;
    mappedControl = static_cast<Vst2HoldControl*>(block);
    mappedPath = path;
    return mappedControl;
}

Vst2HoldControl::Effect* slotOf(AEffect* effect) {
    auto const* record = static_cast<Record const*>(effect->object);
    return record->control != nullptr ? &record->control->effects[record->index] : nullptr;
}

Vst2HoldControl::CallOrder* orderOf(AEffect* effect) {
    auto const* record = static_cast<Record const*>(effect->object);
    return record->control != nullptr ? &record->control->orders[record->index] : nullptr;
}

void noteCallAfterClose(Vst2HoldControl::Effect* slot) {
    if (slot != nullptr && slot->closes.load() > 0)
        slot->callsAfterClose.fetch_add(1);
}

void noteCallDuringStop(Vst2HoldControl::CallOrder* order) {
    if (order != nullptr && order->stopping.load() > 0)
        order->callsDuringStop.fetch_add(1);
}

void noteCallDuringProcess(AEffect* effect) {
    auto const* record = static_cast<Record const*>(effect->object);
    if (record->control != nullptr && record->control->effects[record->index].processing.load() != 0)
        record->control->callsDuringProcess[record->index].fetch_add(1);
}

// Two threads that record at once (only under a host that calls the effect from two threads) may lose an
// entry; callsDuringStop counts such calls all the same.
void recordCall(Vst2HoldControl::CallOrder* order, Vst2HoldControl::Call call) {
    if (order == nullptr)
        return;
    int32_t const count = order->count.load();
    if (call == Vst2HoldControl::IO && count > 0 && count <= Vst2HoldControl::ORDER_LENGTH &&
        order->calls[count - 1].load() == Vst2HoldControl::IO)
        return;
    if (count < Vst2HoldControl::ORDER_LENGTH)
        order->calls[count].store(call);
    order->count.store(count + 1);
}

// effStopProcess, held while the test says so unless another stop of the effect runs.
void stop(AEffect* effect) {
    Vst2HoldControl::CallOrder* order = orderOf(effect);
    if (order == nullptr)
        return;
    auto const* record = static_cast<Record const*>(effect->object);
    recordCall(order, Vst2HoldControl::STOP_BEGIN);
    bool const alone = order->stopping.fetch_add(1) == 0;
    if (alone && record->control->holdStop.load() != 0) {
        record->control->stopHeld.store(record->index + 1);
        timespec const pause{0, 100000};
        while (record->control->holdStop.load() != 0)
            ::nanosleep(&pause, nullptr);
        record->control->stopHeld.store(0);
    }
    recordCall(order, Vst2HoldControl::STOP_END);
    order->stopping.fetch_sub(1);
}

// A dispatcher call that the test holds: waits while its word is set.
void holdDispatch(AEffect* effect, int32_t opcode, VstIntPtr value) {
    auto const* record = static_cast<Record const*>(effect->object);
    Vst2HoldControl* control = record->control;
    if (control == nullptr)
        return;
    std::atomic<int32_t>* word = nullptr;
    if (opcode == effMainsChanged && value == 0)
        word = &control->holdSuspend;
    else if (opcode == effClose)
        word = &control->holdClose;
    else if (opcode + 1 == control->holdOpcode.load())
        word = &control->holdOpcode;
    if (word == nullptr || word->load() == 0)
        return;
    if (control->holdStderrLock.load() != 0)
        ::flockfile(stderr);
    control->dispatchHeld.store(record->index + 1);
    timespec const pause{0, 100000};
    while (word->load() != 0)
        ::nanosleep(&pause, nullptr);
    control->dispatchHeld.store(0);
}

// The next call of the test's slow opcode: lasts the test's time, then returns.
void slowDispatch(AEffect* effect, int32_t opcode) {
    Vst2HoldControl* control = static_cast<Record const*>(effect->object)->control;
    int32_t expected = opcode + 1;
    if (control == nullptr || !control->slowOpcode.compare_exchange_strong(expected, 0))
        return;
    int32_t const milliseconds = control->slowMilliseconds.load();
    timespec const slow{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    ::nanosleep(&slow, nullptr);
    control->slowReturned.fetch_add(1);
}

// The editor's window, a child of the host's (which the host waits for once it has called effEditOpen).
void openEditor(Record& record, void* parent) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_window_t const window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window,
                      static_cast<xcb_window_t>(reinterpret_cast<uintptr_t>(parent)), 0, 0,
                      static_cast<uint16_t>(editorRect.right - editorRect.left),
                      static_cast<uint16_t>(editorRect.bottom - editorRect.top), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    xcb_map_window(connection, window);
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    record.editorConnection = connection;
    record.editorWindow = window;
    if (record.control != nullptr)
        record.control->editorsOpened.fetch_add(1);
}

void closeEditor(Record& record) {
    if (record.editorConnection == nullptr)
        return;
    xcb_destroy_window(record.editorConnection, record.editorWindow);
    xcb_flush(record.editorConnection);
    xcb_disconnect(record.editorConnection);
    record.editorConnection = nullptr;
}

VstIntPtr dispatch(AEffect* effect, int32_t opcode, int32_t, VstIntPtr value, void* ptr, float) {
    Vst2HoldControl::Effect* slot = slotOf(effect);
    Vst2HoldControl::CallOrder* order = orderOf(effect);
    noteCallDuringStop(order);
    noteCallDuringProcess(effect);
    switch (opcode) {
    case effStartProcess:
        recordCall(order, Vst2HoldControl::START);
        break;
    case effMainsChanged:
        recordCall(order, value == 0 ? Vst2HoldControl::SUSPEND : Vst2HoldControl::RESUME);
        break;
    case effClose:
        recordCall(order, Vst2HoldControl::CLOSE);
        break;
    case effGetInputProperties:
    case effGetOutputProperties:
        recordCall(order, Vst2HoldControl::IO);
        break;
    default:
        break;
    }
    holdDispatch(effect, opcode, value);
    slowDispatch(effect, opcode);
    auto* record = static_cast<Record*>(effect->object);
    switch (opcode) {
    case effEditGetRect:
        if (ptr != nullptr)
            *static_cast<ERect**>(ptr) = &editorRect;
        return 1;
    case effEditOpen:
        openEditor(*record, ptr);
        return 1;
    case effEditClose:
        closeEditor(*record);
        return 0;
    default:
        break;
    }
    if (opcode == effClose) {
        closeEditor(*record);
        record->live = false;
        if (slot != nullptr) {
            if (slot->processing.load() != 0)
                slot->closesWhileProcessing.fetch_add(1);
            if (slot->processCalls.load() > 0 && slot->letGo.load() == 0)
                slot->closesBeforeLetGo.fetch_add(1);
            slot->closes.fetch_add(1);
        }
        if (int32_t const status = record->control != nullptr ? record->control->exitInClose.load() : 0; status != 0)
            ::_exit(status);
        return 0;
    }
    noteCallAfterClose(slot);
    if (slot != nullptr && ((opcode == effMainsChanged && value == 0) || opcode == effStopProcess))
        slot->stops.fetch_add(1);
    if (opcode == effStopProcess)
        stop(effect);
    // effGetPlugCategory: kPlugCategEffect.
    return opcode == effGetPlugCategory ? 1 : 0;
}

void processReplacing(AEffect* effect, float**, float** outputs, int32_t frames) {
    auto const* record = static_cast<Record const*>(effect->object);
    Vst2HoldControl* control = record->control;
    Vst2HoldControl::Effect* slot = slotOf(effect);
    if (slot != nullptr) {
        noteCallAfterClose(slot);
        noteCallDuringStop(orderOf(effect));
        noteCallDuringProcess(effect);
        if (control->reportIoChange.exchange(0) != 0 && hostCallback != nullptr)
            hostCallback(effect, audioMasterIOChanged, 0, 0, nullptr, 0.0f);
        slot->processing.store(1);
        slot->processCalls.fetch_add(1);
        control->lastProcessed.store(record->index + 1);
        if (control->hold.load() != 0) {
            control->held.store(record->index + 1);
            timespec const pause{0, 100000};
            while (control->hold.load() != 0)
                ::nanosleep(&pause, nullptr);
            control->held.store(0);
        }
        if (int32_t const micros = control->processMicros.load(); micros > 0) {
            timespec const busy{micros / 1000000, (micros % 1000000) * 1000L};
            ::nanosleep(&busy, nullptr);
        }
    }
    for (int c = 0; c < effect->numOutputs; ++c)
        for (int32_t i = 0; i < frames; ++i)
            outputs[c][i] = 0.25f;
    if (slot != nullptr)
        slot->processing.store(0);
}

} // namespace

TEST_EXPORT AEffect* VSTPluginMain(audioMasterCallback host) {
    if (host == nullptr || host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    hostCallback = host;
    int const at = takeSlot();
    if (at < 0)
        return nullptr;
    Vst2HoldControl* control = controlBlock();
    int index = 0;
    if (control != nullptr) {
        index = control->created.fetch_add(1);
        if (index >= Vst2HoldControl::MAX_EFFECTS)
            return nullptr;
        if (control->loadHold.load() != 0) {
            control->loadHeld.store(index + 1);
            timespec const pause{0, 100000};
            while (control->loadHold.load() != 0)
                ::nanosleep(&pause, nullptr);
            control->loadHeld.store(0);
        }
    }
    records[at] = Record{control, index, true, nullptr, 0};
    AEffect* effect = &effects[at];
    std::memset(effect, 0, sizeof *effect);
    effect->magic = kEffectMagic;
    effect->dispatcher = dispatch;
    effect->processReplacing = processReplacing;
    effect->flags = effFlagsCanReplacing | (control != nullptr && control->editor.load() != 0 ? effFlagsHasEditor : 0);
    effect->numInputs = 2;
    effect->numOutputs = 2;
    effect->uniqueID = 0x51484c31;
    effect->object = &records[at];
    return effect;
}
