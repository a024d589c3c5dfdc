// The VST 3 adapter: one class of a VST 3 module behind the plug-in instance model. The module makes it
// (Vst3Plugin::createInstance through Vst3PluginInstance::create); it creates the component, finds or
// creates the edit controller (the component itself or a separate object of the factory), connects and
// synchronises the two, arranges the buses to at most stereo, activates them and the component, and
// terminates both at the end. The plug-in reaches the host through the instance's Vst3Host.
//
// Threads: creation, open, the listings, doDestroy and destruction run on the plug-in host's main
// thread; startProcess, stopProcess and doProcess on the audio thread the audio context binds. The
// run-loop registrations may change from any thread, under the plug-in host's recursive lock.
// Life: constructed -> initNativePlugin (component, controller, connections, state) -> open
// (setupProcessing, arrangements, bus activation, setActive(true)) <-> processing -> doDestroy
// (terminate) -> beforeDestruction (the host forgets the instance) -> destructor (every interface
// released, the host last).
#pragma once

#include "base/core/Mutex.h"
#include "src/main/cpp/plugin/PluginAudioContext.h"
#include "src/main/cpp/plugin/PluginInstance.h"
#include "src/main/cpp/vst3/ProcessorToEditorParamUpdateQueue.h"
#include "src/main/cpp/vst3/Vst3EventList.h"
#include "src/main/cpp/vst3/Vst3ExtensionInterfaces.h"

#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

class Vst3Host;
class Vst3ParameterChanges;
class Vst3Plugin;
class Vst3PluginInstance;

// The process records of one instance for one IO state: the ProcessData with its bus buffers and the
// ProcessContext it points at. Audio thread, except construction.
class Vst3NativeAudioContext : public PluginNativeAudioContext {
public:
    static constexpr int MAX_BUSES = 64;

    Vst3NativeAudioContext(PluginIOState* ioState, PluginAudioContext* audioContext, Vst3ParameterChanges* inputChanges,
                           Vst3ParameterChanges* outputChanges);

    // Points each bus at its channels of the audio context's current channel pointers.
    void updateChannelBuffers() override;

    Steinberg::Vst::ProcessData& getProcessData() noexcept { return mData; }
    Steinberg::Vst::ProcessContext& getProcessContext() noexcept { return mContext; }

private:
    Steinberg::Vst::ProcessData mData{};
    Steinberg::Vst::ProcessContext mContext{};
    std::unique_ptr<Steinberg::Vst::AudioBusBuffers[]> mInputs;
    std::unique_ptr<Steinberg::Vst::AudioBusBuffers[]> mOutputs;
};

class Vst3PluginInstance : public PluginInstance {
public:
    static constexpr char const* SOURCE_PATH = "src/main/cpp/vst3/Vst3PluginInstance";
    static constexpr char const* CONTROLLER_CATEGORY = "Component Controller Class";
    static constexpr char const* NO_MIDI_MAPPING_VENDOR = "acqua";
    // The most parameters the engine manages per plug-in.
    static constexpr int MAX_PARAMETER_COUNT = 65535;
    // Events the process call's lists hold without growing.
    static constexpr int RESERVED_INPUT_EVENTS = 256;
    static constexpr int RESERVED_OUTPUT_EVENTS = 256;

    Vst3PluginInstance(PluginHost* host, Vst3Plugin const* plugin, int instanceId, base::core::String classId);
    ~Vst3PluginInstance() override;

    // The module's instance factory: constructs and initialises; a failure frees the half-built instance
    // and throws.
    static PluginInstance* create(PluginHost* host, Vst3Plugin& plugin, int instanceId,
                                  base::core::String const& classId);

    // Result texts.
    static char const* resultName(Steinberg::tresult result) noexcept;
    static base::core::String creationResultName(Steinberg::tresult result);
    // Throws IOException "\"<location>\" returned error code: <n> (<name>)\n in <source> : <line>".
    static void check(Steinberg::tresult result, char const* location, int line);
    // Writes "Unexpected result in location <location> <name>" to the error stream unless the result is
    // kResultOk; returns the result.
    static Steinberg::tresult logUnexpected(Steinberg::tresult result, char const* location);
    static Steinberg::Vst::SpeakerArrangement enforceSpeakerArrangement(Steinberg::Vst::SpeakerArrangement a) noexcept;
    // The audio interface type of the host mapped to the vendor listener's code.
    static Steinberg::int32 mapAudioInterfaceType(int type);

