// The plug-in manager's host executables and host-process provider keys.
#include "src/main/cpp/plugin/PluginManager.h"

#include <gtest/gtest.h>

using base::core::String;

namespace {

TEST(PluginHostManagerTest, EachHostTypeHasItsOwnExecutable) {
    PluginManager* manager = PluginManager::getInstance();
    ASSERT_EQ(manager, PluginManager::getInstance());
    manager->setPluginHostExecutable(String("/opt/q/host32"), String("/opt/q/host64"));
    EXPECT_EQ(manager->getHostProcessExecutable(HOST_PROCESS_32_BIT), String("/opt/q/host32"));
    EXPECT_EQ(manager->getHostProcessExecutable(HOST_PROCESS_64_BIT), String("/opt/q/host64"));
    manager->setPluginHostExecutable(String(), String());
    EXPECT_TRUE(manager->getHostProcessExecutable(HOST_PROCESS_64_BIT).isEmpty());
}

TEST(PluginHostManagerTest, AnUnknownHostTypeEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(PluginManager::getInstance()->getHostProcessExecutable(static_cast<HostProcessType>(2)),
                 "Illegal state: Unknow plugin host type");
}

TEST(PluginHostManagerTest, ProviderKeysNameTheGroupThenThe32BitAndDpiSuffixes) {
    struct Case {
        char const* group;
        HostProcessType type;
        bool dpiAware;
        char const* key;
    } const cases[] = {
        {"grp", HOST_PROCESS_32_BIT, true, "grp-32-dpi-aware"},
        {"grp", HOST_PROCESS_64_BIT, false, "grp"},
        {"grp", HOST_PROCESS_64_BIT, true, "grp-dpi-aware"},
        {"grp", HOST_PROCESS_32_BIT, false, "grp-32"},
        {"", HOST_PROCESS_64_BIT, false, ""},
        {"", HOST_PROCESS_32_BIT, false, "-32"},
        // Anything but the 64-bit type counts as 32-bit here.
        {"g", static_cast<HostProcessType>(7), false, "g-32"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(PluginManager::getRemotePluginHostProxyProviderKey(c.type, c.dpiAware, String(c.group)).getStdString(),
                  std::string(c.key))
            << c.group << " " << c.type << " " << c.dpiAware;
}

} // namespace
