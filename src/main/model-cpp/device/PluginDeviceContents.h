// The contents of a plug-in device: the plug-in's parameters, programs, MPE settings, routing and window
// title, and the engine's half of the conversation about the hosted plug-in. The application's requests
// (load, unload, show, hide, preset, state, track info, hardware inputs, debug action, restart) go to a
// host proxy; the proxy's answers and the plug-in's notifications come back here and leave for the
// application as the reports of the contents, in the order the application relies on (load: editor,
// latency, buses, parameters, programs, key names, loaded). Settings that the plug-in's processing needs
// go to the contents' node as messages.
//
// Life: no instance until a load succeeds; an unload, a crash of the host process, a second load or the
// destruction of the contents ends it. The host destroys an instance only once the node cannot be inside
// one of its calls: after the node has let go of it (an unload, a second load) or come back from the audio
// thread (the destruction). Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/PluginDeviceContentsBase.h"
#include "src/main/model-cpp/device/PluginHostProxy.h"

#include <memory>
#include <utility>
#include <vector>

namespace mvr::core {

class PluginDeviceContents : public PluginDeviceContentsBase, public PluginHostProxyListener {
public:
    static constexpr char const* NO_HOST_PROXY = "Host provider did not create a plugin host proxy";
    static constexpr char const* RESTARTING = "Restarting processing after parameters updated";
    static constexpr char const* APPLYING_IO_STATE = "Applying plugin IO state";
    static constexpr char const* APPLYING_INSTANCE_STATE = "Applying plugin instance state";
    static constexpr char const* NO_HOST_PROXY_BECAUSE = "Error obtaining plugin host proxy: ";
    // The answer to a preset or conversion request while no instance runs.
    static constexpr char const* NO_PLUGIN_INSTANCE = "No plugin instance";
    // The answer to an unload whose host died before it answered.
    static constexpr char const* HOST_DIED = "Plugin host died";

    // Messages to the contents' node.
    enum Message : unsigned int {
        // Pointer host proxy, pointer audio context (each with one reference for the node), bool note output.
        SET_HOST_PROXY = 0,
        SET_MAIN_INPUT_CHANNELS = 1,            // int32, int32: -1 where missing
        SET_SIDECHAIN_INPUT_CHANNELS = 2,       // int32, int32
        HOST_PROXY_DIED = 3,                    // pointer host proxy
        SET_TRANSPORT_TIME_ALIGNMENT_DELAY = 4, // int32
        SET_MIDI_NOTE_DESTINATION = 5,          // node pointer
        SET_SUPPORTS_MPE = 6,                   // bool
        SET_SUPPORTS_NOTE_EXPRESSIONS = 7,      // bool
        SET_FORCE_MPE = 8,                      // bool
        SET_MPE_PITCH_BEND_RANGE = 9,           // int32
        SET_AUTO_SUSPEND = 10,                  // int32: the mode's id
        RESTART_PROCESSING = 11,                // none: stop (after a fade) and answer 12
        UNLOAD_PLUGIN = 13,                     // int32: the request id
        SET_NOT_AUTOMATABLE_VALUES = 15,        // owned pointer to a NotAutomatableValues list
        SET_WINDOW_OPEN = 17,                   // bool: an open window keeps the plug-in awake
    };
    // From the node: the plug-in stopped for a restart (none).
    static constexpr unsigned int READY_TO_RESTART_PROCESSING = 12;
    // From the node: the plug-in was stopped and let go of for an unload (int32 request id).
    static constexpr unsigned int PLUGIN_RELEASED = 14;
    // From the node: a list it no longer needs, to be freed here (pointer).
    static constexpr unsigned int RETURN_NOT_AUTOMATABLE_VALUES = 16;
    // From the node: an audio context and a host proxy it let go of (pointers, one reference each,
    // either may be null), so that the last references never go on the audio thread.
    static constexpr unsigned int RETURN_HOST = 18;
    // {plug-in parameter index, normalized value}, one entry per index.
    using NotAutomatableValues = std::vector<std::pair<int32_t, float>>;
    // The child type of the parameters' nodes below the contents' node.
    static constexpr unsigned int PARAMETERS = 0;

