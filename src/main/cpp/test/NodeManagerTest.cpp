/*
 * Drives a node manager through its whole cycle and checks what happens at each step. Edits made
 * between begin() and end() are recorded as one change set; processQueue() then applies committed
 * sets to the nodes in the audio thread's place, and processNodeToComponentQueue() brings replies,
 * deleted objects and given-up blocks back. Things and their nodes write what happens to them into
 * a Journal, where an apostrophe after the name marks the node's side, and the tests compare its
 * lines. Leaks show as a difference between the pool blocks in use and the count taken in SetUp.
 */
#include "src/main/cpp/NodeManager.h"

#include "base/core/Assert.h"
#include "model-gen/test/ModelTestSupport.h"
#include "src/main/cpp/test/NodeManagerTestSupport.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"
#include "src/main/model-cpp/component/DeleteEngineObjectListener.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using mvr::core::NodeManager;
using nodetest::Journal;
using nodetest::Thing;
using nodetest::ThingNode;
using Lines = std::vector<std::string>;

// A document with one root object whose node the test holds (as the engine holds the document's root
// node), and a node manager that opens and commits changes the way the document's object manager does.
class NodeManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        modeltest::registeredModel();
        nodetest::ensurePools();
    }

    void SetUp() override {
        // Taken before the test creates anything. Objects and nodes do not show in this count, as
        // tests expect it back at this value while the root is still alive; an open change set
        // does show.
        blocksBefore = nodetest::poolBlocksInUse();
        NodeManager::setEnginePresent(true);
        root = new Thing("root", &journal);
        rootNode.reset(root->createEngineObjectNode());
        journal.take();
    }

    void TearDown() override {
        NodeManager::setCurrent(nullptr);
        NodeManager::setEnginePresent(false);
        // The object goes before its node. A test that already released both leaves null pointers
        // here, and releasing those again does nothing.
        root = nullptr;
        rootNode.reset();
    }

    void begin() {
        NodeManager::setCurrent(&manager);
        manager.beginChange();
    }
    void end() {
        manager.endChange();
        NodeManager::setCurrent(nullptr);
    }
    void change(std::function<void()> const& edit) {
        begin();
        edit();
        end();
    }
    // A child of the root whose node is attached, the journal emptied.
    Thing* attachedChild(std::string const& name, Thing* parent = nullptr) {
        auto* child = new Thing(name, &journal);
        // The parent keeps the child alive once it is appended, so callers can work with a raw
        // pointer until they remove the child.
        change([&] { (parent ? parent : root.get())->append(child); });
        // Needed once the audio thread is said to drain, since the commit then only queues;
        // otherwise the commit has applied the set already.
        manager.processQueue();
        journal.take();
        return child;
    }
    ThingNode* nodeOf(Thing* thing) { return static_cast<ThingNode*>(thing->getNode()); }

    // Declared first and so destroyed last: objects and nodes keep its address and write a line
    // when they are destroyed.
    Journal journal;
    NodeManager manager{nullptr, nullptr};
    base::core::SmartPtr<Thing> root;
    std::unique_ptr<mvr::core::EngineObjectNode> rootNode;
    int blocksBefore = 0;
};

TEST_F(NodeManagerTest, CommittedSetsWaitForTheAudioThreadAndAreAppliedInCommitOrder) {
    manager.setAudioThreadDrains(true);
    // Its own reference keeps the object alive after root is released, until the test lets go of
    // it just before deleting the node.
    base::core::SmartPtr<Thing> kept(attachedChild("a"));
    ThingNode* parent = nodeOf(root.get());
    ThingNode* node = nodeOf(kept.get());

    // One change set per line, committed between two chunks.
    std::vector<std::function<void()>> const sets = {
        [&] {
            kept->sendMessage(1, nodetest::intArgument(10));
            manager.queueRemoveChildNode(parent, 0, node, 0);
        },
        [&] {
            manager.queueAddChildNode(parent, 0, node, 0);
            kept->sendMessage(2, nullptr);
        },
        [&] { manager.queueClearChildNodes(parent, 0); },
        [&] { kept->sendMessage(3, nodetest::intArgument(30)); },
    };
    for (auto const& set : sets)
        change(set);
    // front() is evaluated only when the expectation fails, so it is never called on an empty
    // list.
    EXPECT_TRUE(journal.lines.empty()) << "applied before the audio thread drained: " << journal.lines.front();

    // This one drain applies all four sets. The last message still reaches the node although the
    // clear has detached it, since the record addresses the node and not its place in the tree.
    manager.processQueue();
    EXPECT_EQ(journal.take(), (Lines{"a' node message 1 10", "a' removed from root'", "a' added to root'",
                                     "a' node message 2", "a' removed from root'", "a' node message 3 30"}));
    EXPECT_TRUE(parent->children().empty());
    manager.processQueue();
    EXPECT_TRUE(journal.lines.empty()) << "a set applied twice";
    EXPECT_EQ(nodetest::poolBlocksInUse(), blocksBefore);
    // Detached by the clear: nobody owns the node now.
    root = nullptr;
    kept = nullptr;
    delete node;
}