    // PluginInstance.
    int32_t getApi() const override { return VST3_PLUGIN; }
    bool wasSucessfullyInstanciated() override { return mComponent != nullptr; }
    void prepareBeforeGettingInstanceReply() override {}
    std::vector<int32_t> getSupportPluginClasses() override;
    bool hasNoteInput() override { return getBusCount(Steinberg::Vst::kEvent, Steinberg::Vst::kInput) > 0; }
    bool hasNoteOutput() override { return getBusCount(Steinberg::Vst::kEvent, Steinberg::Vst::kOutput) > 0; }
    bool wantSysexEvents() override { return false; }
    bool supportsMPE() override { return false; }
    bool supportsVST3NoteExpressions() override;
    bool supportsDPIScaling() override;
    void setAudioInputBusActiveState(int bus, bool active) override;
    base::core::String getProductName() override;
    base::core::String getProductVendorName() override;
    base::core::String getProductIdentifier() override { return mClassIdText; }
    base::core::String getCategory() override;
    base::core::String getProductVersion() override;
    int32_t getPluginLatency() override;
    void createNativeAudioContext(PluginIOState& ioState) override;
    void open() override;
    void doDestroy() override;
    void startProcess() override;
    void stopProcess() override;
    int getProgramCount() override;
    base::core::String getProgramName(int program) override;
    // The instance does not follow the plug-in's current program.
    int getCurrentProgram() override { return -1; }
    void setCurrentProgramOnAudioThread(int program, int sampleOffset) override;
    void setCurrentProgramOnMainThread(int program) override;
    base::core::String getParameterDisplay(PluginParameterInfo* parameter) override;
    base::core::String getParameterTextFromNormalizedValue(PluginParameterInfo* parameter, double value) override;
    double getParameterNormalizedValue(int index, unsigned id) override;
    // Throws PluginException when the controller cannot convert the text or answers outside 0..1.
    double getParameterNormalizedValueFromText(PluginParameterInfo* parameter, base::core::String const& text) override;
    NotAutomatableParameterValues* getNotAutomatableParameterValues() override;
    void pluginChangedNormalizedValueOnMainThread(int index, unsigned id, double value) override;
    void idle() override;
    // 1 the plug-in must run on, 2 its input is silent but its tail goes on, 0 it may be suspended.
    int doProcess(unsigned frames, bool inputHasData, bool realtime) override;
    base::core::String getKeyName(int, int) override { return base::core::String(""); }
    bool hasGUI() override;
    bool canResizeGUI() override;
    bool checkGUISizeConstraints(int& width, int& height) override;
    void setTrackInfo(base::core::String const& name, int color, int index, base::core::String const& uid) override;
    void setHardwareChannelMapping(int first, int second) override;
    void closeGUI() override;
    void onScrollWheel(float distance) override;
    void onKeyDown(base::core::Char key, short keyCode, short modifiers) override;
    void onKeyUp(base::core::Char key, short keyCode, short modifiers) override;
    // True when the view took the key.
    bool sendKeyDown(base::core::Char key, short keyCode, short modifiers);
    bool sendKeyUp(base::core::Char key, short keyCode, short modifiers);
    // The editor's modifier bits (0 shift, 1 command, 3 alternate) as the view's key modifiers.
    static Steinberg::int16 toKeyModifiers(short modifiers) noexcept;
    void onFocus(bool focused) override;
    bool validateViewSize(PluginSize* size) override;
    void beforeOpeningGui() override;
    void userResizedWindow(int width, int height) override;
    bool needsGuiIdle() override { return false; }
    // Throws IOException with the failure's text.
    void loadPreset(base::core::String path) override;
    // Writes "<path>.tmp" and renames it over the path after a successful close; a failure keeps the
    // old preset and removes the temporary file.
    void savePreset(base::core::String path) override;
    // `name` with each of \ * ? / : < > | replaced by "_", for file names made of plug-in texts.
    static base::core::String getValidPathComponent(base::core::String const& name);
    bool identifiesParametersByIndex() const override { return false; }
    void listAudioInputBuses(std::vector<base::core::SmartPtr<PluginAudioBus>>& buses) override;
    void listAudioOutputBuses(std::vector<base::core::SmartPtr<PluginAudioBus>>& buses) override;
    void listParameters() override;
    void updateParameterMetadata(PluginParameterInfo* parameter) override;
    void aboutToRestartProcessing() override;
    void setScalingFactor(double factor) override;
    bool getPluginSize(PluginSize& size) override;
    void attachPluginWindow() override;
    bool resizePlugin(int width, int height) override;
    // The result of the view's attached, kResultFalse without a view or a window.
    Steinberg::tresult attachView();

