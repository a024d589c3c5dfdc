// The plug-in manager's hosts as the plug-in device contents see them: for each load, a device-side proxy
// over the shared host proxy of the manager's provider (the engine's own plug-in host or a host process).
// It turns the contents' requests into plug-in host requests, and the host's replies and notification
// batches, which arrive on the host proxy's threads (its reply thread; a create's answer on the thread that
// awaits the instance's worker pipe), into actions that call the contents on the object-manager thread,
// unless the contents have forgotten the proxy meanwhile.
//
// Life: a device-side proxy holds itself while its contents know it; forgetting it (or the host's
// death, after the contents have been told) cancels its pending replies, destroys an instance left in
// the host, releases the shared proxy at its provider and lets it go. A preset load or state save still
// unanswered when its instance goes (an unload, the load of another plug-in) is answered then, with its
// failure. Object-manager thread, but for the handlers' entries from the host proxy's threads, which only
// post actions.
#pragma once

#include "base/core/Object.h"
#include "base/core/String.h"
#include "src/main/cpp/plugin/PluginHostProxyProvider.h"
#include "src/main/cpp/plugin/PluginInstanceState.h"
#include "src/main/model-cpp/device/PluginHostProxy.h"

#include <functional>
#include <vector>

namespace pindra::core {
class ObjectManager;
}

namespace mvr::core {

// The "set_key_names" text of a state: per channel, the 128 keys' names each followed by a tab. When
// every channel's text hashes (64-bit djb2 from 5381) as channel 0's, channel 0's alone; else all 16.
base::core::String buildPluginKeyNamesText(::PluginInstanceState const& state);

// Where the device side's actions go: the current engine's document object manager (null: none).
pindra::core::ObjectManager* getPluginDeviceObjectManager();

class HostedPluginHostProxy : public PluginHostProxy, public ::PluginHostProxyUser, public base::core::Object {
public:
    // Obtains the shared proxy for the request's host; the provider's IOException passes on.
    static HostedPluginHostProxy* obtain(PluginLoadRequest const& request);

    void createPluginInstance(PluginLoadRequest const& request, PluginHostProxyListener* listener) override;
    void destroyPluginInstance(int32_t instanceId, int32_t requestId) override;
    void readyToRestartProcessing(int32_t instanceId) override;
    void showPluginWindow(int32_t instanceId, PluginWindowRequest const& request) override;
    void hidePluginWindow(int32_t instanceId) override;
    void loadPreset(int32_t instanceId, int32_t requestId, base::core::String const& path) override;
    void saveState(int32_t instanceId, int32_t requestId, base::core::String const& path) override;
    void updateTrackInfo(int32_t instanceId, base::core::String const& title, int32_t color, int32_t index,
                         base::core::String const& uuid) override;
    void updateHardwareChannelMapping(int32_t instanceId, int32_t inputLeft, int32_t inputRight) override;
    void setAudioInputActiveState(int32_t instanceId, int32_t busIndex, bool active) override;
    void invokeDebugAction(int32_t instanceId, base::core::String const& name) override;
    void setCurrentProgram(int32_t instanceId, int32_t index) override;
    void setWindowTitle(int32_t instanceId, base::core::String const& title) override;
    void computeTextFromNormalizedValue(int32_t instanceId, int32_t parameterIndex, int32_t requestId,
                                        double value) override;
    void computeNormalizedValueFromText(int32_t instanceId, int32_t parameterIndex, int32_t requestId,
                                        base::core::String const& text) override;
    void createdContextMenu(int32_t instanceId, ContextMenuInfo* menu) override;
    void stopAnswering(PluginHostProxyListener* listener) override;
    void forgetListener(PluginHostProxyListener* listener) override;
    ::PluginHostProxy* getPluginHost() const override { return mShared.get(); }
    // A host process's remote context; the engine's own host: the IO state's context.
    base::core::SmartPtr<PluginAudioContext> createClientAudioContext(int32_t instanceId,
                                                                      PluginIOState* ioState) override;

    // The provider's report of the host's death (object-manager thread).
    void hostProxyDied(::PluginHostProxy* proxy) override;

    // The shared proxy; null once released.
    ::PluginHostProxy* getSharedProxy() const noexcept { return mShared.get(); }
    ::PluginHostProxyProvider* getProvider() const noexcept { return mProvider.get(); }
    PluginHostProxyListener* getListener() const noexcept { return mListener; }
    // Object-manager thread: runs the function with the listener unless the proxy was forgotten or the
    // listener has stopped taking answers.
    void deliver(std::function<void(PluginHostProxyListener*)> const& function);
    // The plug-in's parameter indices by their place in the instance's list, from a create reply or a
    // reported new parameter list (object-manager thread); -1 for a place the list does not have.
    void keepParameterIndices(::PluginInstanceState const* state);
    int32_t pluginIndexAt(int32_t position) const noexcept;
    // Object-manager thread: the answer that reached one of this proxy's reply handlers goes to the
    // listener, unless it went already.
    void answer(::PluginHostAsyncReplyHandler* handler);

private:
    HostedPluginHostProxy(::PluginHostProxyProvider* provider, base::core::SmartPtr<::PluginHostProxy> shared);
    // A handler whose answer goes to the listener through an action. `owed`: the application waits for
    // its answer, which the instance's end gives when the host has not (answerWhatIsOwed).
    ::PluginHostAsyncReplyHandler* handler(std::function<void(PluginHostProxyListener*, ::PluginHostReply*)> reply,
                                           std::function<void(PluginHostProxyListener*, base::core::String)> error,
                                           bool owed = false);
    // Every owed request still waiting gets its one answer now: the one that arrived, else its error with
    // "No plugin instance"; its reply, when the host sends it later, goes nowhere.
    void answerWhatIsOwed();
    // Gives the shared proxy back to its provider (which may end a host process with it).
    void release();

    base::core::SmartPtr<::PluginHostProxyProvider> mProvider;
    base::core::SmartPtr<::PluginHostProxy> mShared;
    PluginHostProxyListener* mListener = nullptr;
    // Cleared for good when the listener left the document.
    bool mAnswering = true;
    std::vector<int32_t> mPluginIndices;
    // The instance in the host that no destroy or unload has let go yet; -1 when none.
    int32_t mInstanceId = -1;
    // The contents' hold on this proxy.
    base::core::SmartPtr<HostedPluginHostProxy> mSelf;
    // The reply handlers made here whose answer has not gone to the listener yet (each holds this proxy
    // until it is answered, cancelled, or the listener is forgotten).
    std::vector<base::core::SmartPtr<::PluginHostAsyncReplyHandler>> mAwaiting;
};

// The provider the engine program gives every plug-in device contents.
class PluginManagerHostProxyProvider : public PluginDeviceHostProxyProvider {
public:
    static PluginManagerHostProxyProvider* getInstance();
    // Makes it the contents' provider and the manager's route to the object-manager thread.
    static void install();
    PluginHostProxy* getHostProxy(PluginLoadRequest const& request) override;
};

} // namespace mvr::core
