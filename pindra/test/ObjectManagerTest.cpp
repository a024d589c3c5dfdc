/*
 * Exercises an object manager, which maps ids to the objects of a tree and runs actions one after
 * another on its own thread or on a loop it is given. The usual path is to build a node tree,
 * create a manager over it, start its thread and change the tree inside exec, which waits for the
 * body. Actions run within composite changes, and objects they delete stay alive until such a
 * change ends. Other tests cover users and locks, stopping, idle ticks, invariant checks and
 * managers used from several threads.
 */
#include "pindra/core/DefaultObjectManager.h"

#include "base/core/Exception.h"
#include "base/core/Thread.h"
#include "pindra/core/EventDrivenThread.h"
#include "pindra/core/InvariantFailedException.h"
#include "pindra/core/ObjectManagerAction.h"
#include "pindra/core/ObjectManagerListener.h"
#include "pindra/core/User.h"
#include "pindra/test/TestObjectsFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using base::core::SmartPtr;
using base::core::String;
using pindra::core::DefaultObjectManager;
using pindra::core::EventDrivenThread;
using pindra::core::FunctionObjectManagerAction;
using pindra::core::Lock;
using pindra::core::ModelElement;
using pindra::core::ModelObject;
using pindra::core::ObjectManager;
using pindra::core::ObjectManagerAdapter;
using pindra::core::User;
using testmodel::Node;
using testmodel::NodeBase;

namespace {

// Writes what it hears as "<event> <detail>", on the manager's thread.
class RecordingListener : public ObjectManagerAdapter {
public:
    // The level is the one before the change opens, so the outermost change is written as "begin
    // 0" and one nested in it as "begin 1".
    void aboutToBeginCompositeChange(ObjectManager* manager) override {
        events.push_back("begin " + std::to_string(manager->getCompositeChangeLevel()));
    }
    // The level has already gone down when this is heard, so an end carries the same number as its
    // begin: a change opened with "begin 1" closes with "end 1".
    void finishedCompositeChange(ObjectManager* manager) override {
        events.push_back("end " + std::to_string(manager->getCompositeChangeLevel()));
    }
    void aboutToTerminate(ObjectManager*) override { events.push_back("terminate"); }
    void userAdded(ObjectManager*, User* user) override { events.push_back("user added " + name(user)); }
    void aboutToRemoveUser(ObjectManager*, User* user) override { events.push_back("remove user " + name(user)); }
    // The cast gives null for an element that is not a model object; labelOf accepts null and
    // writes it as "null".
    void lockAdded(ObjectManager*, User* user, ModelElement* element) override {
        events.push_back("lock added " + name(user) + " " + Node::labelOf(dynamic_cast<ModelObject*>(element)));
    }
    void lockRemoved(ObjectManager*, User* user, ModelElement* element) override {
        events.push_back("lock removed " + name(user) + " " + Node::labelOf(dynamic_cast<ModelObject*>(element)));
    }

    static std::string name(User* user) { return user->getName().getStdString(); }

    // A plain vector without a lock. Tests read it on the manager's thread, or when the manager
    // has stopped or the listener has been removed.
    std::vector<std::string> events;
};

// Counts the whole-tree checks.
class CountingManager : public DefaultObjectManager {
public:
    // Counts and then runs the real check, so a call to isInvariantValid that is answered without
    // a new check leaves the counter alone.
    void checkInvariant() override {
        ++checks;
        DefaultObjectManager::checkInvariant();
    }
    int checks = 0;
};

// Holds at most one running manager for a test and offers helpers to start it, run code on its
// thread and look objects up by id. Tests that need a special manager build their own and leave
// the member empty.
class ObjectManagerTest : public ObjectModelTest {
protected:
    // The base set-up runs first, so that clearing the log has the last word.
    void SetUp() override {
        ObjectModelTest::SetUp();
        // The node log is a plain vector: keep it out of tests with a running thread.
        Node::sLog = nullptr;
    }
    // The manager is stopped and released before the base fixture takes down the model its objects
    // belong to. Tests that stopped it themselves come through here too, so stop has to bear a
    // second call.
    void TearDown() override {
        if (manager) {
            manager->stop();
            manager = nullptr;
        }
        ObjectModelTest::TearDown();
    }

    // Gives the node its id before it enters a tree or a manager, since the manager maps objects
    // by the id they carry at that time.
    static SmartPtr<Node> node(char const* label, int32_t id) {
        SmartPtr<Node> made = makeNode(label);
        made->initId(id);
        return made;
    }

    // A running manager over the root.
    void manage(ModelObject* root) {
        // The order matters: create maps the tree, afterCreation ends the phase in which any
        // thread counts as the manager's, and only then may the thread begin to run actions.
        manager = DefaultObjectManager::create(root);
        manager->afterCreation();
        manager->getThread()->start();
    }

    // Runs the body as an action on the manager's thread and waits for it.
    void exec(std::function<void()> body) {
        // The action lives on this stack frame, and bodies capture locals by reference. Both work
        // because exec does not return before the body has run.
        FunctionObjectManagerAction action(std::move(body));
        manager->exec(&action);
    }

