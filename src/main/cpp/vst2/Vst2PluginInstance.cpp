/*
 * Adapts one VST 2 effect to the host's plug-in interface in both directions. Calls from the host
 * become dispatcher opcodes through vstDispatch; calls from the plug-in arrive at
 * vstAudioMasterCallback, which finds the instance through the effect's resvd1 field. create and
 * initNativePlugin bind the effect, open prepares it and its event buffers, and doDestroy suspends
 * and closes it. doProcess handles one block in a fixed order: time info, parameter changes, input
 * events, audio. Problems with output events are noted in flags on the spot and reported later
 * from idle.
 */
#include "src/main/cpp/vst2/Vst2PluginInstance.h"

#include "base/core/Assert.h"
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"
#include "src/main/cpp/plugin/PluginAudioContext.h"
#include "src/main/cpp/plugin/PluginException.h"
#include "src/main/cpp/plugin/PluginHost.h"
#include "src/main/cpp/plugin/PluginIOState.h"
#include "src/main/cpp/plugin/PluginWindow.h"
#include "src/main/cpp/vst2/Vst2Plugin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

using base::core::SmartPtr;
using base::core::String;
using base::core::StringBuilder;

namespace {

// VST writes version 2.4 as 2400.
constexpr VstIntPtr HOST_VERSION = 2400;
constexpr VstIntPtr HOST_VENDOR_VERSION = 3102;
constexpr char const* HOST_VENDOR = "Quenda";
constexpr char const* HOST_PRODUCT = "Quenda Studio";
// hostCallback answers 0 to opcodes above this one, so it has to name the highest opcode handled
// there.
constexpr int32_t LAST_HOST_OPCODE = audioMasterEndEdit;
// Always valid in the time info; the transport bits come on top.
constexpr int32_t TIME_INFO_FLAGS =
    kVstNanosValid | kVstPpqPosValid | kVstTempoValid | kVstCyclePosValid | kVstTimeSigValid | kVstAutomationReading;

// Abilities the host confirms to plug-ins. hostCanDo compares whole strings including case, so an
// entry must be spelled the way plug-ins ask for it.
constexpr char const* HOST_CAN_DO[] = {"sendVstEvents",        "sendVstMidiEvent", "sendVstSysexEvent",
                                       "sendVstTimeInfo",      "receiveVstEvents", "receiveVstMidiEvent",
                                       "receiveVstSysexEvent", "startStopProcess", "sizeWindow",
                                       "supportShell",         "shellCategory"};

// The plug-in receives the address of an EventList and reads it as a VstEvents, so the pointers
// must start where it expects them: at 16 on x86-64 (4 for the count, 4 of padding, 8 reserved)
// and at 8 on i386.
static_assert(offsetof(VstEvents, events) == 2 * sizeof(VstIntPtr), "the event list header is the plug-ins'");

bool hostCanDo(char const* text) {
    if (text == nullptr)
        return false;
    for (char const* known : HOST_CAN_DO) {
        if (std::strcmp(known, text) == 0)
            return true;
    }
    return false;
}

bool isValidEditorSize(int size) {
    return PluginWindow::isValidSize(size);
}

// Also false when there is no host object, in which case the thread cannot be judged.
bool isOnHostMainThread() {
    PluginHost* host = PluginHost::getInstance();
    return host != nullptr && host->isMainThread();
}

// The answers while no instance is attached (the entry point runs, or the plug-in passes no effect).
VstIntPtr unattachedHostCallback(int32_t opcode, void* ptr) {
    PluginHost* host = PluginHost::getInstance();
    switch (opcode) {
    case audioMasterVersion:
        return HOST_VERSION;
    // A shell's entry point asks here which of its plug-ins to create, at a time when no instance
    // exists to route the question to.
    case audioMasterCurrentId:
        return Vst2Plugin::getCurrentShellPluginId();
    case audioMasterIOChanged:
    case audioMasterSizeWindow:
    case audioMasterGetLanguage:
    case audioMasterUpdateDisplay:
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
        return 1;
    case audioMasterGetSampleRate:
        return host != nullptr ? host->getSampleRate() : 0;
    case audioMasterGetBlockSize:
        return host != nullptr ? host->getBlockSize() : 0;
    case audioMasterGetCurrentProcessLevel:
        return isOnHostMainThread() ? kVstProcessLevelUser : kVstProcessLevelUnknown;
    case audioMasterGetVendorString:
        if (ptr != nullptr)
            std::strcpy(static_cast<char*>(ptr), HOST_VENDOR);
        return 1;
    case audioMasterGetProductString:
        if (ptr != nullptr)
            std::strcpy(static_cast<char*>(ptr), HOST_PRODUCT);
        return 1;
    case audioMasterGetVendorVersion:
        return HOST_VENDOR_VERSION;
    case audioMasterCanDo:
        return hostCanDo(static_cast<char const*>(ptr)) ? 1 : 0;
    default:
        return 0;
    }
}

} // namespace

// The effect is bound afterwards by initNativePlugin, which can throw. By then the object is
// complete, so deleting it runs the destructor and closes an effect already taken over.
Vst2PluginInstance::Vst2PluginInstance(PluginHost* host, Vst2Plugin const* plugin, int instanceId,
                                       int32_t shellPluginId)
    : PluginInstance(host, instanceId, VST2_PLUGIN), mPlugin(plugin), mShellPluginId(shellPluginId) {}

// Covers an instance whose set-up failed or that was released without doDestroy. After doDestroy
// mEffect is null, so the effect is not closed twice.
Vst2PluginInstance::~Vst2PluginInstance() {
    if (mEffect != nullptr)
        vstClose();
}

// On failure the instance is deleted, which also closes the effect if initNativePlugin had stored
// it, and the exception goes on to the caller.
PluginInstance* Vst2PluginInstance::create(PluginHost* host, Vst2Plugin& plugin, int instanceId, int32_t shellPluginId,
                                           AEffect* effect) {
    auto* instance = new Vst2PluginInstance(host, &plugin, instanceId, shellPluginId);
    try {
        instance->initNativePlugin(effect);
    } catch (...) {
        delete instance;
        throw;
    }
    return instance;
}