TEST_F(NodeManagerTest, ASetThatOutgrowsThePoolBlocksKeepsItsOrder) {
    Thing* child = attachedChild("c");
    Lines expected;
    begin();
    // Message number and argument are both i, so the lines run from 0 0 to 99 99, and a record
    // lost or swapped where the set grows changes one of them.
    for (int i = 0; i < 100; ++i) {
        child->sendMessage(static_cast<unsigned int>(i), nodetest::intArgument(i));
        expected.push_back("c' node message " + std::to_string(i) + " " + std::to_string(i));
    }
    end();
    // Read without processQueue: nothing drains here, so end() itself applied the set.
    EXPECT_EQ(journal.take(), expected);
    EXPECT_EQ(nodetest::poolBlocksInUse(), blocksBefore);
}

TEST_F(NodeManagerTest, WhoAppliesACommittedSet) {
    struct Case {
        char const* what;
        bool drains;
        bool died;
        // True unless the audio thread drains and is still alive: only then does a commit leave
        // its set in the ring.
        bool appliedAtCommit;
        // Follows died alone: in the first row the commit applies the set too, but leaves the
        // reply queued.
        bool returnMessagesDelivered;
    };
    Case const cases[] = {
        {"nothing drains: the committing thread applies", false, false, true, false},
        {"the audio thread drains", true, false, false, false},
        {"the audio thread died", true, true, true, true},
        {"died without ever draining", false, true, true, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        NodeManager local(nullptr, nullptr);
        Journal lines;
        base::core::SmartPtr<Thing> object(new Thing("x", &lines));
        std::unique_ptr<mvr::core::EngineObjectNode> node(object->createEngineObjectNode());
        lines.take();
        local.setAudioThreadDrains(c.drains);
        if (c.died)
            local.audioCallbackThreadDied();
        // Sent before the change is open, yet after a death it is expected behind message 7,
        // because the commit applies its set before it delivers replies.
        node->sendMessage(5, nodetest::intArgument(50));

        NodeManager::setCurrent(&local);
        local.beginChange();
        object->sendMessage(7, nullptr);
        local.endChange();
        NodeManager::setCurrent(nullptr);

        Lines expected;
        if (c.appliedAtCommit)
            expected.push_back("x' node message 7");
        if (c.returnMessagesDelivered)
            expected.push_back("x message 5 50");
        EXPECT_EQ(lines.take(), expected);
        // Both queues are emptied while object and node still exist, since what a row left queued
        // refers to them.
        local.processQueue();
        local.processNodeToComponentQueue();
        lines.take();
        object = nullptr;
        node.reset();
    }
    EXPECT_EQ(nodetest::poolBlocksInUse(), blocksBefore);
}

TEST_F(NodeManagerTest, ReactionsToDeliveredMessagesAfterTheAudioThreadDiedAreAppliedAtOnce) {
    // The model object answers its node's message with a message back to the node.
    struct Echo : Thing {
        using Thing::Thing;
        void onMessage(unsigned int message, engine::Arguments const* arguments) override {
            Thing::onMessage(message, arguments);
            // Queued while the commit is already delivering, so it comes too late for the set just
            // applied; 1 + 100 gives the 101 expected below.
            sendMessage(message + 100, nullptr);
        }
    };
    base::core::SmartPtr<Echo> echo(new Echo("e", &journal));
    std::unique_ptr<mvr::core::EngineObjectNode> node(echo->createEngineObjectNode());
    journal.take();
    manager.audioCallbackThreadDied();
    node->sendMessage(1, nullptr);
    // The empty change only triggers a commit, which must deliver the node's message and apply the
    // answer before it returns, as no audio thread will do it later.
    change([] {});
    EXPECT_EQ(journal.take(), (Lines{"e message 1", "e' node message 101"}));
    echo = nullptr;
}

TEST_F(NodeManagerTest, AnEmptyChangeSetTakesNoRingSlotAndIsDestroyedAtCommit) {
    manager.setAudioThreadDrains(true);
    change([] {});
    EXPECT_EQ(nodetest::poolBlocksInUse(), blocksBefore) << "the empty set waits in the ring";
    // Discarded records leave an empty set behind too.
    begin();
    EXPECT_EQ(nodetest::poolBlocksInUse(), blocksBefore + 1) << "the open set is one pool block";
    end();
    EXPECT_EQ(nodetest::poolBlocksInUse(), blocksBefore);
}

TEST_F(NodeManagerTest, BeginChangeDiscardsTheOpenSetUnappliedAndReleasesItsArguments) {
    manager.setAudioThreadDrains(true);
    Thing* child = attachedChild("c");
    begin();
    child->sendMessage(1, nodetest::intArgument(1)->addInt(2));
    manager.queueRemoveChildNode(nodeOf(root.get()), 0, nodeOf(child), 0);
    // Called with a set still open, so message 1 and the removal are thrown away and message 3
    // starts a fresh set.
    manager.beginChange();
    child->sendMessage(3, nullptr);
    end();
    manager.processQueue();
    EXPECT_EQ(journal.take(), (Lines{"c' node message 3"}));
    root = nullptr;
    rootNode.reset();
    EXPECT_EQ(nodetest::poolBlocksInUse(), blocksBefore);
}

// A payload a message hands over to its node, counting its destructions.
struct HandedOver {
    explicit HandedOver(int* destroyed) : destroyed(destroyed) {}
    ~HandedOver() { ++*destroyed; }
    int* destroyed;
};

// What a message hands over (a larger list, new processors, delay lines) belongs to its node once the
// message is applied; a set destroyed unapplied, a node manager destroyed with sets in its ring and a
// message dropped for want of a node delete it, so that nothing leaks (LeakSanitizer checks the rest).
TEST_F(NodeManagerTest, WhatAMessageHandsOverIsDeletedWhenTheMessageIsNeverApplied) {
    manager.setAudioThreadDrains(true);
    Thing* child = attachedChild("c");
    int destroyed = 0;
    // The int is argument 0 and the payload argument 1, the index Taking reads below. Each call
    // creates a payload of its own, so destroyed rises by one for each message whose payload is
    // deleted.
    auto handing = [&](int value) { return nodetest::intArgument(value)->addOwnedPointer(new HandedOver(&destroyed)); };

    // Discarded by the next beginChange.
    begin();
    child->sendMessage(1, handing(1));
    manager.beginChange();
    EXPECT_EQ(destroyed, 1);
    end();
    manager.processQueue();
    EXPECT_EQ(journal.take(), Lines{});

    // Applied: the node has it, the record deletes nothing.
    std::unique_ptr<HandedOver> taken;
    struct Taking : ThingNode {
        Taking(Thing const* thing, std::unique_ptr<HandedOver>* into) : ThingNode(thing), into(into) {}
        void onMessage(unsigned int message, engine::Arguments const* arguments) override {
            ThingNode::onMessage(message, arguments);
            // Takes over the pointer: once the message is applied the record no longer deletes the
            // payload, so a node that ignored it would leak it.
            into->reset(static_cast<HandedOver*>(arguments->getPointer(1)));
        }
        std::unique_ptr<HandedOver>* into;
    } taking(child, &taken);
    // Addressed to taking directly, as it is not the child's own node. The journal still says c'
    // because taking was made for the same child.
    change([&] { manager.sendMessageToNode(&taking, 2, handing(2)); });
    manager.processQueue();
    EXPECT_EQ(journal.take(), (Lines{"c' node message 2 2"}));
    EXPECT_EQ(destroyed, 1);
    taken.reset();
    EXPECT_EQ(destroyed, 2);

    // Dropped: the object has no node (no change is open).
    base::core::SmartPtr<Thing> alone(new Thing("alone", &journal));
    alone->sendMessage(3, handing(3));
    EXPECT_EQ(destroyed, 3);

    // Still in the ring when the node manager goes.
    {
        // Destroyed at the closing brace with its set undrained, so the count moves from 3 to 4
        // there and the child's node never gets message 4.
        NodeManager other{nullptr, nullptr};
        other.setAudioThreadDrains(true);
        NodeManager::setCurrent(&other);
        other.beginChange();
        other.sendMessageToNode(nodeOf(child), 4, handing(4));
        other.endChange();
        NodeManager::setCurrent(nullptr);
        EXPECT_EQ(destroyed, 3);
    }
    EXPECT_EQ(destroyed, 4);
    EXPECT_EQ(journal.take(), Lines{});
    // A plain pointer stays the sender's.
    HandedOver kept(&destroyed);
    begin();
    child->sendMessage(5, nodetest::intArgument(5)->addPointer(&kept));
    manager.beginChange();
    end();
    EXPECT_EQ(destroyed, 4);
}

// A block that a node gives up while the audio thread applies, counting where it is destroyed.
struct GivenUp final : mvr::core::RetiredBlock {
    GivenUp(int* destroyed, int* destroyedWhileApplying, bool const* applying)
        : destroyed(destroyed), destroyedWhileApplying(destroyedWhileApplying), applying(applying) {}
    ~GivenUp() override {
        ++*destroyed;
        // Read through a pointer at the moment of destruction, so the flag says whether
        // processQueue was running then.
        if (*applying)
            ++*destroyedWhileApplying;
    }
    int* destroyed;
    int* destroyedWhileApplying;
    bool const* applying;
};

// One change of more removals than the retired-block ring has slots, each giving up a block (an emptied
// list, a released entry): the audio thread neither allocates nor destroys any of them, and the
// object-manager thread's next delivery destroys them all.
TEST_F(NodeManagerTest, MoreBlocksGivenUpInOneChangeThanTheRingHoldsAllWaitForTheObjectManagerThread) {
    // 5000 in all, 904 past 4096, so a single drain has to cope with more than a full ring.
    constexpr int REMOVALS = 4096 + 904;
    manager.setAudioThreadDrains(true);
    Thing* child = attachedChild("c");
    struct Retiring : ThingNode {
        explicit Retiring(Thing const* thing) : ThingNode(thing) {}
        void onMessage(unsigned int, engine::Arguments const* arguments) override {
            // The node passes its ownership on; retire must neither destroy the block nor
            // allocate, which the counters below check.
            NodeManager::retire(static_cast<GivenUp*>(arguments->getPointer(0)));
        }
    } retiring(child);
    int destroyed = 0;
    int destroyedWhileApplying = 0;
    bool applying = false;
    change([&] {
        for (int i = 0; i < REMOVALS; ++i)
            manager.sendMessageToNode(
                &retiring, 1,
                (new engine::Arguments())->addOwnedPointer(new GivenUp(&destroyed, &destroyedWhileApplying, &applying)));
    });
    applying = true;
    // Counts on this thread, which stands in for the audio thread, and brackets processQueue alone
    // so that building the change and gtest's own work stay out.
    enginetest::startCountingAllocationsOnThisThread();
    manager.processQueue();
    long const allocations = enginetest::stopCountingAllocations();
    applying = false;
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(destroyedWhileApplying, 0);
    EXPECT_EQ(destroyed, 0);
    manager.processNodeToComponentQueue();
    EXPECT_EQ(destroyed, REMOVALS);
    // The list is empty again: the next blocks go the same way.
    change([&] {
        manager.sendMessageToNode(
            &retiring, 1, (new engine::Arguments())->addOwnedPointer(new GivenUp(&destroyed, &destroyedWhileApplying, &applying)));
    });
    manager.processQueue();
    EXPECT_EQ(destroyed, REMOVALS);
    manager.processNodeToComponentQueue();
    EXPECT_EQ(destroyed, REMOVALS + 1);
}

TEST_F(NodeManagerTest, ReturnMessagesToObjectsAwaitingDeletionOrBelowOneAreDropped) {
    manager.setAudioThreadDrains(true);
    Thing* doomed = attachedChild("doomed");
    Thing* child = attachedChild("child", doomed);
    Thing* grandchild = attachedChild("grandchild", child);
    Thing* sibling = attachedChild("sibling");
    // Fetched before the removal. The pointers stay usable after it, because a removed object and
    // its node last until processNodeToComponentQueue delivers the deletion.
    std::vector<ThingNode*> nodes = {nodeOf(doomed), nodeOf(child), nodeOf(grandchild), nodeOf(sibling)};
    std::vector<std::string> const names = {"doomed", "child", "grandchild", "sibling"};

    change([&] { root->remove(doomed); });
    EXPECT_TRUE(manager.isAwaitingDeletion(doomed));
    struct Case {
        char const* what;
        size_t node;
        bool delivered;
    };
    Case const cases[] = {
        {"the object awaiting deletion", 0, false},
        {"its child", 1, false},
        {"its grandchild", 2, false},
        {"an object elsewhere", 3, true},
    };
    unsigned message = 0;
    // Numbers run from 1 to 4 and the argument is the node's index, so the sibling's line is
    // "sibling message 4 3".
    for (Case const& c : cases)
        nodes[c.node]->sendMessage(++message, nodetest::intArgument(static_cast<int>(c.node)));
    // Sent before and after the node's delete record is applied: dropped either way.
    manager.processQueue();
    // The delete record is applied by now, but the child's node still exists and can send.
    nodes[1]->sendMessage(++message, nodetest::intArgument(1));
    journal.take();

    manager.processNodeToComponentQueue();
    Lines const delivered = journal.take();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::string const line = names[c.node] + " message ";
        // rfind from position 0 is a prefix test; a search anywhere in the line would take
        // "grandchild message" for the child's.
        bool const found = std::any_of(delivered.begin(), delivered.end(),
                                       [&](std::string const& l) { return l.rfind(line, 0) == 0; });
        EXPECT_EQ(found, c.delivered);
    }
    EXPECT_EQ(std::count(delivered.begin(), delivered.end(), "sibling message 4 3"), 1);
    root = nullptr;
    rootNode.reset();
    EXPECT_EQ(nodetest::poolBlocksInUse(), blocksBefore);
}