    // Stops the manager and waits for its thread to end, so that everything the thread did is visible.
    void stopAndWait() { manager->stop(); }

    // Gives "null" for an id that is not mapped, so expectations can be written as plain text.
    std::string labelWithId(int32_t id) { return Node::labelOf(manager->getObjectWithId(id)); }

    SmartPtr<DefaultObjectManager> manager;
};

} // namespace

// Pre-order here is root, a, c, b. Both a and b carry id 7, and b is visited last, so it holds the
// entry.
TEST_F(ObjectManagerTest, InitMapsTheTreeAndTheLaterOfTwoEqualIdsInPreOrderWins) {
    SmartPtr<Node> root = node("root", 5);
    SmartPtr<Node> a = node("a", 7);
    SmartPtr<Node> b = node("b", 7);
    SmartPtr<Node> c = node("c", 9);
    root->addChild(a.get(), 0);
    a->addChild(c.get(), 0);
    root->addChild(b.get(), 1);
    SmartPtr<DefaultObjectManager> plain = DefaultObjectManager::create(root.get());
    EXPECT_EQ(plain->getObjectWithId(5), root.get());
    EXPECT_EQ(plain->getObjectWithId(7), b.get());
    EXPECT_EQ(plain->getObjectWithId(9), c.get());
    EXPECT_EQ(plain->getObjectWithId(8), nullptr);
    // Removal goes by the id of the object passed in: a is not the object mapped under 7, yet the
    // entry that led to b is gone afterwards.
    plain->removeIDMapping(a.get());
    EXPECT_EQ(plain->getObjectWithId(7), nullptr);
    EXPECT_EQ(plain->getRootObject(), root.get());
    EXPECT_EQ(plain->getModel(), model.get());
    EXPECT_TRUE(plain->areIDMappingsCorrect());
    // Before afterCreation every thread counts as the manager's.
    EXPECT_TRUE(plain->isObjectManagerThread());
    // From here on the test's own thread is a stranger to the manager, although the manager's
    // thread has not been started.
    plain->afterCreation();
    EXPECT_FALSE(plain->isObjectManagerThread());
}

TEST_F(ObjectManagerTest, GetFindsTheManagerFromAnyElementOfTheTree) {
    SmartPtr<Node> root = node("root", 1);
    SmartPtr<Node> child = node("child", 2);
    SmartPtr<Node> grandchild = node("grandchild", 3);
    SmartPtr<Node> outside = node("outside", 4);
    root->addChild(child.get(), 0);
    child->addChild(grandchild.get(), 0);
    SmartPtr<DefaultObjectManager> plain = DefaultObjectManager::create(root.get());
    EXPECT_EQ(ObjectManager::get(root.get()), plain.get());
    EXPECT_EQ(ObjectManager::get(grandchild.get()), plain.get());
    // A member value is not an object: its owner starts the walk.
    EXPECT_EQ(ObjectManager::get(grandchild->getChildrenRelationship()), plain.get());
    EXPECT_EQ(ObjectManager::get(outside.get()), nullptr);
    // A null element is a valid question with a null answer.
    EXPECT_EQ(ObjectManager::get(nullptr), nullptr);
    // Releasing the last reference takes the manager out of the lookup, so the tree, which lives
    // on, no longer leads to it.
    plain = nullptr;
    EXPECT_EQ(ObjectManager::get(grandchild.get()), nullptr);
}

TEST_F(ObjectManagerTest, AnObjectHeldOnlyThroughASharedReferenceIsMappedAndFindsTheManager) {
    SmartPtr<Node> root = node("root", 1);
    SmartPtr<Node> child = node("child", 2);
    SmartPtr<Node> held = node("held", 3);
    SmartPtr<Node> heldChild = node("held child", 4);
    root->addChild(child.get(), 0);
    held->addChild(heldChild.get(), 0);
    // The favourite relationship refers to an object without becoming its parent, so held can be
    // reached from child but does not hang in the tree. Its own child, id 4, is mapped along with
    // it.
    testmodel::NodeClass::getInstance()->getFavouriteRelationshipDefinition()->initValue(child.get(), held.get());
    // Also referenced by an object of the tree: mapped once, as the child it is.
    testmodel::NodeClass::getInstance()->getFavouriteRelationshipDefinition()->initValue(root.get(), child.get());
    SmartPtr<DefaultObjectManager> plain = DefaultObjectManager::create(root.get());
    EXPECT_EQ(plain->getObjectWithId(3), held.get());
    EXPECT_EQ(plain->getObjectWithId(4), heldChild.get());
    EXPECT_EQ(ObjectManager::get(heldChild.get()), plain.get());
    // A shared root is an object reached by a shared reference alone. The child is referenced the
    // same way by root but already has a place in the tree, so held is the one entry.
    ASSERT_EQ(plain->getSharedRoots().size(), 1u);
    EXPECT_EQ(plain->getSharedRoots()[0].get(), held.get());
    // Called by hand while the pointer still holds the manager, to show that this step ends the
    // lookup and not the freeing of the object.
    plain->beforeDestruction();
    EXPECT_EQ(ObjectManager::get(heldChild.get()), nullptr);
}