void Vst2PluginInstance::initNativePlugin(AEffect* effect) {
    // Must come before the entry point can run, because a shell asks for this id from inside that
    // call.
    Vst2Plugin::setCurrentShellPluginId(mShellPluginId);
    if (effect == nullptr && mPlugin != nullptr)
        effect = const_cast<Vst2Plugin*>(mPlugin)->createAEffectInstance();
    if (effect == nullptr)
        throw PluginException(String("createAEffectInstance returned NULL."));
    // From here on this instance is responsible for closing the effect.
    mEffect = effect;
    // resvd1 is not linked yet, so callbacks the plug-in makes during this query do not reach this
    // instance.
    mVstVersion = vstGetVstVersion();
    // Links the effect to this instance; later callbacks are routed by this field.
    mEffect->resvd1 = reinterpret_cast<VstIntPtr>(this);
    mIsShell = isShellPlugin();
    // Needs mEffect, because the name is asked from the plug-in. For names with this prefix
    // vstCanParameterBeAutomated skips the plug-in's own answer and lists every parameter.
    mAllParametersAutomatable = getProductName().startsWith(String("mda "));
    init();
}

// Two particular ids count as the same plug-in, in either order; otherwise the ids must be equal.
bool Vst2PluginInstance::areVstPluginIdEquivalent(int32_t a, int32_t b) noexcept {
    return a == b || (a == EQUIVALENT_ID_A && b == EQUIVALENT_ID_B) || (a == EQUIVALENT_ID_B && b == EQUIVALENT_ID_A);
}

// ---- host callback

VstIntPtr Vst2PluginInstance::vstAudioMasterCallback(AEffect* effect, int32_t opcode, int32_t index, VstIntPtr value,
                                                     void* ptr, float opt) {
    // The instance must point back at the same effect. If resvd1 is null, or vstClose has already
    // cleared mEffect, the call gets the general answers instead of reaching the instance.
    auto* instance = effect != nullptr ? reinterpret_cast<Vst2PluginInstance*>(effect->resvd1) : nullptr;
    if (instance == nullptr || instance->mEffect != effect)
        return unattachedHostCallback(opcode, ptr);
    return instance->hostCallback(opcode, index, value, ptr, opt);
}

VstIntPtr Vst2PluginInstance::hostCallback(int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt) {
    // During destruction the plug-in may still call in, for example from effClose; it gets 0 and
    // no host state is touched.
    if (isBeingDestroyed() || opcode > LAST_HOST_OPCODE || opcode < 0)
        return 0;
    PluginHost* host = getPluginHost();
    switch (opcode) {
    case audioMasterAutomate:
        // VST 2 parameters have no id apart from their position, so index serves as both, just as
        // in listParameters.
        pluginChangedNormalizedValue(index, static_cast<unsigned>(index), opt);
        return 0;
    case audioMasterVersion:
        return HOST_VERSION;
    case audioMasterCurrentId:
        return Vst2Plugin::getCurrentShellPluginId();
    case audioMasterGetTime:
        return reinterpret_cast<VstIntPtr>(getVstTimeInfo(value));
    case audioMasterProcessEvents:
        // The answer is 1 even when processOutputEvents drops the events.
        processOutputEvents(static_cast<VstEvents const*>(ptr));
        return 1;
    case audioMasterIOChanged:
        // VST 2 reports changed channels and changed delay with the same opcode, so both are
        // refreshed.
        ioBusesChanged();
        latencyChanged();
        return 1;
    case audioMasterNeedIdle:
        // Only noted here, as the call may come from any thread; idle acts on it.
        mNeedsIdle = true;
        return 0;
    case audioMasterSizeWindow:
        // The width comes in index and the height in value.
        requestWindowResize(index, static_cast<int>(value));
        return 1;
    case audioMasterGetSampleRate:
        return host != nullptr ? host->getSampleRate() : 0;
    case audioMasterGetBlockSize:
        return host != nullptr ? host->getBlockSize() : 0;
    case audioMasterGetInputLatency:
        return mInputLatency;
    case audioMasterGetOutputLatency:
        return mOutputLatency;
    case audioMasterGetCurrentProcessLevel:
        // mRealtime holds the mode of the latest doProcess call, so an offline render is reported
        // as offline although it runs on the audio thread.
        if (isAudioThread())
            return mRealtime.load(std::memory_order_relaxed) ? kVstProcessLevelRealtime : kVstProcessLevelOffline;
        return isMainThread() ? kVstProcessLevelUser : kVstProcessLevelUnknown;
    case audioMasterGetVendorString:
    case audioMasterGetProductString:
    case audioMasterGetVendorVersion:
    case audioMasterCanDo:
    case audioMasterGetLanguage:
        // These answers do not depend on the instance, so they are kept in one place.
        return unattachedHostCallback(opcode, ptr);
    case audioMasterUpdateDisplay:
        parameterValuesChanged();
        return 1;
    case audioMasterBeginEdit:
        pluginBeginEditParameter(index, static_cast<unsigned>(index));
        return 1;
    case audioMasterEndEdit:
        pluginEndEditParameter(index, static_cast<unsigned>(index));
        return 1;
    default:
        return 0;
    }
}

// ---- descriptions

std::vector<int32_t> Vst2PluginInstance::getSupportPluginClasses() {
    // One plug-in can have several classes. With two inputs, two outputs and MIDI both ways, and
    // no instrument flag, the result is EFFECT, NOTE_EFFECT and AUDIO_TO_NOTE_EFFECT. The MIDI
    // flags are filled in by open. A plug-in that matches nothing counts as an effect, so the list
    // is not empty.
    std::vector<int32_t> classes;
    int inputs = getTotalAudioInChannelCount();
    int outputs = getTotalAudioOutChannelCount();
    if (vstIsInstrument())
        classes.push_back(INSTRUMENT);
    if (inputs > 0 && outputs > 0)
        classes.push_back(EFFECT);
    if (mReceivesMidi && mSendsMidi)
        classes.push_back(NOTE_EFFECT);
    if (inputs > 0 && mSendsMidi)
        classes.push_back(AUDIO_TO_NOTE_EFFECT);
    if (classes.empty())
        classes.push_back(EFFECT);
    return classes;
}

