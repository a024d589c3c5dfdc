// Where the plug-in manager sends a plug-in, who shares a host process, and how a host's death and the
// last release end the process and its key. The host processes are the host program of ours.
#include "app/plugin-host/test/HostProcessTestSupport.h"
#include "base/test/HangBound.h"

#include "src/main/cpp/plugin/PluginHostProxyProvider.h"
#include "src/main/cpp/plugin/PluginManager.h"
#include "src/main/cpp/plugin/test/QueueingObjectManager.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

using base::core::SmartPtr;
using base::core::String;
using host_process_test::HostProcessTest;

namespace {

using plugin_host_test::QueueingObjectManager;

QueueingObjectManager* queue = nullptr;

pindra::core::ObjectManager* lookupQueue() {
    return queue;
}

class RecordingUser : public PluginHostProxyUser {
public:
    void hostProxyDied(PluginHostProxy* proxy) override { died.push_back(proxy); }
    std::vector<PluginHostProxy*> died;
};

// An in-process proxy that sends nowhere.
class SilentProxy : public PluginHostProxy {
public:
    void cancelAsyncReplies(int32_t) override {}
    SmartPtr<PluginHostReply> sendRequest(PluginHostRequest* request, PluginHostAsyncReplyHandler*) override {
        SmartPtr<PluginHostRequest> held(request);
        ++sent;
        return nullptr;
    }
    int sent = 0;
};

class PluginManagerProvidersTest : public HostProcessTest {
protected:
    void SetUp() override {
        HostProcessTest::SetUp();
        if (IsSkipped())
            return;
        String const program(host_process_test::PROGRAM.c_str());
        PluginManager::getInstance()->setPluginHostExecutable(program, program);
        mQueue.incrementRefCount();
        queue = &mQueue;
        PluginManager::setObjectManagerLookup(lookupQueue);
    }
    void TearDown() override {
        if (!IsSkipped()) {
            PluginManager::setObjectManagerLookup(nullptr);
            queue = nullptr;
            mQueue.runAll();
            EXPECT_EQ(0u, PluginManager::getInstance()->getRemoteProviderCount());
            // The hosts whose last release handed their end off are gone before the next test.
            RemotePluginHostProxy::waitForEndsElsewhere();
        }
        HostProcessTest::TearDown();
    }

    // Until `count` death actions are queued (each host's reader thread queues one as it sees its host end).
    void waitForAction(size_t count = 1) {
        EXPECT_TRUE(testsupport::eventually([&] { return mQueue.count() >= count; })) << "death actions queued";
    }

    static RemotePluginHostProxy* remote(PluginHostProxy* proxy) { return dynamic_cast<RemotePluginHostProxy*>(proxy); }

    QueueingObjectManager mQueue;
};

} // namespace

TEST(PluginManagerKeyTest, KeysNameGroupBitsAndDpiMode) {
    struct Case {
        HostProcessType type;
        bool dpiAware;
        char const* group;
        char const* key;
    } const cases[] = {
        {HOST_PROCESS_32_BIT, true, "g", "g-32-dpi-aware"},
        {HOST_PROCESS_32_BIT, false, "g", "g-32"},
        {HOST_PROCESS_64_BIT, true, "g", "g-dpi-aware"},
        {HOST_PROCESS_64_BIT, false, "g", "g"},
        {HOST_PROCESS_64_BIT, false, "", ""},
    };
    for (Case const& c : cases)
        EXPECT_EQ(
            c.key,
            PluginManager::getRemotePluginHostProxyProviderKey(c.type, c.dpiAware, String(c.group)).getStdString());
}

TEST_F(PluginManagerProvidersTest, DevicesOfOneKeyShareOneProcessAndTheLastReleaseEndsIt) {
    PluginManager* manager = PluginManager::getInstance();
    // Two 32-bit DPI-aware plug-ins of "g", the first allowed in the engine: both go to "g-32-dpi-aware".
    PluginHostProxyProvider* shared = manager->getPluginHostProxyProvider(HOST_PROCESS_32_BIT, true, String("g"), true);
    EXPECT_EQ(shared, manager->getPluginHostProxyProvider(HOST_PROCESS_32_BIT, true, String("g"), false));
    // A 64-bit one, not DPI-aware, not allowed in the engine: the bare group, another process.
    PluginHostProxyProvider* bare = manager->getPluginHostProxyProvider(HOST_PROCESS_64_BIT, false, String("g"), false);
    // In the engine but of the other DPI mode than the engine's host: a process too.
    PluginHostProxyProvider* otherDpi = manager->getPluginHostProxyProvider(
        HOST_PROCESS_64_BIT, !PluginManager::isEngineHostDpiAware(), String("g"), true);
    EXPECT_NE(shared, bare);
    EXPECT_NE(manager->getLocalProvider(), otherDpi);
    EXPECT_NE(bare, otherDpi);
    EXPECT_EQ(3u, manager->getRemoteProviderCount());

    RecordingUser a, b, c;
    SmartPtr<PluginHostProxy> first = shared->obtainProxy(&a);
    SmartPtr<PluginHostProxy> again = shared->obtainProxy(&b);
    shared->obtainProxy(&b);
    EXPECT_EQ(first.get(), again.get());
    SmartPtr<PluginHostProxy> second = bare->obtainProxy(&c);
    ASSERT_NE(nullptr, remote(first.get()));
    ASSERT_NE(nullptr, remote(second.get()));
    int const firstPid = remote(first.get())->getProcessId();
    EXPECT_NE(firstPid, remote(second.get())->getProcessId());
    EXPECT_EQ("g", host_process_test::readProcessList(firstPid, "cmdline")[2]) << "the group alone, no suffixes";

    // The host is ended first, so that the release does not wait for the shutdown request's round trip;
    // its death report is dropped unrun.
    kill(remote(first.get()));
    waitForAction();
    mQueue.dropAll();
    shared->releaseProxy(&a);
    EXPECT_EQ(3u, manager->getRemoteProviderCount()) << "b still holds it";
    shared->releaseProxy(&b);
    EXPECT_EQ(2u, manager->getRemoteProviderCount()) << "the last release ends the process and the key";
    // The process's exit is awaited off the releasing thread.
    RemotePluginHostProxy::waitForEndsElsewhere();
    EXPECT_NE(0, ::kill(firstPid, 0));
    EXPECT_TRUE(a.died.empty());

    kill(remote(second.get()));
    bare->releaseProxy(&c);
    otherDpi->shutdown();
    manager->removeRemotePluginHostProxyProvider(static_cast<RemotePluginHostProxyProvider*>(otherDpi));
}

