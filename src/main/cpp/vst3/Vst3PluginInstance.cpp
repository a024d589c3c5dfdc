/*
 * Runs one class of a VST 3 module as a plug-in instance. Creation makes and initializes the
 * component, queries its processor, finds or makes the edit controller and, if that is a separate
 * object, connects the two and copies the component's state over. open() then sets up processing
 * and buses before activating the component, and startProcess and stopProcess switch between the
 * open and processing states. The editor view is made on first demand, and the handlers and timers
 * the plug-in registers are served by the host's epoll loop. Teardown runs the other way: the
 * editor closes, controller and component are terminated, and then the interface references are
 * released.
 */
#include "src/main/cpp/vst3/Vst3PluginInstance.h"

#include "base/core/Assert.h"
#include "base/core/Exception.h"
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"
#include "src/main/cpp/plugin/PluginException.h"
#include "src/main/cpp/plugin/PluginHost.h"
#include "src/main/cpp/vst3/Vst3AttributeList.h"
#include "src/main/cpp/vst3/Vst3Host.h"
#include "src/main/cpp/vst3/Vst3MemoryStream.h"
#include "src/main/cpp/vst3/Vst3ParameterChanges.h"
#include "src/main/cpp/vst3/Vst3Plugin.h"

#include <cerrno>
#include <cstring>
#include <sys/timerfd.h>
#include <unistd.h>

using base::core::IOException;
using base::core::LockGuard;
using base::core::SmartPtr;
using base::core::String;
using base::core::StringBuilder;
using namespace Steinberg;

// A macro, so that __LINE__ is the line of the checked call and not one inside check().
#define VST3_CHECK(result, location) Vst3PluginInstance::check((result), (location), __LINE__)

namespace {

// Takes the pointer by reference, so the member itself becomes null and a second call on it does
// nothing.
template <typename Interface>
void releaseAndClear(Interface*& pointer) noexcept {
    if (pointer != nullptr)
        pointer->release();
    pointer = nullptr;
}

// The 128 units of a bus name may all be used, with no terminating zero. The copy has one unit
// more, index 128, which is set to zero so that the String constructor stops there.
String busName(Vst::String128 const& name) {
    Vst::TChar terminated[129];
    std::memcpy(terminated, name, sizeof(Vst::String128));
    terminated[128] = 0;
    return String(reinterpret_cast<unsigned short const*>(terminated));
}

} // namespace

// ---- the native audio context

Vst3NativeAudioContext::Vst3NativeAudioContext(PluginIOState* ioState, PluginAudioContext* audioContext,
                                               Vst3ParameterChanges* inputChanges, Vst3ParameterChanges* outputChanges)
    : PluginNativeAudioContext(ioState, audioContext) {
    // The bus and channel counts are taken from the IO state once, here; updateChannelBuffers
    // later changes only the buffer pointers.
    auto const& inputs = ioState->getInputBuses();
    auto const& outputs = ioState->getOutputBuses();
    mData.processMode = Vst::kRealtime;
    mData.symbolicSampleSize = Vst::kSample32;
    // Buses beyond MAX_BUSES are not shown to the plug-in.
    mData.numInputs = static_cast<int32>(std::min<size_t>(inputs.size(), MAX_BUSES));
    mData.numOutputs = static_cast<int32>(std::min<size_t>(outputs.size(), MAX_BUSES));
    // One element at least, so that neither array is null.
    mInputs.reset(new Vst::AudioBusBuffers[std::max(mData.numInputs, 1)]());
    // The trailing parentheses zero the elements, so the channel buffers are null until
    // updateChannelBuffers sets them.
    mOutputs.reset(new Vst::AudioBusBuffers[std::max(mData.numOutputs, 1)]());
    for (int32 i = 0; i < mData.numInputs; ++i)
        mInputs[i].numChannels = static_cast<int32>(inputs[static_cast<size_t>(i)]->getChannelIndices().size());
    for (int32 i = 0; i < mData.numOutputs; ++i)
        mOutputs[i].numChannels = static_cast<int32>(outputs[static_cast<size_t>(i)]->getChannelIndices().size());
    // These pointers lead into arrays and a context that this object owns, so mData is valid only
    // as long as the object lives. The two change lists are borrowed from the instance, with no
    // reference taken.
    mData.inputs = mInputs.get();
    mData.outputs = mOutputs.get();
    mData.inputParameterChanges = inputChanges;
    mData.outputParameterChanges = outputChanges;
    mData.processContext = &mContext;
    // The flags tell the plug-in which optional fields of the context it may read: the musical
    // position, the tempo and the time signature.
    mContext.state = Vst::ProcessContext::kProjectTimeMusicValid | Vst::ProcessContext::kTempoValid |
                     Vst::ProcessContext::kTimeSigValid;
}

// Splits the flat channel arrays of the audio context among the buses by giving each bus a pointer
// to its first channel. With input buses of 2 and 1 channels and 3 channels available, bus 0
// starts at inputs + 0 and bus 1 at inputs + 2.
void Vst3NativeAudioContext::updateChannelBuffers() {
    PluginAudioContext* context = getAudioContext();
    if (context == nullptr)
        return;
    float** inputs = context->getInputChannels();
    float** outputs = context->getOutputChannels();
    int available = context->getNumInputChannels();
    int first = 0;
    for (int32 i = 0; i < mData.numInputs; ++i) {
        // A bus that does not fit entirely gets null, so the plug-in is not led past the array's
        // end: with only 2 channels available, 2 + 1 > 2 and bus 1 has no buffers.
        mInputs[i].channelBuffers32 = first + mInputs[i].numChannels <= available ? inputs + first : nullptr;
        first += mInputs[i].numChannels;
    }
    // Outputs are counted from zero again, independently of the inputs.
    available = context->getNumOutputChannels();
    first = 0;
    for (int32 i = 0; i < mData.numOutputs; ++i) {
        mOutputs[i].channelBuffers32 = first + mOutputs[i].numChannels <= available ? outputs + first : nullptr;
        first += mOutputs[i].numChannels;
    }
}