bool Vst2PluginInstance::hasNoteInput() {
    return vstIsInstrument() || mReceivesMidi;
}

// Falls back to the file name without its last extension when the plug-in gives no name: "a.b.so"
// becomes "a.b".
String Vst2PluginInstance::getProductName() {
    String name = vstGetEffectNameString();
    if (!name.isEmpty() || mPlugin == nullptr)
        return name;
    String file = mPlugin->getFileName();
    uint64_t const dot = file.lastIndexOf(base::core::Char(static_cast<uint32_t>('.')));
    return dot == String::NoIndex ? file : file.substring(0, dot);
}

String Vst2PluginInstance::getProductIdentifier() {
    // The id in lower-case hexadecimal without leading zeros; eight digits and the terminator fit
    // easily.
    char text[16];
    std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(mEffect != nullptr ? mEffect->uniqueID : 0));
    return String(text);
}

String Vst2PluginInstance::getCategory() {
    // Indexed by Vst2PlugCategory, so the order must follow that enum: 6 gives "Delay / Reverb".
    // Values from 12 up, or negative ones, give "Other".
    static char const* const names[] = {"Unknown",     "Effect",      "Synth",          "Analysis",
                                        "Mastering",   "Spacializer", "Delay / Reverb", "Surround",
                                        "Restoration", "Offline",     "Shell",          "Generator"};
    int32_t category = vstGetPlugCategory();
    if (category < 0 || category > kPlugCategGenerator)
        return String("Other");
    return String(names[category]);
}

String Vst2PluginInstance::getProductVersion() {
    return String::fromInt(vstGetVendorVersion());
}

String Vst2PluginInstance::getString128(int32_t opcode) {
    // Zeroed first, so a plug-in that ignores the opcode yields an empty string.
    char buffer[128] = {};
    vstDispatch(opcode, 0, 0, buffer);
    return parseStringDataAsUtf8OrLatin1(buffer, sizeof buffer);
}

// ---- life

void Vst2PluginInstance::open() {
    PluginHost* host = getPluginHost();
    // effOpen comes first; rate and block size follow while the plug-in is still suspended, and
    // vstResume switches it on once both are known.
    vstOpen();
    vstSetSampleRate(static_cast<float>(host != nullptr ? host->getSampleRate() : 44100));
    vstSetBlockSize(host != nullptr ? host->getBlockSize() : 256);
    // Only a clear 1 counts; "don't know" (0) and "no" (-1) both leave the ability off.
    mReceivesMidi = vstCanDo("receiveVstMidiEvent") == 1;
    mSendsMidi = vstCanDo("sendVstMidiEvent") == 1;
    mReceivesSysex = vstCanDo("receiveVstSysexEvent") == 1;
    // Allocated here so that vstProcessInputEvents can build its list without allocating on the
    // audio thread.
    mEventList = std::make_unique<EventList>();
    mEventList->numEvents = 0;
    mEventList->reserved = 0;
    // Made of 64-bit words so that the records placed in it, which contain pointers, are aligned.
    mEventRecords = std::make_unique<uint64_t[]>(EVENT_RECORD_BYTES / sizeof(uint64_t));
    mIsGenerator = computeNeedsProcessingWithoutInput();
    vstResume();
    setState(OPEN);
}

void Vst2PluginInstance::doDestroy() {
    // Processing is switched off first, then the editor is closed, and effClose comes last because
    // the effect must not be used after it.
    vstSuspend();
    if (isEditorOpen())
        closeGUI();
    vstClose();
}

void Vst2PluginInstance::startProcess() {
    vstStartProcessing();
    setState(PROCESSING);
}

void Vst2PluginInstance::aboutToRestartProcessing() {
    // Switches processing off and on again; mResumed ends up true.
    vstSuspend();
    vstResume();
}

// Can be called repeatedly: once mEffect is null it does nothing, and vstDispatch then answers 0
// to further calls.
void Vst2PluginInstance::vstClose() {
    if (mEffect == nullptr)
        return;
    vstDispatch(effClose);
    mEffect = nullptr;
}

void Vst2PluginInstance::vstResume() {
    mResumed = true;
    vstDispatch(effMainsChanged, 0, 1);
}

void Vst2PluginInstance::vstSuspend() {
    mResumed = false;
    vstDispatch(effMainsChanged, 0, 0);
}

// ---- dispatcher wrappers

VstIntPtr Vst2PluginInstance::vstDispatch(int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt) const {
    // After vstClose each wrapper still works and sees 0, which reads as "not supported" or "no".
    if (mEffect == nullptr)
        return 0;
    return mEffect->dispatcher(mEffect, opcode, index, value, ptr, opt);
}

namespace {

// Describes the bank or program about to be loaded, so the plug-in can judge it before the data
// arrives.
VstPatchChunkInfo patchChunkInfo(int32_t uniqueId, int32_t version, int32_t count) {
    VstPatchChunkInfo info{};
    info.version = 1;
    info.pluginUniqueID = uniqueId;
    info.pluginVersion = version;
    info.numElements = count;
    return info;
}

} // namespace

VstIntPtr Vst2PluginInstance::vstBeginLoadBank(int32_t uniqueId, int32_t version, int32_t count) {
    // Lives on the stack, so the plug-in may use it only during the call.
    VstPatchChunkInfo info = patchChunkInfo(uniqueId, version, count);
    return vstDispatch(effBeginLoadBank, 0, 0, &info);
}

VstIntPtr Vst2PluginInstance::vstBeginLoadProgram(int32_t uniqueId, int32_t version, int32_t count) {
    VstPatchChunkInfo info = patchChunkInfo(uniqueId, version, count);
    return vstDispatch(effBeginLoadProgram, 0, 0, &info);
}

// buffer must hold at least size bytes. It is cleared first, so it stays empty if the plug-in does
// not answer.
void Vst2PluginInstance::vstGetProgramName(int index, char* buffer, int size) {
    std::memset(buffer, 0, static_cast<size_t>(size));
    vstDispatch(effGetProgramNameIndexed, index, 0, buffer);
}