    // Own virtual operations.
    virtual void initNativePlugin();
    virtual char const* getApiVersion() const { return "3"; }
    virtual bool isNoteExpressionSupported(int bus, int channel, Steinberg::uint32 typeId);

    // Parameters and programs (main thread unless said otherwise).
    // The controller's description of a parameter; a failure is reported as misbehaviour.
    bool getParameterInfo(int index, Steinberg::Vst::ParameterInfo& info);
    // Any thread between listings: the plug-in index of an id, -1 when unknown.
    int getPluginParamIndex(Steinberg::Vst::ParamID id) const;
    bool getMidiCCParamId(int channel, int controller, Steinberg::Vst::ParamID& id) const;
    bool getMidiChannelPressureParamId(int channel, Steinberg::Vst::ParamID& id) const;
    bool getMidiPitchBendParamId(int channel, Steinberg::Vst::ParamID& id) const;
    bool getMidiControllerAssignment(int bus, int channel, int controller, Steinberg::Vst::ParamID& id);
    bool isMidiPitchBend(Steinberg::Vst::ParamID id) const;
    void removeMidiParameter(Steinberg::Vst::ParamID id);
    // Audio thread.
    void sendValueFromProcessorToEditController(int index, double value);
    // Main thread: hands the values the processor committed to the controller.
    void updateParameterValuesFromProcessor();
    bool getNoteExpressionInfo(int bus, int channel, Steinberg::uint32 typeId,
                               Steinberg::Vst::NoteExpressionTypeInfo& info);
    std::vector<Steinberg::Vst::ParamID> const& getParameterIds() const noexcept { return mParameterIds; }
    std::vector<std::pair<int, Steinberg::Vst::ParamID>> const& getNotAutomatableParameters() const noexcept {
        return mNotAutomatable;
    }
    PluginParameterInfo* getProgramParameter() const noexcept { return mProgramParameter.get(); }
    int32_t getProgramListId() const noexcept { return mProgramListId; }
    bool hasPendingProgram() const noexcept { return mHasPendingProgram; }

    // Processing (audio thread).
    void preProcessAutomation(unsigned frames);
    void postProcessAutomation();
    void notifyRecordListener();
    // One input record of the audio context (in the shared slot) as at most one event of `list`, at an
    // offset inside a block of `frames`.
    void addHostEvent(Vst3EventList& list, PluginHostEvent const& slotRecord, unsigned frames);
    Vst3EventList& getInputEventList() noexcept { return mInputEvents; }
    Vst3EventList& getOutputEventList() noexcept { return mOutputEvents; }