class Listener : public mvr::core::DeleteEngineObjectListener {
public:
    Listener(std::string name, Journal* journal, bool stay) : mName(std::move(name)), mJournal(journal), mStay(stay) {}
    // Returning false ends the listener's registration, true keeps it. The object is still whole
    // here, so its name can be read.
    bool willDeleteEngineObject(mvr::core::EngineObject* object) override {
        mJournal->add(mName + " told of " + static_cast<Thing*>(object)->name);
        return mStay;
    }

private:
    std::string mName;
    Journal* mJournal;
    bool mStay;
};

TEST_F(NodeManagerTest, ADeletedObjectLivesUntilItsNodeCameBackAndListenersAreToldFirst) {
    manager.setAudioThreadDrains(true);
    Listener staying("staying", &journal, true);
    Listener leaving("leaving", &journal, false);
    manager.addDeleteEngineObjectListener(&staying);
    manager.addDeleteEngineObjectListener(&leaving);
    Thing* first = attachedChild("first");
    attachedChild("below", first);
    Thing* second = attachedChild("second");

    change([&] { root->remove(first); });
    EXPECT_TRUE(journal.lines.empty()) << "destroyed before its node came back: " << journal.lines.front();
    EXPECT_TRUE(manager.isAwaitingDeletion(first));
    // The audio thread has not applied the delete record yet, so there is nothing to bring back
    // and the object must survive.
    manager.processNodeToComponentQueue();
    EXPECT_TRUE(journal.lines.empty()) << "destroyed before the delete record was applied";

    manager.processQueue();
    EXPECT_EQ(journal.take(), (Lines{"first' removed from root'", "first' beforeDeletion"}));
    manager.processNodeToComponentQueue();
    // The object below goes with its parent, its node with its parent's node, after the object.
    EXPECT_EQ(journal.take(), (Lines{"staying told of first", "leaving told of first", "~first", "~below",
                                     "~below'", "~first'"}));
    EXPECT_FALSE(manager.isAwaitingDeletion(first));
    EXPECT_FALSE(mvr::core::EngineObject::isDeleting());

    change([&] { root->remove(second); });
    manager.processQueue();
    manager.processNodeToComponentQueue();
    EXPECT_EQ(journal.take(), (Lines{"second' removed from root'", "second' beforeDeletion", "staying told of second",
                                     "~second", "~second'"}));
    EXPECT_EQ(nodetest::poolBlocksInUse(), blocksBefore);
}