    // Where every contents gets its host proxy (the engine runtime sets it; null: none).
    static void setHostProxyProvider(PluginDeviceHostProxyProvider* provider);
    static PluginDeviceHostProxyProvider* getHostProxyProvider();

    PluginDeviceContents() = default;
    ~PluginDeviceContents() override;

    virtual PluginApiType getPluginApiType() const = 0;
    virtual base::core::String getDeviceIdAsString() const = 0;

    bool isPluginLoaded() const { return mInstanceId >= 0; }
    int32_t getInstanceId() const { return mInstanceId; }
    // The request id of the load that created (or is creating) the instance; -1 when none.
    int32_t getRequestId() const { return mRequestId; }
    PluginHostProxy* getHostProxy() const { return mHostProxy; }

    EngineObjectNode* doCreateNode() override;
    // Taken out of the document for good: no answer of the host is applied any more, and a crash of the
    // host is no longer reported. The instance (and an unload still waiting for the node) ends with the
    // contents' destruction, which waits until the node came back from the audio thread.
    void aboutToRemoveFromAncestor(pindra::core::ModelObject* ancestor, bool deleted) override;
    bool isRemoved() const noexcept { return mRemoved; }

    // Hooks of the application's changes.
    void doSetSupportsMpe(bool supportsMpe) override;
    void doSetForceMpe(bool forceMpe) override;
    // Outside 1 to 96 the change is refused with a line on standard error.
    void doSetMpePitchBendRange(int32_t mpePitchBendRange) override;
    void doSetTransportTimeAlignmentDelay(int32_t delay) override;
    void doSetAutoSuspend(AutoSuspendMode* autoSuspend) override;
    void doSetMidiNoteDestination(EngineDeviceMidiNoteDestination* destination) override;
    void doSetSelectedProgramIndex(int32_t selectedProgramIndex) override;
    void doSetPluginWindowTitle(base::core::String const& pluginWindowTitle) override;
    void doAddParameter(PluginDeviceParameterAtom* parameter, uint64_t index) override;
    void doRemoveParameter(PluginDeviceParameterAtom* parameter, uint64_t index, bool deleted) override;
    void doClearParameters() override;

    // The application's requests.
    void askEngineToLoadPlugin(int32_t requestId, base::core::String const& pluginLocation, bool is64Bit,
                               bool isDpiAware, base::core::String const& initialPluginState,
                               base::core::String const& sandboxGroupName, bool canHostInEngineProcess) override;
    void askEngineToUnloadPlugin(int32_t requestId) override;
    void askEngineToShowPluginWindow(int64_t parentWindowHandle, bool shouldActivate,
                                     base::core::String const& windowTitle, bool isPositionKnown, int32_t x, int32_t y,
                                     bool isSizeKnown, int32_t width, int32_t height, double displayScalingFactor,
                                     int32_t displayX, int32_t displayY, int32_t displayWidth,
                                     int32_t displayHeight) override;
    void askEngineToHidePluginWindow() override;
    void askEngineToLoadPluginPreset(int32_t requestId, base::core::String const& presetPath) override;
    void askEngineToSavePluginState(int32_t requestId, base::core::String const& presetFilename) override;
    void askEngineToUpdateTrackInfo(base::core::String const& trackTitle, int32_t trackColor, int32_t trackIndex,
                                    base::core::String const& trackUuid) override;
    void askEngineToUpdateHardwareChannelMapping(int32_t inputLeft, int32_t inputRight) override;
    // Only names of the debug-action allow-list reach the plug-in, and none in a release build.
    void askEngineToInvokeDebugAction(base::core::String const& name) override;
    void askEngineToRestartProcessingAfterParametersUpdated() override;
    static bool isAllowedDebugAction(base::core::String const& name);

    // Conversions asked for by a parameter atom of this contents; answered on the atom.
    void computeTextFromNormalizedValue(PluginDeviceParameterAtom const* atom, int32_t requestId, double value);
    void computeNormalizedValueFromText(PluginDeviceParameterAtom const* atom, int32_t requestId,
                                        base::core::String const& text);
    // The application's menu for the parameter the plug-in last asked about, on its way to the host.
    void createdContextMenu(ContextMenuInfo* menu);