// ---- results

char const* Vst3PluginInstance::resultName(tresult result) noexcept {
    // kResultOk has no case and would come out as unknown, so callers deal with success first.
    // creationResultName and logUnexpected compare the result with the default text; changing it
    // here means changing it there too.
    switch (result) {
    case kResultFalse:
        return "kResultFalse";
    case kInvalidArgument:
        return "kInvalidArgument";
    case kNotImplemented:
        return "kNotImplemented";
    case kInternalError:
        return "kInternalError";
    case kNotInitialized:
        return "kNotInitialized";
    case kOutOfMemory:
        return "kOutOfMemory";
    case kNoInterface:
        return "kNoInterface";
    default:
        return "Unknown result!";
    }
}

// A code with no name keeps its number: 1234 gives "Error code 1234".
String Vst3PluginInstance::creationResultName(tresult result) {
    if (result == kResultOk)
        return String("kResultOk");
    char const* name = resultName(result);
    if (std::strcmp(name, "Unknown result!") != 0)
        return String(name);
    return String(StringBuilder("Error code ") + static_cast<int>(result));
}

// Turns a failing result into an IOException that names the location text, the number, the name
// and the source line. VST3_CHECK is the way to call it.
void Vst3PluginInstance::check(tresult result, char const* location, int line) {
    if (result == kResultOk)
        return;
    throw IOException(String(StringBuilder("\"") + location + "\" returned error code: " + static_cast<int>(result) +
                             " (" + resultName(result) + ")\n in " + SOURCE_PATH + " : " + line));
}

// The lenient counterpart of check: it writes a line and hands the result back unchanged, so a
// call can be wrapped in it without altering the flow.
tresult Vst3PluginInstance::logUnexpected(tresult result, char const* location) {
    if (result == kResultOk)
        return result;
    char const* name = resultName(result);
    if (std::strcmp(name, "Unknown result!") == 0)
        name = "unknown result";
    base::core::getError()->writeLine(String(StringBuilder("Unexpected result in location ") + location + " " + name));
    return result;
}

// Lets through the empty, mono and listed two-channel arrangements. Anything else becomes plain
// stereo: a 5.1 bus is proposed to the plug-in as kStereo.
Vst::SpeakerArrangement Vst3PluginInstance::enforceSpeakerArrangement(Vst::SpeakerArrangement a) noexcept {
    using namespace Vst::SpeakerArr;
    switch (a) {
    case kEmpty:
    case kMono:
    case kStereo:
    case kStereoCLfe:
    case kStereoSurround:
    case kStereoCenter:
    case kStereoSide:
    case kStereoTF:
    case kStereoTR:
    case kStereoTS:
    case kStereoBF:
        return a;
    default:
        return kStereo;
    }
}

// The host's device type is the index into the table: 0 gives 7, 4 gives 0 and 8 gives 3. A new
// device type needs both a new entry and a wider range test, or it aborts here.
int32 Vst3PluginInstance::mapAudioInterfaceType(int type) {
    static int32 const CODES[] = {7, 8, 1, 2, 0, 4, 5, 6, 3};
    if (type < 0 || type > 8)
        base::core::abort(String("Unreachable"), __FILE__, __LINE__);
    return CODES[type];
}

// ---- life

Vst3PluginInstance::Vst3PluginInstance(PluginHost* host, Vst3Plugin const* plugin, int instanceId, String classId)
    : PluginInstance(host, instanceId, VST3_PLUGIN), mPlugin(plugin), mHost(new Vst3Host(this)),
      mInputParameterChanges(new Vst3ParameterChanges), mOutputParameterChanges(new Vst3ParameterChanges) {
    // The id is parsed and written out again, so mClassIdText has the form FUID::toString gives.
    // Vst3Plugin makes its map keys with the same function, and the lookups for name, version and
    // category compare the text exactly.
    mClassId.fromString(classId.getStdString().c_str());
    mClassIdText = String(mClassId.toString());
    // Room is made ahead of time, so that adding events up to these counts needs no allocation.
    mInputEvents.reserve(RESERVED_INPUT_EVENTS);
    mOutputEvents.reserve(RESERVED_OUTPUT_EVENTS);
}

// The constructor does not touch the plug-in; initNativePlugin does, and it may throw halfway. The
// half-built instance is then deleted, which terminates and releases whatever was obtained so far,
// and the caller gets the original exception.
PluginInstance* Vst3PluginInstance::create(PluginHost* host, Vst3Plugin& plugin, int instanceId,
                                           String const& classId) {
    auto* instance = new Vst3PluginInstance(host, &plugin, instanceId, classId);
    try {
        instance->initNativePlugin();
    } catch (...) {
        delete instance;
        throw;
    }
    return instance;
}