    // Operations of the other VST 3 parts and of Vst3Host.
    Steinberg::Vst::IEditController* getVstEditController() const noexcept { return mController; }
    Steinberg::Vst::IComponent* getVstProcessorComponent() const noexcept { return mComponent; }
    Steinberg::Vst::IAudioProcessor* getVstAudioProcessor() const noexcept { return mProcessor; }
    Vst3Host* getHost() const noexcept { return mHost; }
    bool hasSeparateController() const noexcept { return mSeparateController; }
    Steinberg::FUID const& getClassId() const noexcept { return mClassId; }
    Steinberg::int32 getBusCount(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection direction);
    Steinberg::int32 getBusCount(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection direction,
                                 Steinberg::Vst::BusType busType);
    bool hasMainAudioInput() {
        return getBusCount(Steinberg::Vst::kAudio, Steinberg::Vst::kInput, Steinberg::Vst::kMain) > 0;
    }
    bool hasMainAudioOutput() {
        return getBusCount(Steinberg::Vst::kAudio, Steinberg::Vst::kOutput, Steinberg::Vst::kMain) > 0;
    }
    bool hasMainNoteInput() {
        return getBusCount(Steinberg::Vst::kEvent, Steinberg::Vst::kInput, Steinberg::Vst::kMain) > 0;
    }
    bool hasMainNoteOutput() {
        return getBusCount(Steinberg::Vst::kEvent, Steinberg::Vst::kOutput, Steinberg::Vst::kMain) > 0;
    }
    bool hasAuxAudioInput() {
        return getBusCount(Steinberg::Vst::kAudio, Steinberg::Vst::kInput, Steinberg::Vst::kAux) > 0;
    }
    bool hasAuxAudioOutput() {
        return getBusCount(Steinberg::Vst::kAudio, Steinberg::Vst::kOutput, Steinberg::Vst::kAux) > 0;
    }
    bool hasAuxNoteInput() {
        return getBusCount(Steinberg::Vst::kEvent, Steinberg::Vst::kInput, Steinberg::Vst::kAux) > 0;
    }
    bool hasAuxNoteOutput() {
        return getBusCount(Steinberg::Vst::kEvent, Steinberg::Vst::kOutput, Steinberg::Vst::kAux) > 0;
    }
    Steinberg::int32 getAudioInBusCount() { return getBusCount(Steinberg::Vst::kAudio, Steinberg::Vst::kInput); }
    Steinberg::int32 getAudioOutBusCount() { return getBusCount(Steinberg::Vst::kAudio, Steinberg::Vst::kOutput); }
    Steinberg::int32 getMonoChannelCount(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection direction);
    // Throws IOException through check when the component fails.
    Steinberg::Vst::BusInfo getBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection direction,
                                   Steinberg::int32 index);
    // All zero when no bus holds the channel.
    Steinberg::Vst::BusInfo getBusForChannel(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection direction,
                                             Steinberg::int32 channel);
    base::core::String getDeviceType();
    // The instance's index of a parameter id, -1 when the id is unknown.
    int getParameterIndexForId(Steinberg::Vst::ParamID id) const;
    // The parameter context menus (Vst3ParameterContextMenu.cpp). Creation from another thread blocks
    // until the main thread has built the menu; the main thread waits for the engine's items at most
    // CONTEXT_MENU_TIMEOUT_SECONDS, then the menu stays empty. Show and invoke never block.
    static constexpr double CONTEXT_MENU_TIMEOUT_SECONDS = 5.0;
    Steinberg::Vst::IContextMenu* createParameterContextMenu(Steinberg::Vst::ParamID id);
    Steinberg::Vst::IContextMenu* createParameterContextMenuOnMainThread(Steinberg::Vst::ParamID id);
    void showParameterContextMenu(Steinberg::Vst::ParamID id, int x, int y);
    void showParameterContextMenuOnMainThread(Steinberg::Vst::ParamID id, int x, int y);
    void invokeClientParameterAction(Steinberg::Vst::ParamID id, int32_t actionId);
    void invokeClientParameterActionOnMainThread(Steinberg::Vst::ParamID id, int32_t actionId);
    // "show-first-param-context-menu" and "invoke-first-item-in-first-param-context-menu"; any other
    // name goes to the base.
    void invokeDebugAction(base::core::String const& name) override;

    // The editor view: getPluginView makes one when none is held; getHeldPluginView does not.
    Steinberg::IPlugView* getPluginView();
    Steinberg::IPlugView* getHeldPluginView() const noexcept { return mView; }
    // From IPlugFrame::resizeView (any thread; the size is already checked).
    void requestWindowResize(int width, int height);

    // The Linux run loop: descriptors and timers whose handlers run on the host's main thread.
    Steinberg::tresult registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                            Steinberg::Linux::FileDescriptor fd);
    Steinberg::tresult unregisterEventHandler(Steinberg::Linux::IEventHandler* handler);
    Steinberg::tresult registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                     Steinberg::Linux::TimerInterval milliseconds);
    Steinberg::tresult unregisterTimer(Steinberg::Linux::ITimerHandler* handler);
    void clearEventHandlers();
    size_t getRegisteredTimerCount() const;
    size_t getRegisteredEventHandlerCount() const;

    ProcessorToEditorParamUpdateQueue* getProcessorToEditorQueue() const noexcept {
        return mProcessorToEditorQueue.get();
    }
    Vst3ParameterChanges* getInputParameterChanges() const noexcept { return mInputParameterChanges; }
    Vst3ParameterChanges* getOutputParameterChanges() const noexcept { return mOutputParameterChanges; }

protected:
    bool beforeDestruction() override;

