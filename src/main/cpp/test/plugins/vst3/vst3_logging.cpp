// The logging VST 3 test module, built into the bundle LoggingTest.vst3. Its factory lists three audio
// module classes and one controller class:
// - "Logging Separate": a component with a separate controller (made by the factory from the
//   controller class), both with connection points;
// - "Logging Combined": a component that is its own edit controller;
// - "Logging Null": the factory answers kResultOk and no object.
// Every object is a block of faces, each a pointer to a table of plain functions in slot order and the
// owning object; nothing here uses the host's declarations of the interfaces, only the identifiers'
// values. Every call is logged in the control block (Vst3TestModule.h). Under a host process, the calls
// that change the IO state or processing are recorded, and a process call can be held, in the block of
// Vst3HoldControl.h when the test names one.
#include "src/main/cpp/test/plugins/vst3/Vst3HoldControl.h"
#include "src/main/cpp/test/plugins/vst3/Vst3TestModule.h"
#include "src/main/cpp/vst3/Vst3InterfaceIds.h"

#include <xcb/xcb.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

// Plays a plug-in to the host through hand-built function tables. The factory makes an Object
// whose faces share one reference count; a call on a face finds its owner through self(), logs a
// line into the global state and answers from what the test put there. Calls back into the host go
// through callSlot, by slot number. References taken on host objects are given back in terminate,
// or in viewRelease for a view's frame. The exported test functions reach the same state and drive
// the host's objects from the plug-in's side, so they need the initialize, setFrame or
// setComponentHandler call that supplies the pointer first.
#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using Steinberg::FUID;

// The result codes as the interfaces number them on this platform. Success is 0, so a field of the
// zeroed control block that holds a result means success until the test sets another value.
constexpr int32_t kOk = 0;
constexpr int32_t kFalse = 1;
constexpr int32_t kInvalid = 2;
constexpr int32_t kNoIface = -1;

// The one control block of this loaded module: every object, view and the factory read their
// answers from it and log into it, so two components alive together share their settings and their
// log.
Vst3TestState state;

// The cross-process block of the path in the environment, mapped on the host's main thread as a component
// is made (once per path; an earlier block stays mapped), read from any thread.
std::atomic<Vst3HoldControl*> holdControl{nullptr};
// The path of the block in holdControl, empty before the first successful mapping. Only
// mapHoldControl reads or writes it; other threads go through the atomic pointer.
std::string holdControlPath;