// The order matters: the component must be initialized before its other interfaces are used, the
// controller may be found through the component or the processor, and connecting needs both parts.
// The processor and a controller are required; the other interfaces may be missing and then stay
// null.
void Vst3PluginInstance::initNativePlugin() {
    releaseAndClear(mComponent);
    IPluginFactory* factory = mPlugin != nullptr ? mPlugin->getFactory() : nullptr;
    void* made = nullptr;
    tresult result =
        factory != nullptr ? factory->createInstance(mClassId.data(), Vst::IComponent_iid.data(), &made) : kResultFalse;
    // Tested before the result code, so a creation that fails without giving an object is reported
    // as a null component and not by its code.
    if (made == nullptr)
        throw PluginException(String(StringBuilder("Could not create VST3 instance for class id ") + mClassIdText +
                                     ": A null component was returned"));
    mComponent = static_cast<Vst::IComponent*>(made);
    // An object that comes with a failing result still carries a reference, which has to be given
    // back.
    if (result != kResultOk) {
        releaseAndClear(mComponent);
        throw PluginException(String(StringBuilder("Could not create VST3 instance for class id ") + mClassIdText +
                                     ": " + creationResultName(result)));
    }
    result = mComponent->initialize(mHost->getFUnknown());
    // terminateParts reads this flag, so that terminate is called only on a component whose
    // initialize succeeded. After a failure the component is released right here.
    mComponentInitialized = result == kResultOk;
    if (result != kResultOk) {
        releaseAndClear(mComponent);
        throw PluginException(String(StringBuilder("Could not initialize component: ") + creationResultName(result)));
    }
    mProcessor = query<Vst::IAudioProcessor>(mComponent, Vst::IAudioProcessor_iid);
    if (mProcessor == nullptr)
        throw PluginException(String("Could not query component for the  IAudioProcessor interface: kResultOk"));
    mUnitData = query<Vst::IUnitData>(mComponent, Vst::IUnitData_iid);
    mProgramListData = query<Vst::IProgramListData>(mComponent, Vst::IProgramListData_iid);
    mRecordListener = query<Waves::Vst3::IRecordListener>(mComponent, Waves::Vst3::IRecordListener_iid);
    initEditController();
    // A controller that is part of the component or processor already shares its state, and there
    // is nothing to connect.
    if (mSeparateController) {
        connectComponents();
        synchronizeComponentStates();
    }
    initAudioInterfaceListener();
    init();
}

// Asks an object for an interface and returns null if the object is null or lacks it, so callers
// can query without testing first. A pointer that is returned carries a reference, which its
// holder must release.
template <typename Interface>
Interface* Vst3PluginInstance::query(FUnknown* from, FUID const& iid) {
    if (from == nullptr)
        return nullptr;
    void* object = nullptr;
    if (from->queryInterface(iid.data(), &object) != kResultOk)
        return nullptr;
    return static_cast<Interface*>(object);
}

// Looks for the controller in four places: the processor, the component, the class the component
// names and, if it names none, the first class of the controller category in the factory. It
// throws if none of them gives one, then sets the handler and collects the controller's optional
// interfaces.
void Vst3PluginInstance::initEditController() {
    TUID cid{};
    bool hasControllerClass = mComponent->getControllerClassId(cid) == kResultOk;
    mController = query<Vst::IEditController>(mProcessor, Vst::IEditController_iid);
    if (mController == nullptr)
        mController = query<Vst::IEditController>(mComponent, Vst::IEditController_iid);
    if (mController != nullptr) {
        // With this flag false, terminateParts does not terminate the controller, since ending the
        // component already ends it.
        mSeparateController = false;
    } else {
        FUID classId = FUID::fromTUID(cid);
        if (!hasControllerClass && mPlugin != nullptr) {
            // Emptied before the search, so that the test after the loop can tell that no
            // controller class was found.
            classId = FUID();
            Vst3Plugin const& module = *mPlugin;
            Steinberg::int32 count = module.getFactory()->countClasses();
            for (Steinberg::int32 index = 0; index < count; ++index) {
                PClassInfo info{};
                if (module.getFactory()->getClassInfo(index, &info) != kResultOk)
                    continue;
                // The comparison is bounded by the field's size, because the category may fill the
                // field without a terminating zero.
                if (strncmp(info.category, CONTROLLER_CATEGORY, sizeof info.category) == 0) {
                    classId = FUID::fromTUID(info.cid);
                    break;
                }
            }
        }
        if (classId == FUID())
            throw PluginException(
                String("No EditController was found in the factory, the audio processor or the component"));
        void* made = nullptr;
        tresult result = mPlugin->getFactory()->createInstance(classId.data(), Vst::IEditController_iid.data(), &made);
        if (result != kResultOk || made == nullptr) {
            // A failing call may still have made an object; its reference is given back before the
            // throw.
            if (made != nullptr)
                static_cast<Vst::IEditController*>(made)->release();
            throw PluginException(
                String("No EditController was found in the factory, the audio processor or the component"));
        }
        mController = static_cast<Vst::IEditController*>(made);
        mSeparateController = true;
        (void)mController->initialize(mHost->getFUnknown());
        // Set whatever initialize returned, so that terminateParts calls terminate on this
        // controller.
        mControllerInitialized = true;
    }
    // Done for a shared and a separate controller alike: this is how the controller reports edits
    // back to the host.
    mController->setComponentHandler(mHost->getComponentHandler());
    mController2 = query<Vst::IEditController2>(mController, Vst::IEditController2_iid);
    if (mController2 != nullptr)
        mController2->setKnobMode(Vst::kLinearMode);
    mHostEditing = query<Vst::IEditControllerHostEditing>(mController, Vst::IEditControllerHostEditing_iid);
    // For the one vendor named by the constant, compared without regard to case, mMidiMapping
    // stays null as if the controller did not offer it.
    if (mPlugin == nullptr || mPlugin->getVendor().compareToIgnoreCase(NO_MIDI_MAPPING_VENDOR) != 0)
        mMidiMapping = query<Vst::IMidiMapping>(mController, Vst::IMidiMapping_iid);
    // The two preset loading interfaces are asked of the component; the other optional ones here
    // come from the controller.
    mPresetFileLoading = query<Quenda::Vst3::IPresetFileLoading>(mComponent, Quenda::Vst3::IPresetFileLoading_iid);
    mPresetContainerFileLoading =
        query<Quenda::Vst3::IPresetContainerFileLoading>(mComponent, Quenda::Vst3::IPresetContainerFileLoading_iid);
    mNoteExpressionController = query<Vst::INoteExpressionController>(mController, Vst::INoteExpressionController_iid);
    mUnitInfo = query<Vst::IUnitInfo>(mController, Vst::IUnitInfo_iid);
    mChannelInfoListener =
        query<Vst::ChannelContext::IInfoListener>(mController, Vst::ChannelContext::IInfoListener_iid);
}

