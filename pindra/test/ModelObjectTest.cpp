/*
 * Exercises trees of model objects: finding ancestors and descendants, the hooks and listeners
 * that hear of changes, member lookup, cloning, invariant checks, files and allocation. Most tests
 * build a few labelled nodes, make one call and compare the whole sequence of text lines it
 * caused, so the order of notifications is part of what is fixed here. The nodes' hooks write to
 * the log that the fixture holds, while listeners keep a list of their own. Building a tree can
 * write lines too, so a test clears the log after its setup when those lines would get in the way.
 */
#include "base/core/FileSystem.h"
#include "base/core/ThreadBlockCache.h"
#include "pindra/core/CompactBinarySerializationFormat.h"
#include "pindra/core/InvariantFailedException.h"
#include "pindra/core/MessageId.h"
#include "pindra/core/ModelChangeListener.h"
#include "pindra/core/Operation.h"
#include "pindra/core/StringAttribute.h"
#include "pindra/test/TestObjectsFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using base::core::SmartPtr;
using base::core::String;
using pindra::core::ModelObject;
using testmodel::Node;
using testmodel::NodeBase;
using testmodel::NodeClass;

namespace {

// Keeps the order of the objects, so that comparing the result checks the order of a walk as well
// as its content.
std::vector<std::string> labels(std::vector<ModelObject*> const& objects) {
    std::vector<std::string> result;
    for (ModelObject* object : objects)
        result.push_back(Node::labelOf(object));
    return result;
}

// Writes every hook it hears as one line.
class RecordingListener : public pindra::core::ModelChangeListener {
public:
    // One list for all objects the listener is registered with, in the order of the calls. It
    // grows until a test clears it.
    std::vector<std::string> calls;

    // The deleted flag is written down as it arrives. An owning relationship passes true even when
    // it held no old value, as the first attachment in the listener test shows.
    void aboutToChangeOneToOneRelationship(pindra::core::OneToOneRelationship* relationship, ModelObject* newValue,
                                           bool deleted) override {
        calls.push_back("change " + relationship->getName().getStdString() + " to " + Node::labelOf(newValue) +
                        (deleted ? " deleted" : " kept"));
    }
    void aboutToInsertItem(pindra::core::OneToManyRelationship* relationship, ModelObject* item,
                           unsigned long index) override {
        calls.push_back("insert " + Node::labelOf(item) + " into " + relationship->getName().getStdString() + " at " +
                        std::to_string(index));
    }
    void aboutToRemoveItem(pindra::core::OneToManyRelationship* relationship, ModelObject* item, unsigned long index,
                           bool deleted) override {
        calls.push_back("remove " + Node::labelOf(item) + " from " + relationship->getName().getStdString() +
                        " at " + std::to_string(index) + (deleted ? " deleted" : " kept"));
    }
    void aboutToRemoveAllItems(pindra::core::OneToManyRelationship* relationship) override {
        calls.push_back("remove all of " + relationship->getName().getStdString());
    }
};

// Lives for the whole run, so its address can serve as the message. The sending method takes a
// pointer to non-const, hence the const_cast at the call.
pindra::core::MessageId const ENGINE_STOPPED;

} // namespace

TEST_F(ObjectModelTest, ARootHasNoParentNoAncestorsAndIsItsOwnRoot) {
    SmartPtr<Node> root = makeNode("root");
    EXPECT_EQ(root->getParent(), nullptr);
    EXPECT_EQ(root->getParentRelationship(), nullptr);
    EXPECT_EQ(root->getRoot(), root.get());
    // The search starts at the parent, so a root gets null even when asked for its own class.
    EXPECT_EQ(root->getAncestorOfType(NodeClass::getInstance()), nullptr);
    EXPECT_EQ(root->getAncestorOfType(core()->getObjectClassDefinition()), nullptr);
    EXPECT_FALSE(root->hasAncestorOfType(NodeClass::getInstance()));
    // An object does not count as its own ancestor.
    EXPECT_FALSE(root->hasAncestor(root.get()));
    EXPECT_EQ(root->getModuleDefinition(), testmodel::TestObjectsModule::getInstance());
    EXPECT_EQ(root->getType(), NodeClass::getInstance()->getType());
}