TEST_F(NodeManagerTest, AChildRemovedAndInsertedAgainInOneChangeKeepsItsNode) {
    manager.setAudioThreadDrains(true);
    Thing* parkedParent = attachedChild("p");
    base::core::SmartPtr<Thing> moved(attachedChild("m"));
    mvr::core::EngineObjectNode* node = moved->getNode();
    // The insertion cancels the deletion that the removal alone would cause, so the node sees a
    // move: the same node and no beforeDeletion line.
    change([&] {
        root->remove(moved.get());
        parkedParent->append(moved.get());
    });
    manager.processQueue();
    manager.processNodeToComponentQueue();
    EXPECT_EQ(journal.take(), (Lines{"m' removed from root'", "m' added to p'"}));
    EXPECT_EQ(moved->getNode(), node);
    EXPECT_EQ(nodeOf(parkedParent)->children(), std::vector<mvr::core::EngineObjectNode*>{node});
    moved = nullptr;
}

TEST_F(NodeManagerTest, RecordsQueuedOutsideAChangeWaitForTheNextCommit) {
    manager.setAudioThreadDrains(true);
    Thing* child = attachedChild("c");
    // No change is open. The record survives the beginChange that follows, unlike those of a set
    // that was left open, and goes ahead of message 5.
    manager.sendMessageToNode(child->getNode(), 4, nullptr);
    change([&] { child->sendMessage(5, nullptr); });
    manager.processQueue();
    EXPECT_EQ(journal.take(), (Lines{"c' node message 4", "c' node message 5"}));
}