void Vst3PluginInstance::connectComponents() {
    mComponentConnection = query<Vst::IConnectionPoint>(mComponent, Vst::IConnectionPoint_iid);
    mControllerConnection = query<Vst::IConnectionPoint>(mController, Vst::IConnectionPoint_iid);
    // The link needs both ends. If one part has no connection point, neither is connected, and a
    // pointer that was obtained is kept until releaseInterfaces.
    if (mComponentConnection == nullptr || mControllerConnection == nullptr)
        return;
    (void)mComponentConnection->connect(mControllerConnection);
    (void)mControllerConnection->connect(mComponentConnection);
}

// Gives a separate controller the component's present state, so that its parameters start from the
// component's values. If the component gives no state, the controller keeps its own defaults.
void Vst3PluginInstance::synchronizeComponentStates() {
    auto* stream = new Vst3MemoryStream;
    if (mComponent->getState(stream) == kResultOk) {
        // Writing left the position at the end of the data; without going back the controller
        // would read nothing.
        stream->seek(0, IBStream::kIBSeekSet, nullptr);
        (void)mController->setComponentState(stream);
    }
    stream->release();
}

void Vst3PluginInstance::initAudioInterfaceListener() {
    mAudioInterfaceListener =
        query<Waves::Vst3::IAudioInterfaceListener>(mComponent, Waves::Vst3::IAudioInterfaceListener_iid);
    if (mAudioInterfaceListener == nullptr)
        return;
    PluginHost* host = getPluginHost();
    // Without a host the type counts as 0, which the table turns into 7, and both texts are empty.
    int type = host != nullptr ? static_cast<int>(host->getIoDeviceType()) : 0;
    int32 code = mapAudioInterfaceType(type);
    // Kept in local strings, so that the pointers from c_str() stay valid during the call below.
    std::string identifier = host != nullptr ? host->getIoDeviceIdentifier().getStdString() : std::string();
    std::string name = host != nullptr ? host->getIoDeviceName().getStdString() : std::string();
    mAudioInterfaceListener->setAudioInterface(code, identifier.c_str(), 0, name.c_str());
}

void Vst3PluginInstance::open() {
    // VST 3 wants the processing setup, the arrangements and the bus activation while the
    // component is inactive, so setActive comes last. If a checked step fails, the exception
    // leaves before the state becomes OPEN.
    if (mComponent != nullptr && mProcessor != nullptr) {
        PluginHost* host = getPluginHost();
        Vst::ProcessSetup setup{};
        setup.processMode = Vst::kRealtime;
        setup.symbolicSampleSize = Vst::kSample32;
        setup.maxSamplesPerBlock = host != nullptr ? host->getBlockSize() : 0;
        setup.sampleRate = host != nullptr ? static_cast<double>(host->getSampleRate()) : 0.0;
        VST3_CHECK(mProcessor->setupProcessing(setup), "Vst3PluginInstance::open()#setupProcessing");
        initSpeakerArrangements();
        activateAllBusses();
        VST3_CHECK(mComponent->setActive(true), "Vst3PluginInstance::open()");
    }
    setState(OPEN);
}

// Reads the arrangement of each audio bus, reduces it with enforceSpeakerArrangement and proposes
// the whole set to the processor. The plug-in may refuse; that is not an error here, and the
// actual buses are read from the component later. Must run while the component is inactive.
void Vst3PluginInstance::initSpeakerArrangements() {
    if (mProcessor == nullptr || mComponent == nullptr)
        return;
    int32 inputCount = mComponent->getBusCount(Vst::kAudio, Vst::kInput);
    int32 outputCount = mComponent->getBusCount(Vst::kAudio, Vst::kOutput);
    std::vector<Vst::SpeakerArrangement> inputs;
    std::vector<Vst::SpeakerArrangement> outputs;
    for (int32 i = 0; i < inputCount; ++i) {
        Vst::SpeakerArrangement arrangement = 0;
        (void)mProcessor->getBusArrangement(Vst::kInput, i, arrangement);
        inputs.push_back(enforceSpeakerArrangement(arrangement));
    }
    for (int32 i = 0; i < outputCount; ++i) {
        Vst::SpeakerArrangement arrangement = 0;
        (void)mProcessor->getBusArrangement(Vst::kOutput, i, arrangement);
        outputs.push_back(enforceSpeakerArrangement(arrangement));
    }
    // An empty vector may give a null data pointer, so one filler element is added. The counts
    // passed below are still the real ones, 0 in this case.
    if (inputs.empty())
        inputs.push_back(Vst::SpeakerArr::kEmpty);
    if (outputs.empty())
        outputs.push_back(Vst::SpeakerArr::kEmpty);
    (void)mProcessor->setBusArrangements(inputs.data(), inputCount, outputs.data(), outputCount);
}

void Vst3PluginInstance::activateAllBusses() {
    if (mComponent == nullptr)
        return;
    int32 inputs = mComponent->getBusCount(Vst::kAudio, Vst::kInput);
    // The first audio input is the main one, and failing to activate it throws. The results for
    // the further inputs, which are switched off, are dropped.
    if (inputs > 0)
        VST3_CHECK(mComponent->activateBus(Vst::kAudio, Vst::kInput, 0, true), "Could not activate first audio input");
    // Side-chain inputs start inactive.
    for (int32 i = inputs - 1; i >= 1; --i)
        (void)mComponent->activateBus(Vst::kAudio, Vst::kInput, i, false);
    // Event inputs, audio outputs and event outputs are activated from index 0 on, that is, all of
    // them.
    activateBussesOfType(Vst::kEvent, Vst::kInput, true, 0);
    activateBussesOfType(Vst::kAudio, Vst::kOutput, true, 0);
    activateBussesOfType(Vst::kEvent, Vst::kOutput, true, 0);
}

