// The in-process provider: the one host proxy of plug-ins that run in the engine's own plug-in host,
// handed to every plug-in device that asks (the engine program installs it with
// `PluginDeviceContents::setHostProxyProvider`). A plug-in the engine cannot load itself fails to load
// with the host's error.
//
// Threads: created on the plug-in host's main thread (it installs the host's proxy handler); used from
// the object-manager thread. Life: the engine program's, released after the object-manager thread ended.
#pragma once

#include "src/main/cpp/plugin/LocalPluginHostProxy.h"
#include "src/main/model-cpp/device/PluginDeviceHostProxy.h"

namespace mvr::core {

class LocalPluginDeviceHostProxyProvider : public PluginDeviceHostProxyProvider {
public:
    LocalPluginDeviceHostProxyProvider(PluginHost* host, PluginDeviceHostProxy::Poster poster)
        : mLocalProxy(new LocalPluginHostProxy(host)), mProxy(mLocalProxy.get(), std::move(poster)) {}

    PluginHostProxy* getHostProxy(PluginLoadRequest const&) override { return &mProxy; }
    void shutdown() override { mLocalProxy->shutdown(); }
    void showAllGUIs() override { mLocalProxy->showAllGUIs(); }
    void hideAllGUIs() override { mLocalProxy->hideAllGUIs(); }
    void activateAppGUI() override { mLocalProxy->activateAppGUI(); }
    void deactivateAppGUI() override { mLocalProxy->deactivateAppGUI(); }

    LocalPluginHostProxy* getLocalProxy() const noexcept { return mLocalProxy.get(); }
    PluginDeviceHostProxy& getProxy() noexcept { return mProxy; }

private:
    base::core::SmartPtr<LocalPluginHostProxy> mLocalProxy;
    PluginDeviceHostProxy mProxy;
};

} // namespace mvr::core