    // The host proxy's answers.
    void pluginInstanceCreated(int32_t requestId, PluginInstanceInfo const& instance) override;
    void pluginInstanceFailed(int32_t requestId, base::core::String const& error) override;
    void pluginInstanceDestroyed(int32_t requestId) override;
    void pluginInstanceNotDestroyed(int32_t requestId, base::core::String const& error) override;
    void presetLoaded(int32_t requestId, base::core::String const& path) override;
    void presetNotLoaded(int32_t requestId, base::core::String const& error) override;
    void stateSaved(int32_t requestId, base::core::String const& path) override;
    void stateNotSaved(int32_t requestId, base::core::String const& error) override;
    void textComputed(int32_t parameterIndex, int32_t requestId, base::core::String const& text) override;
    void textNotComputed(int32_t parameterIndex, int32_t requestId, base::core::String const& error) override;
    void valueComputed(int32_t parameterIndex, int32_t requestId, double value) override;
    void valueNotComputed(int32_t parameterIndex, int32_t requestId, base::core::String const& error) override;
    // Nothing more happens while an unload is under way. Without a new state the buses are applied at
    // once; with one, the parameters are defined again (as a restart) and the buses wait for
    // ask_engine_to_restart_processing_after_parameters_updated.
    void readyToRestartProcessingAnswered(PluginIOState* io, PluginInstanceInfo const* instance) override;
    // For the proxy of an earlier load, only what it still owed ends: its unloads count as done. For the
    // current one, the crash is reported while an instance was loaded, being loaded, or waiting for the
    // node to let go of it for an unload (whose answer still follows).
    void hostProxyDied(PluginHostProxy* proxy) override;

    // The plug-in's notifications.
    void onPluginWindowClosed() override;
    void onPluginWindowMoved(int32_t x, int32_t y) override;
    void onPluginWindowSized(int32_t width, int32_t height, bool wasResizedByUser) override;
    void onBeginParameterEdit(int32_t parameterIndex) override;
    void onEndParameterEdit(int32_t parameterIndex) override;
    void onPluginStateModified() override;
    void onPluginMisbehaving(base::core::String const& reason) override;
    void onParameterValueChanged(int32_t parameterIndex, double value) override;
    void onSetRemoteControls(SetRemoteControlsNotification* notification) override;
    void onSelectRemoteControlsPage(int32_t pageIndex) override;
    void onCreateContextMenu(int32_t parameterIndex) override;
    void onShowContextMenu(int32_t parameterIndex, int32_t screenX, int32_t screenY) override;
    void onInvokeContextMenuItem(int32_t parameterIndex, int32_t actionId) override;
    void onProcessingRestarted(PluginParameterStates const& parameters, PluginIOState* layout) override;
    void onNotAutomatableParameterValue(int32_t parameterIndex, float value) override;
    void onRequestRestartProcessing() override;
    // Every index from 0 to the bus count - 1 is renamed; then the buses go to the application again.
    void onBusNamesChanged(std::vector<std::pair<int32_t, base::core::String>> const& inputs,
                           std::vector<std::pair<int32_t, base::core::String>> const& outputs) override;
    // Asks the document's transport to start; nothing outside a document.
    void onTransportPlayRequest() override;
    // The values collected since the last batch go to the node (message 15).
    void onEndNotifications() override;
    // From the node: 12, the plug-in stopped for a restart (the host is told); 14, the node let go of an
    // instance being unloaded (the host unloads it now); 16, a value list to free.
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    // The values collected and not yet handed to the node; null when none.
    NotAutomatableValues const* getNotAutomatableValues() const { return mNotAutomatable.get(); }