// The plug-in hands out a pointer to its own rectangle, which is not freed here. Without one,
// width and height keep their old values and the result is false.
bool Vst2PluginInstance::vstGetGUISize(int& width, int& height) {
    ERect* rect = nullptr;
    vstDispatch(effEditGetRect, 0, 0, &rect);
    if (rect == nullptr)
        return false;
    // Edges at 10 and 810, for example, give a width of 800.
    width = rect->right - rect->left;
    height = rect->bottom - rect->top;
    return true;
}

VstIntPtr Vst2PluginInstance::vstCanDo(char const* text) {
    return vstDispatch(effCanDo, 0, 0, const_cast<char*>(text));
}

// The answer carries a marker in bits 16 to 31: 0xBEEF0000 shifted right by 16 gives 0xBEEF. The
// mask drops higher bits, including those a sign extension would set on a 32-bit build.
bool Vst2PluginInstance::vstWantsCocoaGUI() {
    return ((static_cast<uint64_t>(vstCanDo("hasCockosViewAsConfig")) >> 16) & 0xFFFF) == 0xBEEF;
}

// Clears the record first, so members the plug-in does not write are zero. Only the answer 1
// counts as described; listBuses stops at the first pin without it.
bool Vst2PluginInstance::vstGetInputProperties(int index, VstPinProperties* properties) {
    std::memset(properties, 0, sizeof *properties);
    return vstDispatch(effGetInputProperties, index, 0, properties) == 1;
}

bool Vst2PluginInstance::vstGetOutputProperties(int index, VstPinProperties* properties) {
    std::memset(properties, 0, sizeof *properties);
    return vstDispatch(effGetOutputProperties, index, 0, properties) == 1;
}

// Also cleared first; callers use the record only when this returns true.
bool Vst2PluginInstance::vstGetParameterProperties(int index, VstParameterProperties* properties) {
    std::memset(properties, 0, sizeof *properties);
    return vstDispatch(effGetParameterProperties, index, 0, properties) == 1;
}

bool Vst2PluginInstance::vstCanParameterBeAutomated(int index) {
    return mAllParametersAutomatable || vstDispatch(effCanBeAutomated, index) != 0;
}

// The character goes in index, the virtual key in value and the modifier bits, as a float, in opt.
bool Vst2PluginInstance::vstEditKeyDown(int character, int key, int modifiers) {
    return vstDispatch(effEditKeyDown, character, key, nullptr, static_cast<float>(modifiers)) != 0;
}

bool Vst2PluginInstance::vstEditKeyUp(int character, int key, int modifiers) {
    return vstDispatch(effEditKeyUp, character, key, nullptr, static_cast<float>(modifiers)) != 0;
}

// The caller sets thisProgramIndex and thisKeyNumber beforehand.
bool Vst2PluginInstance::vstGetKeyName(int channel, MidiKeyName* name) {
    VstIntPtr answer = vstDispatch(effGetMidiKeyName, channel, 0, name);
    // A plug-in may fill all 64 bytes, so the last one is forced to zero before the text is
    // compared.
    name->keyName[sizeof name->keyName - 1] = 0;
    // Some answers use "---" for a key without a name; the name is emptied and the result is false
    // whatever the plug-in returned.
    if (std::strcmp(name->keyName, "---") == 0) {
        name->keyName[0] = 0;
        return false;
    }
    return answer != 0;
}

VstIntPtr Vst2PluginInstance::vstGetMidiProgramName(int channel, int index, MidiProgramName* name) {
    // The index travels inside the record while the channel is the dispatcher's index argument.
    // The return value is the number of programs, which listMidiPrograms uses as its loop bound.
    name->thisProgramIndex = index;
    VstIntPtr answer = vstDispatch(effGetMidiProgramName, channel, 0, name);
    name->name[sizeof name->name - 1] = 0;
    return answer;
}

VstIntPtr Vst2PluginInstance::vstGetMidiProgramCategory(int channel, int index, MidiProgramCategory* category) {
    // Works like vstGetMidiProgramName: the wanted index goes in through the record, and the name
    // is terminated after the call.
    category->thisCategoryIndex = index;
    VstIntPtr answer = vstDispatch(effGetMidiProgramCategory, channel, 0, category);
    category->name[sizeof category->name - 1] = 0;
    return answer;
}

// Goes straight through the effect's function pointer instead of the dispatcher; without an effect
// or a getter the value reads as 0.
float Vst2PluginInstance::vstGetParameterNormalizedValue(int index) const {
    return mEffect != nullptr && mEffect->getParameter != nullptr ? mEffect->getParameter(mEffect, index) : 0.0f;
}

void Vst2PluginInstance::vstSetParameterNormalizedValue(int index, float value) {
    if (mEffect != nullptr && mEffect->setParameter != nullptr)
        mEffect->setParameter(mEffect, index, value);
}

// ---- programs and parameters

String Vst2PluginInstance::getProgramName(int index) {
    char buffer[256];
    vstGetProgramName(index, buffer, sizeof buffer);
    return parseStringDataAsUtf8OrLatin1(buffer, sizeof buffer);
}

void Vst2PluginInstance::setCurrentProgramOnAudioThread(int, int) {
    base::core::abort(String("Unreachable"), __FILE__, __LINE__);
}

String Vst2PluginInstance::getParameterDisplay(PluginParameterInfo* parameter) {
    char buffer[256] = {};
    vstDispatch(effGetParamDisplay, parameter->getIndex(), 0, buffer);
    return parseStringDataAsUtf8OrLatin1(buffer, sizeof buffer);
}

String Vst2PluginInstance::getParameterTextFromNormalizedValue(PluginParameterInfo*, double) {
    QUENDA_ILLEGAL_STATE("Not supported in VST 2");
}

double Vst2PluginInstance::getParameterNormalizedValue(int index, unsigned) {
    return static_cast<double>(vstGetParameterNormalizedValue(index));
}

double Vst2PluginInstance::getParameterNormalizedValueFromText(PluginParameterInfo*, String const&) {
    throw PluginException(String("VST 2 does not support converting parameter text to a normalized value"));
}

// Parameters that cannot be automated are left out but keep their place in the numbering. With
// five parameters of which number 2 is not automatable, 0, 1, 3 and 4 are added while the count
// stays 5.
void Vst2PluginInstance::listParameters() {
    int count = mEffect != nullptr ? mEffect->numParams : 0;
    setPluginParameterCount(count);
    for (int i = 0; i < count; ++i) {
        if (!vstCanParameterBeAutomated(i))
            continue;
        addParameter(createParameter(i, static_cast<unsigned>(i)));
    }
}