TEST_F(ObjectManagerTest, AManagerOnABlockingLoopRunsItsActionsWhereTheLoopIsTurned) {
    SmartPtr<Node> root = node("root", 1);
    // Declared before the manager, so it is destroyed after it; the manager uses the loop but does
    // not own it.
    std::unique_ptr<EventDrivenThread> loop(EventDrivenThread::createBlocking());
    SmartPtr<DefaultObjectManager> blocking = DefaultObjectManager::create(root.get(), loop.get());
    EXPECT_EQ(blocking->getThread(), loop.get());
    int level = -1;
    pindra::core::ObjectManagerAction* current = nullptr;
    // This only queues the action. The captured locals are filled in when the loop is turned
    // below.
    blocking->asyncExec([&] {
        level = blocking->getCompositeChangeLevel();
        current = blocking->getCurrentAction();
    });
    // Still creating: the calling thread counts as the manager's.
    blocking->processNextActionOrNonInputEvents();
    // An asyncExec action runs inside one composite change, whereas exec adds a wrapper and gives
    // level 2.
    EXPECT_EQ(level, 1);
    // Kept as a bare pointer and compared with null only, since the action may be gone once it has
    // run.
    EXPECT_NE(current, nullptr);
    EXPECT_EQ(blocking->getCurrentAction(), nullptr);
    EXPECT_FALSE(blocking->isPerformingCompositeChange());
}

TEST_F(ObjectManagerTest, ExecReturnsAfterItsActionAndAfterEveryEarlierAsyncExec) {
    SmartPtr<Node> root = node("root", 1);
    manage(root.get());
    std::vector<int> order;
    for (int i = 0; i < 20; ++i)
        manager->asyncExec([&order, i] {
            // The short pause keeps earlier actions waiting in the queue when exec is called;
            // without it they might all be finished and the order would prove little.
            base::core::Thread::sleepFor(0.001);
            order.push_back(i);
        });
    bool onManagerThread = false;
    exec([&] {
        // The same question is asked here and on the test's thread after exec, with opposite
        // answers expected.
        onManagerThread = manager->isObjectManagerThread();
        order.push_back(100);
    });
    // The expected order is 0 to 19 from the queued actions and then 100 from exec. The vector
    // needs no lock, because the test reads it after exec has returned.
    std::vector<int> expected;
    for (int i = 0; i < 20; ++i)
        expected.push_back(i);
    expected.push_back(100);
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(onManagerThread);
    EXPECT_FALSE(manager->isObjectManagerThread());
}

TEST_F(ObjectManagerTest, AnActionThatThrowsReachesTheExecCallerAndTheLoopGoesOn) {
    SmartPtr<Node> root = node("root", 1);
    manage(root.get());
    SmartPtr<RecordingListener> listener(new RecordingListener);
    manager->addObjectManagerListener(listener.get());
    try {
        // The exception is thrown on the manager's thread and has to arrive here with its type and
        // message intact.
        exec([] { throw base::core::IOException(String("No device selected.")); });
        FAIL() << "exec returned normally";
    } catch (base::core::IOException const& e) {
        EXPECT_EQ(e.getMessage().getStdString(), "No device selected.");
    }
    int level = -1;
    exec([&] { level = manager->getCompositeChangeLevel(); });
    // The composite changes the failure interrupted were ended all the same.
    EXPECT_EQ(level, 2);
    // A second round shows that the level does not creep up: had a failed action left its two
    // changes open, these bodies would see 4 and more.
    exec([&] { level = manager->getCompositeChangeLevel(); });
    EXPECT_EQ(level, 2);
    stopAndWait();
    // Three exec calls give three equal groups, the failed one included. The last group comes from
    // stopping, which opens a single composite change around the termination.
    EXPECT_EQ(listener->events,
              (std::vector<std::string>{"begin 0", "begin 1", "end 1", "end 0", "begin 0", "begin 1", "end 1", "end 0",
                                        "begin 0", "begin 1", "end 1", "end 0", "begin 0", "terminate", "end 0"}));
}

