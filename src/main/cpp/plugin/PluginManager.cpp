#include "src/main/cpp/plugin/PluginManager.h"

#include "base/core/Assert.h"
#include "base/core/ProcessStart.h"
#include "base/core/StringBuilder.h"
#include "src/main/cpp/plugin/PluginHost.h"

#include <atomic>

#include <vector>

using base::core::SmartPtr;
using base::core::String;
using base::core::StringBuilder;

namespace {

std::atomic<PluginManager::ObjectManagerLookup> objectManagerLookup{nullptr};

} // namespace

PluginManager* PluginManager::getInstance() {
    static PluginManager manager;
    return &manager;
}

PluginManager::PluginManager() : mLocalProvider(new LocalPluginHostProxyProvider) {}

void PluginManager::setObjectManagerLookup(ObjectManagerLookup lookup) {
    objectManagerLookup.store(lookup);
}

pindra::core::ObjectManager* PluginManager::getObjectManager() {
    ObjectManagerLookup const lookup = objectManagerLookup.load();
    return lookup != nullptr ? lookup() : nullptr;
}

bool PluginManager::isEngineHostDpiAware() {
    PluginHost* host = PluginHost::getInstance();
    return host != nullptr && host->isDPIAware();
}

namespace {
// The manager, empty until the engine stores the host programs, is made at its start-up step.
struct ManagerAtStart {
    ManagerAtStart() { PluginManager::getInstance(); }
};
ManagerAtStart const managerAtStart QUENDA_AT_PROCESS_START_AFTER(24, 4);
} // namespace

void PluginManager::setPluginHostExecutable(String const& exe32, String const& exe64) {
    mHostExecutable32 = exe32;
    mHostExecutable64 = exe64;
}

String PluginManager::getHostProcessExecutable(HostProcessType type) const {
    switch (type) {
    case HOST_PROCESS_32_BIT:
        return mHostExecutable32;
    case HOST_PROCESS_64_BIT:
        return mHostExecutable64;
    }
    // "Unknow" as the message has always been written.
    QUENDA_ILLEGAL_STATE("Unknow plugin host type");
}

String PluginManager::getRemotePluginHostProxyProviderKey(HostProcessType type, bool dpiAware, String const& group) {
    StringBuilder key(group);
    if (type != HOST_PROCESS_64_BIT)
        key + "-32";
    if (dpiAware)
        key + "-dpi-aware";
    return String(key);
}

PluginHostProxyProvider* PluginManager::getPluginHostProxyProvider(HostProcessType type, bool dpiAware,
                                                                   String const& group, bool canHostInEngineProcess) {
    if (type == HOST_PROCESS_64_BIT && canHostInEngineProcess && dpiAware == isEngineHostDpiAware())
        return mLocalProvider.get();
    return getRemotePluginHostProxyProvider(type, dpiAware, group);
}

PluginHostProxyProvider* PluginManager::getRemotePluginHostProxyProvider(HostProcessType type, bool dpiAware,
                                                                         String const& group) {
    String const key = getRemotePluginHostProxyProviderKey(type, dpiAware, group);
    auto found = mRemoteProviders.find(key);
    if (found == mRemoteProviders.end())
        found = mRemoteProviders.emplace(key, new RemotePluginHostProxyProvider(type, dpiAware, group)).first;
    return found->second.get();
}

void PluginManager::removeRemotePluginHostProxyProvider(RemotePluginHostProxyProvider* provider) {
    String const key = getRemotePluginHostProxyProviderKey(static_cast<HostProcessType>(provider->getHostType()),
                                                           provider->isDpiAware(), provider->getSandboxGroup());
    auto const found = mRemoteProviders.find(key);
    // A later provider of the same key is not this one's to remove.
    if (found != mRemoteProviders.end() && found->second.get() == provider)
        mRemoteProviders.erase(found);
}

void PluginManager::iterateProviders(std::function<void(PluginHostProxyProvider*)> const& function) {
    std::vector<SmartPtr<PluginHostProxyProvider>> providers;
    providers.reserve(mRemoteProviders.size() + 1);
    if (mLocalProvider)
        providers.push_back(mLocalProvider);
    for (auto const& entry : mRemoteProviders)
        providers.push_back(entry.second);
    for (SmartPtr<PluginHostProxyProvider> const& provider : providers)
        function(provider.get());
}

void PluginManager::shutdown() {
    iterateProviders([](PluginHostProxyProvider* provider) { provider->shutdown(); });
    // The hosts whose last device went before are ended too.
    RemotePluginHostProxy::waitForEndsElsewhere();
}

void PluginManager::showPluginWindows() {
    iterateProviders([](PluginHostProxyProvider* provider) { provider->showAllGUIs(); });
}

void PluginManager::hidePluginWindows() {
    iterateProviders([](PluginHostProxyProvider* provider) { provider->hideAllGUIs(); });
}

void PluginManager::applicationHasBecomeActive() {
    iterateProviders([](PluginHostProxyProvider* provider) { provider->activateAppGUI(); });
}

void PluginManager::applicationWillBecomeInactive() {
    iterateProviders([](PluginHostProxyProvider* provider) { provider->deactivateAppGUI(); });
}