// Prefers the label from the parameter's properties and asks effGetParamName when there are no
// properties or the label is empty.
String Vst2PluginInstance::getParameterName(PluginParameterInfo* parameter) {
    VstParameterProperties properties;
    if (vstGetParameterProperties(parameter->getIndex(), &properties)) {
        String label = parseStringDataAsUtf8OrLatin1(properties.label, sizeof properties.label);
        if (!label.isEmpty())
            return label;
    }
    char buffer[256] = {};
    vstDispatch(effGetParamName, parameter->getIndex(), 0, buffer);
    return parseStringDataAsUtf8OrLatin1(buffer, sizeof buffer);
}

void Vst2PluginInstance::updateParameterMetadata(PluginParameterInfo* parameter) {
    int const index = parameter->getIndex();
    String name = getParameterName(parameter);
    bool automatable = vstCanParameterBeAutomated(index);
    // These defaults stay in force when the plug-in does not describe the parameter: no group, not
    // a switch, no integer range.
    String group;
    bool isSwitch = false;
    bool usesIntegerRange = false;
    int minimum = 0;
    int maximum = 0;
    VstParameterProperties properties;
    if (vstGetParameterProperties(index, &properties)) {
        // The category label means something only with this flag, so the group otherwise stays
        // empty.
        if ((properties.flags & kVstParameterSupportsDisplayCategory) != 0)
            group = parseStringDataAsUtf8OrLatin1(properties.categoryLabel, sizeof properties.categoryLabel);
        isSwitch = (properties.flags & kVstParameterIsSwitch) != 0;
        usesIntegerRange = (properties.flags & kVstParameterUsesIntegerMinMax) != 0;
        minimum = properties.minInteger;
        maximum = properties.maxInteger;
    }
    char unit[256] = {};
    vstDispatch(effGetParamLabel, index, 0, unit);
    setParameterMetadata(parameter, name, String(), group, parseStringDataAsUtf8OrLatin1(unit, sizeof unit), false,
                         automatable, isSwitch, usesIntegerRange, minimum, maximum, -1.0);
}

// ---- buses

void Vst2PluginInstance::listAudioInputBuses(std::vector<SmartPtr<PluginAudioBus>>& buses) {
    listBuses(true, buses);
}

void Vst2PluginInstance::listAudioOutputBuses(std::vector<SmartPtr<PluginAudioBus>>& buses) {
    listBuses(false, buses);
}

void Vst2PluginInstance::listBuses(bool inputs, std::vector<SmartPtr<PluginAudioBus>>& buses) {
    // Builds buses from the plug-in's pin descriptions as far as they go, then covers the
    // remaining channels with generic names.
    int const count = inputs ? getTotalAudioInChannelCount() : getTotalAudioOutChannelCount();
    char const* const mono = inputs ? "Mono In" : "Mono Out";
    char const* const stereo = inputs ? "Stereo In" : "Stereo Out";
    int channel = 0;
    while (channel < count) {
        VstPinProperties pin;
        // The first pin without a description ends this part, even if later pins would have one.
        bool described = inputs ? vstGetInputProperties(channel, &pin) : vstGetOutputProperties(channel, &pin);
        if (!described)
            break;
        String label = parseStringDataAsUtf8OrLatin1(pin.label, sizeof pin.label);
        bool isStereo = (pin.flags & kVstPinIsStereo) != 0;
        if (isStereo)
            buses.emplace_back(PluginAudioBus::createStereo(label, channel));
        else
            buses.emplace_back(new PluginAudioBus(label, channel));
        // A stereo pin stands for two channels, so its partner is not asked. Stereo, mono, stereo
        // gives buses starting at channels 0, 2 and 3.
        channel += isStereo ? 2 : 1;
    }
    int const first = channel;
    // Can be negative when a stereo flag sits on the last channel: with 3 channels and stereo pins
    // at 0 and 2, channel ends at 4 and left is -1.
    int const left = count - first;
    if (left <= 0)
        return;
    if (left == 1) {
        buses.emplace_back(new PluginAudioBus(String(mono), first));
        return;
    }
    if (left == 2) {
        buses.emplace_back(PluginAudioBus::createStereo(String(stereo), first));
        return;
    }
    // With three or more channels left, the same channels are offered twice, as stereo pairs and
    // singly. For four channels from 0 that makes pairs at 0 and 2 and then four mono buses; for
    // three, one pair and three mono buses.
    for (int k = 0; k < left / 2; ++k)
        buses.emplace_back(PluginAudioBus::createStereo(String(StringBuilder(stereo) + " " + (k + 1)), first + 2 * k));
    for (int k = 0; k < left; ++k)
        buses.emplace_back(new PluginAudioBus(String(StringBuilder(mono) + " " + (k + 1)), first + k));
}

// ---- editor, keys, idle

bool Vst2PluginInstance::getPluginSize(PluginSize& size) {
    // The size is set to zero first and replaced only when both dimensions pass the check, so a
    // caller does not see half a result.
    size.width = 0;
    size.height = 0;
    int width = 0;
    int height = 0;
    // The return value is not needed: without a rectangle both numbers stay 0 and go through the
    // same check.
    vstGetGUISize(width, height);
    if (isValidEditorSize(width) && isValidEditorSize(height)) {
        size.width = width;
        size.height = height;
        return true;
    }
    base::core::getError()->writeLine(
        String(StringBuilder("vstGetGUISize returned invalid size: ") + width + ", " + height));
    return false;
}

void Vst2PluginInstance::attachPluginWindow() {
    PluginWindow* window = getWindow();
    if (window == nullptr)
        return;
    // Set before effEditOpen, because the plug-in can call the host back while it opens its view.
    mEditorOpen = true;
    vstOpenGUI(window->getWindowHandle());
}

void Vst2PluginInstance::vstOpenGUI(uint32_t windowId) {
    vstDispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<uintptr_t>(windowId)));
}