// Goes from the last bus down to firstIndex. A failure throws only when activating; a bus that
// refuses to be switched off is passed over. The caller must have made sure that there is a
// component.
void Vst3PluginInstance::activateBussesOfType(Vst::MediaType type, Vst::BusDirection direction, bool active,
                                              int32 firstIndex) {
    int32 count = mComponent->getBusCount(type, direction);
    for (int32 i = count - 1; i >= firstIndex; --i) {
        tresult result = mComponent->activateBus(type, direction, i, active);
        if (active)
            VST3_CHECK(result, "Vst3PluginInstance::activateBussesOfType(...)");
    }
}

// The state changes even if the plug-in refuses setProcessing, as its result is dropped.
void Vst3PluginInstance::startProcess() {
    if (mProcessor != nullptr)
        (void)mProcessor->setProcessing(true);
    setState(PROCESSING);
}

// Goes back to OPEN and leaves the component active, so startProcess can follow without another
// open().
void Vst3PluginInstance::stopProcess() {
    if (mProcessor != nullptr)
        (void)mProcessor->setProcessing(false);
    setState(OPEN);
}

// Bus arrangements may change only while the component is inactive, so it is switched off around
// the two steps. Unlike open(), this does not send the processing setup again, drops the results
// of setActive and leaves the instance's state alone.
void Vst3PluginInstance::aboutToRestartProcessing() {
    if (mComponent == nullptr || mProcessor == nullptr)
        return;
    (void)mComponent->setActive(false);
    initSpeakerArrangements();
    activateAllBusses();
    (void)mComponent->setActive(true);
}

void Vst3PluginInstance::doDestroy() {
    // The view belongs to the controller, so it has to be closed before the controller is
    // terminated.
    closeGUI();
    terminateParts();
}

// Ends the parts in the reverse of the order they were initialized, the controller first. The
// flags are cleared at the end, so the destructor's call does nothing after doDestroy has already
// run this.
void Vst3PluginInstance::terminateParts() {
    if (mSeparateController && mControllerInitialized && mController != nullptr)
        (void)mController->terminate();
    if (mComponentInitialized && mComponent != nullptr)
        (void)mComponent->terminate();
    mControllerInitialized = false;
    mComponentInitialized = false;
}

bool Vst3PluginInstance::beforeDestruction() {
    // The destructor makes the same call again, so beforeDeleteInstance has to bear being called
    // twice.
    mHost->beforeDeleteInstance();
    return true;
}

// Gives back the references taken by query, createInstance and createView. Pointers that were
// never obtained are null and are skipped; after closeGUI the three view pointers are null too.
// The processor and the component go last.
void Vst3PluginInstance::releaseInterfaces() noexcept {
    releaseAndClear(mController2);
    releaseAndClear(mHostEditing);
    releaseAndClear(mUnitInfo);
    releaseAndClear(mUnitData);
    releaseAndClear(mProgramListData);
    releaseAndClear(mNoteExpressionController);
    releaseAndClear(mMidiMapping);
    releaseAndClear(mChannelInfoListener);
    releaseAndClear(mController);
    releaseAndClear(mComponentConnection);
    releaseAndClear(mControllerConnection);
    releaseAndClear(mViewScaling);
    releaseAndClear(mContentScaleSupport);
    releaseAndClear(mView);
    releaseAndClear(mPresetFileLoading);
    releaseAndClear(mPresetContainerFileLoading);
    releaseAndClear(mRecordListener);
    releaseAndClear(mAudioInterfaceListener);
    releaseAndClear(mProcessor);
    releaseAndClear(mComponent);
}

Vst3PluginInstance::~Vst3PluginInstance() {
    // A half-built instance is deleted without beforeDestruction, and one whose creation or opening
    // failed was never destroyed: its parts are terminated here, so that they let go of what initialize
    // gave them (the connected parts hold each other until then).
    mHost->beforeDeleteInstance();
    terminateParts();
    releaseInterfaces();
    // Released after the plug-in's interfaces, because the component and controller were given
    // this host object and may still call it while they go away.
    mHost->release();
    clearEventHandlers();
    mProcessorToEditorQueue.reset();
    mInputParameterChanges->release();
    mOutputParameterChanges->release();
}

// ---- buses

int32 Vst3PluginInstance::getBusCount(Vst::MediaType type, Vst::BusDirection direction) {
    return mComponent != nullptr ? mComponent->getBusCount(type, direction) : 0;
}

int32 Vst3PluginInstance::getBusCount(Vst::MediaType type, Vst::BusDirection direction, Vst::BusType busType) {
    // A bus whose record cannot be read is not counted, so the sum over the bus types can be less
    // than the plain count.
    int32 count = getBusCount(type, direction);
    int32 matching = 0;
    for (int32 i = 0; i < count; ++i) {
        Vst::BusInfo info{};
        if (mComponent->getBusInfo(type, direction, i, info) == kResultOk && info.busType == busType)
            ++matching;
    }
    return matching;
}

// Adds up the channels of the buses: two stereo buses and a mono one give 5. A bus whose record
// cannot be read adds nothing.
int32 Vst3PluginInstance::getMonoChannelCount(Vst::MediaType type, Vst::BusDirection direction) {
    int32 count = getBusCount(type, direction);
    int32 channels = 0;
    for (int32 i = 0; i < count; ++i) {
        Vst::BusInfo info{};
        if (mComponent->getBusInfo(type, direction, i, info) == kResultOk)
            channels += info.channelCount;
    }
    return channels;
}

Vst::BusInfo Vst3PluginInstance::getBus(Vst::MediaType type, Vst::BusDirection direction, int32 index) {
    Vst::BusInfo info{};
    if (mComponent == nullptr)
        return info;
    // Throws for an index outside the component's buses; only a missing component gives the zeroed
    // record.
    VST3_CHECK(mComponent->getBusInfo(type, direction, index, info), "Vst3PluginInstance::getBus(...)");
    return info;
}

