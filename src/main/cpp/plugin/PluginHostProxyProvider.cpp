/*
 * Keeps one proxy per provider for a set of users. The last release, a shutdown or a reported
 * death each move the proxy out of its member before acting on it, so that a nested call finds
 * nothing left to end. The local provider gets its proxy from a registered factory; the remote one
 * starts a host process with the running engine's settings. A remote proxy's death reaches the
 * provider manager, and if found off the object-manager thread it travels there as an action
 * carrying a serial, which must match the provider's current proxy before its users are told.
 */
#include "src/main/cpp/plugin/PluginHostProxyProvider.h"

#include "base/core/Exception.h"
#include "pindra/core/ObjectManager.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/Engine.h"
#include "src/main/cpp/io/IoDevice.h"
#include "src/main/cpp/plugin/PluginHost.h"
#include "src/main/cpp/plugin/PluginManager.h"

#include <mutex>

using base::core::SmartPtr;
using base::core::String;

// ---- shared by the devices of one host ----------------------------------------------------------------

SmartPtr<PluginHostProxy> MultiDevicePluginHostProxyProvider::obtainProxy(PluginHostProxyUser* user) {
    // When creation throws, the proxy stays null and the user is not recorded, so the next call
    // tries again.
    if (!mProxy)
        mProxy = createPluginHostProxy();
    // The set holds a user once however often it asks, so a single release lets go of all its
    // earlier calls.
    if (mProxy)
        mUsers.insert(user);
    return mProxy;
}

void MultiDevicePluginHostProxyProvider::releaseProxy(PluginHostProxyUser* user) {
    // A second release, or one made after the proxy's death was reported, erases nothing and must
    // not get as far as the test for the last user.
    if (mUsers.erase(user) == 0)
        return;
    // The local provider keeps its proxy here with no users left, and the next obtainProxy hands
    // out the same one.
    if (mUsers.empty() && !shouldKeepAliveWithoutPluginInstances())
        endProxy(false);
}

// Ends the proxy even with users left and without asking whether it is to be kept alive; the users
// get no hostProxyDied call.
void MultiDevicePluginHostProxyProvider::shutdown() {
    endProxy(true);
}

void MultiDevicePluginHostProxyProvider::endProxy(bool here) {
    if (!mProxy)
        return;
    // Leaving the manager may drop the manager's reference to this provider.
    SmartPtr<PluginHostProxyProvider> const self(this);
    // With the member emptied first, a death report for this proxy that arrives during its
    // shutdown no longer matches and is ignored.
    SmartPtr<PluginHostProxy> const proxy = std::move(mProxy);
    mUsers.clear();
    if (here)
        proxy->shutdown();
    else
        endProxyElsewhere(proxy.get());
    removeFromManager();
}

// The four broadcasts reach a proxy that exists and never create one, so none of them starts a
// host.
void MultiDevicePluginHostProxyProvider::showAllGUIs() {
    if (mProxy)
        mProxy->showAllGUIs();
}

void MultiDevicePluginHostProxyProvider::hideAllGUIs() {
    if (mProxy)
        mProxy->hideAllGUIs();
}

void MultiDevicePluginHostProxyProvider::activateAppGUI() {
    if (mProxy)
        mProxy->activateAppGUI();
}

void MultiDevicePluginHostProxyProvider::deactivateAppGUI() {
    if (mProxy)
        mProxy->deactivateAppGUI();
}

void MultiDevicePluginHostProxyProvider::proxyDiedOnObjectManagerThread(PluginHostProxy* proxy) {
    if (proxy == nullptr || proxy != mProxy.get())
        return;
    SmartPtr<PluginHostProxyProvider> const self(this);
    SmartPtr<PluginHostProxy> const dead = std::move(mProxy);
    // Each user is forgotten before it is told, so that a release it makes meanwhile changes nothing.
    std::set<PluginHostProxyUser*> const users = std::move(mUsers);
    mUsers.clear();
    // The loop walks a local copy, so a user may call back into this provider without disturbing
    // it, and the local reference keeps the dead proxy valid until the last user has been told.
    for (PluginHostProxyUser* user : users)
        user->hostProxyDied(dead.get());
    removeFromManager();
}

// ---- the engine's own host ----------------------------------------------------------------------------

namespace {

std::mutex localFactoryLock;
LocalPluginHostProxyProvider::ProxyFactory localFactory;

} // namespace

void LocalPluginHostProxyProvider::setProxyFactory(ProxyFactory factory) {
    std::lock_guard<std::mutex> guard(localFactoryLock);
    localFactory = std::move(factory);
}

SmartPtr<PluginHostProxy> LocalPluginHostProxyProvider::createPluginHostProxy() {
    // The factory is copied under the lock and called outside it, so a slow factory blocks nobody
    // and one that calls setProxyFactory does not deadlock.
    ProxyFactory factory;
    {
        std::lock_guard<std::mutex> guard(localFactoryLock);
        factory = localFactory;
    }
    // Calling an empty std::function would throw std::bad_function_call; the test turns a missing
    // factory into the IOException below.
    SmartPtr<PluginHostProxy> proxy = factory ? factory(PluginHost::getInstance()) : nullptr;
    if (!proxy)
        throw base::core::IOException(String("The engine has no plug-in host of its own"));
    return proxy;
}