// The plug-in takes its view down before the window that contains it is deleted.
void Vst2PluginInstance::closeGUI() {
    if (!isEditorOpen())
        return;
    vstDispatch(effEditClose);
    deleteWindow();
    mEditorOpen = false;
}

// Can be called from any thread. On the main thread the window is resized directly; elsewhere the
// work is posted there. Invalid sizes are ignored.
void Vst2PluginInstance::requestWindowResize(int width, int height) {
    if (!isValidEditorSize(width) || !isValidEditorSize(height))
        return;
    if (isMainThread()) {
        if (getWindow() != nullptr)
            resizeWindow(width, height);
        return;
    }
    PluginHost* host = getPluginHost();
    if (host == nullptr)
        return;
    // The posted call holds a reference, so the instance still exists when it runs.
    SmartPtr<Vst2PluginInstance> self(this);
    host->asyncExec([self, host, width, height] {
        // A call the plug-in posted: the long bound of its window.
        MainThreadCallWatch const watch(host, self.get(), PluginHostWatch::Bound::USER_CALL);
        if (self->getState() != DESTROYED && !self->isBeingDestroyed() && self->getWindow() != nullptr)
            self->resizeWindow(width, height);
    });
}

namespace {

// Translates the host's modifier bits: 0 is shift, 1 control and 3 alternate. For example 9 (bits
// 0 and 3) becomes 1 | 2 = 3. Bit 2 and higher ones are dropped.
int vstModifiers(short modifiers) {
    int bits = 0;
    if ((modifiers & (1 << 0)) != 0)
        bits |= MODIFIER_SHIFT;
    if ((modifiers & (1 << 3)) != 0)
        bits |= MODIFIER_ALTERNATE;
    if ((modifiers & (1 << 1)) != 0)
        bits |= MODIFIER_CONTROL;
    return bits;
}

} // namespace

void Vst2PluginInstance::onKeyDown(base::core::Char c, short, short modifiers) {
    // Only the character is passed on; the virtual key is sent as 0 and the host's key code is
    // ignored.
    vstEditKeyDown(static_cast<int>(c.getValue()), 0, vstModifiers(modifiers));
}

void Vst2PluginInstance::onKeyUp(base::core::Char c, short, short modifiers) {
    vstEditKeyUp(static_cast<int>(c.getValue()), 0, vstModifiers(modifiers));
}

// Periodic work outside the audio path: state changes, postponed reports, effIdle for plug-ins
// that asked for it, and editor idling.
void Vst2PluginInstance::idle() {
    if (getPluginHostProxyHandler() != nullptr)
        processPluginStateChanges();
    reportDeferredMisbehaviour();
    if (mNeedsIdle.load(std::memory_order_relaxed))
        vstIdle();
    vstGUIidle();
}

void Vst2PluginInstance::vstGUIidle() {
    if (isEditorOpen())
        vstDispatch(effEditIdle);
}

void Vst2PluginInstance::reportDeferredMisbehaviour() {
    // exchange reads and clears the flag in one step, so one noted problem gives one report even
    // if another thread sets the flag meanwhile.
    if (mPendingEventsOffThread.exchange(false))
        pluginMisbehaving(String(EVENTS_OFF_THREAD));
    if (mPendingEventsWithoutOutput.exchange(false))
        pluginMisbehaving(String(EVENTS_WITHOUT_OUTPUT));
}

String Vst2PluginInstance::getKeyName(int channel, int key) {
    MidiKeyName name{};
    // A negative program number is replaced by the first program.
    name.thisProgramIndex = std::max(0, vstGetProgram());
    name.thisKeyNumber = key;
    if (!vstGetKeyName(channel, &name))
        return String();
    return parseStringDataAsUtf8OrLatin1(name.keyName, sizeof name.keyName);
}

// Lists the programs of channel 0 only.
void Vst2PluginInstance::listMidiPrograms(base::core::OutputStream* out) {
    MidiProgramName name{};
    // The query for program 0 is made for its return value, the number of programs; zero or less
    // means there is nothing to list.
    VstIntPtr count = vstGetMidiProgramName(0, 0, &name);
    if (count <= 0)
        return;
    out->writeLine(String("Listing MIDI Programs"));
    for (VstIntPtr i = 0; i < count; ++i) {
        MidiProgramName program{};
        vstGetMidiProgramName(0, static_cast<int>(i), &program);
        // The bytes are shown as signed numbers, so 0xFF prints as -1 whether or not char is
        // signed on the target.
        out->writeLine(String(StringBuilder("Program: ") + parseStringDataAsUtf8OrLatin1(program.name, 64) +
                              "PC:" + static_cast<int>(static_cast<signed char>(program.midiProgram)) +
                              " BankLSB:" + static_cast<int>(static_cast<signed char>(program.midiBankLsb)) +
                              " BankMSB:" + static_cast<int>(static_cast<signed char>(program.midiBankMsb))));
    }
}

// ---- audio path

int Vst2PluginInstance::doProcess(unsigned frames, bool reset, bool realtime) {
    // Opens the window in which processOutputEvents accepts events; it closes again after
    // vstProcessAudio.
    mInProcessCall.store(true, std::memory_order_relaxed);
    mRealtime.store(realtime, std::memory_order_relaxed);
    // Must come first, since the plug-in may ask for the time while handling parameters, events or
    // audio.
    refreshTimeInfo();
    // Parameter values and events are handed over before the audio call, so they take effect in
    // this block.
    vstProcessAutomationEvents(frames);
    if ((vstIsInstrument() || mReceivesMidi) && getAudioContext() != nullptr && getState() == PROCESSING)
        vstProcessInputEvents(frames);
    vstProcessAudio(frames);
    mInProcessCall.store(false, std::memory_order_relaxed);
    return computeOutcome(frames, reset);
}