TEST_F(ObjectManagerTest, NestedCompositeChangesAreCountedAndEachEndReleasesTheDeletedObjects) {
    SmartPtr<Node> root = node("root", 1);
    SmartPtr<Node> child = node("child", 2);
    root->addChild(child.get(), 0);
    manage(root.get());
    SmartPtr<RecordingListener> listener(new RecordingListener);
    manager->addObjectManagerListener(listener.get());
    std::vector<int32_t> counts;
    std::vector<bool> performing;
    // The wrapper of exec and the action give two levels; one more is opened by hand.
    exec([&] {
        // The body is already at level 2, so the listener hears this as "begin 2" and the level
        // becomes 3.
        manager->beginCompositeChange();
        performing.push_back(manager->isPerformingCompositeChange());
        // With true the child is deleted and not merely detached: its id is unmapped at once, but
        // the object is kept in the deleted set until a composite change ends.
        root->removeChild(child.get(), true);
        counts.push_back(child->getRefCount()); // the test's and the deleted set's
        EXPECT_EQ(manager->getObjectWithId(2), nullptr);
        manager->endCompositeChange();
        // The count drops from 2 to 1 although two outer changes are still open, so code must not
        // rely on deleted objects lasting until the outermost end.
        counts.push_back(child->getRefCount());
        performing.push_back(manager->isPerformingCompositeChange());
    });
    EXPECT_EQ(counts, (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(performing, (std::vector<bool>{true, true}));
    stopAndWait();
    EXPECT_EQ(listener->events, (std::vector<std::string>{"begin 0", "begin 1", "begin 2", "end 2", "end 1", "end 0",
                                                          "begin 0", "terminate", "end 0"}));
    EXPECT_FALSE(manager->isPerformingCompositeChange());
}

TEST_F(ObjectManagerTest, ChangesOfStrongRelationshipsKeepTheIdMap) {
    SmartPtr<Node> root = node("root", 1);
    SmartPtr<Node> a = node("a", 2);
    root->addChild(a.get(), 0);
    manage(root.get());
    SmartPtr<Node> b = node("b", 3);
    SmartPtr<Node> bChild = node("b child", 4);
    b->addChild(bChild.get(), 0);
    SmartPtr<Node> attachment = node("attachment", 5);
    SmartPtr<Node> replacement = node("replacement", 6);
    SmartPtr<Node> linked = node("linked", 7);
    std::vector<std::string> seen;
    // Writes the labels for ids 1 to 7 in one line. It is called inside the exec body, so each
    // line shows the map between two changes of the same action.
    auto look = [&] {
        std::string line;
        for (int32_t id = 1; id <= 7; ++id)
            line += (id > 1 ? " " : "") + labelWithId(id);
        seen.push_back(line);
    };
    exec([&] {
        // Adding b maps its whole subtree, so b child gets its entry under id 4 without being
        // added by name.
        root->addChild(b.get(), 1);
        a->setAttachment(attachment.get());
        look();
        // Replacing the attachment unmaps the old value, id 5, and maps the new one, id 6, in a
        // single call.
        a->setAttachment(replacement.get());
        look();
        // A weak relationship does not change the tree.
        a->setLink(linked.get());
        look();
        // Removing a also removes the replacement attached to it, so id 6 goes too and only the
        // root is left.
        root->removeAllChildren();
        look();
    });
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "root a b b child attachment null null",
                        "root a b b child null replacement null",
                        "root a b b child null replacement null",
                        "root null null null null null null",
                    }));
    // Everything deleted was held until the end of the composite change, then only by the test.
    for (Node* n : {a.get(), b.get(), bChild.get(), attachment.get()})
        EXPECT_EQ(n->getRefCount(), n == bChild.get() ? 2 : 1) << Node::labelOf(n);
}

TEST_F(ObjectManagerTest, AMovedObjectKeepsItsIdsAndChangesInsideItStillReachTheManager) {
    SmartPtr<Node> root = node("root", 1);
    SmartPtr<Node> from = node("from", 2);
    SmartPtr<Node> to = node("to", 3);
    SmartPtr<Node> moved = node("moved", 4);
    SmartPtr<Node> inside = node("inside", 5);
    root->addChild(from.get(), 0);
    root->addChild(to.get(), 1);
    from->addChild(moved.get(), 0);
    moved->addChild(inside.get(), 0);
    manage(root.get());
    // Has an id from the start, but the manager does not know it until it is added to a managed
    // subtree.
    SmartPtr<Node> added = node("added while detached", 6);
    // With false the node is detached and not deleted. It loses its parent but keeps its mapping
    // and that of everything below it, ready to be put elsewhere.
    exec([&] { from->removeChild(moved.get(), false); });
    EXPECT_EQ(labelWithId(4), "moved");
    EXPECT_EQ(labelWithId(5), "inside");
    EXPECT_EQ(moved->getParent(), nullptr);
    exec([&] {
        // The parent hangs in no tree at this moment, yet the manager still hears of the change
        // and maps id 6.
        moved->addChild(added.get(), 1);
        // Deleted inside the detached subtree: unmapped like anywhere else.
        moved->removeChild(inside.get(), true);
    });
    EXPECT_EQ(labelWithId(6), "added while detached");
    EXPECT_EQ(labelWithId(5), "null");
    // Taking the node back in leaves its id at 4, and the ids below it stay mapped too, including
    // the one added in between.
    exec([&] { to->addChild(moved.get(), 0); });
    EXPECT_EQ(manager->getObjectWithId(4), moved.get());
    EXPECT_EQ(moved->getManagedObjectId(), 4);
    EXPECT_EQ(moved->getParent(), to.get());
    EXPECT_EQ(labelWithId(6), "added while detached");
    // Back in the tree, it is reached through the root alone.
    exec([&] { moved->removeChild(added.get(), true); });
    EXPECT_EQ(labelWithId(6), "null");
}

