// A source of the shared host proxy through which plug-in devices reach the side that runs their plug-ins
// (the engine's own plug-in host, or a plug-in host process). The plug-in manager keeps the providers and
// broadcasts to them.
//
// A provider keeps its proxy for as long as one of its users holds it: a user is forgotten when it
// releases the proxy or has been told of the proxy's death, so no user is left with a freed proxy. The
// last release of a host process's proxy hands the wait for its exit to another thread, so that the
// object-manager thread never waits on a host that is busy; the plug-in manager's shutdown waits here.
// Threads: the object-manager thread; a death found elsewhere arrives there as a ProxyDiedAction.
#pragma once

#include "base/core/Object.h"
#include "base/core/String.h"
#include "pindra/core/ObjectManagerAction.h"
#include "src/main/cpp/plugin/PluginHostProxy.h"
#include "src/main/cpp/plugin/RemotePluginHostProxy.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>

class PluginHost;

// A plug-in device's side of a shared proxy (the plug-in device contents).
class PluginHostProxyUser {
public:
    // Object-manager thread: the proxy's host is gone; the user drops the proxy.
    virtual void hostProxyDied(PluginHostProxy* proxy) = 0;

protected:
    ~PluginHostProxyUser() = default;
};

class PluginHostProxyProvider : public base::core::Object {
public:
    // The shared proxy with a new reference, created on first use; creation failures (IOException)
    // reach the caller.
    virtual base::core::SmartPtr<PluginHostProxy> obtainProxy(PluginHostProxyUser* user) = 0;
    virtual void releaseProxy(PluginHostProxyUser* user) = 0;
    // Shuts the provider's proxy down (a host process: until it has exited).
    virtual void shutdown() = 0;
    virtual void showAllGUIs() = 0;
    virtual void hideAllGUIs() = 0;
    virtual void activateAppGUI() = 0;
    virtual void deactivateAppGUI() = 0;
    virtual void proxyDiedOnObjectManagerThread(PluginHostProxy* proxy) = 0;
    virtual bool shouldKeepAliveWithoutPluginInstances() const = 0;
    virtual base::core::SmartPtr<PluginHostProxy> createPluginHostProxy() = 0;
    // After the provider has given up its proxy.
    virtual void removeFromManager() = 0;
};

class MultiDevicePluginHostProxyProvider : public PluginHostProxyProvider {
public:
    base::core::SmartPtr<PluginHostProxy> obtainProxy(PluginHostProxyUser* user) override;
    // The last user's release ends the proxy (unless it is kept alive) as endProxyElsewhere does.
    void releaseProxy(PluginHostProxyUser* user) override;
    void shutdown() override;
    void showAllGUIs() override;
    void hideAllGUIs() override;
    void activateAppGUI() override;
    void deactivateAppGUI() override;
    void proxyDiedOnObjectManagerThread(PluginHostProxy* proxy) override;
    bool shouldKeepAliveWithoutPluginInstances() const override { return false; }
    void removeFromManager() override {}

    PluginHostProxy* getProxy() const noexcept { return mProxy.get(); }
    size_t getUserCount() const noexcept { return mUsers.size(); }

protected:
    // The end of a proxy that its last user released: here by default.
    virtual void endProxyElsewhere(PluginHostProxy* proxy) { proxy->shutdown(); }

private:
    // Gives the proxy up: shut down here, or as endProxyElsewhere does.
    void endProxy(bool here);

    base::core::SmartPtr<PluginHostProxy> mProxy;
    std::set<PluginHostProxyUser*> mUsers;
};

// The engine's own plug-in host on the main thread; its proxy stays for the life of the process.
class LocalPluginHostProxyProvider : public MultiDevicePluginHostProxyProvider {
public:
    using ProxyFactory = std::function<base::core::SmartPtr<PluginHostProxy>(PluginHost*)>;

    bool shouldKeepAliveWithoutPluginInstances() const override { return true; }
    // The in-process proxy for PluginHost::getInstance() (null when there is none), made by the factory;
    // IOException when there is no factory or it makes no proxy.
    base::core::SmartPtr<PluginHostProxy> createPluginHostProxy() override;
    // The in-process proxy's maker (set once at start-up by the code that builds that proxy).
    static void setProxyFactory(ProxyFactory factory);
};

class RemotePluginHostProxyProvider;
class ProxyDiedAction;

// The providers' side of their proxies. Its proxies hold it, so that it outlives every report of theirs;
// the provider it serves is looked at only on the object-manager thread.
class RemotePluginHostProxyProviderManager : public RemotePluginHostProxyManager {
public:
    explicit RemotePluginHostProxyProviderManager(RemotePluginHostProxyProvider* provider);
    ~RemotePluginHostProxyProviderManager() override;
    // Any thread, once per proxy: on the object-manager thread at once, else as the provider's one
    // prepared ProxyDiedAction (nothing is allocated on an audio thread).
    void pluginHostProxyDied(RemotePluginHostProxy* proxy, base::core::String const& message,
                             bool onObjectManagerThread) override;
    // Object-manager thread, from the action: the proxy of that serial died; the provider is told when it
    // is still there and that proxy is still its own.
    void proxyDied(int32_t serial);
    // Through the plug-in manager's object manager (none: dropped).
    void postToObjectManagerThread(std::function<void()>&& function) override;
    // Object-manager thread, from the provider's destructor.
    void forgetProvider() noexcept { mProvider = nullptr; }

private:
    // Not owned: the provider owns this and clears the pointer when it goes.
    RemotePluginHostProxyProvider* mProvider;
    // Prepared at construction; the object manager owns it once posted.
    std::atomic<ProxyDiedAction*> mAction;
};

// Runs the manager's proxyDied on the object-manager thread. Made before it is needed and armed at the
// death (arming only counts a reference to the manager, which the dying proxy holds), so that a death
// found off the object-manager thread allocates nothing. It names the proxy by its serial and takes no
// reference to it nor to the provider: either may be in its last release while the death is reported.
class ProxyDiedAction : public pindra::core::ObjectManagerAction {
public:
    void arm(RemotePluginHostProxyProviderManager* manager, int32_t serial) noexcept;
    void execute(pindra::core::ObjectManager*) override;

private:
    base::core::SmartPtr<RemotePluginHostProxyProviderManager> mManager;
    int32_t mSerial = 0;
};

class RemotePluginHostProxyProvider : public MultiDevicePluginHostProxyProvider {
public:
    RemotePluginHostProxyProvider(int32_t hostType, bool dpiAware, base::core::String const& sandboxGroup);
    ~RemotePluginHostProxyProvider() override;

    // Starts a host process with the current engine's rate, block size and device.
    base::core::SmartPtr<PluginHostProxy> createPluginHostProxy() override;
    void removeFromManager() override;

    int32_t getHostType() const noexcept { return mHostType; }
    bool isDpiAware() const noexcept { return mDpiAware; }
    base::core::String const& getSandboxGroup() const noexcept { return mSandboxGroup; }

protected:
    // A host process ends on the "Plugin host end" thread (RemotePluginHostProxy::shutdownElsewhere).
    void endProxyElsewhere(PluginHostProxy* proxy) override;

private:
    int32_t mHostType;
    bool mDpiAware;
    base::core::String mSandboxGroup;
    base::core::SmartPtr<RemotePluginHostProxyProviderManager> mManager;
};