    // The bytes of "set_remote_controls" for these pages, in their order.
    static std::vector<unsigned char> encodeRemoteControls(RemoteControls const* controls);

private:
    void defineIo(PluginIOState* layout);
    // The buses for the application (begin_define_io ... end_define_io).
    void reportIo(PluginIOState const* layout);
    // The buses' channels, the audio context and the host proxy for the node.
    void sendIoStateToNode(PluginIOState* layout);
    void defineParameters(int32_t requestId, PluginParameterStates const& parameters, bool isRestartingAudio);
    // The instance's MPE and note-expression support, for the model and the node (messages 6 and 7).
    void applyNoteSupport(PluginInstanceInfo const& instance);
    // The instance's parameters, programs, values that cannot be automated and key names, for the
    // application, after the trace line.
    void defineInstanceState(int32_t requestId, PluginInstanceInfo const& instance, bool isRestartingAudio);
    // Cleans the pages against the instance's parameters, then reports what is left.
    void reportRemoteControls(RemoteControls* controls);
    // The parameter atom at that index of "parameters"; null outside the list.
    PluginDeviceParameterAtom* parameterAtIndex(int32_t parameterIndex) const;
    // The parameter atom whose plug-in index is this one; null when none.
    PluginDeviceParameterAtom* parameterWithPluginIndex(int32_t pluginParamIndex) const;
    void endInstance();
    // The node lets go of the instance (message 13) and the host then unloads it: with the host's answer
    // to the application when `answered`, else destroyed without one. Without a node, at once.
    struct PendingUnload;
    void releaseInstance(int32_t requestId, int32_t instanceId, PluginHostProxy* proxy, bool answered);
    void unloadInHost(PendingUnload const& unload);
    // The instance of an unload whose node has let it go (message 14) is unloaded in the host.
    void unloadReleasedInstance(int32_t requestId);
    // The host's answer to an unload arrived: the proxy that owed it may go.
    void settleAwaitedUnload(int32_t requestId);
    // Unloads every instance still waiting for its node, without an answer to the application.
    void dropPendingUnloads();
    // Lets the proxy go: no answer reaches this contents afterwards.
    void forgetHostProxy();
    // A new load's proxy replaces the current one: it goes at once unless it still owes an unload.
    void retireHostProxy();
    bool owes(PluginHostProxy const* proxy, bool answersOnly) const;
    void forgetRetiredProxyIfDone(PluginHostProxy* proxy);

    int32_t mInstanceId = -1;
    // The instance the destruction destroys: the loaded one, kept through the removal; -1 once an unload
    // or the host's death ended it.
    int32_t mCreatedInstanceId = -1;
    int32_t mRequestId = -1;
    bool mLoadPending = false;
    bool mRemoved = false;
    PluginHostProxy* mHostProxy = nullptr;
    // The plug-in's parameter ids in its order, for the remote-control pages.
    std::vector<uint32_t> mParameterIds;
    // Pages that arrived before the load was answered; reported right after that answer.
    base::core::SmartPtr<RemoteControls> mEarlyRemoteControls;
    // The layout of a restart, held until the application says the parameters are updated.
    base::core::SmartPtr<PluginIOState> mKeptBackLayout;
    // The layout last applied, whose bus names a rename changes.
    base::core::SmartPtr<PluginIOState> mIoState;
    std::unique_ptr<NotAutomatableValues> mNotAutomatable;
    // The instances waiting for the node to let go of them, in the order of their message 13.
    struct PendingUnload {
        int32_t requestId;
        // -1: nothing to unload (an unload without an instance still has the node answer).
        int32_t instanceId;
        // Null once its host died (the instance went with it).
        PluginHostProxy* proxy;
        // The application's unload, answered by the host; else the instance of a replaced load.
        bool answered;
    };
    std::vector<PendingUnload> mPendingUnloads;
    // Unloads the host was asked for and has not answered yet: request id and proxy.
    std::vector<std::pair<int32_t, PluginHostProxy*>> mAwaitedUnloads;
    // The proxies of earlier loads that still owe an unload; forgotten once they have none.
    std::vector<PluginHostProxy*> mRetiredProxies;
    // The engine-side audio context of the instance, made for the buses last applied.
    base::core::SmartPtr<PluginAudioContext> mAudioContext;
};

} // namespace mvr::core