TEST_F(PluginManagerProvidersTest, DeathOffTheObjectManagerThreadReachesEveryDeviceOnceThere) {
    PluginManager* manager = PluginManager::getInstance();
    SmartPtr<PluginHostProxyProvider> provider(
        manager->getPluginHostProxyProvider(HOST_PROCESS_32_BIT, false, String("crash"), false));
    RecordingUser a, b;
    SmartPtr<PluginHostProxy> proxy = provider->obtainProxy(&a);
    provider->obtainProxy(&b);
    kill(remote(proxy.get()));
    // The reader thread finds the death; the provider hears of it only on the object-manager thread.
    waitForAction();
    EXPECT_TRUE(a.died.empty());
    EXPECT_EQ(1u, mQueue.runAll());
    EXPECT_EQ(std::vector<PluginHostProxy*>{proxy.get()}, a.died);
    EXPECT_EQ(std::vector<PluginHostProxy*>{proxy.get()}, b.died);
    EXPECT_EQ(0u, manager->getRemoteProviderCount());
    // Told devices are no longer the provider's: their release changes nothing.
    provider->releaseProxy(&a);
    EXPECT_EQ(0u, mQueue.runAll());
    remote(proxy.get())->shutdown();
}

TEST_F(PluginManagerProvidersTest, InProcessProviderKeepsItsProxyWithoutDevices) {
    PluginManager* manager = PluginManager::getInstance();
    SmartPtr<SilentProxy> local(new SilentProxy);
    LocalPluginHostProxyProvider::setProxyFactory([local](PluginHost*) { return SmartPtr<PluginHostProxy>(local); });
    PluginHostProxyProvider* provider = manager->getPluginHostProxyProvider(
        HOST_PROCESS_64_BIT, PluginManager::isEngineHostDpiAware(), String("g"), true);
    EXPECT_EQ(manager->getLocalProvider(), provider);
    RecordingUser a;
    EXPECT_EQ(local.get(), provider->obtainProxy(&a).get());
    provider->releaseProxy(&a);
    EXPECT_EQ(local.get(), static_cast<MultiDevicePluginHostProxyProvider*>(provider)->getProxy());
    EXPECT_EQ(0, local->sent) << "no shutdown request";
    // A dead proxy that is not the provider's current one is ignored.
    SmartPtr<SilentProxy> other(new SilentProxy);
    provider->proxyDiedOnObjectManagerThread(other.get());
    EXPECT_EQ(local.get(), static_cast<MultiDevicePluginHostProxyProvider*>(provider)->getProxy());
    LocalPluginHostProxyProvider::setProxyFactory(nullptr);
}

TEST_F(PluginManagerProvidersTest, ManagerShutdownEndsEveryHostAndEmptiesTheMap) {
    PluginManager* manager = PluginManager::getInstance();
    RecordingUser a, b;
    SmartPtr<PluginHostProxy> first =
        manager->getPluginHostProxyProvider(HOST_PROCESS_32_BIT, false, String("one"), false)->obtainProxy(&a);
    SmartPtr<PluginHostProxy> second =
        manager->getPluginHostProxyProvider(HOST_PROCESS_64_BIT, true, String("two"), false)->obtainProxy(&b);
    EXPECT_EQ(2u, manager->getRemoteProviderCount());
    std::vector<int> pids{remote(first.get())->getProcessId(), remote(second.get())->getProcessId()};
    // Killed first, so that the shutdown does not wait for the shutdown request's round trip.
    for (auto const& proxy : {first, second})
        kill(remote(proxy.get()));
    // Both hosts' deaths queued, so that no reader thread is still queueing into the fixture's queue when
    // the test ends.
    waitForAction(2);
    mQueue.dropAll();
    manager->shutdown();
    EXPECT_EQ(0u, manager->getRemoteProviderCount());
    for (int pid : pids)
        EXPECT_NE(0, ::kill(pid, 0)) << "every host has exited and been collected";
    EXPECT_TRUE(a.died.empty());
    EXPECT_TRUE(b.died.empty());
}
