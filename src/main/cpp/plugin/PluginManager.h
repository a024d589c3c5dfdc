// The plug-in manager: where plug-ins run and who shares a host proxy. It keeps the two plug-in host
// programs, the in-process proxy provider and the host-process providers by key, and broadcasts window and
// application-state changes and the final shutdown to every provider.
//
// Threads: the object-manager thread (the engine runtime stores the executables when a document client
// starts). Life: created on first use of getInstance(), destroyed at process exit.
#pragma once

#include "base/core/Object.h"
#include "base/core/String.h"
#include "src/main/cpp/plugin/PluginHostProxyProvider.h"

#include <cstdint>
#include <functional>
#include <unordered_map>

namespace pindra::core {
class ObjectManager;
}
class RemotePluginHostProxyProvider;

enum HostProcessType : int32_t {
    HOST_PROCESS_32_BIT = 0,
    HOST_PROCESS_64_BIT = 1,
};

class PluginManager : public base::core::NonCopyable, public base::core::NonMovable {
public:
    static PluginManager* getInstance();

    void setPluginHostExecutable(base::core::String const& exe32, base::core::String const& exe64);
    // Where actions for the object-manager thread go: the current engine's document object manager
    // (null: none, and the action is dropped). Set by the engine runtime.
    using ObjectManagerLookup = pindra::core::ObjectManager* (*)();
    static void setObjectManagerLookup(ObjectManagerLookup lookup);
    static pindra::core::ObjectManager* getObjectManager();
    // The DPI mode of the engine's own plug-in host (false when there is none).
    static bool isEngineHostDpiAware();
    // Any other type than the two ends the process.
    base::core::String getHostProcessExecutable(HostProcessType type) const;

    // The sandbox group, then "-32" unless the type is 64-bit, then "-dpi-aware" when DPI-aware.
    static base::core::String getRemotePluginHostProxyProviderKey(HostProcessType type, bool dpiAware,
                                                                  base::core::String const& group);
    // The in-process provider for a 64-bit plug-in allowed in the engine whose DPI mode is the engine
    // host's; else the host-process provider of the key, created on first use.
    PluginHostProxyProvider* getPluginHostProxyProvider(HostProcessType type, bool dpiAware,
                                                        base::core::String const& group, bool canHostInEngineProcess);
    PluginHostProxyProvider* getRemotePluginHostProxyProvider(HostProcessType type, bool dpiAware,
                                                              base::core::String const& group);
    void removeRemotePluginHostProxyProvider(RemotePluginHostProxyProvider* provider);
    PluginHostProxyProvider* getLocalProvider() const noexcept { return mLocalProvider.get(); }
    size_t getRemoteProviderCount() const noexcept { return mRemoteProviders.size(); }

    // The in-process provider first, then every host-process provider present when the call started, each
    // held while the function runs (a provider's shutdown may take it out of the map).
    void iterateProviders(std::function<void(PluginHostProxyProvider*)> const& function);

    // Every provider's shutdown, then the wait for the hosts whose end was handed off before (their last
    // device's release): no host process is left, and nothing of theirs runs on.
    void shutdown();
    void showPluginWindows();
    void hidePluginWindows();
    void applicationHasBecomeActive();
    void applicationWillBecomeInactive();

private:
    PluginManager();

    base::core::String mHostExecutable32;
    base::core::String mHostExecutable64;
    base::core::SmartPtr<PluginHostProxyProvider> mLocalProvider;
    std::unordered_map<base::core::String, base::core::SmartPtr<PluginHostProxyProvider>, base::core::StringHash>
        mRemoteProviders;
};