// Finds the bus that holds a channel of the flat numbering. With buses of 2 and 1 channels,
// channel 2 is not in 0..1 of the first bus; `first` becomes 2 and the second bus matches. A
// channel outside them all gives a zeroed record.
Vst::BusInfo Vst3PluginInstance::getBusForChannel(Vst::MediaType type, Vst::BusDirection direction, int32 channel) {
    int32 count = getBusCount(type, direction);
    int32 first = 0;
    for (int32 i = 0; i < count; ++i) {
        Vst::BusInfo info = getBus(type, direction, i);
        if (channel >= first && channel < first + info.channelCount)
            return info;
        // A negative count is taken as 0, so that it cannot move the following buses back.
        first += std::max(info.channelCount, 0);
    }
    return Vst::BusInfo{};
}

void Vst3PluginInstance::listBuses(Vst::BusDirection direction, std::vector<SmartPtr<PluginAudioBus>>& buses) {
    if (mComponent == nullptr)
        return;
    int32 count = mComponent->getBusCount(Vst::kAudio, direction);
    // Number of the bus's first channel when the channels of all buses are counted in a row: buses
    // of 2, 1 and 2 channels start at 0, 2 and 3. Vst3NativeAudioContext lays out its buffers by
    // the same order.
    int32 first = 0;
    for (int32 i = 0; i < count; ++i) {
        Vst::BusInfo info = getBus(Vst::kAudio, direction, i);
        String name = busName(info.name);
        int32 channels = info.channelCount;
        // The plug-in is reported but the bus is kept with no channels, so the bus indexes still
        // agree with those of the component.
        if (channels < 0) {
            pluginMisbehaving(String(
                StringBuilder(direction == Vst::kInput ? "Invalid audio input bus [" : "Invalid audio output bus [") +
                name + "] with channel count: " + static_cast<int>(channels)));
            channels = 0;
        }
        buses.emplace_back(new PluginAudioBus(name, first, channels));
        first += channels;
    }
}

void Vst3PluginInstance::listAudioInputBuses(std::vector<SmartPtr<PluginAudioBus>>& buses) {
    listBuses(Vst::kInput, buses);
}

void Vst3PluginInstance::listAudioOutputBuses(std::vector<SmartPtr<PluginAudioBus>>& buses) {
    listBuses(Vst::kOutput, buses);
}

void Vst3PluginInstance::setAudioInputBusActiveState(int bus, bool active) {
    if (mComponent == nullptr)
        return;
    // A change of the IO state: never under a worker's process call, which leaves first; the calls that
    // come meanwhile wait.
    WorkersHeld const held(*this);
    // A refusal is only logged; the caller is not told.
    if (mComponent->activateBus(Vst::kAudio, Vst::kInput, bus, active) != kResultOk)
        base::core::getError()->writeLine(String(StringBuilder("Error set activate state of plugin audio input bus ") +
                                                 bus + " to " + (active ? "active" : "not-active")));
}

void Vst3PluginInstance::createNativeAudioContext(PluginIOState& ioState) {
    // The audio context keeps the native context it is given.
    new Vst3NativeAudioContext(&ioState, ioState.getAudioContext(), mInputParameterChanges, mOutputParameterChanges);
}

int32_t Vst3PluginInstance::getPluginLatency() {
    return mProcessor != nullptr ? static_cast<int32_t>(mProcessor->getLatencySamples()) : 0;
}

// ---- classes and product information

String Vst3PluginInstance::getDeviceType() {
    return mPlugin != nullptr ? mPlugin->getClassDeviceType(mClassIdText) : String();
}

std::vector<int32_t> Vst3PluginInstance::getSupportPluginClasses() {
    std::vector<int32_t> classes;
    String deviceType = getDeviceType();
    // What the class says of itself comes first. The buses are looked at only when it is neither
    // an instrument nor an effect, as with an empty type.
    if (!deviceType.isEmpty()) {
        if (deviceType.compareToIgnoreCase("instrument") == 0)
            classes.push_back(INSTRUMENT);
        else if (deviceType.compareToIgnoreCase("fx") == 0)
            classes.push_back(EFFECT);
        base::core::getOut()->writeString(deviceType);
        base::core::getOut()->flush();
    }
    if (!classes.empty())
        return classes;
    bool eventIn = hasMainNoteInput();
    bool eventOut = hasMainNoteOutput();
    bool audioIn = hasMainAudioInput();
    bool audioOut = hasMainAudioOutput();
    // The order decides for plug-ins that fit several cases: one with note input, audio input and
    // audio output is an instrument. The last branch makes an effect of whatever is left, so the
    // list is not empty.
    if (eventIn && audioOut)
        classes.push_back(INSTRUMENT);
    else if (audioIn && audioOut)
        classes.push_back(EFFECT);
    else if (eventIn && eventOut)
        classes.push_back(NOTE_EFFECT);
    else if (audioIn && eventOut)
        classes.push_back(AUDIO_TO_NOTE_EFFECT);
    else
        classes.push_back(EFFECT);
    return classes;
}

String Vst3PluginInstance::getProductName() {
    return mPlugin != nullptr ? mPlugin->getClassName(mClassIdText) : String();
}

String Vst3PluginInstance::getProductVendorName() {
    return mPlugin != nullptr ? mPlugin->getVendor() : String();
}

String Vst3PluginInstance::getCategory() {
    return mPlugin != nullptr ? mPlugin->getClassCategory(mClassIdText) : String();
}

String Vst3PluginInstance::getProductVersion() {
    return mPlugin != nullptr ? mPlugin->getClassVersion(mClassIdText) : String();
}

// ---- track information and the vendor listener

