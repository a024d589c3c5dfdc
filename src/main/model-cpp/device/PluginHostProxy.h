// What a plug-in device contents asks of the side that runs its plug-ins (the engine's own plug-in host,
// or a plug-in host process) and how that side answers. Requests name the instance by the id the host
// gave it; answers arrive later on the listener, on the object-manager thread, carrying the request id
// they answer. Paths, ids and names in a request are data for the host; none of them becomes part of a
// command. A provider answers the proxy for a load request (where to host the plug-in); the contents
// find the provider through `PluginDeviceContents::setHostProxyProvider`. Object-manager thread only.
#pragma once

#include "base/core/String.h"
#include "src/main/cpp/plugin/PluginAudioContext.h"
#include "src/main/cpp/plugin/PluginHostProxy.h"
#include "src/main/cpp/plugin/PluginHostRequests.h"
#include "src/main/model-cpp/device/PluginHostNotificationListener.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace mvr::core {

// The standards, as plug-in hosting numbers them.
using ::PluginApiType;

struct PluginLoadRequest {
    int32_t requestId = -1;
    PluginApiType apiType = PluginApiType::Vst2;
    base::core::String location;
    base::core::String deviceId;
    bool is64Bit = true;
    bool isDpiAware = false;
    base::core::String initialPluginState;
    base::core::String sandboxGroupName;
    bool canHostInEngineProcess = false;
};

// A loaded instance as the host describes it.
struct PluginInstanceInfo {
    int32_t instanceId = -1;
    bool hasEditor = false;
    base::core::SmartPtr<PluginIOState> io{new PluginIOState};
    PluginParameterStates parameters;
    std::vector<base::core::String> programs;
    bool hasKeyNames = false;
    base::core::String keyNames;
    bool supportsMpe = false;
    bool supportsVst3NoteExpressions = false;
    // {plug-in parameter index, normalized value} of the parameters that cannot be automated.
    std::vector<std::pair<int32_t, float>> notAutomatable;
};

// The editor window the application asks for: the window record of plug-in hosting's open request.
using PluginWindowRequest = OpenGUIRequest::Window;

class PluginHostProxy;

// The answers of a host proxy, besides the plug-in's own notifications.
class PluginHostProxyListener : public PluginHostNotificationListener {
public:
    virtual void pluginInstanceCreated(int32_t requestId, PluginInstanceInfo const& instance) = 0;
    virtual void pluginInstanceFailed(int32_t requestId, base::core::String const& error) = 0;
    virtual void pluginInstanceDestroyed(int32_t requestId) = 0;
    virtual void pluginInstanceNotDestroyed(int32_t requestId, base::core::String const& error) = 0;
    virtual void presetLoaded(int32_t requestId, base::core::String const& path) = 0;
    virtual void presetNotLoaded(int32_t requestId, base::core::String const& error) = 0;
    virtual void stateSaved(int32_t requestId, base::core::String const& path) = 0;
    virtual void stateNotSaved(int32_t requestId, base::core::String const& error) = 0;
    virtual void textComputed(int32_t parameterIndex, int32_t requestId, base::core::String const& text) = 0;
    virtual void textNotComputed(int32_t parameterIndex, int32_t requestId, base::core::String const& error) = 0;
    virtual void valueComputed(int32_t parameterIndex, int32_t requestId, double value) = 0;
    virtual void valueNotComputed(int32_t parameterIndex, int32_t requestId, base::core::String const& error) = 0;
    // The host's answer once the node stopped the plug-in for a restart: the buses to apply, and the
    // instance's new state when its parameters changed (null when they did not).
    virtual void readyToRestartProcessingAnswered(PluginIOState* io, PluginInstanceInfo const* instance) = 0;
    // The host process behind `proxy` died with every instance in it (a listener may still be owed
    // answers by the proxy of an earlier load).
    virtual void hostProxyDied(PluginHostProxy* proxy) = 0;
};

class PluginHostProxy {
public:
    virtual ~PluginHostProxy() = default;
    virtual void createPluginInstance(PluginLoadRequest const& request, PluginHostProxyListener* listener) = 0;
    // A preset load or state save of the instance still unanswered is answered first, with its failure
    // ("No plugin instance"); the instance's other pending replies are cancelled. With a request id the
    // unload's answer follows, once the host has unloaded the instance.
    virtual void destroyPluginInstance(int32_t instanceId, int32_t requestId) = 0;
    // The node has stopped the instance for a restart; an error answer is ignored.
    virtual void readyToRestartProcessing(int32_t instanceId) = 0;
    virtual void showPluginWindow(int32_t instanceId, PluginWindowRequest const& request) = 0;
    virtual void hidePluginWindow(int32_t instanceId) = 0;
    virtual void loadPreset(int32_t instanceId, int32_t requestId, base::core::String const& path) = 0;
    virtual void saveState(int32_t instanceId, int32_t requestId, base::core::String const& path) = 0;
    virtual void updateTrackInfo(int32_t instanceId, base::core::String const& title, int32_t color, int32_t index,
                                 base::core::String const& uuid) = 0;
    virtual void updateHardwareChannelMapping(int32_t instanceId, int32_t inputLeft, int32_t inputRight) = 0;
    // Switches one of the instance's audio input buses on or off; no answer comes back.
    virtual void setAudioInputActiveState(int32_t instanceId, int32_t busIndex, bool active) = 0;
    virtual void invokeDebugAction(int32_t instanceId, base::core::String const& name) = 0;
    virtual void setCurrentProgram(int32_t instanceId, int32_t index) = 0;
    virtual void setWindowTitle(int32_t instanceId, base::core::String const& title) = 0;
    virtual void computeTextFromNormalizedValue(int32_t instanceId, int32_t parameterIndex, int32_t requestId,
                                                double value) = 0;
    virtual void computeNormalizedValueFromText(int32_t instanceId, int32_t parameterIndex, int32_t requestId,
                                                base::core::String const& text) = 0;
    // The menu the application made for the parameter the plug-in asked about; the host's main thread
    // waits for it, so every such question gets exactly one answer (an empty menu when there is none).
    virtual void createdContextMenu(int32_t instanceId, ContextMenuInfo* menu) = 0;
    // The listener is done with this proxy (it left the document for good, or loads another plug-in): a
    // preset load or state save still unanswered is answered now, as at a destroy, the other pending
    // replies of its instance are cancelled, and no answer or notification reaches it afterwards, but for
    // the host's death. The instance stays in the host, since the listener's node may still be inside one
    // of its calls.
    virtual void stopAnswering(PluginHostProxyListener* listener) = 0;
    // The listener goes away: no answer reaches it afterwards.
    virtual void forgetListener(PluginHostProxyListener* listener) = 0;
    // The host proxy that the contents' node drives the plug-in's audio through, and the engine-side
    // audio context of an instance with that IO state; null where there is no host behind the proxy.
    virtual ::PluginHostProxy* getPluginHost() const { return nullptr; }
    virtual base::core::SmartPtr<PluginAudioContext> createClientAudioContext(int32_t /*instanceId*/,
                                                                              PluginIOState* /*ioState*/) {
        return nullptr;
    }
};

// A provider that hands out host proxies for plug-in devices; null when it has none to give.
class PluginDeviceHostProxyProvider {
public:
    virtual ~PluginDeviceHostProxyProvider() = default;
    virtual PluginHostProxy* getHostProxy(PluginLoadRequest const& request) = 0;
};

} // namespace mvr::core