TEST_F(NodeManagerTest, RunBeforeEndChangeWithoutAnObjectManagerRunsBeforeTheCommit) {
    Thing* child = attachedChild("c");
    begin();
    // Registered first but run by endChange, so 9 comes after 8, and still early enough to be
    // applied by the same commit.
    manager.runBeforeEndChange([&] { child->sendMessage(9, nullptr); });
    child->sendMessage(8, nullptr);
    end();
    EXPECT_EQ(journal.take(), (Lines{"c' node message 8", "c' node message 9"}));
}

TEST_F(NodeManagerTest, ProcessWideValues) {
    NodeManager::setCurrent(&manager);
    NodeManager::setEnginePresent(false);
    // getNodeManager gives the current manager only while an engine is present; getInstance,
    // further down, answers even with none current.
    EXPECT_EQ(NodeManager::getNodeManager(), nullptr);
    NodeManager::setEnginePresent(true);
    EXPECT_EQ(NodeManager::getNodeManager(), &manager);
    NodeManager::setCurrent(nullptr);
    EXPECT_EQ(NodeManager::getNodeManager(), nullptr);
    EXPECT_EQ(NodeManager::getInstance(), &manager);
    {
        NodeManager other(nullptr, nullptr);
        EXPECT_EQ(NodeManager::getInstance(), &other);
    }
    // getInstance follows the newest manager, and when that one is destroyed it does not fall back
    // to the older one, though that still exists.
    EXPECT_EQ(NodeManager::getInstance(), nullptr);
    mvr::core::setShouldCheckDocumentInvariants(true);
    EXPECT_TRUE(mvr::core::shouldCheckDocumentInvariants());
    mvr::core::setShouldCheckDocumentInvariants(false);
    EXPECT_FALSE(mvr::core::shouldCheckDocumentInvariants());
    EXPECT_FALSE(manager.isObjectManagerThread());
}