int Vst2PluginInstance::computeOutcome(unsigned frames, bool reset) noexcept {
    if (mIsGenerator)
        return 1;
    // Starts the count afresh. An open editor has the same effect, so the tail is counted from the
    // last block in which it was open.
    if (reset || isEditorOpen()) {
        mSilentFrames = 0;
        return 1;
    }
    // Counted up to the largest count: past it every tail has long rung out, and a device that plays on
    // for days must not wrap around into a tail again.
    int64_t const counted = static_cast<int64_t>(mSilentFrames) + 2 * static_cast<int64_t>(frames);
    mSilentFrames = static_cast<int32_t>(std::min<int64_t>(counted, std::numeric_limits<int32_t>::max()));
    VstIntPtr tail = vstGetTailSize();
    // Without a tail length the effect's flag decides: 0 if it promises silence when stopped,
    // otherwise 2.
    if (tail == 0)
        return hasFlag(effFlagsNoSoundInStop) ? 0 : 2;
    // 1 is the VST way of saying there is no tail.
    if (tail == 1)
        return 0;
    if (tail < 0)
        return 2;
    // The tail comes out later by the plug-in's own delay, so the delay is added. With a tail of
    // 1000, no delay and blocks of 256, the count is 512 after the first block (2) and 1024 after
    // the second (0).
    int64_t delay = mEffect != nullptr ? mEffect->initialDelay : 0;
    return static_cast<int64_t>(tail) + delay >= mSilentFrames ? 2 : 0;
}

// Copies the host's transport into the record handed to plug-ins. Without a context or transport
// the record stays all zero, with no Valid bit set.
void Vst2PluginInstance::refreshTimeInfo() noexcept {
    mTimeInfo = VstTimeInfo{};
    PluginAudioContext* context = getAudioContext();
    PluginTransportInfo const* transport = context != nullptr ? context->getTransportInfo() : nullptr;
    if (transport == nullptr)
        return;
    mTimeInfo.samplePos = static_cast<double>(static_cast<uint64_t>(transport->songPositionInSamples));
    mTimeInfo.sampleRate = transport->sampleRate;
    mTimeInfo.nanoSeconds = transport->systemTimeInNanoseconds;
    mTimeInfo.ppqPos = transport->songPositionInQuarterNotes;
    mTimeInfo.tempo = transport->tempo;
    mTimeInfo.barStartPos = transport->barStartInQuarterNotes;
    mTimeInfo.cycleStartPos = transport->loopStartInQuarterNotes;
    mTimeInfo.cycleEndPos = transport->loopEndInQuarterNotes;
    mTimeInfo.timeSigNumerator = transport->timeSignatureNumerator;
    mTimeInfo.timeSigDenominator = transport->timeSignatureDenominator;
    int32_t flags = TIME_INFO_FLAGS;
    // The host's bits are mapped one group at a time: 17, for example, has bits 0 and 4 set and
    // gives playing and cycle active.
    int32_t const state = transport->flags;
    if ((state & (1 << 0)) != 0)
        flags |= kVstTransportPlaying;
    // Any of the three bits 1 to 3 counts as a change.
    if ((state & (7 << 1)) != 0)
        flags |= kVstTransportChanged;
    if ((state & (1 << 4)) != 0)
        flags |= kVstTransportCycleActive;
    if ((state & (1 << 5)) != 0)
        flags |= kVstTransportRecording;
    if ((state & (1 << 6)) != 0)
        flags |= kVstAutomationWriting;
    // A tempo below 1, NaN or infinite, is the fallback's.
    if (!(mTimeInfo.tempo >= 1.0 && std::isfinite(mTimeInfo.tempo))) {
        // Gives plug-ins that ignore the flags a usable number; the cleared bit tells the others
        // that it is not a real tempo.
        mTimeInfo.tempo = 110.0;
        flags &= ~kVstTempoValid;
    }
    // A zero would make plug-ins that compute bar lengths divide by zero, so 4/4 stands in and the
    // Valid bit is cleared.
    if (mTimeInfo.timeSigNumerator == 0 || mTimeInfo.timeSigDenominator == 0) {
        mTimeInfo.timeSigNumerator = 4;
        mTimeInfo.timeSigDenominator = 4;
        flags &= ~kVstTimeSigValid;
    }
    mTimeInfo.flags = flags;
    // Kept for the latency callbacks, which answer from these members.
    mInputLatency = transport->inputLatency;
    mOutputLatency = transport->outputLatency;
}

// Applies the block's parameter changes at its start, in the order of the records; their position
// inside the block is not used.
void Vst2PluginInstance::vstProcessAutomationEvents(unsigned) noexcept {
    PluginAudioContext* context = getAudioContext();
    if (context == nullptr)
        return;
    int const count = context->getNumAutomationEvents();
    PluginAutomationEvent const* events = context->getAutomationEvents();
    // The records lie in the shared slot: an index the plug-in does not have goes nowhere.
    int const parameters = mEffect != nullptr ? mEffect->numParams : 0;
    // Each record is read once, so that the index checked is the index used.
    for (int i = 0; i < count && i < PluginAudioContext::MAX_AUTOMATION_EVENTS; ++i)
        if (PluginAutomationEvent const event = copyFromSlot(events[i]); event.parameterIndex < parameters)
            vstSetParameterNormalizedValue(event.parameterIndex, event.value);
}