// Leaves the current block in place when the variable is unset, when the path is the mapped one,
// or when opening or mapping fails. As the path is remembered only after success, the next
// component tries a failed path again.
void mapHoldControl() {
    char const* path = std::getenv(VST3_HOLD_CONTROL_VARIABLE);
    if (path == nullptr || holdControlPath == path)
        return;
    // Read and write access is needed for the shared mapping below, through which this module
    // writes its counts. The descriptor can be closed right after, as a mapping outlives the
    // descriptor it was made from.
    int const fd = ::open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return;
    void* block = ::mmap(nullptr, sizeof(Vst3HoldControl), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (block == MAP_FAILED)
        return;
    holdControlPath = path;
    // Published last, once the mapping is complete, because a thread that loads the pointer uses
    // the block at once.
    holdControl.store(static_cast<Vst3HoldControl*>(block));
}

// Appends a call to the order, doing nothing without a block. Threads may record at the same time:
// fetch_add gives each its own index, so no two write the same slot.
void record(Vst3HoldControl::Call call) {
    Vst3HoldControl* control = holdControl.load();
    if (control == nullptr)
        return;
    // Counts a call that overlaps a process call. With one process call running, an activateBus
    // raises callsDuringProcess by 1; the process call's own begin and end are left out because
    // RecordedProcess records them while its own entry is not in processing.
    if (control->processing.load() != 0)
        control->callsDuringProcess.fetch_add(1);
    int32_t const at = control->count.fetch_add(1);
    // count goes on past the array, so after 70 calls it reads 70 while calls holds the first 64.
    if (at < Vst3HoldControl::ORDER_LENGTH)
        control->calls[at].store(call);
}

// A process call's begin and end in the order, held in between while the test says so.
struct RecordedProcess {
    // The begin is recorded before processing is raised, so that a call does not count itself as
    // an overlap; a second process call that begins meanwhile finds processing at 1 and does
    // count.
    RecordedProcess() {
        record(Vst3HoldControl::PROCESS_BEGIN);
        Vst3HoldControl* control = holdControl.load();
        if (control == nullptr)
            return;
        // Raised before the wait, so that calls made while this one is held are counted as coming
        // during it.
        control->processing.fetch_add(1);
        if (control->holdProcess.load() != 0) {
            // Set only when the hold word is already set on entry. A test can wait for processHeld
            // to read 1, act while the worker is stuck here, then clear holdProcess; the loop
            // notices after about 100 microseconds or a little more.
            control->processHeld.store(1);
            while (control->holdProcess.load() != 0)
                ::usleep(100);
            control->processHeld.store(0);
        }
    }
    ~RecordedProcess() {
        // Lowered before the end is recorded, the mirror of the constructor: the other way round,
        // every process call would count its own end as an overlap.
        if (Vst3HoldControl* control = holdControl.load())
            control->processing.fetch_sub(1);
        record(Vst3HoldControl::PROCESS_END);
    }
    RecordedProcess(RecordedProcess const&) = delete;
    RecordedProcess& operator=(RecordedProcess const&) = delete;
};

// Formats one line into the next slot. A longer text is cut to 239 characters and its terminator,
// and once 1024 lines are used further calls are dropped, so the early lines stay.
void log(char const* format, ...) {
    if (state.lineCount >= Vst3TestState::MAX_LINES)
        return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(state.lines[state.lineCount], Vst3TestState::LINE_BYTES, format, args);
    va_end(args);
    // Raised after the text is written, so the count covers finished lines.
    ++state.lineCount;
}

// The short name of an identifier ("IAudioProcessor"), or its digits.
std::string iidName(char const* iid) {
    int count = 0;
    vst3::InterfaceId const* ids = vst3::getInterfaceIds(count);
    // The search starts at entry 1, so an identifier that matches only entry 0 is shown as digits.
    for (int i = 1; i < count; ++i) {
        if (ids[i].id->equals(iid)) {
            std::string name = ids[i].name;
            size_t colon = name.rfind("::");
            // Keeps what follows the last scope mark: a name such as "A::B::IName" becomes
            // "IName", and a name without a mark stays whole.
            return colon == std::string::npos ? name : name.substr(colon + 2);
        }
    }
    return FUID::toString(iid);
}

// A call through slot `slot` of a foreign object's table.
template <typename R, typename... A>
R callSlot(void* object, int slot, A... args) {
    using Fn = R (*)(void*, A...);
    Fn const* table = *reinterpret_cast<Fn const* const*>(object);
    return table[slot](object, args...);
}

// Makes UTF-16 text fit for the log: it stops at the terminator or after limit units, and each
// unit of 128 or more becomes a '?', so a character stored as a surrogate pair shows as two.
std::string ascii(char16_t const* text, int limit) {
    std::string result;
    for (int i = 0; i < limit && text[i] != 0; ++i)
        result += static_cast<char>(text[i] < 128 ? text[i] : '?');
    return result;
}

// Widens text into a 128-unit string field, cutting it at 127 so that the terminator fits. Units
// after the terminator keep what they held, which is why the record fillers clear their records
// first.
void setName(char16_t* field, char const* text) {
    int i = 0;
    for (; text[i] != 0 && i < 127; ++i)
        field[i] = static_cast<char16_t>(text[i]);
    field[i] = 0;
}

// Our own copies of the records the host passes, laid out as published.
struct BusInfoRecord {
    int32_t mediaType;
    int32_t direction;
    int32_t channelCount;
    char16_t name[128];
    int32_t busType;
    uint32_t flags;
};
// Three 32-bit fields take 12 bytes and the compiler pads to 16 for the double, so the rate sits
// at offset 16 and the record has 24 bytes.
struct ProcessSetupRecord {
    int32_t processMode;
    int32_t symbolicSampleSize;
    int32_t maxSamplesPerBlock;
    double sampleRate;
};
struct FactoryInfoRecord {
    char vendor[64];
    char url[256];
    char email[128];
    int32_t flags;
};
struct ClassInfoRecord {
    char cid[16];
    int32_t cardinality;
    char category[32];
    char name[64];
};
// Starts with the same 116 bytes as ClassInfoRecord and goes on with the flags and four more
// strings, 440 bytes in all.
struct ClassInfo2Record {
    char cid[16];
    int32_t cardinality;
    char category[32];
    char name[64];
    uint32_t classFlags;
    char subCategories[128];
    char vendor[64];
    char version[64];
    char sdkVersion[64];
};

struct TestClass {
    FUID id;
    char const* category;
    char const* name;
    char const* subCategories;
};

// The values are at once the positions in CLASSES and the indices the host passes to getClassInfo,
// so the two lists have to change together.
enum ClassIndex { SEPARATE = 0, COMBINED = 1, NULL_COMPONENT = 2, CONTROLLER = 3, CLASS_COUNT = 4 };

// The four ids differ in their first word only, which is enough for createInstance to tell them
// apart, since it compares the full id.
TestClass const CLASSES[CLASS_COUNT] = {
    {FUID(0x5E9A0001, 0x11112222, 0x33334444, 0x55556666), "Audio Module Class", "Logging Separate", "Fx|Delay"},
    {FUID(0x5E9A0002, 0x11112222, 0x33334444, 0x55556666), "Audio Module Class", "Logging Combined",
     "Instrument|Synth"},
    {FUID(0x5E9A0003, 0x11112222, 0x33334444, 0x55556666), "Audio Module Class", "Logging Null", "Fx"},
    {FUID(0x5E9A00C0, 0x11112222, 0x33334444, 0x55556666), "Component Controller Class", "Logging Controller", ""},
};

struct Object;

// One interface pointer as the host holds it. The table has to stay the first field, because the
// host reads it where it expects the virtual table pointer; the owner behind it is what lets a
// plain function find its object.
struct Face {
    void const* const* table;
    Object* owner;
};

// The common index of Object::faces, faceIds and TABLES. A new face needs an entry at the same
// position in both lists, and a case in answers() unless it belongs to every controller.
enum FaceIndex {
    COMPONENT_FACE,
    PROCESSOR_FACE,
    CONNECTION_FACE,
    AUDIO_LISTENER_FACE,
    CONTROLLER_FACE,
    CONTROLLER2_FACE,
    HOST_EDITING_FACE,
    MIDI_MAPPING_FACE,
    INFO_LISTENER_FACE,
    UNIT_INFO_FACE,
    NOTE_EXPRESSION_FACE,
    PRESET_FILE_FACE,
    PRESET_CONTAINER_FACE,
    FACE_COUNT
};

// One plug-in object behind up to 13 interface pointers, all counted together in references, which
// starts at 1 for whoever asked the factory. The two flags may both be set, which makes the
// combined component and controller. A non-null context, handler or peer stands for one reference
// this object holds on it.
struct Object {
    char const* name;
    int32_t references = 1;
    bool isComponent = false;
    bool isController = false;
    bool hasConnection = true;
    Face faces[FACE_COUNT];
    void* context = nullptr;
    void* handler = nullptr;
    void* peer = nullptr;
};

Object* self(void* face) {
    return static_cast<Face*>(face)->owner;
}

FUID const* faceIds[FACE_COUNT] = {
    &Steinberg::Vst::IComponent_iid,
    &Steinberg::Vst::IAudioProcessor_iid,
    &Steinberg::Vst::IConnectionPoint_iid,
    &Waves::Vst3::IAudioInterfaceListener_iid,
    &Steinberg::Vst::IEditController_iid,
    &Steinberg::Vst::IEditController2_iid,
    &Steinberg::Vst::IEditControllerHostEditing_iid,
    &Steinberg::Vst::IMidiMapping_iid,
    &Steinberg::Vst::ChannelContext::IInfoListener_iid,
    &Steinberg::Vst::IUnitInfo_iid,
    &Steinberg::Vst::INoteExpressionController_iid,
    &Quenda::Vst3::IPresetFileLoading_iid,
    &Quenda::Vst3::IPresetContainerFileLoading_iid,
};

// Decides whether an object admits to a face; the faces themselves are filled in for every object.
// The optional ones depend on the state at the moment of the query, so a test can switch an
// interface on or off after the object was made.
bool answers(Object* object, int face) {
    switch (face) {
    case COMPONENT_FACE:
    case PROCESSOR_FACE:
        return object->isComponent;
    case CONNECTION_FACE:
        return object->hasConnection;
    case AUDIO_LISTENER_FACE:
        return object->isComponent && state.offersAudioInterfaceListener != 0;
    case INFO_LISTENER_FACE:
        return object->isController && state.offersChannelInfoListener != 0;
    case UNIT_INFO_FACE:
        return object->isController && state.offersUnitInfo != 0;
    case NOTE_EXPRESSION_FACE:
        return object->isController && state.noteExpressionCount > 0;
    case PRESET_FILE_FACE:
        return object->isComponent && state.offersPresetFileLoading != 0;
    case PRESET_CONTAINER_FACE:
        return object->isComponent && state.offersPresetContainerLoading != 0;
    default:
        // Reached by the edit controller, its second version, host editing and MIDI mapping, which
        // each controller has without a setting.
        return object->isController;
    }
}

// ---- FUnknown, shared by every face
int32_t queryInterface(void* face, char const* iid, void** object) {
    Object* o = self(face);
    int found = -1;
    // One object has to give the same pointer for each FUnknown query, as that pointer is its
    // identity. A combined object therefore answers with its component face, whichever face was
    // asked.
    if (Steinberg::FUnknown_iid.equals(iid))
        found = o->isComponent ? COMPONENT_FACE : CONTROLLER_FACE;
    // Stops at the first face that matches and is offered. Asking a component without a controller
    // for IEditController matches at index 4, but answers() refuses it, so found stays -1 and the
    // caller gets a null pointer and -1.
    for (int i = 0; i < FACE_COUNT && found < 0; ++i) {
        if (faceIds[i]->equals(iid) && answers(o, i))
            found = i;
    }
    log("%s.queryInterface(%s)%s", o->name, iidName(iid).c_str(), found < 0 ? " -> none" : "");
    if (found < 0) {
        *object = nullptr;
        return kNoIface;
    }
    // The new pointer carries a reference of its own, which the caller gives back through release
    // on any face of the object.
    ++o->references;
    *object = &o->faces[found];
    return kOk;
}

uint32_t addRef(void* face) {
    return static_cast<uint32_t>(++self(face)->references);
}

uint32_t release(void* face) {
    Object* o = self(face);
    // Kept in a local variable because the object may be gone by the time the count is returned.
    int32_t left = --o->references;
    if (left == 0) {
        // Logged before the delete, since the name is read from the object. The line lets a test
        // check when the last reference went away, and liveObjects undoes the count of makeObject.
        log("%s.freed", o->name);
        --state.liveObjects;
        delete o;
    }
    return static_cast<uint32_t>(left);
}

// ---- IPluginBase
int32_t initialize(void* face, void* context) {
    Object* o = self(face);
    log("%s.initialize", o->name);
    // Takes a reference on the host's context that lasts until terminate; slot 1 is addRef.
    if (context != nullptr)
        callSlot<uint32_t>(context, 1);
    o->context = context;
    // Recorded for the exported testHost functions, without a reference of its own. Controllers do
    // not change it, so it belongs to the component initialised last.
    if (o->isComponent)
        state.hostContext = context;
    return kOk;
}

// Waits while the test's hold word is set, with the held word set meanwhile.
void holdWhile(std::atomic<int32_t> Vst3HoldControl::*hold, std::atomic<int32_t> Vst3HoldControl::*held) {
    // The two member pointers choose which pair of words in the block is used, so activation,
    // deactivation and terminate share one wait. When the hold word is clear on entry the held
    // word is not touched.
    Vst3HoldControl* control = holdControl.load();
    if (control == nullptr || (control->*hold).load() == 0)
        return;
    (control->*held).store(1);
    // The held word is already 1 here, so a test that has seen it knows that the call is inside
    // the plug-in and stays there until the hold word is cleared.
    while ((control->*hold).load() != 0)
        ::usleep(100);
    (control->*held).store(0);
}

int32_t terminate(void* face) {
    Object* o = self(face);
    log("%s.terminate", o->name);
    // Waits before anything is released, so while a terminate is held the object still has its
    // handler, context and peer. A separate controller does not wait.
    if (o->isComponent)
        holdWhile(&Vst3HoldControl::holdTerminate, &Vst3HoldControl::terminateHeld);
    // Gives back the references of setComponentHandler, initialize and connect; slot 2 is release.
    if (o->handler != nullptr)
        callSlot<uint32_t>(o->handler, 2);
    if (o->context != nullptr)
        callSlot<uint32_t>(o->context, 2);
    if (o->peer != nullptr)
        callSlot<uint32_t>(o->peer, 2);
    // Clearing the pointers makes a second terminate release nothing, which matters for a combined
    // object, where the call can arrive through the component face and the controller face.
    o->handler = o->context = o->peer = nullptr;
    return kOk;
}

// ---- IComponent
char const* direction(int32_t dir) {
    return dir == 0 ? "in" : "out";
}
char const* media(int32_t type) {
    return type == 0 ? "audio" : "event";
}

// Copies the controller class's 16 id bytes whatever result the test chose, and for a combined
// component too, so the host has to go by the result and not by the bytes.
int32_t getControllerClassId(void* face, char* cid) {
    log("%s.getControllerClassId", self(face)->name);
    std::memcpy(cid, CLASSES[CONTROLLER].id.data(), 16);
    return state.controllerClassIdResult;
}
int32_t setIoMode(void* face, int32_t mode) {
    log("%s.setIoMode(%d)", self(face)->name, mode);
    return kOk;
}
// Type 0 means audio and direction 0 means input; other values fall to the event and output side.
// The count is given as the test set it, also when it is above the size of the bus tables.
int32_t busCount(int32_t type, int32_t dir) {
    if (type == 0)
        return dir == 0 ? state.audioInputCount : state.audioOutputCount;
    return dir == 0 ? state.eventInputCount : state.eventOutputCount;
}
// Does no check of its own: the index has to be from 0 to MAX_BUSES - 1.
Vst3TestBus const* audioBus(int32_t dir, int32_t index) {
    return dir == 0 ? &state.audioInputs[index] : &state.audioOutputs[index];
}
int32_t getBusCount(void* face, int32_t type, int32_t dir) {
    log("%s.getBusCount(%s, %s)", self(face)->name, media(type), direction(dir));
    return busCount(type, dir);
}
int32_t getBusInfo(void* face, int32_t type, int32_t dir, int32_t index, BusInfoRecord* info) {
    log("%s.getBusInfo(%s, %s, %d)", self(face)->name, media(type), direction(dir), index);
    // The last condition keeps the index within the eight table entries when the test announces
    // more buses. With a count of 10, indices 0 to 7 are described and 8 and 9 are refused.
    if (index < 0 || index >= busCount(type, dir) || index >= Vst3TestState::MAX_BUSES)
        return kInvalid;
    std::memset(info, 0, sizeof *info);
    info->mediaType = type;
    info->direction = dir;
    if (type == 0) {
        Vst3TestBus const* bus = audioBus(dir, index);
        info->channelCount = bus->channelCount;
        setName(info->name, bus->name);
        info->busType = bus->busType;
    } else {
        // Event buses have no table. Each is named "Events" with 16 channels, the first as a main
        // bus (0) and later ones as auxiliary (1).
        info->channelCount = 16;
        setName(info->name, "Events");
        info->busType = index == 0 ? 0 : 1;
    }
    // Bit 0 marks a bus that is active by default, so only the first bus of each type and
    // direction asks for that.
    info->flags = index == 0 ? 1 : 0;
    return kOk;
}
int32_t getRoutingInfo(void* face, void*, void*) {
    log("%s.getRoutingInfo", self(face)->name);
    return kFalse;
}
int32_t activateBus(void* face, int32_t type, int32_t dir, int32_t index, uint8_t active) {
    // Logged and recorded before the wait, so that a test which sees activationHeld at 1 finds the
    // call already in the order. The index is checked after the wait, so an invalid call is held
    // and recorded like a valid one.
    log("%s.activateBus(%s, %s, %d, %d)", self(face)->name, media(type), direction(dir), index, active);
    record(Vst3HoldControl::ACTIVATE_BUS);
    holdWhile(&Vst3HoldControl::holdActivation, &Vst3HoldControl::activationHeld);
    return index >= 0 && index < busCount(type, dir) ? kOk : kInvalid;
}
int32_t setActive(void* face, uint8_t active) {
    log("%s.setActive(%d)", self(face)->name, active);
    record(Vst3HoldControl::SET_ACTIVE);
    // Only a deactivation can be held, and it then succeeds; an activation does not wait and
    // answers what the test chose, so a failing start can be played.
    if (active == 0)
        holdWhile(&Vst3HoldControl::holdDeactivation, &Vst3HoldControl::deactivationHeld);
    return active != 0 ? state.setActiveTrueResult : kOk;
}
// Reads what the host hands over (IBStream::read is slot 3) and logs it as text.
std::string readAll(void* stream) {
    std::string text;
    char bytes[64];
    for (;;) {
        // Set to 0 on each turn, so a stream that fails without writing the count ends the loop;
        // the result code is not looked at. A stream of 100 bytes comes as 64, then 36, then 0,
        // which ends it.
        int32_t read = 0;
        callSlot<int32_t>(stream, 3, static_cast<void*>(bytes), int32_t{sizeof bytes}, &read);
        if (read <= 0)
            break;
        text.append(bytes, static_cast<size_t>(read));
    }
    return text;
}
int32_t setState(void* face, void* stream) {
    // The text is printed as a C string, so a state that contains a zero byte shows in the log up
    // to that byte.
    log("%s.setState(%s)", self(face)->name, readAll(stream).c_str());
    return kOk;
}
// Writes "STATE" into the host's stream (IBStream::write is slot 4).
int32_t getState(void* face, void* stream) {
    log("%s.getState", self(face)->name);
    // Refuses before touching the stream, so a failed call leaves nothing written.
    if (state.failComponentGetState != 0)
        return kFalse;
    char bytes[] = "STATE";
    int32_t written = 0;
    // Five bytes, without the terminator. The host stream's own result becomes the answer, so a
    // write error reaches the caller.
    return callSlot<int32_t>(stream, 4, static_cast<void*>(bytes), int32_t{5}, &written);
}

// The position is the slot number: FUnknown has 0 to 2, IPluginBase 3 and 4, and IComponent's own
// methods start at 5, which puts activateBus at 10 and getState at 13. An entry out of place makes
// the host call another function with the wrong arguments.
void const* const COMPONENT_TABLE[] = {
    reinterpret_cast<void const*>(&queryInterface), reinterpret_cast<void const*>(&addRef),
    reinterpret_cast<void const*>(&release),        reinterpret_cast<void const*>(&initialize),
    reinterpret_cast<void const*>(&terminate),      reinterpret_cast<void const*>(&getControllerClassId),
    reinterpret_cast<void const*>(&setIoMode),      reinterpret_cast<void const*>(&getBusCount),
    reinterpret_cast<void const*>(&getBusInfo),     reinterpret_cast<void const*>(&getRoutingInfo),
    reinterpret_cast<void const*>(&activateBus),    reinterpret_cast<void const*>(&setActive),
    reinterpret_cast<void const*>(&setState),       reinterpret_cast<void const*>(&getState),
};

// ---- IAudioProcessor
std::string arrangements(uint64_t const* list, int32_t count) {
    std::string text = "{";
    if (list == nullptr)
        return "null";
    // A non-null list is read at least once even for a count of 0, so the pointer has to lead to
    // one entry. Two buses of 0x3 and 0 give "{0x3, 0x0}".
    for (int32_t i = 0; i < (count > 0 ? count : 1); ++i) {
        // The longest piece is ", 0x" with 16 digits and a terminator, 21 characters, so 24 are
        // enough.
        char one[24];
        std::snprintf(one, sizeof one, "%s0x%llX", i > 0 ? ", " : "", static_cast<unsigned long long>(list[i]));
        text += one;
    }
    return text + "}";
}
int32_t setBusArrangements(void* face, uint64_t* inputs, int32_t numIns, uint64_t* outputs, int32_t numOuts) {
    (void)face;
    // Accepts any arrangement and stores none: getBusArrangement goes on answering from the test's
    // tables. A host that reads the arrangement back sees what the test set up, not what it asked
    // for.
    log("processor.setBusArrangements(%s, %d, %s, %d)", arrangements(inputs, numIns).c_str(), numIns,
        arrangements(outputs, numOuts).c_str(), numOuts);
    record(Vst3HoldControl::ARRANGEMENTS);
    return kOk;
}
int32_t getBusArrangement(void*, int32_t dir, int32_t index, uint64_t* arrangement) {
    log("processor.getBusArrangement(%s, %d)", direction(dir), index);
    if (index < 0 || index >= busCount(0, dir))
        return kInvalid;
    *arrangement = audioBus(dir, index)->arrangement;
    return kOk;
}
int32_t canProcessSampleSize(void*, int32_t size) {
    log("processor.canProcessSampleSize(%d)", size);
    // Size 0 stands for 32-bit samples. 64-bit samples are refused in any case, and refuseSample32
    // refuses the rest, which leaves the host no format.
    return size == 0 && state.refuseSample32 == 0 ? kOk : kFalse;
}
uint32_t getLatencySamples(void*) {
    log("processor.getLatencySamples");
    return static_cast<uint32_t>(state.latencySamples);
}
int32_t setupProcessing(void*, ProcessSetupRecord* setup) {
    // The setup is logged and not kept, so a test checks the values from the line. The host has to
    // pass a record, since its fields are read without a null check.
    log("processor.setupProcessing(%d, %d, %d, %g)", setup->processMode, setup->symbolicSampleSize,
        setup->maxSamplesPerBlock, setup->sampleRate);
    return state.setupProcessingResult;
}
int32_t setProcessing(void*, uint8_t processing) {
    log("processor.setProcessing(%d)", processing);
    record(Vst3HoldControl::SET_PROCESSING);
    return kOk;
}
// ProcessData, AudioBusBuffers, ProcessContext and Event as published (64-bit layout).
struct AudioBusRecord {
    int32_t numChannels;
    uint64_t silenceFlags;
    float** channels;
};
// Five 32-bit fields take 20 bytes, padding brings them to 24, and seven pointers add 56, which
// gives the 80 bytes the assertion below checks.
struct ProcessDataRecord {
    int32_t processMode;
    int32_t symbolicSampleSize;
    int32_t numSamples;
    int32_t numInputs;
    int32_t numOutputs;
    AudioBusRecord* inputs;
    AudioBusRecord* outputs;
    void* inputParameterChanges;
    void* outputParameterChanges;
    void* inputEvents;
    void* outputEvents;
    struct ContextRecord* processContext;
};
// Holds the leading part of the context, as far as process reads it. It is used through the host's
// pointer and not copied whole or kept in arrays, so its total size plays no part, but the order
// of the fields does.
struct ContextRecord {
    uint32_t state;
    double sampleRate;
    int64_t projectTimeSamples;
    int64_t systemTime;
    int64_t continuousTimeSamples;
    double projectTimeMusic;
    double barPositionMusic;
    double cycleStartMusic;
    double cycleEndMusic;
    double tempo;
    int32_t timeSigNumerator;
    int32_t timeSigDenominator;
};
// The head has 20 bytes and the union starts at 24, because a pointer and a double in it need
// 8-byte alignment. Its largest member has 20 bytes, rounded up to 24, which makes the 48 of the
// assertion below. The type field tells which member is valid.
struct EventRecord {
    int32_t busIndex;
    int32_t sampleOffset;
    double ppqPosition;
    uint16_t flags;
    uint16_t type;
    union {
        struct {
            int16_t channel;
            int16_t pitch;
            float tuning;
            float velocity;
            int32_t length;
            int32_t noteId;
        } noteOn;
        // The order differs from noteOn: here velocity comes before the note id and tuning is
        // last, so the two cannot be filled or read through each other.
        struct {
            int16_t channel;
            int16_t pitch;
            float velocity;
            int32_t noteId;
            float tuning;
        } noteOff;
        struct {
            uint32_t size;
            uint32_t type;
            uint8_t const* bytes;
        } data;
        struct {
            int16_t channel;
            int16_t pitch;
            float pressure;
            int32_t noteId;
        } polyPressure;
        struct {
            uint32_t typeId;
            int32_t noteId;
            double value;
        } expression;
    };
};
static_assert(sizeof(EventRecord) == 48 && sizeof(ProcessDataRecord) == 80);

// Flattens the host's event into the form the tests compare, reading only the union member its
// type names: 0 note on, 1 note off, 2 data, 3 poly pressure, 4 note expression. Fields without a
// meaning for the type stay 0, and an unknown type keeps just its type and offset.
Vst3TestEvent fromRecord(EventRecord const& e) {
    Vst3TestEvent t{};
    t.type = e.type;
    t.sampleOffset = e.sampleOffset;
    switch (e.type) {
    case 0:
        t = {e.type, e.sampleOffset, e.noteOn.channel, e.noteOn.pitch, e.noteOn.noteId, 0, e.noteOn.velocity, 0};
        break;
    case 1:
        t = {e.type, e.sampleOffset, e.noteOff.channel, e.noteOff.pitch, e.noteOff.noteId, 0, e.noteOff.velocity, 0};
        break;
    case 2:
        t.dataSize = static_cast<int32_t>(e.data.size);
        // The bytes themselves are not kept, so the first one stands for them: a 3-byte message
        // that starts with 0xF0 gives value 240 and dataSize 3. A null pointer gives -1, which no
        // byte can be.
        t.value = e.data.bytes != nullptr ? e.data.bytes[0] : -1;
        break;
    case 3:
        t = {e.type,
             e.sampleOffset,
             e.polyPressure.channel,
             e.polyPressure.pitch,
             e.polyPressure.noteId,
             0,
             e.polyPressure.pressure,
             0};
        break;
    case 4:
        t.noteId = e.expression.noteId;
        t.typeId = e.expression.typeId;
        t.value = e.expression.value;
        break;
    default:
        break;
    }
    return t;
}

// The way back, for the events the test wants sent, with payloads for note on, note off and poly
// pressure. Another type goes out with its type and offset and an empty payload.
EventRecord toRecord(Vst3TestEvent const& t) {
    EventRecord e{};
    e.type = static_cast<uint16_t>(t.type);
    e.sampleOffset = t.sampleOffset;
    // The initialisers follow each member's own field order, so the value is fourth for a note on,
    // after the tuning, and third for the other two. A note on has length -1, for a length not
    // known in advance.
    if (t.type == 0)
        e.noteOn = {static_cast<int16_t>(t.channel),
                    static_cast<int16_t>(t.pitch),
                    0.0f,
                    static_cast<float>(t.value),
                    -1,
                    t.noteId};
    else if (t.type == 1)
        e.noteOff = {static_cast<int16_t>(t.channel), static_cast<int16_t>(t.pitch), static_cast<float>(t.value),
                     t.noteId, 0.0f};
    else if (t.type == 3)
        e.polyPressure = {static_cast<int16_t>(t.channel), static_cast<int16_t>(t.pitch), static_cast<float>(t.value),
                          t.noteId};
    return e;
}

// Reads the host's lists through their tables: IEventList getEventCount 3, getEvent 4, addEvent 5;
// IParameterChanges getParameterCount 3, getParameterData 4, addParameterData 5; IParamValueQueue
// getParameterId 3, getPointCount 4, getPoint 5, addPoint 6.
int32_t process(void*, ProcessDataRecord* data) {
    log("processor.process");
    // Declared ahead of all the work so that its destructor runs last: the end is recorded after
    // the output lists are filled. It is also where a held call waits, so nothing of this call is
    // in the state while the test holds it.
    RecordedProcess const recorded;
    ++state.processCount;
    state.processMode = data->processMode;
    state.numSamples = data->numSamples;
    // Without an input bus every bit is set, a pattern that is easy to tell from the flags of a
    // bus with a few channels.
    state.inputSilenceFlags = data->numInputs > 0 ? data->inputs[0].silenceFlags : ~0ull;
    // Without a context the fields keep the values of an earlier call, or the zeros of the reset.
    if (ContextRecord const* c = data->processContext) {
        state.contextState = c->state;
        state.sampleRate = c->sampleRate;
        state.tempo = c->tempo;
        state.timeSigNumerator = c->timeSigNumerator;
        state.timeSigDenominator = c->timeSigDenominator;
        state.cycleStart = c->cycleStartMusic;
        state.cycleEnd = c->cycleEndMusic;
        state.systemTime = c->systemTime;
        state.projectTimeMusic = c->projectTimeMusic;
        state.projectTimeSamples = c->projectTimeSamples;
    }
    state.hadInputEvents = data->inputEvents != nullptr;
    state.hadOutputEvents = data->outputEvents != nullptr;
    // Cleared ahead of the null check, so a call without an event list reads as 0 events and not
    // as those of the call before.
    state.inputEventCount = 0;
    if (data->inputEvents != nullptr) {
        int32_t count = callSlot<int32_t>(data->inputEvents, 3);
        // Events from the 65th on are not fetched, so inputEventCount ends at the smaller of the
        // host's count and 64.
        for (int32_t i = 0; i < count && i < Vst3TestState::MAX_EVENTS; ++i) {
            // Cleared for each event, so that a getEvent which writes nothing leaves zeros and not
            // the event before it.
            EventRecord e{};
            callSlot<int32_t>(data->inputEvents, 4, i, &e);
            state.inputEvents[state.inputEventCount++] = fromRecord(e);
        }
    }
    state.inputQueueCount = 0;
    if (data->inputParameterChanges != nullptr) {
        int32_t count = callSlot<int32_t>(data->inputParameterChanges, 3);
        for (int32_t i = 0; i < count && i < Vst3TestState::MAX_QUEUES; ++i) {
            void* queue = callSlot<void*>(data->inputParameterChanges, 4, i);
            Vst3TestQueue& q = state.inputQueues[state.inputQueueCount++];
            q.id = callSlot<uint32_t>(queue, 3);
            q.pointCount = callSlot<int32_t>(queue, 4);
            // An empty queue shows -1 for both offset and value, which no valid point has, since
            // values are normalized to 0 to 1. Otherwise the last point is read: of 3 points, the
            // one at index 2.
            q.lastOffset = -1;
            q.lastValue = -1;
            if (q.pointCount > 0)
                callSlot<int32_t>(queue, 5, q.pointCount - 1, &q.lastOffset, &q.lastValue);
        }
    }
    if (data->outputEvents != nullptr) {
        // Outputs are sent after the inputs were read, straight from the test's table, so
        // outputEventCount must not exceed MAX_EVENTS.
        for (int32_t i = 0; i < state.outputEventCount; ++i) {
            EventRecord e = toRecord(state.outputEvents[i]);
            callSlot<int32_t>(data->outputEvents, 5, &e);
        }
    }
    if (data->outputParameterChanges != nullptr) {
        for (int32_t i = 0; i < state.outputChangeCount; ++i) {
            // Takes the queue index the host writes back, which is not used further, and then
            // serves once more for the index addPoint writes.
            int32_t index = 0;
            uint32_t id = state.outputChanges[i].id;
            void* queue = callSlot<void*>(data->outputParameterChanges, 5, &id, &index);
            // Sends one point for each change, at offset 0 with lastValue; pointCount and
            // lastOffset of the test's entry play no part here. A null queue means the host did
            // not take the parameter, and the change is skipped.
            if (queue != nullptr)
                callSlot<int32_t>(queue, 6, int32_t{0}, state.outputChanges[i].lastValue, &index);
        }
    }
    return kOk;
}
uint32_t getTailSamples(void*) {
    log("processor.getTailSamples");
    return state.tailSamples;
}

// After the three common slots IAudioProcessor starts at 3, so setProcessing is slot 8, process 9
// and getTailSamples 10.
void const* const PROCESSOR_TABLE[] = {
    reinterpret_cast<void const*>(&queryInterface),    reinterpret_cast<void const*>(&addRef),
    reinterpret_cast<void const*>(&release),           reinterpret_cast<void const*>(&setBusArrangements),
    reinterpret_cast<void const*>(&getBusArrangement), reinterpret_cast<void const*>(&canProcessSampleSize),
    reinterpret_cast<void const*>(&getLatencySamples), reinterpret_cast<void const*>(&setupProcessing),
    reinterpret_cast<void const*>(&setProcessing),     reinterpret_cast<void const*>(&process),
    reinterpret_cast<void const*>(&getTailSamples),
};

// ---- IConnectionPoint
int32_t connect(void* face, void* other) {
    Object* o = self(face);
    // Reads the peer's name straight from its memory, so other has to be a face of an object of
    // this module. A host that connected the two through a connection point of its own would have
    // foreign memory read here.
    log("%s.connect(%s)", o->name, other != nullptr ? static_cast<Face*>(other)->owner->name : "null");
    if (other != nullptr) {
        // The new peer gains its reference before the old one loses its own, so connecting the
        // same peer again cannot bring its count to 0 in between.
        callSlot<uint32_t>(other, 1);
        if (o->peer != nullptr)
            callSlot<uint32_t>(o->peer, 2);
        // This reference is given back by the next connect or by terminate.
        o->peer = other;
    }
    return kOk;
}
int32_t disconnect(void* face, void*) {
    log("%s.disconnect", self(face)->name);
    return kOk;
}
int32_t notify(void* face, void*) {
    log("%s.notify", self(face)->name);
    return kOk;
}

void const* const CONNECTION_TABLE[] = {
    reinterpret_cast<void const*>(&queryInterface), reinterpret_cast<void const*>(&addRef),
    reinterpret_cast<void const*>(&release),        reinterpret_cast<void const*>(&connect),
    reinterpret_cast<void const*>(&disconnect),     reinterpret_cast<void const*>(&notify),
};

// ---- the audio-interface listener's third and fourth slots
std::string ints(int32_t const* list, int32_t count) {
    std::string text = "{";
    // A list of 1 and 2 becomes "{1, 2}" and a count of 0 becomes "{}", for which the pointer is
    // not read.
    for (int32_t i = 0; i < count; ++i)
        text += (i > 0 ? ", " : "") + std::to_string(list[i]);
    return text + "}";
}
int32_t audioInterface(void* face, int32_t type, char const* identifier, int32_t zero, char const* name) {
    log("%s.audioInterface(%d, %s, %d, %s)", self(face)->name, type, identifier, zero, name);
    return kOk;
}
int32_t hardwareChannels(void* face, int32_t const* inputs, int32_t inputCount, int32_t const* outputs,
                         int32_t outputCount) {
    log("%s.hardwareChannels(%s, %d, %s, %d)", self(face)->name, ints(inputs, inputCount).c_str(), inputCount,
        ints(outputs, outputCount).c_str(), outputCount);
    return kOk;
}

void const* const AUDIO_LISTENER_TABLE[] = {
    reinterpret_cast<void const*>(&queryInterface),   reinterpret_cast<void const*>(&addRef),
    reinterpret_cast<void const*>(&release),          reinterpret_cast<void const*>(&audioInterface),
    reinterpret_cast<void const*>(&hardwareChannels),
};

// ---- the editor view (IPlugView): made by createView("editor") when the test offers one
struct ViewRecord {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct View;
// The view's content-scale face (the same identifier serves both scaling interfaces).
struct ScaleFace {
    void const* const* table;
    View* owner;
};

// The view is its own IPlugView pointer, so the table has to stay first. The count starts at 1 for
// the caller of createView, frame holds a reference while it is set, and depth is above 0 while
// onSize waits for its own resize request.
struct View {
    void const* const* table;
    int32_t references = 1;
    void* frame = nullptr;
    int depth = 0;
    ScaleFace scale;
};

int32_t viewQuery(void* self, char const* iid, void** object) {
    auto* view = static_cast<View*>(self);
    // The scaling interface is admitted only while the test switches it on, and refused like an
    // unknown one otherwise.
    bool const scale = state.viewScales != 0 && Steinberg::IPlugViewContentScaleSupport_iid.equals(iid);
    log("view.queryInterface(%s)%s", iidName(iid).c_str(),
        Steinberg::FUnknown_iid.equals(iid) || Steinberg::IPlugView_iid.equals(iid) || scale ? "" : " -> none");
    if (scale) {
        ++view->references;
        *object = &view->scale;
        return kOk;
    }
    // Both identifiers give the view itself, also for a query that came in through the scale face,
    // because scaleQuery passes the owner on. That keeps one identity for the view.
    if (Steinberg::FUnknown_iid.equals(iid) || Steinberg::IPlugView_iid.equals(iid)) {
        ++view->references;
        *object = self;
        return kOk;
    }
    *object = nullptr;
    return kNoIface;
}
uint32_t viewAddRef(void* self) {
    return static_cast<uint32_t>(++static_cast<View*>(self)->references);
}
uint32_t viewRelease(void* self) {
    auto* view = static_cast<View*>(self);
    int32_t left = --view->references;
    if (left == 0) {
        log("view.freed");
        // Covers a view that is dropped without a setFrame(null) before; its frame would otherwise
        // keep a reference from a view that is gone.
        if (view->frame != nullptr)
            callSlot<uint32_t>(view->frame, 2);
        --state.liveObjects;
        delete view;
    }
    return static_cast<uint32_t>(left);
}
int32_t viewUnused(void*) {
    // Stands in the slot of isPlatformTypeSupported and answers kFalse for every type, yet
    // viewAttached accepts a window all the same.
    log("view.other");
    return kFalse;
}
int32_t viewOnSize(void* self, ViewRecord* size) {
    auto* view = static_cast<View*>(self);
    log("view.onSize(%d, %d, %d, %d)", size->left, size->top, size->right, size->bottom);
    // A view that answers a size by asking for another one, once: IPlugFrame::resizeView is slot 3.
    if (state.resizeAgainInOnSize != 0 && view->depth == 0 && view->frame != nullptr) {
        // Marks the request as running, because the host may call onSize again from inside
        // resizeView. That inner call finds depth at 1 and just logs. Back at 0, the next outer
        // onSize asks once more.
        ++view->depth;
        // The size asked for is fixed at 400 by 300, so a test knows what to expect whatever size
        // came in.
        ViewRecord again{0, 0, 400, 300};
        int32_t result = callSlot<int32_t>(view->frame, 3, self, &again);
        log("view.resizeView again -> %d", result);
        --view->depth;
    }
    return kOk;
}
int32_t viewSetFrame(void* self, void* frame) {
    auto* view = static_cast<View*>(self);
    log("view.setFrame(%s)", frame != nullptr ? "frame" : "null");
    // Takes the new frame before releasing the old, so that setting the same frame twice does not
    // drop its last reference.
    if (frame != nullptr)
        callSlot<uint32_t>(frame, 1);
    if (view->frame != nullptr)
        callSlot<uint32_t>(view->frame, 2);
    view->frame = frame;
    // Also recorded when null, after which testRunLoopRegister answers -1.
    state.plugFrame = frame;
    return kOk;
}
// The editor: a child window of the host's window on a connection of its own.
xcb_connection_t* editorConnection = nullptr;
// Valid only while editorConnection is not null. Both belong to the module and not to a view, so
// one editor window can be open at a time.
xcb_window_t editorWindow = 0;

// Can be called in any state: a null connection means no editor, which lets openEditor and
// viewRemoved call it without asking.
void closeEditor() {
    if (editorConnection == nullptr)
        return;
    xcb_destroy_window(editorConnection, editorWindow);
    // Requests wait in a buffer of the connection, so the destroy has to be sent off before the
    // connection is closed.
    xcb_flush(editorConnection);
    xcb_disconnect(editorConnection);
    editorConnection = nullptr;
}

void openEditor(void* parent) {
    // A second attach without a removal in between first gives up the earlier window and its
    // connection.
    closeEditor();
    editorConnection = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even when it fails, and that object has to be given back
    // through xcb_disconnect too. The editor then stays closed and the attach still answers kOk.
    if (xcb_connection_has_error(editorConnection) != 0) {
        xcb_disconnect(editorConnection);
        editorConnection = nullptr;
        return;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(editorConnection)).data;
    editorWindow = xcb_generate_id(editorConnection);
    // An X window may not have a width or height of 0, so a size the test left unset becomes 10.
    auto const width = static_cast<uint16_t>(state.viewWidth > 0 ? state.viewWidth : 10);
    auto const height = static_cast<uint16_t>(state.viewHeight > 0 ? state.viewHeight : 10);
    xcb_create_window(editorConnection, XCB_COPY_FROM_PARENT, editorWindow,
                      static_cast<xcb_window_t>(reinterpret_cast<uintptr_t>(parent)), 0, 0, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(editorConnection, editorWindow);
    // Waits for an answer from the X server, which handles the requests of a connection in order,
    // so by then it has dealt with the create and the map. The test can look for the child window
    // as soon as attached returns. The reply itself is of no interest and is freed.
    free(xcb_get_input_focus_reply(editorConnection, xcb_get_input_focus(editorConnection), nullptr));
}

int32_t viewRemoved(void*) {
    log("view.removed");
    closeEditor();
    return kOk;
}
int32_t viewOnFocus(void*, uint8_t focused) {
    log("view.onFocus(%d)", focused);
    return kOk;
}
int32_t viewAttached(void*, void* parent, char const* type) {
    log("view.attached(%s)", type != nullptr ? type : "null");
    // Recorded for any type, while a window is made for the X11 type alone, so a test can pass a
    // made-up parent with another type and need no X server.
    state.attachedParent = reinterpret_cast<uint64_t>(parent);
    if (type != nullptr && std::strcmp(type, "X11EmbedWindowID") == 0)
        openEditor(parent);
    return kOk;
}
int32_t viewOnWheel(void*, float distance) {
    log("view.onWheel(%g)", static_cast<double>(distance));
    return kOk;
}
int32_t viewOnKeyDown(void*, char16_t key, int16_t code, int16_t modifiers) {
    // Answers kOk, so the key counts as used by the view; viewOnKeyUp answers kFalse, so a test
    // sees both outcomes.
    log("view.onKeyDown(%d, %d, %d)", static_cast<int>(key), code, modifiers);
    return kOk;
}
int32_t viewOnKeyUp(void*, char16_t key, int16_t code, int16_t modifiers) {
    log("view.onKeyUp(%d, %d, %d)", static_cast<int>(key), code, modifiers);
    return kFalse;
}
int32_t viewGetSize(void*, ViewRecord* size) {
    log("view.getSize");
    *size = ViewRecord{0, 0, state.viewWidth, state.viewHeight};
    // The rectangle is filled in even when the test chose a failure, so a host that ignores the
    // result still finds a size.
    return state.viewGetSizeResult;
}
int32_t viewCanResize(void*) {
    log("view.canResize");
    return state.viewResizable != 0 ? kOk : kFalse;
}
// Clamps to the test's bounds.
int32_t viewCheckSizeConstraint(void*, ViewRecord* rect) {
    log("view.checkSizeConstraint(%d, %d)", rect->right - rect->left, rect->bottom - rect->top);
    if (state.viewMaximumWidth <= 0)
        return kFalse;
    auto clamp = [](int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; };
    // The left and top edges stay and the others move. With widths of 200 to 800 and heights of
    // 150 to 600, the rectangle 10, 10, 1010, 110 is 1000 by 100 and becomes 800 by 150, so right
    // is 810 and bottom 160.
    rect->right = rect->left + clamp(rect->right - rect->left, state.viewMinimumWidth, state.viewMaximumWidth);
    rect->bottom = rect->top + clamp(rect->bottom - rect->top, state.viewMinimumHeight, state.viewMaximumHeight);
    return kOk;
}
// ---- the content-scale face
int32_t scaleQuery(void* face, char const* iid, void** object) {
    // The owner and not the face is passed on, since viewQuery takes its argument for a View.
    return viewQuery(static_cast<ScaleFace*>(face)->owner, iid, object);
}
uint32_t scaleAddRef(void* face) {
    return viewAddRef(static_cast<ScaleFace*>(face)->owner);
}
uint32_t scaleRelease(void* face) {
    return viewRelease(static_cast<ScaleFace*>(face)->owner);
}
int32_t setContentScaleFactor(void*, float factor) {
    log("view.setContentScaleFactor(%g)", static_cast<double>(factor));
    return kOk;
}
void const* const SCALE_TABLE[] = {
    reinterpret_cast<void const*>(&scaleQuery),
    reinterpret_cast<void const*>(&scaleAddRef),
    reinterpret_cast<void const*>(&scaleRelease),
    reinterpret_cast<void const*>(&setContentScaleFactor),
};

// isPlatformTypeSupported, attached, removed, onWheel, onKeyDown, onKeyUp, getSize, onSize, onFocus,
// setFrame, canResize, checkSizeConstraint.
void const* const VIEW_TABLE[] = {
    reinterpret_cast<void const*>(&viewQuery),
    reinterpret_cast<void const*>(&viewAddRef),
    reinterpret_cast<void const*>(&viewRelease),
    reinterpret_cast<void const*>(&viewUnused),
    reinterpret_cast<void const*>(&viewAttached),
    reinterpret_cast<void const*>(&viewRemoved),
    reinterpret_cast<void const*>(&viewOnWheel),
    reinterpret_cast<void const*>(&viewOnKeyDown),
    reinterpret_cast<void const*>(&viewOnKeyUp),
    reinterpret_cast<void const*>(&viewGetSize),
    reinterpret_cast<void const*>(&viewOnSize),
    reinterpret_cast<void const*>(&viewOnFocus),
    reinterpret_cast<void const*>(&viewSetFrame),
    reinterpret_cast<void const*>(&viewCanResize),
    reinterpret_cast<void const*>(&viewCheckSizeConstraint),
};

// ---- IEditController (after IPluginBase)
// Reads what the component wrote (IBStream::read is slot 3).
int32_t setComponentState(void* face, void* stream) {
    char bytes[16] = {};
    int32_t read = 0;
    // Asks for 15 bytes of the 16, which leaves the zero at the end as terminator. It reads once,
    // so a longer component state is logged by its first part.
    callSlot<int32_t>(stream, 3, static_cast<void*>(bytes), int32_t{15}, &read);
    log("%s.setComponentState(%s)", self(face)->name, bytes);
    return kOk;
}
int32_t controllerSetState(void* face, void* stream) {
    // The word "controller" sets this line apart from the component's setState, as a combined
    // object logs both under the same name.
    log("%s.setState(controller, %s)", self(face)->name, readAll(stream).c_str());
    return state.controllerSetStateResult;
}
// Writes "CONTROLLER STATE" (IBStream::write is slot 4).
int32_t controllerGetState(void* face, void* stream) {
    log("%s.getState(controller)", self(face)->name);
    char bytes[] = "CONTROLLER STATE";
    int32_t written = 0;
    // 16 bytes, without the terminator; the answer is the stream's own result.
    return callSlot<int32_t>(stream, 4, static_cast<void*>(bytes), int32_t{16}, &written);
}
// Packs without gaps: 4 bytes of id and three titles of 256 make 772, the step count brings it to
// 776, a multiple of 8 where the double can stand, and the last two fields end at the asserted
// 792.
struct ParameterInfoRecord {
    uint32_t id;
    char16_t title[128];
    char16_t shortTitle[128];
    char16_t units[128];
    int32_t stepCount;
    double defaultNormalizedValue;
    int32_t unitId;
    int32_t flags;
};
static_assert(sizeof(ParameterInfoRecord) == 792);

int32_t getParameterCount(void* face) {
    log("%s.getParameterCount", self(face)->name);
    return state.parameterCount;
}
int32_t getParameterInfo(void* face, int32_t index, ParameterInfoRecord* info) {
    log("%s.getParameterInfo(%d)", self(face)->name, index);
    if (index < 0 || index >= state.parameterCount)
        return kInvalid;
    std::memset(info, 0, sizeof *info);
    // The table covers indices 0 to 15. Beyond it a parameter is made up from its index, so a test
    // can announce thousands: index 16 has the id 1016, no title, and flag 1, which marks it as
    // automatable.
    if (index < Vst3TestState::MAX_PARAMETERS) {
        Vst3TestParameter const& p = state.parameters[index];
        info->id = p.id;
        info->flags = p.flags;
        info->stepCount = p.stepCount;
        info->unitId = p.unitId;
        info->defaultNormalizedValue = p.defaultValue;
        setName(info->title, p.title);
        setName(info->shortTitle, p.title);
        setName(info->units, "dB");
    } else {
        info->id = 1000 + static_cast<uint32_t>(index);
        info->flags = 1;
    }
    return kOk;
}
int32_t getParamStringByValue(void* face, uint32_t id, double value, char16_t* text) {
    log("%s.getParamStringByValue(%u, %g)", self(face)->name, id, value);
    // The host's buffer, which needs 128 units, is written only on success, so after a refusal it
    // holds what the host put there.
    if (state.stringByValueResult == kOk)
        setName(text, state.stringByValue);
    return state.stringByValueResult;
}
int32_t getParamValueByString(void* face, uint32_t id, char16_t* text, double* value) {
    log("%s.getParamValueByString(%u, %s)", self(face)->name, id, ascii(text, 128).c_str());
    // As with the text, the value is written on success alone.
    if (state.valueByStringResult == kOk)
        *value = state.valueByString;
    return state.valueByStringResult;
}
double normalizedParamToPlain(void*, uint32_t, double value) {
    // Plain and normalized values are the same in this module. Neither conversion is logged.
    return value;
}
double plainParamToNormalized(void*, uint32_t, double value) {
    return value;
}
double getParamNormalized(void* face, uint32_t id) {
    log("%s.getParamNormalized(%u)", self(face)->name, id);
    return state.normalizedValue;
}
int32_t setParamNormalized(void* face, uint32_t id, double value) {
    log("%s.setParamNormalized(%u, %g)", self(face)->name, id, value);
    return kOk;
}
int32_t setComponentHandler(void* face, void* handler) {
    Object* o = self(face);
    log("%s.setComponentHandler", o->name);
    // Takes the new handler before releasing the old, as setFrame does, so setting the same one
    // twice keeps it alive. Null just drops the old one.
    if (handler != nullptr)
        callSlot<uint32_t>(handler, 1);
    if (o->handler != nullptr)
        callSlot<uint32_t>(o->handler, 2);
    o->handler = handler;
    // The handler testContextMenu uses. The reference is the object's, not this field's.
    state.componentHandler = handler;
    return kOk;
}
void* createView(void* face, char const* name) {
    log("%s.createView(%s)", self(face)->name, name != nullptr ? name : "null");
    // Any name but "editor" is refused as well, and a null result means that there is no view.
    if (state.offersView == 0 || name == nullptr || std::strcmp(name, "editor") != 0)
        return nullptr;
    auto* view = new View{VIEW_TABLE, 1, nullptr, 0, ScaleFace{}};
    // Filled in after the allocation, because the face needs the address of its view.
    view->scale = ScaleFace{SCALE_TABLE, view};
    ++state.liveObjects;
    return view;
}

// IPluginBase fills slots 3 and 4 and IEditController starts at 5, so setComponentState is 5,
// setState 6 and createView 17. The entries for slots 12, 13 and 14 return a double, which travels
// in another register than an integer, so a shifted entry would also give a meaningless result.
void const* const CONTROLLER_TABLE[] = {
    reinterpret_cast<void const*>(&queryInterface),
    reinterpret_cast<void const*>(&addRef),
    reinterpret_cast<void const*>(&release),
    reinterpret_cast<void const*>(&initialize),
    reinterpret_cast<void const*>(&terminate),
    reinterpret_cast<void const*>(&setComponentState),
    reinterpret_cast<void const*>(&controllerSetState),
    reinterpret_cast<void const*>(&controllerGetState),
    reinterpret_cast<void const*>(&getParameterCount),
    reinterpret_cast<void const*>(&getParameterInfo),
    reinterpret_cast<void const*>(&getParamStringByValue),
    reinterpret_cast<void const*>(&getParamValueByString),
    reinterpret_cast<void const*>(&normalizedParamToPlain),
    reinterpret_cast<void const*>(&plainParamToNormalized),
    reinterpret_cast<void const*>(&getParamNormalized),
    reinterpret_cast<void const*>(&setParamNormalized),
    reinterpret_cast<void const*>(&setComponentHandler),
    reinterpret_cast<void const*>(&createView),
};

// ---- IEditController2
int32_t setKnobMode(void* face, int32_t mode) {
    log("%s.setKnobMode(%d)", self(face)->name, mode);
    return kOk;
}
int32_t openHelp(void* face, uint8_t) {
    log("%s.openHelp", self(face)->name);
    return kFalse;
}
int32_t openAboutBox(void* face, uint8_t) {
    log("%s.openAboutBox", self(face)->name);
    return kFalse;
}

void const* const CONTROLLER2_TABLE[] = {
    reinterpret_cast<void const*>(&queryInterface), reinterpret_cast<void const*>(&addRef),
    reinterpret_cast<void const*>(&release),        reinterpret_cast<void const*>(&setKnobMode),
    reinterpret_cast<void const*>(&openHelp),       reinterpret_cast<void const*>(&openAboutBox),
};

// ---- IEditControllerHostEditing
int32_t beginEditFromHost(void* face, uint32_t id) {
    log("%s.beginEditFromHost(%u)", self(face)->name, id);
    return kOk;
}
int32_t endEditFromHost(void* face, uint32_t id) {
    log("%s.endEditFromHost(%u)", self(face)->name, id);
    return kOk;
}

void const* const HOST_EDITING_TABLE[] = {
    reinterpret_cast<void const*>(&queryInterface),  reinterpret_cast<void const*>(&addRef),
    reinterpret_cast<void const*>(&release),         reinterpret_cast<void const*>(&beginEditFromHost),
    reinterpret_cast<void const*>(&endEditFromHost),
};

// ---- IMidiMapping
// Only the assignments found are logged (the host asks for 130 controllers of 16 channels).
int32_t getMidiControllerAssignment(void* face, int32_t bus, int16_t channel, int16_t controller, uint32_t* id) {
    // The count is capped at the table's eight entries and the first match wins. With a mapping of
    // bus 0, channel 0, controller 129 to the id 7, exactly that triple answers 7; another leaves
    // id untouched and gives kFalse.
    for (int32_t i = 0; i < state.mappingCount && i < Vst3TestState::MAX_MAPPINGS; ++i) {
        Vst3TestMapping const& m = state.mappings[i];
        if (m.bus == bus && m.channel == channel && m.controller == controller) {
            log("%s.getMidiControllerAssignment(%d, %d, %d) -> %u", self(face)->name, bus, channel, controller, m.id);
            *id = m.id;
            return kOk;
        }
    }
    return kFalse;
}

void const* const MIDI_MAPPING_TABLE[] = {
    reinterpret_cast<void const*>(&queryInterface),
    reinterpret_cast<void const*>(&addRef),
    reinterpret_cast<void const*>(&release),
    reinterpret_cast<void const*>(&getMidiControllerAssignment),
};

// ---- ChannelContext::IInfoListener: reads the host's attribute list through its table (getInt 4,
// getString 8).
int32_t setChannelContextInfos(void* face, void* list) {
    auto integer = [&](char const* id) {
        // Stays -999 when the host's list has no such attribute, so a missing number shows in the
        // log as something other than 0.
        int64_t value = -999;
        callSlot<int32_t>(list, 4, id, &value);
        return static_cast<long long>(value);
    };
    auto text = [&](char const* id) {
        char16_t buffer[128] = {};
        // The size goes in bytes, 256 for the 128 units. The buffer starts out zeroed, so a
        // missing attribute is logged as empty text.
        callSlot<int32_t>(list, 8, id, static_cast<char16_t*>(buffer), uint32_t{sizeof buffer});
        return ascii(buffer, 128);
    };
    // The strings made here live until the whole call ends, so the pointers from c_str() hold
    // while log formats them.
    log("%s.setChannelContextInfos(name %s, name length %lld, uid %s, uid length %lld, color %lld, location %lld, "
        "index %lld)",
        self(face)->name, text("channel name").c_str(), integer("channel name length"), text("channel uid").c_str(),
        integer("channel uid length"), integer("channel color"), integer("channel plugin location"),
        integer("channel index"));
    return kOk;
}

void const* const INFO_LISTENER_TABLE[] = {
    reinterpret_cast<void const*>(&queryInterface),
    reinterpret_cast<void const*>(&addRef),
    reinterpret_cast<void const*>(&release),
    reinterpret_cast<void const*>(&setChannelContextInfos),
};

// ---- IUnitInfo: the root unit with the test's program list.
struct UnitInfoRecord {
    int32_t id;
    int32_t parentUnitId;
    char16_t name[128];
    int32_t programListId;
};
int32_t getUnitCount(void* face) {
    log("%s.getUnitCount", self(face)->name);
    return 1;
}
int32_t getUnitInfo(void* face, int32_t index, UnitInfoRecord* info) {
    log("%s.getUnitInfo(%d)", self(face)->name, index);
    if (index != 0)
        return kInvalid;
    std::memset(info, 0, sizeof *info);
    // Unit id 0, left by the memset, is the root, and a parent of -1 says that nothing is above
    // it.
    info->parentUnitId = -1;
    setName(info->name, "Root");
    info->programListId = state.programListId;
    return kOk;
}
// Fills slots whose methods take different arguments. It reads just the first one, the face, and
// with this calling convention the rest are simply ignored. The note expression table uses it too.
int32_t unitOther(void* face) {
    log("%s.unitInfo.other", self(face)->name);
    return kFalse;
}
int32_t getProgramName(void* face, int32_t list, int32_t program, char16_t* name) {
    log("%s.getProgramName(%d, %d)", self(face)->name, list, program);
    // The list id is logged and not checked. Program 3 is named "Preset 3", and without names the
    // buffer stays as it was.
    if (state.programsNamed == 0)
        return kFalse;
    char text[32];
    std::snprintf(text, sizeof text, "Preset %d", program);
    setName(name, text);
    return kOk;
}

void const* const UNIT_INFO_TABLE[] = {
    reinterpret_cast<void const*>(&queryInterface), reinterpret_cast<void const*>(&addRef),
    reinterpret_cast<void const*>(&release),        reinterpret_cast<void const*>(&getUnitCount),
    reinterpret_cast<void const*>(&getUnitInfo),    reinterpret_cast<void const*>(&unitOther),
    reinterpret_cast<void const*>(&unitOther),      reinterpret_cast<void const*>(&getProgramName),
    reinterpret_cast<void const*>(&unitOther),      reinterpret_cast<void const*>(&unitOther),
    reinterpret_cast<void const*>(&unitOther),      reinterpret_cast<void const*>(&unitOther),
    reinterpret_cast<void const*>(&unitOther),      reinterpret_cast<void const*>(&unitOther),
    reinterpret_cast<void const*>(&unitOther),
};

// ---- INoteExpressionController: the test's types on bus 0, channel 0.
struct NoteExpressionInfoRecord {
    uint32_t typeId;
    char16_t title[128];
    char16_t shortTitle[128];
    char16_t units[128];
    int32_t unitId;
    double defaultValue;
    double minimum;
    double maximum;
    int32_t stepCount;
    uint32_t associatedParameterId;
    int32_t flags;
};
static_assert(sizeof(NoteExpressionInfoRecord) == 816);
int32_t getNoteExpressionCount(void* face, int32_t bus, int16_t channel) {
    log("%s.getNoteExpressionCount(%d, %d)", self(face)->name, bus, channel);
    // The same count decides in answers() whether the interface is offered at all, so with 0 the
    // host is refused before it gets here.
    return bus == 0 && channel == 0 ? state.noteExpressionCount : 0;
}
int32_t getNoteExpressionInfo(void* face, int32_t bus, int16_t channel, int32_t index, NoteExpressionInfoRecord* info) {
    log("%s.getNoteExpressionInfo(%d, %d, %d)", self(face)->name, bus, channel, index);
    // The last condition keeps the index within the four types the state has room for. All types
    // share one default, minimum and maximum.
    if (bus != 0 || channel != 0 || index < 0 || index >= state.noteExpressionCount || index >= 4)
        return kInvalid;
    std::memset(info, 0, sizeof *info);
    info->typeId = state.noteExpressionTypes[index];
    info->defaultValue = state.noteExpressionDefault;
    info->minimum = state.noteExpressionMinimum;
    info->maximum = state.noteExpressionMaximum;
    return kOk;
}

void const* const NOTE_EXPRESSION_TABLE[] = {
    reinterpret_cast<void const*>(&queryInterface),
    reinterpret_cast<void const*>(&addRef),
    reinterpret_cast<void const*>(&release),
    reinterpret_cast<void const*>(&getNoteExpressionCount),
    reinterpret_cast<void const*>(&getNoteExpressionInfo),
    reinterpret_cast<void const*>(&unitOther),
    reinterpret_cast<void const*>(&unitOther),
};

// ---- the preset-loading extensions: false answers fill the error text with "refused".
int32_t loadPresetFile(void* face, char16_t const* path, char16_t* error) {
    log("%s.loadPresetFile(%s)", self(face)->name, ascii(path, 256).c_str());
    // The error text is written on refusal only. The result is a truth value and not a result
    // code: 1 means loaded and 0 refused, the reverse of kOk and kFalse.
    if (state.presetLoadingAccepts == 0)
        setName(error, "refused");
    return state.presetLoadingAccepts != 0 ? 1 : 0;
}
int32_t loadPresetFromContainer(void* face, char16_t const* container, char16_t const* name, char16_t* error) {
    log("%s.loadPresetFromContainerFile(%s, %s)", self(face)->name, ascii(container, 256).c_str(),
        ascii(name, 256).c_str());
    if (state.presetLoadingAccepts == 0)
        setName(error, "refused");
    return state.presetLoadingAccepts != 0 ? 1 : 0;
}

void const* const PRESET_FILE_TABLE[] = {
    reinterpret_cast<void const*>(&queryInterface),
    reinterpret_cast<void const*>(&addRef),
    reinterpret_cast<void const*>(&release),
    reinterpret_cast<void const*>(&loadPresetFile),
};
void const* const PRESET_CONTAINER_TABLE[] = {
    reinterpret_cast<void const*>(&queryInterface),
    reinterpret_cast<void const*>(&addRef),
    reinterpret_cast<void const*>(&release),
    reinterpret_cast<void const*>(&loadPresetFromContainer),
};

// Has to follow the order of FaceIndex, as makeObject gives face i the table at i. A swapped pair
// would answer one interface with the functions of another.
void const* const* const TABLES[FACE_COUNT] = {
    COMPONENT_TABLE,       PROCESSOR_TABLE,    CONNECTION_TABLE,       AUDIO_LISTENER_TABLE, CONTROLLER_TABLE,
    CONTROLLER2_TABLE,     HOST_EDITING_TABLE, MIDI_MAPPING_TABLE,     INFO_LISTENER_TABLE,  UNIT_INFO_TABLE,
    NOTE_EXPRESSION_TABLE, PRESET_FILE_TABLE,  PRESET_CONTAINER_TABLE,
};

// Makes an object with one reference, which belongs to the caller. The name is kept as a pointer,
// so it has to be a literal or live as long as the object.
Object* makeObject(char const* name, bool component, bool controller, bool connection) {
    auto* o = new Object;
    o->name = name;
    o->isComponent = component;
    o->isController = controller;
    o->hasConnection = connection;
    // All faces are wired up, also those the object will not admit to. queryInterface decides
    // through answers(), which is how an interface can be switched on later.
    for (int i = 0; i < FACE_COUNT; ++i)
        o->faces[i] = Face{TABLES[i], o};
    ++state.liveObjects;
    return o;
}

// ---- the factory (IPluginFactory, IPluginFactory2)
struct Factory {
    void const* const* table;
};

int32_t factoryQuery(void* face, char const* iid, void** object) {
    // IPluginFactory2 begins with the slots of IPluginFactory, so one table and one pointer serve
    // all three identifiers.
    if (Steinberg::FUnknown_iid.equals(iid) || Steinberg::IPluginFactory_iid.equals(iid) ||
        Steinberg::IPluginFactory2_iid.equals(iid)) {
        *object = face;
        return kOk;
    }
    *object = nullptr;
    return kNoIface;
}
// The factory is a static object that is not freed, so references are not counted and both calls
// give a constant.
uint32_t factoryAddRef(void*) {
    return 1;
}
uint32_t factoryRelease(void*) {
    return 1;
}
int32_t getFactoryInfo(void*, FactoryInfoRecord* info) {
    std::memset(info, 0, sizeof *info);
    std::snprintf(info->vendor, sizeof info->vendor, "%s", state.vendor);
    log("factory.getFactoryInfo");
    return kOk;
}
int32_t countClasses(void*) {
    return CLASS_COUNT;
}
int32_t getClassInfo(void*, int32_t index, ClassInfoRecord* info) {
    if (index < 0 || index >= CLASS_COUNT)
        return kInvalid;
    std::memset(info, 0, sizeof *info);
    std::memcpy(info->cid, CLASSES[index].id.data(), 16);
    // The largest 32-bit number, by which a class says that any number of instances may be made.
    info->cardinality = 0x7FFFFFFF;
    std::snprintf(info->category, sizeof info->category, "%s", CLASSES[index].category);
    std::snprintf(info->name, sizeof info->name, "%s", CLASSES[index].name);
    return kOk;
}
int32_t createInstance(void*, char const* cid, char const* iid, void** object) {
    int index = -1;
    for (int i = 0; i < CLASS_COUNT; ++i) {
        // Unknown ids leave index at -1, which is refused further down and logged by its digits.
        if (CLASSES[i].id.equals(cid))
            index = i;
    }
    log("factory.createInstance(%s, %s)", index >= 0 ? CLASSES[index].name : FUID::toString(cid).c_str(),
        iidName(iid).c_str());
    *object = nullptr;
    Object* made = nullptr;
    // Done before the component exists, so that its very first recorded call finds the block. A
    // test has to set the variable before it asks for the component.
    if ((index == SEPARATE || index == COMBINED) && Steinberg::Vst::IComponent_iid.equals(iid))
        mapHoldControl();
    // Each class gives an object for one interface only: IComponent for the first two,
    // IEditController for the controller class. The null class answers success whatever is asked,
    // with the object pointer already null, to show how a host copes with that.
    if (index == SEPARATE && Steinberg::Vst::IComponent_iid.equals(iid))
        made = makeObject("component", true, false, true);
    else if (index == COMBINED && Steinberg::Vst::IComponent_iid.equals(iid))
        made = makeObject("component", true, true, true);
    else if (index == NULL_COMPONENT)
        return kOk;
    else if (index == CONTROLLER && Steinberg::Vst::IEditController_iid.equals(iid))
        made = makeObject("controller", false, true, true);
    // Reached with an unknown id, or with a known class asked for another interface.
    if (made == nullptr)
        return kFalse;
    *object = &made->faces[made->isComponent ? COMPONENT_FACE : CONTROLLER_FACE];
    return kOk;
}
int32_t getClassInfo2(void*, int32_t index, ClassInfo2Record* info) {
    if (index < 0 || index >= CLASS_COUNT)
        return kInvalid;
    std::memset(info, 0, sizeof *info);
    std::memcpy(info->cid, CLASSES[index].id.data(), 16);
    info->cardinality = 0x7FFFFFFF;
    std::snprintf(info->category, sizeof info->category, "%s", CLASSES[index].category);
    std::snprintf(info->name, sizeof info->name, "%s", CLASSES[index].name);
    std::snprintf(info->subCategories, sizeof info->subCategories, "%s", CLASSES[index].subCategories);
    std::snprintf(info->vendor, sizeof info->vendor, "%s", state.vendor);
    // The class index is the last part of the version, so the combined class reads "2.0.1" and a
    // test can tell that each class's own version is used.
    std::snprintf(info->version, sizeof info->version, "2.0.%d", index);
    std::snprintf(info->sdkVersion, sizeof info->sdkVersion, "VST 3.7");
    return kOk;
}

// The first four methods of the factory have slots 3 to 6, with createInstance at 6.
// getClassInfo2, which the second version adds, follows at 7.
void const* const FACTORY_TABLE[] = {
    reinterpret_cast<void const*>(&factoryQuery),   reinterpret_cast<void const*>(&factoryAddRef),
    reinterpret_cast<void const*>(&factoryRelease), reinterpret_cast<void const*>(&getFactoryInfo),
    reinterpret_cast<void const*>(&countClasses),   reinterpret_cast<void const*>(&getClassInfo),
    reinterpret_cast<void const*>(&createInstance), reinterpret_cast<void const*>(&getClassInfo2),
};

Factory factory{FACTORY_TABLE};

// ---- the editor's run-loop registrations (through the frame's IRunLoop: registerEventHandler 3,
// unregisterEventHandler 4, registerTimer 5, unregisterTimer 6): a pipe and two timers
struct LoopHandler {
    void const* const* table;
    int index;
};
int32_t loopQuery(void*, char const*, void** object) {
    *object = nullptr;
    return kNoIface;
}
uint32_t loopAddRef(void* self) {
    // Counts from 0, as the module's own hold is not included. A host that keeps the handler shows
    // as 1 or more, and 0 after unregistering tells the test that all was given back.
    return static_cast<uint32_t>(++state.runLoopReferences[static_cast<LoopHandler*>(self)->index]);
}
uint32_t loopRelease(void* self) {
    return static_cast<uint32_t>(--state.runLoopReferences[static_cast<LoopHandler*>(self)->index]);
}
void loopOnFDIsSet(void* self, int fd) {
    // Takes one byte out for each call. Left in, it would keep the pipe readable and the run loop
    // would call again and again; this way one poke makes one call.
    char byte;
    (void)!read(fd, &byte, 1);
    ++state.runLoopCalls[static_cast<LoopHandler*>(self)->index];
}
void loopOnTimer(void* self) {
    ++state.runLoopCalls[static_cast<LoopHandler*>(self)->index];
}
void const* const EVENT_HANDLER_TABLE[] = {
    reinterpret_cast<void const*>(&loopQuery),
    reinterpret_cast<void const*>(&loopAddRef),
    reinterpret_cast<void const*>(&loopRelease),
    reinterpret_cast<void const*>(&loopOnFDIsSet),
};
void const* const TIMER_HANDLER_TABLE[] = {
    reinterpret_cast<void const*>(&loopQuery),
    reinterpret_cast<void const*>(&loopAddRef),
    reinterpret_cast<void const*>(&loopRelease),
    reinterpret_cast<void const*>(&loopOnTimer),
};
LoopHandler loopHandlers[3] = {{EVENT_HANDLER_TABLE, 0}, {TIMER_HANDLER_TABLE, 1}, {TIMER_HANDLER_TABLE, 2}};
// -1 means not opened yet. The pipe is made at the first registration and kept for later ones.
int loopPipe[2] = {-1, -1};

// ---- a context menu item of the plug-in's own
int32_t menuTargetQuery(void*, char const*, void** object) {
    *object = nullptr;
    return kNoIface;
}
uint32_t menuTargetRefCount(void*) {
    // The target is static, so its references are not counted; the one function serves as addRef
    // and release.
    return 1;
}
int32_t menuTargetExecute(void*, int32_t tag) {
    // The tag in the line shows which item the host passed on, 7 for the module's own.
    log("menuTarget.executeMenuItem(%d)", tag);
    return kOk;
}
void const* const MENU_TARGET_TABLE[] = {
    reinterpret_cast<void const*>(&menuTargetQuery),
    reinterpret_cast<void const*>(&menuTargetRefCount),
    reinterpret_cast<void const*>(&menuTargetRefCount),
    reinterpret_cast<void const*>(&menuTargetExecute),
};
struct MenuTarget {
    void const* const* table;
} menuTarget{MENU_TARGET_TABLE};
// The name takes 256 bytes and the two numbers 8, 264 in all. It is used both for the item handed
// to the host and for those it hands back.
struct MenuItemRecord {
    char16_t name[128];
    int32_t tag;
    int32_t flags;
};

void resetState() {
    // Allowed because the block holds plain data only. Zero is also a useful default: results read
    // as success, options as off, and the log and counters as empty.
    std::memset(&state, 0, sizeof state);
    std::snprintf(state.vendor, sizeof state.vendor, "Logging Vendor");
    state.audioInputCount = 1;
    state.audioOutputCount = 1;
    state.eventInputCount = 1;
    // A stereo bus: two channels, arrangement 0x3 for left and right, type 0 for a main bus.
    state.audioInputs[0] = Vst3TestBus{2, 0x3, 0, "In"};
    state.audioOutputs[0] = Vst3TestBus{2, 0x3, 0, "Out"};
    state.offersAudioInterfaceListener = 1;
    state.offersChannelInfoListener = 1;
}

struct Defaults {
    // Runs while the module is being loaded, so the defaults are in place before the host's first
    // call, also in a host process where no test calls testReset.
    Defaults() { resetState(); }
} const defaults;

} // namespace

TEST_EXPORT void* GetPluginFactory() {
    return &factory;
}

TEST_EXPORT Vst3TestState* testState() {
    return &state;
}

// The defaults; objects still alive stay counted.
TEST_EXPORT void testReset() {
    // Objects made earlier will still lower the count when they are freed, so starting again from
    // 0 would bring it below zero. The other pointers do go: the context, handler and frame have
    // to be given again before the functions below can use them.
    int32_t live = state.liveObjects;
    resetState();
    state.liveObjects = live;
}

TEST_EXPORT int32_t testHostGetName(char16_t* name) {
    // Goes through the context of the component initialised last, so there has to be one and it
    // has to be alive; the pointer is not checked. This holds for the next two functions as well.
    return callSlot<int32_t>(state.hostContext, 3, name);
}

TEST_EXPORT int32_t testHostCreateInstance(char const* cid, char const* iid, void** object) {
    return callSlot<int32_t>(state.hostContext, 4, cid, iid, object);
}

TEST_EXPORT int32_t testHostQuery(char const* iid, void** object) {
    return callSlot<int32_t>(state.hostContext, 0, iid, object);
}

TEST_EXPORT int32_t testCall(void* object, int slot) {
    // Lets a test call a slot by number on any interface pointer. The slot's real arguments and
    // result have to fit the variant chosen, as nothing checks them.
    return callSlot<int32_t>(object, slot);
}

TEST_EXPORT int32_t testCallU32(void* object, int slot, uint32_t value) {
    return callSlot<int32_t>(object, slot, value);
}

TEST_EXPORT int32_t testCallPointers(void* object, int slot, void* first, void* second) {
    return callSlot<int32_t>(object, slot, first, second);
}

TEST_EXPORT int32_t testCallU32Double(void* object, int slot, uint32_t value, double number) {
    return callSlot<int32_t>(object, slot, value, number);
}

// Registers the pipe's read end and timers of 5 and 7 ms with the frame's run loop; 0 when all three
// are accepted.
TEST_EXPORT int32_t testRunLoopRegister() {
    void* runLoop = nullptr;
    // The second half runs only with a frame, so -1 stands for no frame as well as for a frame
    // without a run loop.
    if (state.plugFrame == nullptr ||
        callSlot<int32_t>(state.plugFrame, 0, Steinberg::Linux::IRunLoop_iid.data(), &runLoop) != kOk)
        return -1;
    // Answers -2 when the pipe cannot be made. The run loop has by then been asked for, but no
    // handler is registered.
    if (loopPipe[0] < 0 && pipe(loopPipe) != 0)
        return -2;
    int32_t result = callSlot<int32_t>(runLoop, 3, static_cast<void*>(&loopHandlers[0]), loopPipe[0]);
    // As success is 0, combining the results with OR leaves 0 only if all three are accepted. The
    // interval goes as 64 bits, the type the slot expects.
    result |= callSlot<int32_t>(runLoop, 5, static_cast<void*>(&loopHandlers[1]), uint64_t{5});
    result |= callSlot<int32_t>(runLoop, 5, static_cast<void*>(&loopHandlers[2]), uint64_t{7});
    // Gives back the reference from queryInterface; the handlers stay registered without it.
    callSlot<uint32_t>(runLoop, 2);
    return result;
}

// One byte makes the read end readable, which leads to one call of loopOnFDIsSet. The pipe has to
// exist, so testRunLoopRegister comes first.
TEST_EXPORT void testRunLoopPoke() {
    (void)!write(loopPipe[1], "x", 1);
}

// Asks the host for the menu of parameter `id` (IComponentHandler3::createContextMenu), adds an item of
// its own (tag 7), chooses it and then the first item with tag 99; answers the item count, -1 without a
// menu.
TEST_EXPORT int32_t testContextMenu(uint32_t id) {
    void* handler3 = nullptr;
    if (state.componentHandler == nullptr ||
        callSlot<int32_t>(state.componentHandler, 0, Steinberg::Vst::IComponentHandler3_iid.data(), &handler3) != kOk)
        return -1;
    // The view is passed as null and the parameter by address, since the slot takes a pointer to
    // the id.
    void* menu = callSlot<void*>(handler3, 3, static_cast<void*>(nullptr), static_cast<uint32_t const*>(&id));
    // The handler is not needed after this, so the reference from queryInterface is given back
    // before the early return, too.
    callSlot<uint32_t>(handler3, 2);
    if (menu == nullptr)
        return -1;
    MenuItemRecord own{};
    setName(own.name, "Plug-in item");
    own.tag = 7;
    callSlot<int32_t>(menu, 5, static_cast<MenuItemRecord const*>(&own), static_cast<void*>(&menuTarget));
    int32_t const count = callSlot<int32_t>(menu, 3);
    // The module's item was added last and is looked for at count - 1, then comes the item at 0.
    // With 4 items these are the indices 3 and 0.
    for (int32_t index : {count - 1, 0}) {
        MenuItemRecord item{};
        void* target = nullptr;
        // The own item is run with the tag read back from the host, which shows that 7 survived
        // the trip. The item at index 0 is run with 99 instead of its own tag. An item without a
        // target is passed over.
        if (callSlot<int32_t>(menu, 4, index, &item, &target) == kOk && target != nullptr)
            callSlot<int32_t>(target, 3, index == 0 ? int32_t{99} : item.tag);
    }
    // The menu came with a reference for the caller, which ends here after the last use of its
    // items.
    callSlot<uint32_t>(menu, 2);
    return count;
}
