/*
 * Exercises the life of an engine object and its node: creation, child initialisation, messages,
 * retirement and destruction. The test objects and their nodes write callbacks into a shared
 * journal, and the tests compare and empty it with take(), so the order of the calls is checked as
 * well as their presence. The fixture's manager is the current one only between begin() and end().
 * Its queues are drained by hand, processQueue() first and processNodeToComponentQueue() second,
 * which lets a test look at the state in between. Pool block counts compared with the count at the
 * start show whether a message or deletion record was left behind.
 */
#include "src/main/model-cpp/component/EngineObject.h"

#include "base/core/Assert.h"
#include "model-gen/mavro_core/ComponentBase.h"
#include "model-gen/test/ModelTestSupport.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/test/NodeManagerTestSupport.h"
#include "src/main/model-cpp/component/EngineObjectNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using mvr::core::EngineObject;
using mvr::core::EngineObjectNode;
using mvr::core::NodeManager;
using nodetest::Journal;
using nodetest::Thing;
using nodetest::ThingNode;
using Lines = std::vector<std::string>;

// The storage of every class below "engine_object" derives from the hand-written class.
static_assert(std::is_base_of_v<EngineObject, mvr::core::ComponentBase>);

class EngineObjectTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the pools exist by the time SetUp() counts
    // their blocks.
    static void SetUpTestSuite() {
        modeltest::registeredModel();
        nodetest::ensurePools();
    }
    // The count is a baseline for each test: later checks ask for no difference from it, not for
    // zero blocks.
    void SetUp() override { blocksBefore = nodetest::poolBlocksInUse(); }
    // Both settings are made through static functions and outlive the fixture. Without the reset
    // the next test would start with a current manager that has been destroyed. TearDown() also
    // runs after a failed ASSERT, when the test body has returned early.
    void TearDown() override {
        NodeManager::setCurrent(nullptr);
        NodeManager::setEnginePresent(false);
    }
    // Opens a change the way the document's object manager does while an engine is attached.
    void begin() {
        NodeManager::setEnginePresent(true);
        NodeManager::setCurrent(&manager);
        manager.beginChange();
    }
    // The engine flag stays set, so code after end() runs outside a change but with an engine
    // still present, until TearDown() clears it.
    void end() {
        manager.endChange();
        NodeManager::setCurrent(nullptr);
    }

    // Declared before the manager and therefore destroyed after it, so the journal is still there
    // for anything that writes while the manager goes.
    Journal journal;
    NodeManager manager{nullptr, nullptr};
    int blocksBefore = 0;
};

TEST_F(EngineObjectTest, ANodeIsCreatedAndInitialisedOnceWithItsChildren) {
    base::core::SmartPtr<Thing> parent(new Thing("p", &journal));
    parent->append(new Thing("a", &journal));
    parent->append(new Thing("b", &journal));

    std::unique_ptr<EngineObjectNode> node(parent->createEngineObjectNode());
    // A plain name is the object's entry, a name with an apostrophe its node's. Creation goes
    // depth first: p' is initialised, then a and b in turn are created, initialised and finished
    // before being added to p', and p's afterCreateNode comes last, when both children are in
    // place.
    EXPECT_EQ(journal.take(), (Lines{"p doCreateNode", "p' init", "a doCreateNode", "a' init", "a afterCreateNode",
                                     "a' added to p'", "b doCreateNode", "b' init", "b afterCreateNode",
                                     "b' added to p'", "p afterCreateNode"}));
    EXPECT_TRUE(parent->hasNode());
    EXPECT_EQ(node->getModelObject(), parent.get());
    // The repeated calls hand back the existing node, so the result stays a raw pointer; a second
    // unique_ptr would delete the node twice.
    EXPECT_EQ(parent->createEngineObjectNode(), node.get());
    EXPECT_EQ(parent->createEngineObjectNodeHierarchy(), node.get());
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(journal.lines.empty()) << "created or initialised again: " << journal.lines.front();
    auto const* children = &static_cast<ThingNode*>(node.get())->children();
    ASSERT_EQ(children->size(), 2u);
    EXPECT_EQ((*children)[1], static_cast<Thing*>(parent->list.items[1].get())->getNode());
    EXPECT_EQ((*children)[1]->getParent(), node.get());
    // Releases the object while its node still exists. Left to the end of the scope, the node
    // would go first, being declared later.
    parent = nullptr;
}

