// The VST 2 adapter: one loaded VST 2.4 effect behind the plug-in instance model. The module creates it
// around the effect its entry point returned (Vst2Plugin::createInstance); the plug-in reaches the host
// through the one static host callback, which finds the instance through the effect's resvd1.
//
// Threads: the host's main thread makes every call but the audio path (doProcess, startProcess,
// stopProcess), which the instance's audio thread makes through its audio context. The host callback may
// come on any thread: events from the plug-in are taken only on the audio thread inside a process call,
// a resize from another thread is posted to the main thread, and the misbehaviour found on other threads
// is reported from the main thread at the next idle call. No lock is taken here; the flags shared between
// threads are single bytes. The audio path allocates nothing: its event list and record area are made
// in open().
#pragma once

#include "base/core/OutputStream.h"
#include "src/main/cpp/plugin/PluginInstance.h"
#include "src/main/cpp/vst2/Vst2Interface.h"

#include <atomic>
#include <cstdint>
#include <memory>

class Vst2Plugin;

class Vst2PluginInstance : public PluginInstance {
public:
    // Room of the event list handed to effProcessEvents, and the bytes its records live in.
    static constexpr int MAX_EVENTS = 256;
    static constexpr int EVENT_RECORD_BYTES = 8192;
    // The two ids that count as the same plug-in.
    static constexpr int32_t EQUIVALENT_ID_A = 0x70727355;
    static constexpr int32_t EQUIVALENT_ID_B = 0x75685057;
    // effVendorSpecific indices of the host's preset extensions.
    static constexpr int32_t PRESET_FILE_LOADING_INDEX = 0x51565401;
    static constexpr int32_t PRESET_CONTAINER_FILE_LOADING_INDEX = 0x51565402;
    static constexpr char const* PRESET_FILE_LOADING = "QuendaPresetFileLoading";
    static constexpr char const* PRESET_CONTAINER_FILE_LOADING = "QuendaPresetContainerFileLoading";
    static constexpr char const* EVENTS_OFF_THREAD =
        "Plug-in tried to send events on a thread other than the audio processing thread";
    static constexpr char const* EVENTS_WITHOUT_OUTPUT =
        "Plug-in tried to send events but reported that it does not have an event output";

    Vst2PluginInstance(PluginHost* host, Vst2Plugin const* plugin, int instanceId, int32_t shellPluginId);
    ~Vst2PluginInstance() override;

    // The module's instance factory: the adapter around an effect the module already made (null: make one).
    static PluginInstance* create(PluginHost* host, Vst2Plugin& plugin, int instanceId, int32_t shellPluginId,
                                  AEffect* effect);
    // Completes the construction; throws PluginException "createAEffectInstance returned NULL.".
    void initNativePlugin(AEffect* effect);

    // The host callback of every VST 2 effect (any thread).
    static VstIntPtr vstAudioMasterCallback(AEffect* effect, int32_t opcode, int32_t index, VstIntPtr value, void* ptr,
                                            float opt);
    static bool areVstPluginIdEquivalent(int32_t a, int32_t b) noexcept;

    // PluginInstance.
    int32_t getApi() const override { return VST2_PLUGIN; }
    bool wasSucessfullyInstanciated() override { return mEffect != nullptr; }
    void prepareBeforeGettingInstanceReply() override { vstResume(); }
    std::vector<int32_t> getSupportPluginClasses() override;
    bool hasNoteInput() override;
    bool hasNoteOutput() override { return mSendsMidi; }
    bool wantSysexEvents() override { return mReceivesSysex; }
    bool supportsMPE() override { return vstSupportsMPE(); }
    bool supportsDPIScaling() override { return vstCanDo("supportsViewDpiScaling") == 1; }
    void setAudioInputBusActiveState(int, bool) override {}
    base::core::String getProductName() override;
    base::core::String getProductVendorName() override { return vstGetVendorString(); }
    base::core::String getProductIdentifier() override;
    base::core::String getCategory() override;
    base::core::String getProductVersion() override;
    int32_t getPluginLatency() override { return mEffect != nullptr ? mEffect->initialDelay : 0; }
    void createNativeAudioContext(PluginIOState&) override {}
    void open() override;
    void doDestroy() override;
    void startProcess() override;
    void stopProcess() override { vstStopProcessing(); }
    int getProgramCount() override { return mEffect != nullptr ? mEffect->numPrograms : 0; }
    base::core::String getProgramName(int index) override;
    int getCurrentProgram() override { return vstGetProgram(); }
    void setCurrentProgramOnAudioThread(int program, int sampleOffset) override;
    void setCurrentProgramOnMainThread(int index) override { vstSetProgram(index); }
    base::core::String getParameterDisplay(PluginParameterInfo* parameter) override;
    base::core::String getParameterTextFromNormalizedValue(PluginParameterInfo* parameter, double value) override;
    double getParameterNormalizedValue(int index, unsigned id) override;
    double getParameterNormalizedValueFromText(PluginParameterInfo* parameter, base::core::String const& text) override;
    int doProcess(unsigned frames, bool reset, bool realtime) override;
    base::core::String getKeyName(int channel, int key) override;
    bool hasGUI() override { return vstHasEditor(); }
    bool canResizeGUI() override { return false; }
    bool checkGUISizeConstraints(int&, int&) override { return false; }
    void closeGUI() override;
    void onScrollWheel(float) override {}
    void onKeyDown(base::core::Char c, short virtualKey, short modifiers) override;
    void onKeyUp(base::core::Char c, short virtualKey, short modifiers) override;
    void onFocus(bool) override {}
    bool validateViewSize(PluginSize*) override { return false; }
    void idle() override;
    void guiIdle() override { vstGUIidle(); }
    bool needsGuiIdle() override { return false; }
    void loadPreset(base::core::String path) override;
    void savePreset(base::core::String path) override;
    bool identifiesParametersByIndex() const override { return true; }
    void listAudioInputBuses(std::vector<base::core::SmartPtr<PluginAudioBus>>& buses) override;
    void listAudioOutputBuses(std::vector<base::core::SmartPtr<PluginAudioBus>>& buses) override;
    void listParameters() override;
    void updateParameterMetadata(PluginParameterInfo* parameter) override;
    void aboutToRestartProcessing() override;
    void setScalingFactor(double) override {}
    bool getPluginSize(PluginSize& size) override;
    void attachPluginWindow() override;
    bool resizePlugin(int, int) override { return false; }