void Vst3PluginInstance::setTrackInfo(String const& name, int color, int index, String const& uid) {
    // Only a controller that offers the channel listener is told about the track; for others the
    // call does nothing.
    if (mChannelInfoListener == nullptr)
        return;
    auto* list = new Vst3AttributeList;
    // Held in locals, so that the pointers from c_str() stay valid while they are put into the
    // list.
    std::u16string nameUnits = name.getUTF16LEString();
    std::u16string uidUnits = uid.getUTF16LEString();
    list->setString("channel name", nameUnits.c_str());
    // The length counts UTF-16 units without the terminating zero: "Bass" gives 4, and a character
    // outside the basic plane counts as 2.
    list->setInt("channel name length", static_cast<int64>(nameUnits.size()));
    list->setString("channel uid", uidUnits.c_str());
    list->setInt("channel uid length", static_cast<int64>(uidUnits.size()));
    list->setInt("channel color", color);
    list->setInt("channel plugin location", 0);
    // The host counts tracks from 0 and the plug-in is told from 1, so index 0 is sent as 1. The
    // sum is made in 64 bits and cannot overflow.
    list->setInt("channel index", static_cast<int64>(index) + 1);
    (void)mChannelInfoListener->setChannelContextInfos(list);
    // Gives back only this method's own reference; a plug-in that keeps the list must hold one of
    // its own.
    list->release();
}

void Vst3PluginInstance::setHardwareChannelMapping(int first, int second) {
    if (mAudioInterfaceListener == nullptr)
        return;
    // Only the two input channels come from the caller; both outputs are sent as -1.
    int32 const inputs[2] = {first, second};
    int32 const outputs[2] = {-1, -1};
    mAudioInterfaceListener->setHardwareChannelMapping(inputs, 2, outputs, 2);
}

// ---- parameters (the listing fills the base's tables)

int Vst3PluginInstance::getParameterIndexForId(Vst::ParamID id) const {
    PluginParameterInfo* parameter = getParameterWithId(id);
    // -1 stands for an id that no listed parameter has; callers must test for it before using the
    // result as an index.
    return parameter != nullptr ? parameter->getIndex() : -1;
}

// ---- the editor view

void Vst3PluginInstance::createView() {
    // An existing view is kept, so the methods below can call this as often as they like.
    if (mController == nullptr || mView != nullptr)
        return;
    // Tries the standard name first, then no name, then whether the controller or the component is
    // itself the view. If nothing works, mView stays null and the next call tries again.
    mView = mController->createView("editor");
    if (mView == nullptr)
        mView = mController->createView(nullptr);
    if (mView == nullptr)
        mView = query<IPlugView>(mController, IPlugView_iid);
    if (mView == nullptr)
        mView = query<IPlugView>(mComponent, IPlugView_iid);
    if (mView == nullptr)
        return;
    // Set once, as soon as the view exists, so that the view can already ask for a resize when it
    // is attached.
    mView->setFrame(mHost->getPlugFrame());
    mViewScaling = query<Presonus::IPlugInViewScaling>(mView, Presonus::IPlugInViewScaling_iid);
    mContentScaleSupport = query<IPlugViewContentScaleSupport>(mView, IPlugViewContentScaleSupport_iid);
}

IPlugView* Vst3PluginInstance::getPluginView() {
    createView();
    return mView;
}

bool Vst3PluginInstance::hasGUI() {
    if (mController == nullptr)
        return false;
    // Asking makes the view if there is none, and it then stays until closeGUI.
    return getPluginView() != nullptr;
}

bool Vst3PluginInstance::supportsDPIScaling() {
    // The scaling interface is queried from the view, so the view has to exist before there is an
    // answer.
    createView();
    return mViewScaling != nullptr;
}

void Vst3PluginInstance::onFocus(bool focused) {
    if (mView != nullptr)
        mView->onFocus(focused);
}

void Vst3PluginInstance::closeGUI() {
    // The handlers serve the window and go first, so that none is called for a view that is
    // closing. The view is then taken out of the window and released, and only after that is the
    // window deleted.
    clearEventHandlers();
    if (mView != nullptr) {
        // removed() is the counterpart of attaching, so a view that was made but has no window is
        // just released.
        if (getWindow() != nullptr)
            mView->removed();
        releaseAndClear(mView);
    }
    releaseAndClear(mViewScaling);
    releaseAndClear(mContentScaleSupport);
    deleteWindow();
}

void Vst3PluginInstance::requestWindowResize(int width, int height) {
    // A resize asked for on the main thread is done before the call returns; from another thread
    // it is posted and happens later.
    if (isMainThread()) {
        resizeWindow(width, height);
        return;
    }
    PluginHost* host = getPluginHost();
    if (host == nullptr)
        return;
    // The posted call owns this reference, so the instance stays in memory until the call has run.
    SmartPtr<Vst3PluginInstance> self(this);
    host->asyncExec([self, host, width, height] {
        // A call the plug-in posted: the long bound of its window.
        MainThreadCallWatch const watch(host, self.get(), PluginHostWatch::Bound::USER_CALL);
        // The instance may have been destroyed while the call waited; the reference keeps the
        // object but not its window.
        if (self->getState() != DESTROYED)
            self->resizeWindow(width, height);
    });
}

// ---- the run loop

tresult Vst3PluginInstance::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) {
    if (handler == nullptr) {
        base::core::getError()->writeLine(
            String("warning: IRunLoop::registerEventHandler() was called with a null event handler"));
        return kInvalidArgument;
    }
    if (fd < 0) {
        base::core::getError()->writeLine(
            String("error: IRunLoop::registerEventHandler() was called with an invalid file descriptor"));
        return kInvalidArgument;
    }
    // The host's lock guards both mEventHandlers and mTimers.
    LockGuard guard(getPluginHost()->getLock());
    // The handler is the key of the map, so one handler can watch one descriptor at a time; to
    // change it, the plug-in must unregister first.
    if (mEventHandlers.count(handler) != 0) {
        base::core::getError()->writeLine(
            String("warning: IRunLoop::registerEventHandler() was called twice for the same event handler object"));
        return kInvalidArgument;
    }
    // This reference belongs to the map entry and keeps the handler alive for the callback below;
    // unregisterEventHandler gives it back.
    handler->addRef();
    mEventHandlers[handler] = fd;
    PluginHost* host = getPluginHost();
    if (host != nullptr) {
        // The registrations end before the instance goes (doDestroy closes the editor, which ends them all). A
        // handler serves the plug-in's window, which the user may be in: the long bound.
        host->epoll().addFd(fd, 1, [this, host, handler, fd](unsigned int) {
            host->beginEvent();
            {
                // The inner block ends the watch before endEvent is called.
                MainThreadCallWatch const watch(host, this, PluginHostWatch::Bound::USER_CALL);
                handler->onFDIsSet(fd);
            }
            host->endEvent();
        });
    }
    return kResultOk;
}