TEST_F(ObjectManagerTest, AnObjectReleasedForAMoveStaysAliveWithItsIdsUntilItsNewOwnerTakesIt) {
    // The slot is made by its class and not by makeNode, so the step after allocation and the id
    // have to be done by hand before it is used.
    SmartPtr<testmodel::SlotBase> slot(
        static_cast<testmodel::SlotBase*>(testmodel::SlotClass::getInstance()->allocate()));
    slot->afterAllocation();
    slot->initId(1);
    testmodel::SlotClass::ClipRelationshipDefinition* clip =
        testmodel::SlotClass::getInstance()->getClipRelationshipDefinition();
    pindra::core::OneToManyRelationshipDefinition* shelf =
        testmodel::SlotClass::getInstance()->getShelfRelationshipDefinition();
    {
        // The local pointer ends with this block, so afterwards the slot is the owner that keeps
        // the node alive.
        SmartPtr<Node> moved = node("moved", 2);
        moved->addChild(node("inside", 3).get(), 0);
        slot->setClip(moved.get());
    }
    manage(slot.get());
    // Only the manager holds the released clip now.
    exec([&] { clip->doReleaseObjectForMove(slot.get()); });
    EXPECT_EQ(slot->getClip(), nullptr);
    EXPECT_EQ(labelWithId(2), "moved");
    EXPECT_EQ(labelWithId(3), "inside");
    // The released node has neither owner nor parent, but it can still be reached by its id.
    EXPECT_EQ(manager->getObjectWithId(2)->getParent(), nullptr);
    // The manager's map supplies the object, and the shelf takes it over with the same id 2 and
    // the slot as its parent.
    exec([&] { shelf->doAddItem(slot.get(), manager->getObjectWithId(2), 0); });
    ASSERT_EQ(slot->getShelfCount(), 1u);
    EXPECT_EQ(slot->getShelfItemAt(0), manager->getObjectWithId(2));
    EXPECT_EQ(slot->getShelfItemAt(0)->getManagedObjectId(), 2);
    EXPECT_EQ(slot->getShelfItemAt(0)->getParent(), slot.get());
    // Cleared without a move: the old value leaves for good.
    exec([&] {
        // The temporary pointer lasts to the end of this statement, by which time the slot has
        // taken the node. The next line clears the slot through doSetValue, which deletes, unlike
        // doReleaseObjectForMove.
        clip->doSetValue(slot.get(), node("replaced", 4).get());
        clip->doSetValue(slot.get(), nullptr);
    });
    EXPECT_EQ(labelWithId(4), "null");
    EXPECT_EQ(labelWithId(2), "moved");
}

TEST_F(ObjectManagerTest, EndOfActionRunnablesRunAfterTheBodyOrBeforeTheNextBody) {
    SmartPtr<Node> root = node("root", 1);
    manage(root.get());
    SmartPtr<RecordingListener> listener(new RecordingListener);
    // A reference to the listener's vector, so the bodies and the listener write into one
    // sequence.
    std::vector<std::string>& events = listener->events;
    exec([&] {
        // Added inside the body, after both composite changes have opened, so the "begin" events
        // of this action are not recorded.
        manager->addObjectManagerListener(listener.get());
        manager->runAtEndOfCurrentAction([&] {
            events.push_back("runnable");
            // Queued by a runnable: runs in the same step.
            manager->runAtEndOfCurrentAction([&] { events.push_back("queued by the runnable"); });
        });
        events.push_back("body");
    });
    // Read on the manager's thread: the exec caller may resume before the outer composite change ends.
    std::vector<std::string> firstAction;
    exec([&] {
        // Removing the listener first stops the recording. The two "begin" events of this second
        // action are already in the list and therefore appear in the copy.
        manager->removeObjectManagerListener(listener.get());
        firstAction = events;
        events.clear();
    });
    // The runnables come before "end 1", so they still run within the action's composite changes.
    EXPECT_EQ(firstAction, (std::vector<std::string>{"body", "runnable", "queued by the runnable", "end 1", "end 0",
                                                     "begin 0", "begin 1"}));
    // Queued outside any action (by a plain event of the thread): before the body of the next action.
    manager->getThread()->postEvent(new pindra::core::FunctionRunnable(
        [&] { manager->runAtEndOfCurrentAction([&] { events.push_back("left over"); }); }));
    // The posted event has left a runnable behind with no action running; the next action has to
    // run it first, so that it does not see the new body's changes.
    exec([&] { events.push_back("next body"); });
    EXPECT_EQ(events, (std::vector<std::string>{"left over", "next body"}));
}