TEST_F(ObjectModelTest, AncestorsAreFoundUpwardsAndNeverIncludeTheObject) {
    SmartPtr<Node> a = makeNode("a");
    SmartPtr<Node> b = makeNode("b");
    SmartPtr<Node> c = makeNode("c");
    // The chain uses two kinds of owning relationship, a list and a single value; both must set
    // the parent and the parent relationship.
    a->addChild(b.get(), 0);
    b->setAttachment(c.get());
    EXPECT_EQ(c->getParent(), b.get());
    EXPECT_EQ(c->getParentRelationship(), b->getAttachmentRelationship());
    EXPECT_EQ(b->getParentRelationship(), a->getChildrenRelationship());
    EXPECT_EQ(c->getRoot(), a.get());
    // Both a and b are nodes; the nearest one wins.
    EXPECT_EQ(c->getAncestorOfType(NodeClass::getInstance()), b.get());
    // A base class matches too: b is found through the class definition of Object.
    EXPECT_EQ(c->getAncestorOfType(core()->getObjectClassDefinition()), b.get());
    EXPECT_EQ(c->getAncestorOfType(testmodel::TrackClass::getInstance()), nullptr);
    EXPECT_TRUE(c->hasAncestor(a.get()));
    EXPECT_FALSE(a->hasAncestor(c.get()));
    // A member's parent is its object, and the root of a member is the object's root.
    SmartPtr<pindra::core::Member> label = c->getMember(String("label"));
    EXPECT_EQ(label->getParent(), c.get());
    EXPECT_EQ(label->getRoot(), a.get());
}

TEST_F(ObjectModelTest, DescendantsAreListedDepthFirstAndOnlyThroughOwningRelationships) {
    // a(b(c), d), with weak links from d to c and from c to a.
    SmartPtr<Node> a = makeNode("a");
    // If the walk followed links, c would turn up a second time below d, and a would turn up below
    // itself through c.
    SmartPtr<Node> b = makeNode("b");
    SmartPtr<Node> c = makeNode("c");
    SmartPtr<Node> d = makeNode("d");
    a->addChild(b.get(), 0);
    a->addChild(d.get(), 1);
    b->addChild(c.get(), 0);
    d->setLink(c.get());
    c->setLink(a.get());

    std::vector<ModelObject*> descendants;
    a->getDescendants(descendants, false);
    // Each object comes before its own descendants, and a itself is not in the list.
    EXPECT_EQ(labels(descendants), (std::vector<std::string>{"b", "c", "d"}));
    // The vector already holds c to show that getChildren appends: c stays in front, and the
    // direct children b and d follow.
    std::vector<ModelObject*> children = {c.get()};
    a->getChildren(children, true);
    EXPECT_EQ(labels(children), (std::vector<std::string>{"c", "b", "d"}));

    a->sendMessageToDescendants(const_cast<pindra::core::MessageId*>(&ENGINE_STOPPED), nullptr);
    // Messages run the other way round from the list above: c before its parent b, and a last.
    // Despite the method's name, the receiver hears the message as well.
    EXPECT_EQ(log, (std::vector<std::string>{"message c", "message b", "message d", "message a"}));
}

TEST_F(ObjectModelTest, AfterReadingDescendantsHearTheirNearestNotifyingAncestorFirst) {
    // The second argument makes a node log what is added to or removed from the tree below it.
    // Only root and inner have it, so leaf1 is reported twice, first to inner and then to root,
    // while other is reported to root alone.
    SmartPtr<Node> root = makeNode("root", true);
    SmartPtr<Node> inner = makeNode("inner", true);
    SmartPtr<Node> leaf1 = makeNode("leaf1");
    SmartPtr<Node> leaf2 = makeNode("leaf2");
    SmartPtr<Node> other = makeNode("other");
    root->addChild(inner.get(), 0);
    root->addChild(other.get(), 1);
    inner->addChild(leaf1.get(), 0);
    inner->addChild(leaf2.get(), 1);
    std::vector<unsigned char> bytes = encode(root.get());
    // Adding the nodes above wrote lines already; from here on the log holds only what decoding
    // causes.
    log.clear();

    SmartPtr<ModelObject> read = decode(bytes);
    // Each check picks the lines of one kind, so the order between added and read lines is left
    // open.
    EXPECT_EQ(startingWith(log, "added"),
              (std::vector<std::string>{"added leaf1 to inner", "added leaf2 to inner", "added leaf1 to root",
                                        "added leaf2 to root", "added inner to root", "added other to root"}));
    // afterRead comes as each object is finished, so children before their parents.
    EXPECT_EQ(startingWith(log, "read"),
              (std::vector<std::string>{"read leaf1", "read leaf2", "read inner", "read other", "read root"}));
}