// Turns the host's event records into VST events and hands them over in one effProcessEvents call.
// The storage is reused from its start for each block, so the records stay intact through the
// audio call that follows.
void Vst2PluginInstance::vstProcessInputEvents(unsigned frames) noexcept {
    PluginAudioContext* context = getAudioContext();
    if (context == nullptr || !mEventList || !mEventRecords)
        return;
    // The count comes from shared memory, so it is limited to the number of records that exist.
    int const count = std::min(context->getNumInputEvents(), PluginAudioContext::MAX_INPUT_EVENTS);
    PluginHostEvent* records = context->getInputEvents();
    auto* area = reinterpret_cast<unsigned char*>(mEventRecords.get());
    // The records lie in the shared slot: each is read once, and its offset falls inside this block.
    int const last = std::max(0, static_cast<int>(frames) - 1);
    // Bytes of the area in use. It stays a multiple of 8, since the records are 32 bytes, or 48
    // for sysex on x86-64, and so each new record is aligned.
    size_t used = 0;
    int listed = 0;
    for (int i = 0; i < count && listed < MAX_EVENTS; ++i) {
        PluginHostEvent const record = copyFromSlot(records[i]);
        // An offset past the end moves to the last frame: in a block of 256 frames 300 becomes
        // 255.
        int const offset = std::min<int>(record.sampleOffset, last);
        if (record.kind == PluginHostEvent::MIDI) {
            // When the area is full the list ends here, and the remaining events of the block are
            // dropped.
            if (used + sizeof(VstMidiEvent) > EVENT_RECORD_BYTES)
                break;
            auto* event = new (area + used) VstMidiEvent{};
            event->type = kVstMidiType;
            event->byteSize = sizeof(VstMidiEvent);
            event->deltaFrames = offset;
            event->midiData[0] = static_cast<char>(record.data.midi[0]);
            event->midiData[1] = static_cast<char>(record.data.midi[1]);
            event->midiData[2] = static_cast<char>(record.data.midi[2]);
            // listed grows only for events that were placed, so the list has no gaps where records
            // were skipped.
            mEventList->events[listed++] = reinterpret_cast<VstEvent*>(event);
            used += sizeof(VstMidiEvent);
        } else if (record.kind == PluginHostEvent::SYSEX && mReceivesSysex) {
            if (used + sizeof(VstMidiSysexEvent) > EVENT_RECORD_BYTES)
                break;
            auto* event = new (area + used) VstMidiSysexEvent{};
            event->type = kVstSysExType;
            event->byteSize = sizeof(VstMidiSysexEvent);
            event->deltaFrames = offset;
            // Never more than the record holds, whatever its size byte says.
            event->dumpBytes = std::min<int>(record.sysexSize, PluginHostEvent::MAX_SYSEX_BYTES);
            // The bytes stay in the shared record: nothing is copied on the audio thread.
            event->sysexDump = reinterpret_cast<char*>(records[i].data.sysex);
            mEventList->events[listed++] = reinterpret_cast<VstEvent*>(event);
            used += sizeof(VstMidiSysexEvent);
        }
    }
    // The plug-in is not called with an empty list.
    if (listed == 0)
        return;
    mEventList->numEvents = listed;
    mEventList->reserved = 0;
    vstDispatch(effProcessEvents, 0, 0, mEventList.get());
}

void Vst2PluginInstance::vstProcessAudio(unsigned frames) noexcept {
    PluginAudioContext* context = getAudioContext();
    // Outside the PROCESSING state the plug-in is not called and the output buffers are left as
    // they are.
    if (mEffect == nullptr || context == nullptr || getState() != PROCESSING)
        return;
    // A plug-in without input channels gets a null array.
    float** inputs = context->getNumInputChannels() > 0 ? context->getInputChannels() : nullptr;
    float** outputs = context->getOutputChannels();
    auto const count = static_cast<int32_t>(frames);
    if (vstCanProcessReplacing()) {
        if (mEffect->processReplacing != nullptr)
            mEffect->processReplacing(mEffect, inputs, outputs, count);
        return;
    }
    // The older process function adds to what is in the outputs, so they must be cleared first or
    // earlier contents would be heard.
    if (context->getNumOutputChannels() > 0)
        context->silenceAudioOutBuffers();
    if (mEffect->process != nullptr)
        mEffect->process(mEffect, inputs, outputs, count);
}

void Vst2PluginInstance::processOutputEvents(VstEvents const* events) noexcept {
    // Events from another thread are dropped, as the block's context belongs to the audio thread.
    // The first such case is noted for idle; the warned flag stays set, so the report is not
    // repeated.
    if (!isAudioThread()) {
        if (!mWarnedEventsOffThread.exchange(true))
            mPendingEventsOffThread = true;
        return;
    }
    // On the audio thread but outside doProcess there is no block for the events to belong to.
    if (!mInProcessCall.load(std::memory_order_relaxed) || events == nullptr)
        return;
    PluginAudioContext* context = getAudioContext();
    // The host offers no room for output events. This too is noted once and reported from idle,
    // not from the audio thread.
    if (context == nullptr || context->getMaxOutputEvents() <= 0) {
        if (!mWarnedEventsWithoutOutput.exchange(true))
            mPendingEventsWithoutOutput = true;
        return;
    }
    PluginHost* host = getPluginHost();
    // The limit is the host's block size and not the frames of the current call.
    int const last = std::max(0, (host != nullptr ? host->getBlockSize() : context->getBlockSize()) - 1);
    for (int32_t i = 0; i < events->numEvents; ++i) {
        VstEvent const* event = events->events[i];
        // Only short MIDI messages are passed on; sysex and other types are skipped. The type is
        // checked before the cast below.
        if (event == nullptr || event->type != kVstMidiType)
            continue;
        auto const* midi = reinterpret_cast<VstMidiEvent const*>(event);
        PluginHostEvent* record = context->addOutputEvent();
        // No more room in the output list: the remaining events are dropped.
        if (record == nullptr)
            return;
        record->kind = PluginHostEvent::MIDI;
        // Clamped at both ends before narrowing to 16 bits. With a block size of 256, -5 becomes 0
        // and 300 becomes 255.
        record->sampleOffset = static_cast<uint16_t>(std::clamp(midi->deltaFrames, 0, last));
        record->data.midi[0] = static_cast<uint8_t>(midi->midiData[0]);
        record->data.midi[1] = static_cast<uint8_t>(midi->midiData[1]);
        record->data.midi[2] = static_cast<uint8_t>(midi->midiData[2]);
    }
}

// Writes one dispatcher call as a line of text. Of ptr only its presence is shown, since its
// meaning depends on the opcode.
void dispatchLog(int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt, bool isMainThread) {
    char optText[64];
    std::snprintf(optText, sizeof optText, "%g", static_cast<double>(opt));
    std::string optString(optText);
    // %g drops a zero fraction, so 1 is printed as "1.0" and remains recognisable as a float,
    // while 0.5 is left alone.
    if (optString.find('.') == std::string::npos)
        optString += ".0";
    char valueText[32];
    // Printed as an unsigned 64-bit number, so -1 appears as 18446744073709551615; its 20 digits
    // fit the buffer.
    std::snprintf(valueText, sizeof valueText, "%llu", static_cast<unsigned long long>(value));
    base::core::getOut()->writeLine(String(StringBuilder("DISPATCH: ") + opcode + ", " + index + ", " + valueText +
                                           ", " + (ptr != nullptr ? "true" : "false") + ", " + optString.c_str() +
                                           ", isMainThread: " + (isMainThread ? "true" : "false")));
}