TEST_F(ObjectManagerTest, AfterAStopRequestEndOfActionRunnablesAreDroppedUnrun) {
    SmartPtr<Node> root = node("root", 1);
    manage(root.get());
    bool ran = false;
    // Raises a flag when run. The flag is a reference to the test's local, which outlives the
    // manager's work because the test waits for the stop.
    struct Flagging : pindra::core::Runnable {
        explicit Flagging(bool& ran) : ran(ran) {}
        void run() override { ran = true; }
        bool& ran;
    };
    exec([&] {
        // The stop is requested from inside the action, so the body carries on, but the runnable
        // queued after the request is discarded.
        manager->requestStop();
        EXPECT_TRUE(manager->hasRequestedStop());
        manager->runAtEndOfCurrentAction(new Flagging(ran));
    });
    // Waiting here makes the check below meaningful: before the stop is complete, a flag still
    // false could just mean too early.
    manager->waitForStop();
    EXPECT_FALSE(ran);
}

TEST_F(ObjectManagerTest, StopFromAnotherThreadReturnsAfterTheListenersHeardAboutToTerminate) {
    SmartPtr<Node> root = node("root", 1);
    manage(root.get());
    SmartPtr<RecordingListener> listener(new RecordingListener);
    manager->addObjectManagerListener(listener.get());
    manager->stop();
    // Stopping opens one composite change, not the two of exec, and ends it after the termination
    // was announced.
    EXPECT_EQ(listener->events, (std::vector<std::string>{"begin 0", "terminate", "end 0"}));
    // The owned thread has ended with the last action.
    EXPECT_TRUE(manager->getThread()->isQuitting());
    // A default ThreadId stands for no thread, so this shows that the thread has ended and was not
    // merely asked to.
    EXPECT_EQ(manager->getThread()->getThread()->getThreadId(), base::core::ThreadId());
    manager = nullptr;
    // The manager's reference to the root went with it, leaving the test's own.
    EXPECT_EQ(root->getRefCount(), 1);
}

TEST_F(ObjectManagerTest, StopOnTheManagersThreadShutsDownAtOnce) {
    SmartPtr<Node> root = node("root", 1);
    manage(root.get());
    SmartPtr<RecordingListener> listener(new RecordingListener);
    manager->addObjectManagerListener(listener.get());
    std::vector<std::string> during;
    // Queued with asyncExec, because the test has to wait for the stop itself and not for this
    // action to be handed back.
    manager->asyncExec([&] {
        manager->stop();
        during = listener->events;
    });
    manager->waitForStop();
    // The copy into during is made after stop returns inside the action, so the test also waits
    // for the thread to quit before reading it.
    manager->getThread()->waitForQuit();
    // There is no "end 0" yet: the termination is announced inside the composite change of the
    // running action, which is still open when the copy is made.
    EXPECT_EQ(during, (std::vector<std::string>{"begin 0", "terminate"}));
    EXPECT_TRUE(manager->hasRequestedStop());
}

TEST_F(ObjectManagerTest, LoginsWithTheSameNameAreNumbered) {
    SmartPtr<Node> root = node("root", 1);
    manage(root.get());
    SmartPtr<RecordingListener> listener(new RecordingListener);
    manager->addObjectManagerListener(listener.get());
    std::vector<User*> users;
    exec([&] {
        for (char const* name : {"n", "n", "n", "m", "n2"})
            users.push_back(manager->handleLoginRequest(String(name)));
    });
    ASSERT_EQ(users.size(), 5u);
    std::vector<std::string> names;
    std::vector<int32_t> ids;
    for (User* user : users) {
        names.push_back(user->getName().getStdString());
        ids.push_back(user->getId());
        EXPECT_EQ(user->getObjectManager(), manager.get());
        EXPECT_EQ(user->getRootObject(), root.get());
    }
    // A taken name gets the first free number from 2 on: n, then n2, then n3. The last login asks
    // for n2, which is taken, and so becomes n22.
    EXPECT_EQ(names, (std::vector<std::string>{"n", "n2", "n3", "m", "n22"}));
    // Ids count the logins from 0 and are separate from the numbers in the names.
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(manager->getUserCount(), 5u);
    EXPECT_EQ(manager->getUserWithId(2), users[2]);
    EXPECT_EQ(manager->getUserWithName(String("m")), users[3]);
    EXPECT_EQ(manager->getUserWithName(String("x")), nullptr);
    EXPECT_EQ(users[1]->getDisplayName().getStdString(), "n2");
    EXPECT_EQ(users[1]->asString().getStdString(), "n2");
    // The pointer users[3] is not used again after this, since the manager no longer lists that
    // user.
    exec([&] { manager->removeUser(users[3]); });
    EXPECT_EQ(manager->getUserCount(), 4u);
    EXPECT_EQ(manager->getUserWithName(String("m")), nullptr);
    stopAndWait();
    EXPECT_EQ(
        startingWith(listener->events, "user added"),
        (std::vector<std::string>{"user added n", "user added n2", "user added n3", "user added m", "user added n22"}));
    EXPECT_EQ(startingWith(listener->events, "remove user"), (std::vector<std::string>{"remove user m"}));
}