TEST_F(ObjectModelTest, InsertingBelowNotifyingAncestorsTellsTheSubtreeDeepestFirst) {
    SmartPtr<Node> g = makeNode("g", true);
    SmartPtr<Node> p = makeNode("p", true);
    g->addChild(p.get(), 0);
    SmartPtr<Node> x = makeNode("x");
    SmartPtr<Node> y = makeNode("y");
    // Joined before x enters the tree, so that the one call below brings in a subtree of two.
    // Neither x nor y notifies, so this line has no hearer.
    x->addChild(y.get(), 0);
    log.clear();
    p->addChild(x.get(), 0);
    // The ancestors take turns from the nearest up: p hears of y and x before g hears of either.
    EXPECT_EQ(log, (std::vector<std::string>{"added y to p", "added x to p", "added y to g", "added x to g"}));
}

namespace {

// One run of the removal test: what names the case in a failure, itemNotifies is passed on to the
// removed node, and expected is the complete log, in order.
struct RemovalCase {
    char const* what;
    bool itemNotifies;
    std::vector<std::string> expected;
};

} // namespace

TEST_F(ObjectModelTest, RemovingAnItemTellsTheSubtreeAndEveryNotifyingAncestor) {
    // The tree is g(p(i(c))) and i is taken out of p. For each notifying ancestor, p and then g,
    // the subtree is told deepest first. When i notifies too, it hears of c at the start of each
    // of the two rounds, which makes seven lines instead of five. The line about a leaving
    // descendant appears once, because only p is made with the third flag.
    std::vector<RemovalCase> const cases = {
        {"the item notifies too", true,
         {"removing c from i deleted", "descendant i leaves p kept", "removing c from p kept", "removing i from p kept",
          "removing c from i deleted", "removing c from g kept", "removing i from g kept"}},
        {"the item does not notify", false,
         {"descendant i leaves p kept", "removing c from p kept", "removing i from p kept", "removing c from g kept",
          "removing i from g kept"}},
    };
    for (RemovalCase const& c : cases) {
        SmartPtr<Node> g = makeNode("g", true);
        SmartPtr<Node> p = makeNode("p", true, true);
        SmartPtr<Node> i = makeNode("i", c.itemNotifies);
        SmartPtr<Node> child = makeNode("c");
        g->addChild(p.get(), 0);
        p->addChild(i.get(), 0);
        i->addChild(child.get(), 0);
        log.clear();
        // With false the item is reported as kept to p and g. The line that i gets about c says
        // deleted all the same, yet c remains a child of i, as the last check shows.
        p->removeChild(i.get(), false);
        EXPECT_EQ(log, c.expected) << c.what;
        EXPECT_EQ(i->getParent(), nullptr) << c.what;
        EXPECT_EQ(child->getParent(), i.get()) << c.what;
    }
}

TEST_F(ObjectModelTest, RemovingAllItemsAndReplacingAnOwnedValueDeleteTheOldObjects) {
    SmartPtr<Node> p = makeNode("p", true, true);
    SmartPtr<Node> x = makeNode("x");
    SmartPtr<Node> y = makeNode("y");
    p->addChild(x.get(), 0);
    p->addChild(y.get(), 1);
    log.clear();
    p->removeAllChildren();
    // Each child is dealt with in full before the next one: first the line that it leaves, then
    // the line that it is removed.
    EXPECT_EQ(log, (std::vector<std::string>{"descendant x leaves p deleted", "removing x from p deleted",
                                             "descendant y leaves p deleted", "removing y from p deleted"}));

    // Being reported as deleted only ended the ownership by p. The local pointers still hold x and
    // y, so both can be attached again.
    p->setAttachment(x.get());
    log.clear();
    p->setAttachment(y.get());
    // The old value is reported as leaving before the new one is reported as added.
    EXPECT_EQ(log, (std::vector<std::string>{"descendant x leaves p deleted", "removing x from p deleted",
                                             "added y to p"}));
    EXPECT_EQ(x->getParent(), nullptr);
    EXPECT_EQ(y->getParent(), p.get());

    // A weak relationship tells only the listeners.
    log.clear();
    // No added or removing line is written for a link, although p notifies.
    p->setLink(x.get());
    EXPECT_TRUE(log.empty());
}