// The argument checks name the place they have always named.
struct ArgumentCheck {
    char const* operation;
    std::function<void(NodeManager&, mvr::core::EngineObjectNode*, Thing*)> call;
    char const* condition;
    char const* message;
    int line;
};

// Used twice: with checks on, each call must end the process with its report; with checks off, it
// must do nothing. The sendMessage calls bring arguments along so that the second use can notice a
// leak.
std::vector<ArgumentCheck> argumentChecks() {
    using Node = mvr::core::EngineObjectNode;
    return {
        {"queueAddChildNode", [](NodeManager& m, Node* n, Thing*) { m.queueAddChildNode(nullptr, 0, n, 0); },
         "parent != nullptr", "parent cannot be null", 71},
        {"queueAddChildNode", [](NodeManager& m, Node* n, Thing*) { m.queueAddChildNode(n, 0, nullptr, 0); },
         "child != nullptr", "child cannot be null", 72},
        {"queueAddChildNode", [](NodeManager& m, Node* n, Thing*) { m.queueAddChildNode(n, 0, n, 0); },
         "parent != child", "Cannot add node as child to itself", 73},
        {"queueRemoveChildNode", [](NodeManager& m, Node* n, Thing*) { m.queueRemoveChildNode(nullptr, 0, n, 0); },
         "parent != nullptr", "parent cannot be null", 82},
        {"queueRemoveChildNode", [](NodeManager& m, Node* n, Thing*) { m.queueRemoveChildNode(n, 0, nullptr, 0); },
         "child != nullptr", "child cannot be null", 83},
        {"queueRemoveChildNode", [](NodeManager& m, Node* n, Thing*) { m.queueRemoveChildNode(n, 0, n, 0); },
         "parent != child", "Cannot remove node as child from itself", 84},
        {"queueClearChildNodes", [](NodeManager& m, Node*, Thing*) { m.queueClearChildNodes(nullptr, 0); },
         "parent != nullptr", "parent cannot be null", 92},
        {"sendMessageToNode",
         [](NodeManager& m, Node*, Thing*) { m.sendMessageToNode(nullptr, 1, nodetest::intArgument(1)); },
         "node != nullptr", "node cannot be null", 101},
        {"queueDeleteNode", [](NodeManager& m, Node* n, Thing*) { m.queueDeleteNode(nullptr, n); },
         "engineObject != nullptr", "engineObject cannot be null", 109},
        {"queueDeleteNode", [](NodeManager& m, Node*, Thing* t) { m.queueDeleteNode(t, nullptr); },
         "node != nullptr", "node cannot be null", 110},
        {"sendMessageToComponent",
         [](NodeManager& m, Node*, Thing*) { m.sendMessageToComponent(nullptr, 1, nodetest::intArgument(1)); },
         "object != nullptr", "object cannot be null", 134},
    };
}

