// The shared plug-in audio memory: its name, size, zeroed contents, slot addresses and removal.
#include "src/main/cpp/plugin/PluginAudioThreadContextManager.h"
#include "src/main/cpp/plugin/test/PluginHostTestSupport.h"

#include "base/core/Exception.h"
#include "base/core/SharedResourceName.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using base::core::SharedMemory;
using base::core::SmartPtr;
using base::core::String;

namespace {

class PluginHostAudioMemoryTest : public ::testing::Test {
protected:
    void TearDown() override { PluginAudioThreadContextManager::shutdown(); }

    // -1 when the object does not exist.
    long long objectSize() const {
        struct stat status{};
        return stat(mPath.c_str(), &status) == 0 ? static_cast<long long>(status.st_size) : -1;
    }

    plugin_host_test::PrivateAudioMemoryName mName{""};
    std::string mPath = mName.getPath();
};

TEST_F(PluginHostAudioMemoryTest, TheOwnerCreatesAZeroedBlockOfOneSlotPerThreadAndRemovesItAtShutdown) {
    PluginAudioThreadContextManager::init(3, true);
    PluginAudioThreadContextManager* manager = PluginAudioThreadContextManager::getInstance();

    EXPECT_EQ(objectSize(), 3 * 1079920 + 15);
    ASSERT_EQ(manager->getSlotCount(), 3);
    uint8_t* base = manager->getBaseAddress();
    ASSERT_NE(base, nullptr);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(PluginAudioThreadContext::get(k), base + static_cast<size_t>(k) * 1079920) << k;
    // A thread without a slot of its own finds none, not the memory around the block.
    EXPECT_EQ(PluginAudioThreadContext::get(3), nullptr);
    EXPECT_EQ(PluginAudioThreadContext::get(-1), nullptr);
    size_t const size = 3 * 1079920 + 15;
    std::vector<uint8_t> zeros(size, 0);
    EXPECT_EQ(std::memcmp(base, zeros.data(), size), 0);

    // Another process sees the same bytes: the transport record of slot 1 starts at byte 1,079,820.
    SmartPtr<SharedMemory> peer(SharedMemory::createClient(String("quenda-plugin-audio"), size));
    PluginAudioThreadContext::get(1)[1079820] = 0x5a;
    EXPECT_EQ(static_cast<uint8_t*>(peer->getAddress())[1079920 + 1079820], 0x5a);
    peer = nullptr;

    PluginAudioThreadContextManager::shutdown();
    EXPECT_EQ(objectSize(), -1);
    EXPECT_EQ(manager->getBaseAddress(), nullptr);
    EXPECT_EQ(PluginAudioThreadContext::get(0), nullptr);
}

TEST_F(PluginHostAudioMemoryTest, TheSlotLayoutMatchesTheSharedFormat) {
    using C = PluginAudioThreadContext;
    struct Offset {
        char const* what;
        size_t actual;
        size_t expected;
    } const offsets[] = {
        {"output audio", C::OUTPUT_AUDIO_OFFSET, 16384},
        {"input events", C::INPUT_EVENTS_OFFSET, 540672},
        {"output events", C::OUTPUT_EVENTS_OFFSET, 548096},
        {"automation events", C::AUTOMATION_EVENTS_OFFSET, 555520},
        {"input event count", C::INPUT_EVENT_COUNT_OFFSET, 1079808},
        {"automation event count", C::AUTOMATION_EVENT_COUNT_OFFSET, 1079812},
        {"output event count", C::OUTPUT_EVENT_COUNT_OFFSET, 1079816},
        {"transport", C::TRANSPORT_OFFSET, 1079820},
    };
    for (Offset const& offset : offsets)
        EXPECT_EQ(offset.actual, offset.expected) << offset.what;
    EXPECT_EQ(PluginAudioThreadContextManager::getSharedMemorySize(1), 1079935u);
}

TEST_F(PluginHostAudioMemoryTest, CreatingReplacesAStaleBlockOfTheSameName) {
    std::string name = base::core::getSharedResourceName(String("quenda-plugin-audio"));
    int fd = shm_open(name.c_str(), O_CREAT | O_RDWR, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 4096), 0);
    ASSERT_EQ(write(fd, "stale", 5), 5);
    close(fd);

    PluginAudioThreadContextManager::init(1, true);
    EXPECT_EQ(objectSize(), 1079935);
    EXPECT_EQ(std::memcmp(PluginAudioThreadContext::get(0), "\0\0\0\0\0", 5), 0);
}

TEST_F(PluginHostAudioMemoryTest, AHostProcessOpensTheEnginesBlockAndLeavesItInPlace) {
    // The engine's block, made by another owner.
    SmartPtr<SharedMemory> engine(SharedMemory::createServer(String("quenda-plugin-audio"), 2 * 1079920 + 15));
    static_cast<uint8_t*>(engine->getAddress())[1079920] = 7;

    PluginAudioThreadContextManager::init(2, false);
    EXPECT_EQ(PluginAudioThreadContext::get(1)[0], 7);
    PluginAudioThreadContextManager::shutdown();
    EXPECT_EQ(objectSize(), 2 * 1079920 + 15) << "only the owner removes the name";

    // More slots than the engine made are refused rather than mapped past the end.
    EXPECT_THROW(PluginAudioThreadContextManager::init(3, false), base::core::IOException);
    EXPECT_EQ(PluginAudioThreadContextManager::getInstance()->getBaseAddress(), nullptr);
}

TEST_F(PluginHostAudioMemoryTest, ABadSlotCountOrAMissingBlockFailsWithAnIOException) {
    for (int count : {0, -1, -2147483647}) {
        SCOPED_TRACE(count);
        EXPECT_THROW(PluginAudioThreadContextManager::init(count, true), base::core::IOException);
        EXPECT_EQ(objectSize(), -1);
    }
    try {
        PluginAudioThreadContextManager::init(1, false);
        FAIL() << "opened a block nobody created";
    } catch (base::core::IOException const& exception) {
        EXPECT_EQ(exception.getMessage().getStdString().rfind("Could not open shared memory with name", 0), 0u)
            << exception.getMessage().getStdString();
    }
}

} // namespace