private:
    struct Timer {
        int fd;
        Steinberg::Linux::TimerInterval milliseconds;
    };

    void initEditController();
    void connectComponents();
    void synchronizeComponentStates();
    void initAudioInterfaceListener();
    void initSpeakerArrangements();
    void activateAllBusses();
    void activateBussesOfType(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection direction, bool active,
                              Steinberg::int32 firstIndex);
    void listBuses(Steinberg::Vst::BusDirection direction, std::vector<base::core::SmartPtr<PluginAudioBus>>& buses);
    void createView();
    void releaseInterfaces() noexcept;
    void initProgramData();
    void initMidiParameters(std::set<Steinberg::Vst::ParamID>& midiMapped);
    void reportParamIdMultipleDefinitions(std::set<Steinberg::Vst::ParamID> const& duplicates);
    // A point at `offset` for `id` in the input parameter changes, and the editor's copy unless the id
    // has no listed index.
    void addMidiParameterPoint(Steinberg::Vst::ParamID id, int offset, double value);
    void writeOutputEvents();
    // The controller's (when separate) and the component's terminate, once for each initialize.
    void terminateParts();
    // Queries `from` for `iid`; null when it does not answer.
    template <typename Interface>
    static Interface* query(Steinberg::FUnknown* from, Steinberg::FUID const& iid);

    Vst3Plugin const* mPlugin;
    Steinberg::FUID mClassId;
    base::core::String mClassIdText;
    Vst3Host* mHost;

    Steinberg::Vst::IComponent* mComponent = nullptr;
    Steinberg::Vst::IAudioProcessor* mProcessor = nullptr;
    Steinberg::Vst::IEditController* mController = nullptr;
    Steinberg::Vst::IEditController2* mController2 = nullptr;
    Steinberg::Vst::IEditControllerHostEditing* mHostEditing = nullptr;
    Steinberg::Vst::IUnitInfo* mUnitInfo = nullptr;
    Steinberg::Vst::IUnitData* mUnitData = nullptr;
    Steinberg::Vst::IProgramListData* mProgramListData = nullptr;
    Steinberg::Vst::INoteExpressionController* mNoteExpressionController = nullptr;
    Steinberg::Vst::IMidiMapping* mMidiMapping = nullptr;
    Steinberg::Vst::ChannelContext::IInfoListener* mChannelInfoListener = nullptr;
    Steinberg::IPlugView* mView = nullptr;
    Steinberg::IPlugViewContentScaleSupport* mContentScaleSupport = nullptr;
    Presonus::IPlugInViewScaling* mViewScaling = nullptr;
    Quenda::Vst3::IPresetFileLoading* mPresetFileLoading = nullptr;
    Quenda::Vst3::IPresetContainerFileLoading* mPresetContainerFileLoading = nullptr;
    Steinberg::Vst::IConnectionPoint* mComponentConnection = nullptr;
    Steinberg::Vst::IConnectionPoint* mControllerConnection = nullptr;
    Waves::Vst3::IRecordListener* mRecordListener = nullptr;
    Waves::Vst3::IAudioInterfaceListener* mAudioInterfaceListener = nullptr;

    Vst3ParameterChanges* mInputParameterChanges;
    Vst3ParameterChanges* mOutputParameterChanges;
    bool mSeparateController = true;
    bool mComponentInitialized = false;
    bool mControllerInitialized = false;
    int32_t mSilentFrames = 0;
    int32_t mPendingProgram = 0;
    bool mHasPendingProgram = false;
    std::unique_ptr<ProcessorToEditorParamUpdateQueue> mProcessorToEditorQueue;

    // The parameter tables, rebuilt by every listing.
    std::vector<Steinberg::Vst::ParamID> mParameterIds;
    std::unordered_map<Steinberg::Vst::ParamID, int32_t> mIndexById;
    std::vector<std::pair<int, Steinberg::Vst::ParamID>> mNotAutomatable;
    std::vector<float> mLastNotAutomatableValues;
    std::unordered_map<uint16_t, Steinberg::Vst::ParamID> mCcMap;
    std::unordered_map<uint8_t, Steinberg::Vst::ParamID> mChannelPressureMap;
    std::unordered_map<uint8_t, Steinberg::Vst::ParamID> mPitchBendMap;
    bool mHideMappedAutomatable = false;
    bool mReportedAutomatableAsMidi = false;
    bool mReportedDuplicateIds = false;
    int32_t mProgramListId = -1;
    base::core::SmartPtr<PluginParameterInfo> mProgramParameter;

    // The process call's lists, their room reserved once.
    Vst3EventList mInputEvents;
    Vst3EventList mOutputEvents;

    std::map<Steinberg::Linux::IEventHandler*, int> mEventHandlers;
    std::map<Steinberg::Linux::ITimerHandler*, Timer> mTimers;
};
