// The plug-in device contents' host proxy over a plug-in host protocol proxy (in-process or a host
// process): each of the contents' requests becomes the protocol proxy's request, and the host's answers
// and notification batches become the listener's calls. Answers arrive on the thread that reads them
// (the host's main thread in-process); they are posted to the object-manager thread through the poster
// and reach a listener only while it is still registered there (a removed device is forgotten first).
//
// Threads: every operation on the object-manager thread; the posted answers run there too, so the
// listener table needs no lock. Life: as long as its provider keeps it.
#pragma once

#include "src/main/cpp/plugin/PluginHostProxy.h"
#include "src/main/model-cpp/device/PluginHostProxy.h"

#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace mvr::core {

class PluginDeviceHostProxy : public PluginHostProxy {
public:
    // Runs a function on the object-manager thread (from any thread).
    using Poster = std::function<void(std::function<void()>)>;

    PluginDeviceHostProxy(::PluginHostProxy* hostProxy, Poster poster);
    ~PluginDeviceHostProxy() override;

    void createPluginInstance(PluginLoadRequest const& request, PluginHostProxyListener* listener) override;
    // A request id of 0 or more is answered (unloaded or not); -1 destroys without an answer.
    void destroyPluginInstance(int32_t instanceId, int32_t requestId) override;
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
    void setContextMenu(int32_t instanceId, int32_t parameterIndex,
                        std::vector<PluginContextMenuItem> const& items) override;
    void forgetListener(PluginHostProxyListener* listener) override;

    // Every listener with an instance or a load on its way hears that the host has died.
    void hostDied();

    ::PluginHostProxy* getHostProxy() const noexcept { return mHostProxy.get(); }

    // The instance info of a create reply (also for tests).
    static PluginInstanceInfo describe(CreatePluginInstanceReply const* reply);

private:
    class ReplyHandler;
    class NotificationsHandler;
    struct Shared;

    base::core::SmartPtr<::PluginHostProxy> mHostProxy;
    std::shared_ptr<Shared> mShared;
};

} // namespace mvr::core
