// A VU meter's record while the application moves it: the object-manager thread (the test's thread)
// changes the shared-memory id in change sets, an audio thread applies them and writes the record every
// chunk, and a reader copies the records through its own mapping as the application would. Run under
// ThreadSanitizer in CI.
#include "base/core/SharedMemory.h"
#include "model-gen/mavro_core/AnalysisAtomClass.h"
#include "model-gen/mavro_core/ChannelCount.h"
#include "model-gen/mavro_core/EngineAnalysisHelperClass.h"
#include "model-gen/mavro_core/EngineSharedMemoryHelperClass.h"
#include "model-gen/mavro_core/VuMeterAtomClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/test/ProcessorTestSupport.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelper.h"
#include "src/main/model-cpp/analysis/VuMeterAtom.h"
#include "src/main/model-cpp/analysis/VuMeterNode.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

constexpr int BLOCK_SIZE = 256, BLOCKS = 4;
// Every block of the size above, marked in use by the application.
constexpr uint64_t IN_USE = 0xFFFFFFFFFF000000ull | uint64_t(BLOCK_SIZE);

class SharedMemoryRecordStressTest : public componenttest::NodeChangeFixture {
protected:
    void SetUp() override {
        NodeChangeFixture::SetUp();
        segment =
            base::core::SharedMemory::createServer(base::core::String((name + "-0").c_str()), BLOCK_SIZE * BLOCKS);
        for (int block = 0; block < BLOCKS; ++block)
            std::memcpy(application() + block * BLOCK_SIZE, &IN_USE, 8);
        base::core::engineSharedMemoryClient =
            new base::core::SharedMemoryClient(base::core::String(name.c_str()), BLOCK_SIZE, BLOCKS);
    }
    void TearDown() override {
        base::core::engineSharedMemoryClient = nullptr;
        segment = nullptr;
        NodeChangeFixture::TearDown();
    }
    // The application's own mapping: another address than the engine's.
    unsigned char* application() { return static_cast<unsigned char*>(segment->getAddress()); }
    uint64_t header(int block) {
        uint64_t word = 0;
        std::memcpy(&word, application() + block * BLOCK_SIZE, 8);
        return word;
    }

    std::string const name = "quenda-record-stress-" + std::to_string(getpid());
    base::core::SmartPtr<base::core::SharedMemory> segment;
};

TEST_F(SharedMemoryRecordStressTest, IdsChangedWhileTheAudioThreadWritesAndAReaderCopiesStress) {
    constexpr int CHANGES = 1000;
    auto vu = componenttest::make<mvr::core::VuMeterAtom>(mvr::core::VuMeterAtomClass::getInstance());
    auto helper = componenttest::make<mvr::core::EngineSharedMemoryHelper>(
        mvr::core::EngineSharedMemoryHelperClass::getInstance());
    mvr::core::EngineSharedMemoryHelperClass::getInstance()->getSharedMemoryIdAttributeDefinition()->initValue(
        helper.get(), 0);
    mvr::core::EngineAnalysisHelperClass::getInstance()->getShouldBeUpdatedByEngineAttributeDefinition()->initValue(
        helper.get(), true);
    mvr::core::AnalysisAtomClass::getInstance()->getEngineAnalysisHelperRelationshipDefinition()->initValue(
        vu.get(), helper.get());
    vu->doSetChannelCount(mvr::core::ChannelCount::STEREO);
    std::unique_ptr<mvr::core::VuMeterNode> meter(static_cast<mvr::core::VuMeterNode*>(vu->createEngineObjectNode()));
    engine::AudioOutport input(512, 2);
    engine::test::setFull(input, 128, [](unsigned i, unsigned c) { return c == 0 ? 0.5f : -0.25f * float(i % 2); });
    meter->connectInport(0, &input);
    engine::Context context = engine::test::makeContext(128);
    context.setShouldPoll(true);

    std::atomic<bool> running{true};
    std::atomic<long> chunks{0};
    std::thread audio([&] {
        while (running.load(std::memory_order_acquire)) {
            manager.processQueue();
            meter->process(&context);
            chunks.fetch_add(1, std::memory_order_relaxed);
        }
        manager.processQueue();
    });
    std::thread reader([&] {
        unsigned char copy[24];
        while (running.load(std::memory_order_acquire))
            for (int block = 0; block < BLOCKS; ++block)
                std::memcpy(copy, application() + block * BLOCK_SIZE + 8, sizeof copy);
    });

    // Blocks 0 to 2 in turn, and now and then no block at all.
    int32_t last = 0;
    for (int i = 1; i <= CHANGES; ++i) {
        last = i % 7 == 0 ? -1 : (i % 3) * BLOCK_SIZE;
        mvr::core::NodeManager::setCurrent(&manager);
        manager.beginChange();
        helper->doSetSharedMemoryId(last);
        manager.endChange();
        mvr::core::NodeManager::setCurrent(nullptr);
    }
    // One more chunk with a block, then the audio thread stops.
    long const seen = chunks.load(std::memory_order_relaxed);
    while (chunks.load(std::memory_order_relaxed) < seen + 2)
        std::this_thread::yield();
    running.store(false, std::memory_order_release);
    audio.join();
    reader.join();

    // The last id is held; every other block the meter left keeps only its size, block 3 was never used.
    int const current = last == -1 ? -1 : last / BLOCK_SIZE;
    for (int block = 0; block < 3; ++block) {
        if (block != current) {
            EXPECT_EQ(header(block), uint64_t(BLOCK_SIZE)) << "block " << block;
        }
    }
    EXPECT_EQ(header(3), IN_USE);
    if (current >= 0) {
        float peak = 0.0f;
        std::memcpy(&peak, application() + current * BLOCK_SIZE + 8, sizeof peak);
        EXPECT_FLOAT_EQ(peak, 0.5f);
    }
    meter.reset();
}

} // namespace