TEST_F(ObjectManagerTest, ALockTakenTwiceHasCountTwoAndAnotherUserGetsNone) {
    SmartPtr<Node> root = node("root", 1);
    SmartPtr<Node> child = node("child", 2);
    root->addChild(child.get(), 0);
    manage(root.get());
    SmartPtr<RecordingListener> listener(new RecordingListener);
    manager->addObjectManagerListener(listener.get());
    std::vector<std::string> steps;
    exec([&] {
        User* alice = manager->handleLoginRequest(String("alice"));
        User* bob = manager->handleLoginRequest(String("bob"));
        // Makes alice the current user, which is what the static requestLock below goes by.
        manager->pushUser(alice);
        Lock* first = ObjectManager::requestLock(child.get());
        // Asking again for the same element returns the same Lock and raises its count from 1 to
        // 2, so two releases are needed.
        Lock* second = alice->requestLock(child.get());
        EXPECT_EQ(first, second);
        EXPECT_EQ(first->getLockCount(), 2);
        EXPECT_EQ(first->getUser(), alice);
        EXPECT_EQ(first->getLockedObject(), child.get());
        // A refused request gives null and leaves the holder's count as it was.
        EXPECT_EQ(bob->requestLock(child.get()), nullptr);
        EXPECT_EQ(first->getLockCount(), 2);
        EXPECT_EQ(ObjectManager::getUserWithLock(child.get()), alice);
        EXPECT_EQ(ObjectManager::getCurrentUser(child.get()), alice);
        EXPECT_FALSE(bob->hasLockOn(child.get()));
        // Another element is free for the other user.
        Lock* rootLock = bob->requestLock(root.get());
        ASSERT_NE(rootLock, nullptr);
        first->releaseLock();
        EXPECT_EQ(first->getLockCount(), 1);
        EXPECT_TRUE(alice->hasLockOn(child.get()));
        // The count goes from 1 to 0, which removes the lock from the user, so first must not be
        // used after this line.
        first->releaseLock();
        EXPECT_FALSE(alice->hasLockOn(child.get()));
        EXPECT_EQ(alice->getLocks().size(), 0u);
        rootLock->releaseLock();
        manager->popUser();
        EXPECT_EQ(ObjectManager::requestLock(child.get()), nullptr); // the bottom entry: no user
        // Removes the bottom entry as well. With nothing on the stack the current user is null, as
        // it was with that entry.
        manager->popUser();
        EXPECT_EQ(ObjectManager::getCurrentUser(child.get()), nullptr);
    });
    stopAndWait();
    // The second request by alice adds no event and neither does her first release: listeners hear
    // a lock appear and disappear, not its count change.
    EXPECT_EQ(startingWith(listener->events, "lock"),
              (std::vector<std::string>{"lock added alice child", "lock added bob root", "lock removed alice child",
                                        "lock removed bob root"}));
}

TEST_F(ObjectManagerTest, InvariantsAreCheckedOncePerObjectAfterTheObjectsItRefersToAtMostEveryInterval) {
    SmartPtr<Node> root = node("root", 1);
    SmartPtr<Node> a = node("a", 2);
    SmartPtr<Node> b = node("b", 3);
    root->addChild(a.get(), 0);
    root->addChild(b.get(), 1);
    // The two links close a circle, root to a to b and back to root, so the check has to cope with
    // objects that refer to each other.
    a->setLink(b.get());
    b->setLink(root.get());
    SmartPtr<CountingManager> counting(new CountingManager);
    // Set up with init, because create would make a DefaultObjectManager and not the counting
    // subclass.
    counting->init(root.get());
    // The plain log can be used here, since no manager thread is running.
    Node::sLog = &log;
    EXPECT_TRUE(counting->isInvariantValid());
    // This second call comes within the interval and is answered without another check, so the
    // counter stays at 1.
    EXPECT_TRUE(counting->isInvariantValid());
    Node::sLog = nullptr;
    EXPECT_EQ(counting->checks, 1);
    EXPECT_EQ(counting->getInvariantCheckInterval(), 200);
    // From root the check goes to a and from there to b, whose link back to root is already being
    // visited. So b is finished first, then a, then root.
    EXPECT_EQ(startingWith(log, "checked"), (std::vector<std::string>{"checked b", "checked a", "checked root"}));
    // A node labelled "bad" breaks its class's invariant, also when reached through a weak link only.
    SmartPtr<Node> bad = node("bad", 4);
    b->setLink(bad.get());
    // Calls the check directly, because isInvariantValid could still answer from the result of the
    // earlier check.
    EXPECT_THROW(counting->checkInvariant(), pindra::core::InvariantFailedException);
}

