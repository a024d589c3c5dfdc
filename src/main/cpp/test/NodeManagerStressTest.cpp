// The object-manager thread (the test's thread) commits change sets while an audio thread drains them;
// run under ThreadSanitizer in CI.
#include "src/main/cpp/NodeManager.h"

#include "model-gen/test/ModelTestSupport.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/test/NodeManagerTestSupport.h"
#include "src/main/model-cpp/component/EngineObject.h"
#include "src/main/model-cpp/component/EngineObjectNode.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

using mvr::core::NodeManager;

// Incremented on the thread that applies sets and read by the test after join(), which orders that
// read, so relaxed increments are enough.
std::atomic<int> nodesRetired{0};

// Object-manager thread only.
class Counted : public mvr::core::EngineObject {
public:
    mvr::core::EngineObjectNode* doCreateNode() override;
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        ++delivered;
        deliveredSum += message + (arguments ? arguments->getInt(0) : 0);
    }
    ~Counted() override { ++destroyed; }

    long delivered = 0;
    long deliveredSum = 0;
    // Static because it must outlive the objects it counts, so the test that reads it resets it
    // first.
    static inline int destroyed = 0;
};

// Audio thread only once attached; read by the test after the audio thread has stopped.
class CountingNode : public mvr::core::EngineObjectNode {
public:
    // The stress test sends 39999 messages (6666 rounds of 1 + 2 + 3, then 1 + 2), so this reserve
    // keeps push_back from reallocating there.
    explicit CountingNode(Counted const* object) : EngineObjectNode(object) { received.reserve(70000); }
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        received.push_back(arguments ? arguments->getInt(0) : static_cast<int>(message));
        // The reply repeats the message number and first value, so the object can add up what came
        // back.
        if (answer)
            sendMessage(message, arguments ? engine::Arguments::createWithInt(arguments->getInt(0)) : nullptr);
    }
    void beforeDeletion() override { nodesRetired.fetch_add(1, std::memory_order_relaxed); }

    std::vector<int> received;
    bool answer = false;
};

mvr::core::EngineObjectNode* Counted::doCreateNode() {
    return new CountingNode(this);
}

class NodeManagerStressTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        modeltest::registeredModel();
        nodetest::ensurePools();
    }
    void SetUp() override {
        NodeManager::setEnginePresent(true);
        NodeManager::setCurrent(&manager);
        target = new Counted;
        node.reset(static_cast<CountingNode*>(target->createEngineObjectNode()));
    }
    void TearDown() override {
        NodeManager::setCurrent(nullptr);
        target = nullptr;
        node.reset();
        NodeManager::setEnginePresent(false);
    }

    NodeManager manager{nullptr, nullptr};
    base::core::SmartPtr<Counted> target;
    std::unique_ptr<CountingNode> node;
};

TEST_F(NodeManagerStressTest, SetsCommittedWhileTheAudioThreadDrainsArriveInOrderWithTheirMessagesBackStress) {
    constexpr int SETS = 20000;
    node->answer = true;
    manager.setAudioThreadDrains(true);
    std::atomic<bool> committing{true};
    std::thread audio([&] {
        while (committing.load(std::memory_order_acquire))
            manager.processQueue();
        // One last drain: a set committed between the loop's last processQueue and the flag change
        // would otherwise stay in the ring. Seeing false through the acquire load guarantees that
        // the commits made before the release store are visible here.
        manager.processQueue();
    });

    int next = 0;
    int deletions = 0;
    long expectedSum = 0;
    Counted::destroyed = 0;
    nodesRetired = 0;
    for (int set = 0; set < SETS; ++set) {
        manager.beginChange();
        // Sets carry one, two or three messages in turn (set 0 sends value 0, set 1 sends 1 and 2,
        // set 2 sends 3 to 5). Values run on across sets, so a received value equals its index
        // unless something was lost, doubled or reordered.
        for (int i = 0; i <= set % 3; ++i) {
            target->sendMessage(1, engine::Arguments::createWithInt(next));
            // Matches Counted::onMessage, which adds the message number 1 and the value: values 0,
            // 1 and 2 give 1 + 2 + 3 = 6.
            expectedSum += 1 + next;
            ++next;
        }
        if (set % 50 == 0) {
            // An object whose last reference goes inside the change: its node is retired.
            base::core::SmartPtr<Counted> doomed(new Counted);
            doomed->createEngineObjectNode();
            doomed = nullptr;
            ++deletions;
        }
        manager.endChange();
        // Replies are collected while the audio thread is still producing them, so both directions
        // run at once.
        if (set % 64 == 0) {
            manager.beginChange();
            manager.processNodeToComponentQueue();
            manager.endChange();
        }
    }
    committing.store(false, std::memory_order_release);
    audio.join();
    // Bounded, so that a lost reply or object ends in a failed expectation below instead of a
    // hang.
    for (int round = 0; round < 1000 && (target->delivered < next || Counted::destroyed < deletions); ++round) {
        manager.beginChange();
        manager.processNodeToComponentQueue();
        manager.endChange();
    }

    ASSERT_EQ(node->received.size(), static_cast<size_t>(next));
    for (int i = 0; i < next; ++i)
        ASSERT_EQ(node->received[static_cast<size_t>(i)], i) << "out of order";
    EXPECT_EQ(target->delivered, next);
    EXPECT_EQ(target->deliveredSum, expectedSum);
    EXPECT_EQ(nodesRetired.load(), deletions);
    EXPECT_EQ(Counted::destroyed, deletions);
}

TEST_F(NodeManagerStressTest, AFullRingWaitsAndDropsNoSetStress) {
    struct Case {
        char const* what;
        // Run by the other thread once the ring is full and the next commit is under way.
        bool drainerKeepsDraining;
    };
    Case const cases[] = {
        {"the audio thread makes room", true},
        {"the audio thread stops draining: the committing thread applies", false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        node->received.clear();
        manager.setAudioThreadDrains(true);
        // One set more than the ring holds, so the last commit finds no free slot until something
        // is drained.
        int const sets = NodeManager::QUEUE_SIZE + 1;
        for (int i = 0; i < NodeManager::QUEUE_SIZE; ++i) {
            manager.beginChange();
            // Without arguments CountingNode records the message number itself, so i is what must
            // be found at index i.
            manager.sendMessageToNode(node.get(), static_cast<unsigned int>(i), nullptr);
            manager.endChange();
        }
        EXPECT_TRUE(node->received.empty());
        std::atomic<bool> full{false};
        std::thread audio([&] {
            while (!full.load(std::memory_order_acquire))
                std::this_thread::yield();
            if (!c.drainerKeepsDraining) {
                manager.setAudioThreadDrains(false);
                return;
            }
            while (node->received.size() < static_cast<size_t>(sets))
                manager.processQueue();
        });
        manager.beginChange();
        manager.sendMessageToNode(node.get(), static_cast<unsigned int>(sets - 1), nullptr);
        // Raised before endChange, because a commit that waits for room could not return to raise
        // it and both threads would wait forever.
        full.store(true, std::memory_order_release);
        manager.endChange();
        audio.join();
        // The audio thread has been joined, so this thread may drain whatever a stopped drainer
        // left.
        manager.processQueue();

        ASSERT_EQ(node->received.size(), static_cast<size_t>(sets));
        for (int i = 0; i < sets; ++i)
            ASSERT_EQ(node->received[static_cast<size_t>(i)], i);
    }
}

} // namespace