TEST_F(ObjectModelTest, ListenersHearEveryChangeBelowTheirObjectOncePerRegistration) {
    SmartPtr<Node> root = makeNode("root");
    SmartPtr<Node> mid = makeNode("mid");
    SmartPtr<Node> leaf = makeNode("leaf");
    root->addChild(mid.get(), 0);
    SmartPtr<RecordingListener> listener(new RecordingListener);
    SmartPtr<RecordingListener> other(new RecordingListener);
    root->addModelChangeListener(listener.get());
    // The same listener is registered twice on purpose: it then hears each change twice.
    root->addModelChangeListener(listener.get());
    mid->addModelChangeListener(other.get());

    mid->addChild(leaf.get(), 0);
    // The change happens in mid, one level below root, and still reaches the listeners of root.
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"insert leaf into children at 0", "insert leaf into children at 0"}));
    EXPECT_EQ(other->calls, (std::vector<std::string>{"insert leaf into children at 0"}));

    // Takes away one of the two registrations, so from here on each change is heard once.
    root->removeModelChangeListener(listener.get());
    listener->calls.clear();
    mid->setAttachment(makeNode("spare").get());
    mid->setLink(root.get());
    mid->removeChild(leaf.get(), true);
    // The list is empty by now, since leaf has just been removed, but the call is still announced:
    // one line for the whole list and none for single items.
    mid->removeAllChildren();
    EXPECT_EQ(listener->calls,
              (std::vector<std::string>{"change attachment to spare deleted", "change link to root kept",
                                        "remove leaf from children at 0 deleted", "remove all of children"}));

    // Removing what is not registered changes nothing.
    leaf->removeModelChangeListener(listener.get());
    // This listener is registered with mid, not with root, so the call finds nothing to remove.
    // The next line removes the last registration of the first listener.
    root->removeModelChangeListener(other.get());
    root->removeModelChangeListener(listener.get());
    mid->removeModelChangeListener(other.get());
    listener->calls.clear();
    // Adds a child again to prove the silence: with a registration left over, this would write an
    // insert line.
    mid->addChild(leaf.get(), 0);
    EXPECT_TRUE(listener->calls.empty());
}

TEST_F(ObjectModelTest, MembersAreLookedUpByIdOrNameAndAreNullForAnotherKind) {
    SmartPtr<ModelObject> track = testmodel::TrackClass::getInstance()->allocate();
    // The number is the id of an operation. The general lookup finds it, while getProperty returns
    // null for the same id because an operation is not a property.
    SmartPtr<pindra::core::Member> operation = track->getMember(2975);
    ASSERT_NE(operation, nullptr);
    EXPECT_NE(dynamic_cast<pindra::core::Operation*>(operation.get()), nullptr);
    EXPECT_EQ(track->getProperty(2975), nullptr);
    EXPECT_EQ(track->getAttribute(String("set_value_from_automation_playback")), nullptr);
    EXPECT_NE(dynamic_cast<pindra::core::StringAttribute*>(track->getAttribute(String("name")).get()), nullptr);
    EXPECT_EQ(track->getAttribute(4804)->getName(), String("name"));
    EXPECT_EQ(track->getMember(String("scratch"))->getDefinition(),
              testmodel::TrackClass::getInstance()->getScratchAttributeDefinition());
    // An unknown id or name gives null and does not throw, so callers must check the result.
    EXPECT_EQ(track->getMember(0), nullptr);
    EXPECT_EQ(track->getMember(String("nothing")), nullptr);
    EXPECT_EQ(track->getRelationship(String("name")), nullptr);

    std::vector<SmartPtr<pindra::core::Member>> members;
    track->getMembers(members);
    // The counts fit together: 12 members are 11 properties and one operation, and all 11
    // properties are attributes, so a track has no relationships. A member added to the class
    // changes these numbers.
    EXPECT_EQ(members.size(), 12u);
    std::vector<SmartPtr<pindra::core::Property>> properties;
    track->getProperties(properties);
    EXPECT_EQ(properties.size(), 11u);
    std::vector<SmartPtr<pindra::core::Attribute>> attributes;
    track->getAttributes(attributes);
    EXPECT_EQ(attributes.size(), 11u);

    SmartPtr<Node> node = makeNode("n");
    // Compares pointers: the lookup by name returns the same relationship object as the node's own
    // accessor.
    EXPECT_EQ(node->getRelationship(String("children")).get(), node->getChildrenRelationship());
    EXPECT_EQ(node->getRelationship(4875).get(), node->getAttachmentRelationship());
    std::vector<SmartPtr<pindra::core::Relationship>> relationships;
    node->getRelationships(relationships);
    // Must hold before the elements are read by index; ASSERT ends the test here if the list is
    // shorter.
    ASSERT_EQ(relationships.size(), 5u);
    EXPECT_EQ(relationships[0]->getName(), String("children"));
    EXPECT_EQ(relationships[4]->getName(), String("favourite"));
}