TEST_F(NodeManagerTest, ArgumentChecksReportConditionMessageSourceAndLineAndStop) {
    // Runs each death test in a freshly started copy of the test program rather than a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (ArgumentCheck const& check : argumentChecks()) {
        SCOPED_TRACE(std::string(check.operation) + ": " + check.condition);
        // For the first row this gives "Condition: parent != nullptr", "parent cannot be null", an
        // empty line, the file and "Line: 71". EXPECT_DEATH treats it as a regular expression to
        // be found in the child's error output.
        std::string const report = std::string("Condition: ") + check.condition + "\n" + check.message +
                                   "\n\nFile: src/main/cpp/NodeManager\nLine: " + std::to_string(check.line) + "\n";
        // The bad call runs in the child process alone, so in this process the set stays empty and
        // end() has nothing to apply.
        begin();
        EXPECT_DEATH(check.call(manager, rootNode.get(), root.get()), report);
        end();
    }
}

TEST_F(NodeManagerTest, WithChecksDisabledABadCallQueuesNothingAndReleasesItsArguments) {
    manager.setAudioThreadDrains(true);
    // A global switch, so it is turned back on before the expectations, and later tests keep their
    // checks.
    base::core::ARE_ASSERTIONS_ENABLED = false;
    for (ArgumentCheck const& check : argumentChecks()) {
        SCOPED_TRACE(std::string(check.operation) + ": " + check.condition);
        begin();
        check.call(manager, rootNode.get(), root.get());
        end();
    }
    base::core::ARE_ASSERTIONS_ENABLED = true;
    manager.processQueue();
    manager.processNodeToComponentQueue();
    EXPECT_TRUE(journal.lines.empty()) << journal.lines.front();
    // Two rows call queueDeleteNode, one of them with the root itself but no node; neither may
    // mark the root for deletion.
    EXPECT_FALSE(manager.isAwaitingDeletion(root.get()));
    EXPECT_EQ(nodetest::poolBlocksInUse(), blocksBefore);
}

} // namespace