    // Own operations.
    base::core::String getParameterName(PluginParameterInfo* parameter);
    // The plug-in's audioMasterSizeWindow (any thread).
    void requestWindowResize(int width, int height);
    void listMidiPrograms(base::core::OutputStream* out);
    // The plug-in's audioMasterProcessEvents.
    void processOutputEvents(VstEvents const* events) noexcept;
    VstTimeInfo* getVstTimeInfo(VstIntPtr /*flags*/) noexcept { return &mTimeInfo; }
    bool supportsPresetLoading() { return vstCanDo(PRESET_FILE_LOADING) > 0; }
    bool supportsPresetContainerFileLoading() { return vstCanDo(PRESET_CONTAINER_FILE_LOADING) > 0; }

    // Thin wrappers over the dispatcher.
    VstIntPtr vstDispatch(int32_t opcode, int32_t index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                          float opt = 0.0f) const;
    void vstOpen() { vstDispatch(effOpen); }
    void vstClose();
    void vstSetSampleRate(float rate) { vstDispatch(effSetSampleRate, 0, 0, nullptr, rate); }
    void vstSetBlockSize(int size) { vstDispatch(effSetBlockSize, 0, size); }
    void vstResume();
    void vstSuspend();
    void vstStartProcessing() { vstDispatch(effStartProcess); }
    void vstStopProcessing() { vstDispatch(effStopProcess); }
    bool vstBeginSetProgram() { return vstDispatch(effBeginSetProgram) == 1; }
    bool vstEndSetProgram() { return vstDispatch(effEndSetProgram) == 1; }
    VstIntPtr vstBeginLoadBank(int32_t uniqueId, int32_t version, int32_t count);
    VstIntPtr vstBeginLoadProgram(int32_t uniqueId, int32_t version, int32_t count);
    int vstGetProgram() { return static_cast<int>(vstDispatch(effGetProgram)); }
    void vstSetProgram(int index) { vstDispatch(effSetProgram, 0, index); }
    void vstSetProgramName(char* name) { vstDispatch(effSetProgramName, 0, 0, name); }
    void vstGetProgramName(int index, char* buffer, int size);
    bool vstGetGUISize(int& width, int& height);
    void vstOpenGUI(uint32_t windowId);
    void vstGUIidle();
    void vstIdle() { vstDispatch(effIdle); }
    VstIntPtr vstOpenFileSelector() { return 0; }
    void vstCloseFileSelector() {}
    void vstSetGUIScalingFactor(double) {}
    VstIntPtr vstCanDo(char const* text);
    bool vstSupportsMPE() { return vstCanDo("MPE") > 0; }
    bool vstWantsCocoaGUI();
    int32_t vstGetPlugCategory() { return static_cast<int32_t>(vstDispatch(effGetPlugCategory)); }
    int32_t vstGetVendorVersion() { return static_cast<int32_t>(vstDispatch(effGetVendorVersion)); }
    int32_t vstGetVstVersion() { return static_cast<int32_t>(vstDispatch(effGetVstVersion)); }
    VstIntPtr vstGetTailSize() { return vstDispatch(effGetTailSize); }
    bool vstGetInputProperties(int index, VstPinProperties* properties);
    bool vstGetOutputProperties(int index, VstPinProperties* properties);
    bool vstGetParameterProperties(int index, VstParameterProperties* properties);
    bool vstCanParameterBeAutomated(int index);
    bool vstEditKeyDown(int character, int key, int modifiers);
    bool vstEditKeyUp(int character, int key, int modifiers);
    bool vstGetKeyName(int channel, MidiKeyName* name);
    VstIntPtr vstGetMidiProgramName(int channel, int index, MidiProgramName* name);
    VstIntPtr vstGetMidiProgramCategory(int channel, int index, MidiProgramCategory* category);
    float vstGetParameterNormalizedValue(int index) const;
    void vstSetParameterNormalizedValue(int index, float value);
    bool vstShouldStoreProgramsAsChunks() const { return hasFlag(effFlagsProgramChunks); }
    bool vstCanProcessReplacing() const { return hasFlag(effFlagsCanReplacing); }
    bool vstIsInstrument() const { return hasFlag(effFlagsIsSynth); }
    bool vstHasEditor() const { return hasFlag(effFlagsHasEditor); }
    base::core::String vstGetProductString() { return getString128(effGetProductString); }
    base::core::String vstGetEffectNameString() { return getString128(effGetEffectName); }
    base::core::String vstGetVendorString() { return getString128(effGetVendorString); }
    bool isShellPlugin() { return vstGetPlugCategory() == kPlugCategShell; }
    bool computeNeedsProcessingWithoutInput() { return vstGetPlugCategory() == kPlugCategGenerator; }
    int getTotalAudioInChannelCount() const { return mEffect != nullptr ? mEffect->numInputs : 0; }
    int getTotalAudioOutChannelCount() const { return mEffect != nullptr ? mEffect->numOutputs : 0; }
    static char const* getApiVersion() { return "2.4"; }