TEST_F(ObjectModelTest, ACloneIsADeepCopyWithIdZeroAndHearsAfterCloneDeepestFirst) {
    // root(a(b), c), a links to c (a later sibling), c links to root, b's favourite is its own clip.
    SmartPtr<Node> root = makeNode("root");
    SmartPtr<Node> a = makeNode("a");
    SmartPtr<Node> b = makeNode("b");
    SmartPtr<Node> c = makeNode("c");
    root->addChild(a.get(), 0);
    root->addChild(c.get(), 1);
    a->addChild(b.get(), 0);
    // One link points forward to a sibling that comes later in the tree, the next one back up to
    // the root. A clone has to lead both to copies, whichever object it copies first.
    a->setLink(c.get());
    c->setLink(root.get());
    // The clip belongs to b through its clips, and favourite is a second, weak reference to the
    // same object. The copy must therefore have one clip with two references to it, not two clips.
    SmartPtr<ModelObject> clip = testmodel::ClipClass::getInstance()->newInstance();
    NodeClass* nodeClass = NodeClass::getInstance();
    nodeClass->getClipsRelationshipDefinition()->addInitItem(
        b.get(), nodeClass->getClipsRelationshipDefinition()->getFieldPointer(b.get()), clip.get());
    nodeClass->getFavouriteRelationshipDefinition()->initValue(b.get(), clip.get());
    // Every node gets an id other than zero, so that a zero in the copy shows the id was left out
    // and not merely never set.
    for (ModelObject* object : std::vector<ModelObject*>{root.get(), a.get(), b.get(), c.get()})
        object->initId(7);
    log.clear();

    SmartPtr<ModelObject> copy = root->clone();
    // An object hears of its cloning after the objects below it have heard of theirs, so b comes
    // first and root last.
    EXPECT_EQ(log, (std::vector<std::string>{"cloned b from b", "cloned a from a", "cloned c from c",
                                             "cloned root from root"}));
    auto* rootCopy = static_cast<NodeBase*>(copy.get());
    EXPECT_EQ(rootCopy->getParent(), nullptr);
    EXPECT_EQ(rootCopy->getManagedObjectId(), 0);
    ASSERT_EQ(rootCopy->getChildCount(), 2u);
    NodeBase* aCopy = rootCopy->getChildAt(0);
    NodeBase* cCopy = rootCopy->getChildAt(1);
    ASSERT_EQ(aCopy->getChildCount(), 1u);
    NodeBase* bCopy = aCopy->getChildAt(0);
    EXPECT_NE(aCopy, a.get());
    EXPECT_EQ(aCopy->getManagedObjectId(), 0);
    EXPECT_EQ(bCopy->getParent(), aCopy);
    // The references inside the tree lead to the copies that the tree holds.
    EXPECT_EQ(aCopy->getLink(), cCopy);
    EXPECT_EQ(cCopy->getLink(), rootCopy);
    ASSERT_EQ(bCopy->getClipCount(), 1u);
    EXPECT_NE(bCopy->getClipAt(0), clip.get());
    EXPECT_EQ(bCopy->getFavourite(), bCopy->getClipAt(0));
    // Equal bytes compare the trees in one step, contents and references together. The ids differ,
    // 7 against 0, so this also shows that they do not enter the encoding.
    EXPECT_EQ(encode(copy.get()), encode(root.get()));

    // Cloning a subtree: a weak reference to an ancestor of it, or to anything else outside it, is
    // left unset; nothing would hold a copy made for it.
    SmartPtr<ModelObject> cSubtree = c->clone();
    EXPECT_EQ(static_cast<NodeBase*>(cSubtree.get())->getLink(), nullptr);
    SmartPtr<ModelObject> aSubtree = a->clone();
    EXPECT_EQ(static_cast<NodeBase*>(aSubtree.get())->getLink(), nullptr);
    // The clip lies inside the cloned subtree, so this weak reference is kept and leads to the
    // copied clip.
    EXPECT_EQ(static_cast<NodeBase*>(aSubtree.get())->getChildAt(0)->getFavourite(),
              static_cast<NodeBase*>(aSubtree.get())->getChildAt(0)->getClipAt(0));
}

