// A hardware controller comes into the document and is deleted again, round after round, while a test
// audio thread applies the changes and hands MIDI events to the direct MIDI input mappings container's
// node that maps its control: the events never reach a control node that the object-manager thread has
// deleted meanwhile (the sanitizers of the test builds would report it). Allocations on the audio thread
// are not asserted here: it runs blocks as fast as it can, and on a loaded machine the control's value
// messages back to the model outrun this thread's taking them back, so their pool falls back to the heap
// (DirectMappingsTest asserts that a block's work allocates nothing).
#include "model-gen/test/DirectMidiDocumentRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using directmiditest::DirectMidiDocumentFixture;

class DirectMidiMappingRemovalStressTest : public DirectMidiDocumentFixture {
protected:
    // Changes are only committed (`commit`): the test's audio thread alone drains the queue while it runs.
    // Until the audio thread has run two more blocks.
    void waitForBlocks() const {
        uint64_t const target = blocks.load() + 2;
        while (blocks.load() < target)
            std::this_thread::yield();
    }

    std::atomic<uint64_t> blocks{0};
};

TEST_F(DirectMidiMappingRemovalStressTest, EventsWhileTheControllerIsDeletedTouchOnlyLiveNodes) {
    constexpr int ROUNDS = 300;
    change([&] {
        addController();
        addContainer();
    });
    mvr::core::DirectMidiInputMappingsNode* node = containerNode();
    ASSERT_NE(node, nullptr);
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        int32_t data2 = 0;
        while (!stop.load()) {
            manager.processQueue();
            block(node, data2);
            data2 = (data2 + 1) & 0x7F;
            blocks.fetch_add(1);
        }
    });
    for (int round = 0; round < ROUNDS; ++round) {
        waitForBlocks();
        commit([&] {
            removeController();
            controller = nullptr;
        });
        waitForBlocks();
        // The controller's node and its control's are deleted here while events keep arriving.
        idle();
        waitForBlocks();
        idle();
        controller = newController(100 + round, control.get());
        commit([&] { addController(); });
    }
    waitForBlocks();
    stop = true;
    audio.join();
    idle();
    ASSERT_NE(controlNode(), nullptr);
    EXPECT_EQ(node->getControlNodeAt(0), controlNode()) << "the last controller's control is mapped";
}

} // namespace