// ---- host processes -----------------------------------------------------------------------------------

void ProxyDiedAction::arm(RemotePluginHostProxyProviderManager* manager, int32_t serial) noexcept {
    mManager = manager;
    mSerial = serial;
}

void ProxyDiedAction::execute(pindra::core::ObjectManager*) {
    // Moved to a local, the reference to the manager ends with this call, however long the action
    // object itself lives on.
    SmartPtr<RemotePluginHostProxyProviderManager> const manager = std::move(mManager);
    if (manager)
        manager->proxyDied(mSerial);
}

RemotePluginHostProxyProviderManager::RemotePluginHostProxyProviderManager(RemotePluginHostProxyProvider* provider)
    : mProvider(provider), mAction(new ProxyDiedAction) {}

RemotePluginHostProxyProviderManager::~RemotePluginHostProxyProviderManager() {
    // Null once the action has been posted, and deleting null does nothing; an action that was
    // never needed is freed here.
    delete mAction.load();
}

void RemotePluginHostProxyProviderManager::pluginHostProxyDied(RemotePluginHostProxy* proxy, String const&,
                                                               bool onObjectManagerThread) {
    if (onObjectManagerThread) {
        if (RemotePluginHostProxyProvider* provider = mProvider) {
            SmartPtr<PluginHostProxyProvider> const held(provider);
            provider->proxyDiedOnObjectManagerThread(proxy);
        }
        return;
    }
    pindra::core::ObjectManager* manager = PluginManager::getObjectManager();
    if (manager == nullptr)
        return;
    // A proxy dies once, and a provider's proxies one after another: the one prepared action is enough.
    ProxyDiedAction* action = mAction.exchange(nullptr);
    if (action == nullptr)
        return;
    action->arm(this, proxy->getSerial());
    manager->asyncExec(action);
}

void RemotePluginHostProxyProviderManager::proxyDied(int32_t serial) {
    // Null once the provider's destructor has run: a posted action can arrive after that, since it
    // holds the manager and not the provider.
    RemotePluginHostProxyProvider* provider = mProvider;
    if (provider == nullptr)
        return;
    SmartPtr<PluginHostProxyProvider> const held(provider);
    // A proxy the provider has given up meanwhile is no longer its own; a serial is never used again.
    auto* current = dynamic_cast<RemotePluginHostProxy*>(provider->getProxy());
    // An action armed with serial 3 that arrives when the provider already has proxy 4 finds no
    // match, and the users of proxy 4 hear nothing. With no proxy at all the cast yields null.
    if (current != nullptr && current->getSerial() == serial)
        provider->proxyDiedOnObjectManagerThread(current);
}

void RemotePluginHostProxyProviderManager::postToObjectManagerThread(std::function<void()>&& function) {
    if (pindra::core::ObjectManager* manager = PluginManager::getObjectManager())
        manager->asyncExec(std::move(function));
}

RemotePluginHostProxyProvider::RemotePluginHostProxyProvider(int32_t hostType, bool dpiAware, String const& group)
    : mHostType(hostType), mDpiAware(dpiAware), mSandboxGroup(group),
      mManager(new RemotePluginHostProxyProviderManager(this)) {}

RemotePluginHostProxyProvider::~RemotePluginHostProxyProvider() {
    mManager->forgetProvider();
}

SmartPtr<PluginHostProxy> RemotePluginHostProxyProvider::createPluginHostProxy() {
    String const executable =
        PluginManager::getInstance()->getHostProcessExecutable(static_cast<HostProcessType>(mHostType));
    // These values stand when there is no engine; an engine without a context leaves only the
    // sample rate at 44100. The casts below cut off fractions.
    int sampleRate = 44100;
    int blockSize = 256;
    engine::IoDevice::IoDeviceType deviceType = static_cast<engine::IoDevice::IoDeviceType>(0);
    String deviceId("Dummy");
    String deviceName("Dummy");
    if (engine::Engine* current = engine::Engine::getInstance()) {
        if (engine::Context* context = current->getContext())
            sampleRate = static_cast<int>(context->getSampleRate());
        blockSize = static_cast<int>(current->getInternalBlockSize());
        if (engine::IoDevice* device = current->getDevice()) {
            deviceType = device->getIoDeviceType();
            deviceId = device->getIoDeviceId();
            deviceName = device->getIoDeviceFriendlyName();
        }
    }
    return RemotePluginHostProxy::create(mManager.get(), executable, mSandboxGroup, sampleRate, blockSize, mDpiAware,
                                         deviceType, deviceId, deviceName);
}

void RemotePluginHostProxyProvider::endProxyElsewhere(PluginHostProxy* proxy) {
    if (auto* remote = dynamic_cast<RemotePluginHostProxy*>(proxy))
        remote->shutdownElsewhere();
    else
        proxy->shutdown();
}

void RemotePluginHostProxyProvider::removeFromManager() {
    PluginManager::getInstance()->removeRemotePluginHostProxyProvider(this);
}