tresult Vst3PluginInstance::unregisterEventHandler(Linux::IEventHandler* handler) {
    if (handler == nullptr) {
        base::core::getError()->writeLine(
            String("warning: IRunLoop::unregisterEventHandler() was called with a *null* event handler"));
        return kInvalidArgument;
    }
    LockGuard guard(getPluginHost()->getLock());
    auto found = mEventHandlers.find(handler);
    if (found == mEventHandlers.end()) {
        // "an an" as the message has always read.
        base::core::getError()->writeLine(
            String("warning: IRunLoop::unregisterEventHandler() was called with an an unknown event handler"));
        return kInvalidArgument;
    }
    // The descriptor leaves the loop before the handler is released, since the callback holds only
    // a plain pointer to the handler. The descriptor itself is the plug-in's and is not closed
    // here.
    if (PluginHost* host = getPluginHost())
        host->epoll().removeFd(found->second);
    mEventHandlers.erase(found);
    handler->release();
    return kResultOk;
}

tresult Vst3PluginInstance::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) {
    if (handler == nullptr) {
        base::core::getError()->writeLine(
            String("warning: IRunLoop::registerTimer() was called with a null timer handler"));
        return kInvalidArgument;
    }
    {
        LockGuard guard(getPluginHost()->getLock());
        // As for event handlers, the handler is the key: a second timer needs a second handler
        // object.
        if (mTimers.count(handler) != 0) {
            base::core::getError()->writeLine(
                String("warning: IRunLoop::registerTimer() was called twice for the same timer handler object"));
            return kInvalidArgument;
        }
    }
    // The monotonic clock keeps the period steady when the system time is changed. Without
    // blocking, a read with no expiry waiting returns at once and does not hold up the main
    // thread.
    int fd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    if (fd < 0) {
        base::core::getError()->writeLine(
            String("error: IRunLoop::registerTimer() failed due to a timerfd_create() failure"));
        return kInternalError;
    }
    itimerspec spec{};
    // The nanoseconds must stay below one second, so the interval is split: 1500 ms gives 1 s and
    // 500000000 ns. An interval of 0 gives a zero time, which leaves a timerfd disarmed.
    spec.it_value.tv_sec = static_cast<time_t>(milliseconds / 1000);
    spec.it_value.tv_nsec = static_cast<long>((milliseconds % 1000) * 1000000);
    // The first expiry comes after one interval, and the timer then repeats with the same
    // interval.
    spec.it_interval = spec.it_value;
    if (timerfd_settime(fd, 0, &spec, nullptr) != 0) {
        // No map entry holds the descriptor yet, so it has to be closed here.
        close(fd);
        base::core::getError()->writeLine(String("error: IRunLoop::registerTimer(): timerfd_settime() failed"));
        return kInternalError;
    }
    LockGuard guard(getPluginHost()->getLock());
    handler->addRef();
    // The descriptor is kept with the handler because this instance made it and has to close it in
    // unregisterTimer.
    mTimers[handler] = Timer{fd, milliseconds};
    PluginHost* host = getPluginHost();
    if (host != nullptr) {
        host->epoll().addFd(fd, 1, [this, host, handler, fd](unsigned int) {
            // Reading clears the expiry count; otherwise the descriptor would stay readable and
            // the loop would call again at once. Expiries missed in the meantime come as one
            // count, so the handler gets one onTimer call for them.
            char expiries[512];
            (void)!read(fd, expiries, sizeof expiries);
            host->beginEvent();
            {
                // As an event handler's: the long bound of the plug-in's window.
                MainThreadCallWatch const watch(host, this, PluginHostWatch::Bound::USER_CALL);
                handler->onTimer();
            }
            host->endEvent();
        });
    }
    return kResultOk;
}

tresult Vst3PluginInstance::unregisterTimer(Linux::ITimerHandler* handler) {
    if (handler == nullptr) {
        base::core::getError()->writeLine(
            String("warning: IRunLoop::unregisterTimer() was called with a null timer handler"));
        return kInvalidArgument;
    }
    LockGuard guard(getPluginHost()->getLock());
    auto found = mTimers.find(handler);
    if (found == mTimers.end()) {
        base::core::getError()->writeLine(
            String("warning: IRunLoop::unregisterTimer() was called with an an unknown timer handler"));
        return kInvalidArgument;
    }
    if (PluginHost* host = getPluginHost())
        host->epoll().removeFd(found->second.fd);
    // Closed only after it has left the loop: once closed, the number can be given to another
    // file, and removing it then would hit the wrong one.
    close(found->second.fd);
    mTimers.erase(found);
    handler->release();
    return kResultOk;
}

void Vst3PluginInstance::clearEventHandlers() {
    // The unregister calls take the same lock again, so it must be one that a thread can lock
    // twice.
    LockGuard guard(getPluginHost()->getLock());
    // Each call erases the entry it is given, so the loop takes the first one anew each time and
    // holds no iterator across the erase. The entry also gives back its reference to the handler.
    while (!mEventHandlers.empty())
        unregisterEventHandler(mEventHandlers.begin()->first);
    while (!mTimers.empty())
        unregisterTimer(mTimers.begin()->first);
}

size_t Vst3PluginInstance::getRegisteredTimerCount() const {
    // The lock is taken for reading too, since the maps may be changed from another thread.
    LockGuard guard(getPluginHost()->getLock());
    return mTimers.size();
}

size_t Vst3PluginInstance::getRegisteredEventHandlerCount() const {
    LockGuard guard(getPluginHost()->getLock());
    return mEventHandlers.size();
}