TEST_F(ObjectManagerTest, IdleTicksOfASharedThreadReachEveryManagerOnThatThread) {
    // Counts the ticks, and separately those that arrive on the manager's own thread. The counters
    // are atomic because the test's thread reads them.
    struct IdleManager : DefaultObjectManager {
        void onIdle() override {
            ticks.fetch_add(1);
            if (getThread()->isThisThreadActive())
                onThread.fetch_add(1);
        }
        std::atomic<int> ticks{0};
        std::atomic<int> onThread{0};
    };
    // Created before the managers and released after them, since both use it without owning it.
    std::unique_ptr<EventDrivenThread> thread(EventDrivenThread::createWithThread("Object Manager", 2));
    thread->setIdleInterval(15);
    SmartPtr<Node> rootA = node("a", 1);
    SmartPtr<Node> rootB = node("b", 1);
    SmartPtr<IdleManager> a(new IdleManager);
    SmartPtr<IdleManager> b(new IdleManager);
    // Both roots carry id 1. That does no harm, as each manager keeps a map of its own, even on a
    // shared thread.
    a->init(rootA.get(), thread.get());
    b->init(rootB.get(), thread.get());
    a->afterCreation();
    b->afterCreation();
    thread->start();
    base::core::Thread::sleepFor(0.2);
    a->stop();
    b->stop();
    // A shared thread is not the managers' to end.
    EXPECT_FALSE(thread->isQuitting());
    thread->quit();
    EXPECT_GE(a->ticks.load(), 2);
    EXPECT_GE(b->ticks.load(), 2);
    // Equal counts mean that no tick reached this manager on another thread.
    EXPECT_EQ(a->onThread.load(), a->ticks.load());
    a = nullptr;
    b = nullptr;
}

TEST_F(ObjectManagerTest, StressSeveralThreadsPostWhileTheManagerAppliesChanges) {
    SmartPtr<Node> root = node("root", 1);
    manage(root.get());
    constexpr int POSTERS = 4;
    constexpr int PER_POSTER = 300;
    std::vector<std::thread> posters;
    std::atomic<int> nextId{100};
    for (int p = 0; p < POSTERS; ++p)
        posters.emplace_back([&] {
            for (int i = 0; i < PER_POSTER; ++i) {
                int32_t id = nextId.fetch_add(1);
                // The root and the id are captured by value, because the posting loop has moved on
                // by the time the action runs. The node itself is made on the manager's thread,
                // not on the poster's.
                manager->asyncExec([this, root, id] {
                    SmartPtr<Node> item = node("item", id);
                    // Items go in at index 0, which is valid whatever number of children the other
                    // posters' actions have left.
                    root->addChild(item.get(), 0);
                    if (id % 3 == 0)
                        root->removeChild(item.get(), true);
                });
                // At 0, 50 and so on up to 250, six times for each poster, a waiting exec is mixed
                // in with the posts that do not wait.
                if (i % 50 == 0) {
                    FunctionObjectManagerAction action([] {});
                    manager->exec(&action);
                }
            }
        });
    for (std::thread& poster : posters)
        poster.join();
    int mapped = 0;
    uint64_t children = 0;
    // The posters have been joined, so their actions are queued ahead of this one, and the counts
    // are taken after the last change.
    exec([&] {
        children = root->getChildCount();
        for (int32_t id = 100; id < 100 + POSTERS * PER_POSTER; ++id)
            if (manager->getObjectWithId(id))
                ++mapped;
    });
    // The ids run from 100 to 1299. Of these 1200, 400 are divisible by 3 and were removed again,
    // so 800 are expected both in the map and among the children.
    int expected = 0;
    for (int32_t id = 100; id < 100 + POSTERS * PER_POSTER; ++id)
        if (id % 3 != 0)
            ++expected;
    EXPECT_EQ(mapped, expected);
    EXPECT_EQ(children, static_cast<uint64_t>(expected));
}

// The engine's two model connections log in at once, so managers of different trees come and go on
// different threads while other threads look their trees up.
TEST_F(ObjectManagerTest, StressObjectManagerRegistryTakesManagersMadeAndStoppedOnSeveralThreads) {
    constexpr int WORKERS = 4;
    constexpr int ROUNDS = 20;
    // Made here: the nodes' live count is not for several threads.
    std::vector<std::vector<SmartPtr<Node>>> roots(WORKERS);
    std::vector<std::vector<SmartPtr<Node>>> children(WORKERS);
    for (int w = 0; w < WORKERS; ++w)
        for (int r = 0; r < ROUNDS; ++r) {
            // The same ids are used in every tree, which works because each tree gets its own
            // manager and map.
            SmartPtr<Node> root = node("root", 1);
            SmartPtr<Node> child = node("child", 2);
            root->addChild(child.get(), 0);
            roots[w].push_back(root);
            children[w].push_back(child);
        }
    // Workers count mismatches here, and the test's thread makes the one check after joining them.
    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < WORKERS; ++w)
        workers.emplace_back([&, w] {
            for (int r = 0; r < ROUNDS; ++r) {
                SmartPtr<DefaultObjectManager> made = DefaultObjectManager::create(roots[w][r].get());
                made->afterCreation();
                made->getThread()->start();
                // Other workers are adding and removing their managers meanwhile; this lookup must
                // still find the one made for this tree.
                if (ObjectManager::get(children[w][r].get()) != made.get())
                    wrong.fetch_add(1);
                // The thread has to be ended before the last reference is dropped. After that the
                // same lookup must find nothing, even though the tree is still there.
                made->stop();
                made = nullptr;
                if (ObjectManager::get(children[w][r].get()) != nullptr)
                    wrong.fetch_add(1);
            }
        });
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(wrong.load(), 0);
}