TEST_F(ObjectModelTest, InvariantsAreCheckedChildrenFirstAndAFailureMakesTheObjectInvalid) {
    SmartPtr<Node> root = makeNode("root");
    SmartPtr<Node> a = makeNode("a");
    SmartPtr<Node> b = makeNode("b");
    SmartPtr<Node> c = makeNode("c");
    root->addChild(a.get(), 0);
    root->addChild(c.get(), 1);
    a->addChild(b.get(), 0);
    pindra::core::ClassDefinition::checkInvariants(root.get());
    EXPECT_EQ(log, (std::vector<std::string>{"checked b", "checked a", "checked c", "checked root"}));
    EXPECT_TRUE(root->isInvariantValid());

    // Made like the other nodes except for its label, which is what makes its invariant fail.
    SmartPtr<Node> bad = makeNode("bad");
    EXPECT_FALSE(bad->isInvariantValid());
    // Two levels below the root, so the check has to go down the tree to find it.
    a->addChild(bad.get(), 1);
    try {
        pindra::core::ClassDefinition::checkInvariants(root.get());
        // FAIL returns from the test and throws nothing by default, so the handler below does not
        // catch it.
        FAIL() << "no invariant failed";
    } catch (pindra::core::InvariantFailedException const& e) {
        EXPECT_EQ(e.getMessage(), String("Invariant failed"));
        // The exception names the object whose invariant failed, not the root that was passed in.
        EXPECT_EQ(e.getModelObject(), bad.get());
        // A cloned exception must still be of the same class and lead to the same model object.
        SmartPtr<base::core::Exception> copy(e.clone());
        EXPECT_EQ(static_cast<pindra::core::InvariantFailedException*>(copy.get())->getModelObject(), bad.get());
    }
    // The tree check of the object manager runs the same check per object.
    EXPECT_THROW(bad->checkInvariantInObjectManager(), pindra::core::InvariantFailedException);
}

TEST_F(ObjectModelTest, ATreeIsWrittenToAFileAndReadBack) {
    std::vector<SmartPtr<ModelObject>> keep;
    SmartPtr<Node> root = makeNode("root");
    SmartPtr<Node> child = makeNode("child");
    root->addChild(child.get(), 0);
    // A writable array and not a pointer to a literal, because mkdtemp replaces the X characters
    // in place.
    char directory[] = "/tmp/pindra-objects-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    base::core::FilePath path(String((std::string(directory) + "/tree.bin").c_str()));
    // The same format object serves the writing and the reading.
    SmartPtr<pindra::core::CompactBinarySerializationFormat> format(
        new pindra::core::CompactBinarySerializationFormat(model.get(), pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES));

    root->write(&base::core::fs, path, format.get());
    // The file holds the encoded tree and nothing more: its length equals the size of the bytes
    // made in memory.
    EXPECT_EQ(base::core::fs.getFileLength(path), encode(root.get()).size());
    SmartPtr<ModelObject> read = model->readObject(&base::core::fs, path, format.get());
    EXPECT_EQ(encode(read.get()), encode(root.get()));

    base::core::fs.deleteFile(path);
    // rmdir removes only an empty directory, so the file has to go first.
    rmdir(directory);
}

namespace {

// Model objects come from the thread's block cache, which has malloc's alignment; a class aligned more
// strictly still gets its alignment, and a block freed by one object serves the next of its size.
struct alignas(64) WideItem : testmodel::ExampleItemBase {
    // Makes the object larger than one unit of alignment: 100 bytes and the base, rounded up to a
    // multiple of 64, come to at least 128.
    char payload[100];
};

TEST(ModelObjectAllocationTest, ObjectsKeepTheirAlignmentAndReuseFreedBlocks) {
    // Each object is freed at the end of its round, so later rounds may get a used block, which
    // must be aligned as well.
    for (int i = 0; i < 3; ++i) {
        SmartPtr<ModelObject> wide(new WideItem);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(wide.get()) % 64, 0u);
    }
    SmartPtr<ModelObject> first(new testmodel::ExampleItemBase);
    // Kept as a number, because the object is gone by the time the addresses are compared.
    auto const firstBlock = reinterpret_cast<uintptr_t>(first.get());
    // Drops the last reference and frees the block before the next allocation; with both objects
    // alive the addresses could not be equal.
    first = nullptr;
    SmartPtr<ModelObject> second(new testmodel::ExampleItemBase);
    // Without the cache nothing fixes which address the second object gets.
    if (base::core::ThreadBlockCache::isEnabled()) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(second.get()), firstBlock);
    }
}

} // namespace