TEST_F(EngineObjectTest, TheHierarchyRunsTheSecondPhaseOnlyWhenItCreatesTheNode) {
    base::core::SmartPtr<Thing> object(new Thing("h", &journal));
    std::unique_ptr<EngineObjectNode> node(object->createEngineObjectNodeHierarchy());
    // The second phase is the afterInit entry at the end, which createEngineObjectNode() alone
    // does not produce.
    EXPECT_EQ(journal.take(), (Lines{"h doCreateNode", "h' init", "h afterCreateNode", "h' afterInit"}));
    object->createEngineObjectNodeHierarchy();
    EXPECT_TRUE(journal.lines.empty());
    object = nullptr;
}

TEST_F(EngineObjectTest, AClassWithoutNodesStaysWithoutOne) {
    // The false makes this a Thing that yields no node: both ways of creating one return null and
    // leave the journal empty.
    base::core::SmartPtr<Thing> object(new Thing("n", &journal, false));
    EXPECT_EQ(object->createEngineObjectNode(), nullptr);
    EXPECT_EQ(object->createEngineObjectNodeHierarchy(), nullptr);
    EXPECT_FALSE(object->hasNode());
    EXPECT_TRUE(journal.lines.empty()) << "afterCreateNode without a node";
}

TEST_F(EngineObjectTest, ChildTypeInitialisers) {
    // The items: "x" has a node already, "n" is of a class without nodes, "y" and "z" have none yet.
    struct Case {
        char const* what;
        std::function<void(ThingNode&, Thing&)> init;
        // The number after @ is the item's position in the list, with skipped items counted. "n"
        // at 1 gets no node, yet "y" stays at 2, and with "y" filtered out "z" stays at 3.
        Lines attached;
        // True where the initialiser builds missing nodes and takes ownership of those it
        // attaches, including x's. The weak initialiser attaches only the node that exists
        // already, so x's node remains with the test.
        bool createsNodes;
    };
    std::vector<Case> const cases = {
        {"one-to-many", [](ThingNode& n, Thing& t) { n.initChildType(0, &t.list); }, {"x'@0", "y'@2", "z'@3"}, true},
        {"one-to-many, filtered", [](ThingNode& n, Thing& t) {
             n.initChildType(0, &t.list, [](EngineObject* o) { return static_cast<Thing*>(o)->name != "y"; });
         }, {"x'@0", "z'@3"}, true},
        {"weak", [](ThingNode& n, Thing& t) { n.initWeakChildType(1, &t.list); }, {"x'@0"}, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        base::core::SmartPtr<Thing> owner(new Thing("o", &journal));
        // Keeps the owner's node from attaching the list by itself, so that whatever ends up in
        // added comes from the initialiser under test.
        owner->nodeBuildsChildren = false;
        for (char const* name : {"x", "n", "y", "z"})
            owner->append(new Thing(name, &journal, std::string(name) != "n"));
        auto* x = static_cast<Thing*>(owner->list.items[0].get());
        // Built before the initialiser runs, so that one item arrives with a node and the others
        // without.
        std::unique_ptr<EngineObjectNode> xNode(x->createEngineObjectNode());
        std::unique_ptr<EngineObjectNode> node(owner->createEngineObjectNode());
        auto& thingNode = static_cast<ThingNode&>(*node);
        journal.take();

        c.init(thingNode, *owner);
        EXPECT_EQ(thingNode.added, c.attached);
        EXPECT_FALSE(static_cast<Thing*>(owner->list.items[1].get())->hasNode());
        // True only for the unfiltered one-to-many case. In the other two, "y" must be left
        // without a node, not merely left out of the list: a node created and then rejected would
        // have no owner.
        bool const yAttached = std::find(c.attached.begin(), c.attached.end(), "y'@2") != c.attached.end();
        EXPECT_EQ(static_cast<Thing*>(owner->list.items[2].get())->hasNode(), yAttached)
            << "a node for an item that is not attached";
        // Type 0 owns its nodes; x's node is owned here, so the test lets go of it.
        if (c.createsNodes)
            (void)xNode.release();
        // The owner and its items go before the node, and take() then drops what their destruction
        // wrote.
        owner = nullptr;
        node.reset();
        journal.take();
    }
}

TEST_F(EngineObjectTest, TheOneToOneInitialiserAddsTheObjectAtIndexZeroAndNothingForAnEmptySlot) {
    base::core::SmartPtr<Thing> owner(new Thing("o", &journal));
    owner->nodeBuildsChildren = false;
    std::unique_ptr<EngineObjectNode> node(owner->createEngineObjectNode());
    auto& thingNode = static_cast<ThingNode&>(*node);
    nodetest::ThingSlot slot(owner.get());
    thingNode.initChildType(0, &slot);
    // The slot holds nothing yet, so the call must neither add a null child nor fail.
    EXPECT_TRUE(thingNode.children().empty());
    slot.value = new Thing("only", &journal);
    journal.take();
    // The same call on the filled slot creates the missing node, finishes it and only then adds it
    // to o'.
    thingNode.initChildType(0, &slot);
    EXPECT_EQ(journal.take(), (Lines{"only doCreateNode", "only' init", "only afterCreateNode", "only' added to o'"}));
    ASSERT_EQ(thingNode.children().size(), 1u);
    slot.value = nullptr;
    owner = nullptr;
}

TEST_F(EngineObjectTest, WhetherANodeIsRequiredFollowsTheNearestEngineObjectAbove) {
    struct Case {
        char const* what;
        bool topOptional;
        bool middleOptional;
        bool expected;
    };
    // One ancestor that needs no nodes is enough, at either level. In the last row middle has its
    // flag off, but top has it on, so the leaf still gets false.
    Case const cases[] = {
        {"nothing above says otherwise", false, false, true},
        {"the parent needs none", false, true, false},
        {"an object two levels up needs none", true, false, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        base::core::SmartPtr<Thing> top(new Thing("t", &journal));
        auto* middle = new Thing("m", &journal);
        auto* leaf = new Thing("l", &journal);
        top->append(middle);
        middle->append(leaf);
        top->optionalNodes = c.topOptional;
        middle->optionalNodes = c.middleOptional;
        EXPECT_EQ(leaf->mustHaveNodeWhenInObjectManager(), c.expected);
        // Nothing lies above top, so its answer comes from its own flag alone.
        EXPECT_EQ(top->mustHaveNodeWhenInObjectManager(), !c.topOptional);
    }
}

TEST_F(EngineObjectTest, AMessageReachesTheNodeOnlyInsideAChangeAndOtherwiseIsReleased) {
    base::core::SmartPtr<Thing> object(new Thing("m", &journal));
    begin();
    // First of three sends: a change is open but there is no node. The argument has to go back to
    // the pool, as no one will receive it.
    object->sendMessage(1, nodetest::intArgument(1));
    end();
    EXPECT_EQ(nodetest::poolBlocksInUse(), blocksBefore) << "the message to an object without a node was kept";

    std::unique_ptr<EngineObjectNode> node(object->createEngineObjectNode());
    journal.take();
    // Now there is a node but no open change. The engine flag is still set from begin(), so what
    // is missing is the current manager.
    object->sendMessage(2, nodetest::intArgument(2));
    EXPECT_EQ(nodetest::poolBlocksInUse(), blocksBefore) << "the message outside a change was kept";
    begin();
    object->sendMessage(3, nodetest::intArgument(3));
    end();
    // Only the third send meets both conditions. The entry shows the message number followed by
    // its integer argument.
    EXPECT_EQ(journal.take(), (Lines{"m' node message 3 3"}));
    EXPECT_EQ(nodetest::poolBlocksInUse(), blocksBefore);
    object = nullptr;
}

TEST_F(EngineObjectTest, AnObjectDestroyedOutsideAChangeForgetsItsNodeAndGoesAtOnce) {
    auto* object = new Thing("gone", &journal);
    base::core::SmartPtr<Thing> holder(object);
    std::unique_ptr<EngineObjectNode> node(object->createEngineObjectNode());
    journal.take();
    // Sets the flag without making a manager current: an engine is present, but no change is open.
    NodeManager::setEnginePresent(true);
    holder = nullptr;
    // The destructor has run within the assignment above, and there is no entry for the node,
    // which is left to the unique_ptr.
    EXPECT_EQ(journal.take(), (Lines{"~gone"}));
    EXPECT_FALSE(manager.isAwaitingDeletion(object));
}

TEST_F(EngineObjectTest, ARetiredNodeComesBackWhileTheObjectStays) {
    manager.setAudioThreadDrains(true);
    base::core::SmartPtr<Thing> object(new Thing("r", &journal));
    // Held as a raw pointer because retirement destroys this node, as the "~r'" entry below shows;
    // a unique_ptr would delete it again.
    EngineObjectNode* node = object->createEngineObjectNode();
    journal.take();
    begin();
    object->deleteEngineObjectNode();
    // On its way back the node takes no messages and is not handed out again.
    EXPECT_FALSE(object->hasNode());
    EXPECT_EQ(object->createEngineObjectNode(), nullptr);
    object->sendMessage(1, nodetest::intArgument(1));
    end();
    // The order matters: the first call handles the retirement queued by the change, the second
    // brings the node back to the object's side, where it is destroyed.
    manager.processQueue();
    manager.processNodeToComponentQueue();
    EXPECT_EQ(journal.take(), (Lines{"r' beforeDeletion", "~r'"})) << "the object went with its node";
    (void)node;

    // With the old node gone the object may have a node again, whereas the same request during
    // retirement returned null.
    std::unique_ptr<EngineObjectNode> second(object->createEngineObjectNode());
    EXPECT_NE(second, nullptr);
    journal.take();
    object = nullptr;
    EXPECT_EQ(journal.take(), (Lines{"~r"}));
    EXPECT_EQ(nodetest::poolBlocksInUse(), blocksBefore);
}

TEST_F(EngineObjectTest, AnObjectReleasedWhileItsNodeIsRetiredIsDestroyedOnceWhenTheNodeComesBack) {
    manager.setAudioThreadDrains(true);
    base::core::SmartPtr<Thing> object(new Thing("r", &journal));
    object->createEngineObjectNode();
    journal.take();
    begin();
    object->deleteEngineObjectNode();
    end();
    // Drops the last reference while the node is still out. Destruction has to wait, since the
    // returning node still refers to the object.
    object = nullptr;
    EXPECT_TRUE(journal.lines.empty()) << "destroyed while its node was out";
    manager.processQueue();
    manager.processNodeToComponentQueue();
    // Unlike the test before, the object goes too, and it goes ahead of its node: "~r" precedes
    // "~r'". A single "~r" shows that it is not destroyed twice.
    EXPECT_EQ(journal.take(), (Lines{"r' beforeDeletion", "~r", "~r'"}));
}

TEST_F(EngineObjectTest, ANodeBuiltInsideItsParentIsBoundAndNeverRetiredOnItsOwn) {
    base::core::SmartPtr<Thing> part(new Thing("part", &journal));
    auto* member = new ThingNode(part.get());
    // Binds a node that exists already, so init and afterCreateNode run but doCreateNode does not.
    EngineObject::assignNodeCreatedInPlace(part.get(), member);
    EXPECT_EQ(journal.take(), (Lines{"part' init", "part afterCreateNode"}));
    EXPECT_EQ(part->getNode(), member);
    begin();
    // The release happens inside a change with an engine present, the situation in which an
    // ordinary node would be retired. A node built in place belongs to its holder, so only the
    // object goes.
    part = nullptr;
    end();
    EXPECT_EQ(journal.take(), (Lines{"~part"}));
    EXPECT_EQ(nodetest::poolBlocksInUse(), blocksBefore) << "a delete record was queued for a member node";
    // The node has survived its object and still belongs to the test.
    delete member;
}

// A node built in place goes with the node that holds it: the object, which may outlive it (a part
// kept by another owner, a settings object, a helper), then answers no node and builds a node of its
// own when asked. Under AddressSanitizer a stale link would be a use after free here.
TEST_F(EngineObjectTest, AnObjectOutlivingItsParentsNodeAnswersNoNode) {
    base::core::SmartPtr<Thing> part(new Thing("part", &journal));
    // Never bound to the part; it only plays the holder, while member is the node the part links
    // to.
    auto parentNode = std::make_unique<ThingNode>(part.get());
    auto member = std::make_unique<ThingNode>(part.get());
    EngineObject::assignNodeCreatedInPlace(part.get(), member.get());
    ASSERT_EQ(part->getNode(), member.get());
    member.reset(); // the parent node's member goes with it
    parentNode.reset();
    EXPECT_FALSE(part->hasNode());
    EXPECT_EQ(part->getNode(), nullptr);
    journal.take();
    // The link is empty again, so creation takes the ordinary route and doCreateNode appears in
    // the journal, which it does not for a node built in place.
    std::unique_ptr<EngineObjectNode> own(part->createEngineObjectNode());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(part->getNode(), own.get());
    EXPECT_EQ(journal.take(), (Lines{"part doCreateNode", "part' init", "part afterCreateNode"}));
    // The object lets go of the node first, and own then frees it.
    part->deleteEngineObjectNode();
    own.reset();
    part = nullptr;
    EXPECT_EQ(nodetest::poolBlocksInUse(), blocksBefore);
}

// A second in-place node for the same object (its parent's node was rebuilt while the old one is on
// its way back): the old node's destruction leaves the new link alone, and an object destroyed before
// its member node leaves that node nothing to report to.
TEST_F(EngineObjectTest, ARebuiltInPlaceNodeKeepsItsLinkWhenTheOldOneGoes) {
    base::core::SmartPtr<Thing> part(new Thing("part", &journal));
    auto first = std::make_unique<ThingNode>(part.get());
    auto second = std::make_unique<ThingNode>(part.get());
    EngineObject::assignNodeCreatedInPlace(part.get(), first.get());
    // The second binding replaces the first, although the first node is still alive.
    EngineObject::assignNodeCreatedInPlace(part.get(), second.get());
    // A node may clear the object's link only if the link still points to that node; clearing it
    // regardless would lose second here.
    first.reset();
    EXPECT_EQ(part->getNode(), second.get());
    // The object leaves the member alone and forgets it.
    part->deleteEngineObjectNode();
    EXPECT_EQ(part->getNode(), nullptr);
    // A forgotten node can be bound again, which also sets up the case below, where the object
    // goes before its bound node.
    EngineObject::assignNodeCreatedInPlace(part.get(), second.get());
    EXPECT_EQ(part->getNode(), second.get());
    part = nullptr;
    second.reset();
    journal.take();
}

TEST_F(EngineObjectTest, TheBaseNodeReportsWhatItDoesNotImplement) {
    // In this style the child process of a death test starts the test program afresh and runs this
    // test up to the statement in question, instead of continuing from a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    base::core::SmartPtr<Thing> object(new Thing("b", &journal));
    EngineObjectNode plain(object.get());
    struct Case {
        char const* what;
        std::function<void()> call;
        char const* message;
    };
    std::vector<Case> const cases = {
        {"addChildNode", [&] { plain.addChildNode(0, &plain, 0); }, "Not implemented"},
        {"removeChildNode", [&] { plain.removeChildNode(0, &plain, 0); }, "Not implemented"},
        {"clearChildNodes", [&] { plain.clearChildNodes(0); }, "Not implemented"},
        {"getOutport", [&] { plain.getOutport(0); }, "Not implemented: This object is not connectable!"},
        {"connectInport", [&] { plain.connectInport(0, nullptr); }, "Not implemented: This object is not connectable!"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // The expected text is a regular expression searched for in the child's error output. The
        // child dies, so the parent can go on with the next case.
        EXPECT_DEATH(c.call(), std::string("Condition: false\n") + c.message + "\n");
    }
    // The switch is global. With assertions off the same calls must return normally, and
    // getOutport() then yields null.
    base::core::ARE_ASSERTIONS_ENABLED = false;
    for (Case const& c : cases)
        c.call();
    EXPECT_EQ(plain.getOutport(0), nullptr);
    // Must be on again before the next check, which expects an assertion to end the process, and
    // for the tests that run later.
    base::core::ARE_ASSERTIONS_ENABLED = true;
    // The statement runs only in the child process, so the parent never allocates this node. 7 is
    // a child type that ThingNode does not know.
    EXPECT_DEATH(static_cast<EngineObjectNode&>(*new ThingNode(object.get())).addChildNode(7, &plain, 0),
                 "Illegal state: Unknown child type");
}

TEST_F(EngineObjectTest, WakingUpClimbsToTheFirstAncestorThatWakes) {
    struct Waking : ThingNode {
        using ThingNode::ThingNode;
        // Overrides the climbing version, so the call stops here and is counted.
        void wakeUp() override { ++wakeUps; }
        int wakeUps = 0;
    };
    base::core::SmartPtr<Thing> object(new Thing("w", &journal));
    Waking top(object.get());
    ThingNode middle(object.get());
    ThingNode leaf(object.get());
    // Without a parent the climb simply ends. The count of 1 below comes from the second call
    // alone, which goes from leaf through middle to top.
    leaf.wakeUp();
    middle.setParentProcessable(&top);
    leaf.setParentProcessable(&middle);
    leaf.wakeUp();
    EXPECT_EQ(top.wakeUps, 1);
    EXPECT_EQ(leaf.getParent(), &middle);
}

TEST_F(EngineObjectTest, TheDebugTreeIndentsThreeSpacesPerLevel) {
    base::core::SmartPtr<Thing> object(new Thing("d", &journal));
    ThingNode node(object.get());
    testing::internal::CaptureStdout();
    node.debugTree(2);
    std::string const printed = testing::internal::GetCapturedStdout();
    // Level 2 at three spaces each gives the six spaces in front of the class name.
    EXPECT_EQ(printed, std::string("      ") + node.className() + "\n");
    // The name must be free of a leading asterisk, which would otherwise show up in the printed
    // tree.
    EXPECT_NE(node.className()[0], '*');
}

TEST_F(EngineObjectTest, ANodesMessageReachesItsObjectAtTheNextDelivery) {
    base::core::SmartPtr<Thing> object(new Thing("o", &journal));
    std::unique_ptr<EngineObjectNode> node(object->createEngineObjectNode());
    journal.take();
    // No begin() is needed in this direction: the node's messages wait in the manager's queue
    // until it is processed, and arrive in the order sent.
    node->sendMessage(6, nodetest::intArgument(60));
    node->sendMessage(7, nullptr);
    EXPECT_TRUE(journal.lines.empty());
    manager.processNodeToComponentQueue();
    // Message 7 was sent with a null argument, so its entry ends after the number.
    EXPECT_EQ(journal.take(), (Lines{"o message 6 60", "o message 7"}));
    EXPECT_EQ(nodetest::poolBlocksInUse(), blocksBefore);
    object = nullptr;
}

} // namespace
