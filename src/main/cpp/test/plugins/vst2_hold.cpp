// A VST 2 effect for the plug-in device tests whose process call can be held: while the test sets the
// control block's hold word, a process call marks itself as held and waits, so that a test can act while
// the engine's audio thread is inside the plug-in. While the test sets the load hold word, the load of an
// effect waits the same way (a plug-in that takes long to load). Per effect it records its process calls,
// stops and closes, a close that comes while a process call runs or before the test marked the effect let
// go of, and any call after the close. The block is the file named by QUENDA_VST2_HOLD_CONTROL (see
// Vst2HoldControl.h); without it the effect only plays. Two inputs, two outputs; its output is 0.25.
#include "src/main/cpp/test/plugins/Vst2HoldControl.h"
#include "src/main/cpp/vst2/Vst2Interface.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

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
};
Record records[MAX_EFFECTS];
int nextSlot = 0;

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

void noteCallAfterClose(Vst2HoldControl::Effect* slot) {
    if (slot != nullptr && slot->closes.load() > 0)
        slot->callsAfterClose.fetch_add(1);
}

VstIntPtr dispatch(AEffect* effect, int32_t opcode, int32_t, VstIntPtr value, void*, float) {
    Vst2HoldControl::Effect* slot = slotOf(effect);
    if (opcode == effClose) {
        static_cast<Record*>(effect->object)->live = false;
        if (slot != nullptr) {
            if (slot->processing.load() != 0)
                slot->closesWhileProcessing.fetch_add(1);
            if (slot->processCalls.load() > 0 && slot->letGo.load() == 0)
                slot->closesBeforeLetGo.fetch_add(1);
            slot->closes.fetch_add(1);
        }
        return 0;
    }
    noteCallAfterClose(slot);
    if (slot != nullptr && ((opcode == effMainsChanged && value == 0) || opcode == effStopProcess))
        slot->stops.fetch_add(1);
    // effGetPlugCategory: kPlugCategEffect.
    return opcode == effGetPlugCategory ? 1 : 0;
}

void processReplacing(AEffect* effect, float**, float** outputs, int32_t frames) {
    auto const* record = static_cast<Record const*>(effect->object);
    Vst2HoldControl* control = record->control;
    Vst2HoldControl::Effect* slot = slotOf(effect);
    if (slot != nullptr) {
        noteCallAfterClose(slot);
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
    records[at] = Record{control, index, true};
    AEffect* effect = &effects[at];
    std::memset(effect, 0, sizeof *effect);
    effect->magic = kEffectMagic;
    effect->dispatcher = dispatch;
    effect->processReplacing = processReplacing;
    effect->flags = effFlagsCanReplacing;
    effect->numInputs = 2;
    effect->numOutputs = 2;
    effect->uniqueID = 0x51484c31;
    effect->object = &records[at];
    return effect;
}