    // The steps of doProcess (audio thread).
    void vstProcessAutomationEvents(unsigned frames) noexcept;
    void vstProcessInputEvents(unsigned frames) noexcept;
    void vstProcessAudio(unsigned frames) noexcept;

    // Preset steps.
    void vstLoadBankOrProgram(base::core::String const& path);
    void vstSaveProgram(base::core::String const& path);
    void vstSaveBank(base::core::String const& path);

    AEffect* getEffect() const noexcept { return mEffect; }
    bool isGenerator() const noexcept { return mIsGenerator; }
    bool isShell() const noexcept { return mIsShell; }
    bool receivesMidi() const noexcept { return mReceivesMidi; }
    bool sendsMidi() const noexcept { return mSendsMidi; }
    bool receivesSysex() const noexcept { return mReceivesSysex; }
    bool isResumed() const noexcept { return mResumed; }
    bool isEditorOpen() const noexcept { return mEditorOpen.load(std::memory_order_acquire); }
    int32_t getSilentFrames() const noexcept { return mSilentFrames; }

private:
    class PresetReader;

    VstIntPtr hostCallback(int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt);
    bool hasFlag(int32_t flag) const { return mEffect != nullptr && (mEffect->flags & flag) != 0; }
    base::core::String getString128(int32_t opcode);
    void refreshTimeInfo() noexcept;
    int computeOutcome(unsigned frames, bool reset) noexcept;
    void listBuses(bool inputs, std::vector<base::core::SmartPtr<PluginAudioBus>>& buses);
    void reportDeferredMisbehaviour();
    void loadPresetThroughExtension(int32_t index, void* value);
    void loadH2pPreset(base::core::String const& path);
    void vstLoadProgram(PresetReader& in, int32_t fxMagic);
    void vstLoadBank(PresetReader& in, int32_t fxMagic, int32_t version);
    void writeProgram(std::vector<uint8_t>& out, int32_t version, char const* name);

    AEffect* mEffect = nullptr;
    Vst2Plugin const* mPlugin;
    int32_t mShellPluginId;
    int32_t mVstVersion = 0;
    bool mIsShell = false;
    bool mIsGenerator = false;
    bool mReceivesMidi = false;
    bool mSendsMidi = false;
    bool mReceivesSysex = false;
    bool mAllParametersAutomatable = false;
    std::atomic<bool> mResumed{false};
    std::atomic<bool> mInProcessCall{false};
    std::atomic<bool> mRealtime{true};
    std::atomic<bool> mNeedsIdle{false};
    std::atomic<bool> mEditorOpen{false};
    int32_t mSilentFrames = 0;
    std::atomic<bool> mWarnedEventsOffThread{false};
    std::atomic<bool> mWarnedEventsWithoutOutput{false};
    // Set where the misbehaviour is seen, cleared when the main thread has reported it.
    std::atomic<bool> mPendingEventsOffThread{false};
    std::atomic<bool> mPendingEventsWithoutOutput{false};
    VstTimeInfo mTimeInfo{};
    int32_t mInputLatency = 0;
    int32_t mOutputLatency = 0;

    // The VstEvents header with room for MAX_EVENTS pointers, laid out as the plug-ins read it.
    struct EventList {
        int32_t numEvents;
        VstIntPtr reserved;
        VstEvent* events[MAX_EVENTS];
    };
    std::unique_ptr<EventList> mEventList;
    // 8-byte words, so that every record is aligned for its pointer fields.
    std::unique_ptr<uint64_t[]> mEventRecords;
};

// A diagnostic: one dispatcher call as a "DISPATCH: " line on standard output. Nothing calls it in normal
// operation.
void dispatchLog(int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt, bool isMainThread);
