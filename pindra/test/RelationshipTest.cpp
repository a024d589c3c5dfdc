/*
 * Checks relationships between model objects: what their definitions report, how values are set,
 * moved and announced, and how they are read. The same relationship can be reached from two sides,
 * through the definition, which takes the object as an argument, and through the relationship
 * value an object hands out, which already knows its object. The fixture supplies slots, bundles
 * and a ReadInfo that already knows some objects, so that scripted input can refer to them by
 * number. HookRecorder turns announcements into text, which lets a test compare their order as one
 * list.
 */
#include "base/core/Vector.h"
#include "pindra/core/InvalidNumberOfObjectsInOneToManyRelationshipException.h"
#include "pindra/core/ModelChangeListener.h"
#include "pindra/core/NullValueNotAllowedException.h"
#include "pindra/core/ReadInfo.h"
#include "pindra/core/ReadOptions.h"
#include "pindra/core/ValueType.h"
#include "pindra/test/ScriptedObjectInput.h"
#include "pindra/test/TestObjectsFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using base::core::SmartPtr;
using base::core::String;
using pindra::core::ModelObject;
using pindra::core::MovableOneToOneRelationshipDefinition;
using pindra::core::OneToManyRelationship;
using pindra::core::OneToManyRelationshipDefinition;
using pindra::core::OneToOneRelationship;
using pindra::core::OneToOneRelationshipDefinition;
using pindra::core::Ownership;
using pindra::core::ReadInfo;
using pindra::core::ReadOptions;
using pindra::core::RelationshipDefinition;
using pindra::io::TypeIdentifier;
using pindra::test::ScriptedObjectInput;
using pindra::test::Token;
using testmodel::BundleBase;
using testmodel::BundleClass;
using testmodel::Node;
using testmodel::NodeBase;
using testmodel::NodeClass;
using testmodel::SlotBase;
using testmodel::SlotClass;

namespace {

// Writes each change hook as "<hook> <relationship> <value> <deleted>".
class HookRecorder : public pindra::core::ModelChangeListener {
public:
    // The hook comes before the change and carries the new value. The flag is about the old one:
    // whether it goes for good or is kept for another place.
    void aboutToChangeOneToOneRelationship(OneToOneRelationship* relationship, ModelObject* newValue,
                                           bool deleted) override {
        hooks.push_back("change " + name(relationship) + " " + Node::labelOf(newValue) + " " + flag(deleted));
    }
    // An insertion pushes nothing out, so there is no deleted flag to record.
    void aboutToInsertItem(OneToManyRelationship* relationship, ModelObject* item, unsigned long index) override {
        hooks.push_back("insert " + name(relationship) + " " + Node::labelOf(item) + " " + std::to_string(index));
    }
    void aboutToRemoveItem(OneToManyRelationship* relationship, ModelObject* item, unsigned long index,
                           bool deleted) override {
        hooks.push_back("remove " + name(relationship) + " " + Node::labelOf(item) + " " + std::to_string(index) + " " +
                        flag(deleted));
    }
    // One call for the whole list. The items are not named and no flag is given.
    void aboutToRemoveAllItems(OneToManyRelationship* relationship) override {
        hooks.push_back("remove all " + name(relationship));
    }

    std::vector<std::string> hooks;

private:
    static std::string name(pindra::core::Relationship* relationship) {
        return relationship->getDefinition()->getName().getStdString();
    }
    static std::string flag(bool deleted) { return deleted ? "deleted" : "kept"; }
};

class RelationshipTest : public ObjectModelTest {
protected:
    // allocate and afterAllocation are separate steps. Both are done here, so a test receives a
    // slot that is ready for use.
    static SmartPtr<SlotBase> makeSlot() {
        SmartPtr<SlotBase> slot(static_cast<SlotBase*>(SlotClass::getInstance()->allocate()));
        slot->afterAllocation();
        return slot;
    }
    static SmartPtr<BundleBase> makeBundle() {
        SmartPtr<BundleBase> bundle(static_cast<BundleBase*>(BundleClass::getInstance()->allocate()));
        bundle->afterAllocation();
        return bundle;
    }
    // A read in which `objects` were read completely and are owned by nobody yet.
    SmartPtr<ReadInfo> readSoFar(std::vector<ModelObject*> const& objects) {
        // Each object is finished before the next one begins, so they are numbered 1, 2 and so on
        // in the order of the list, and none is still open. Finishing also puts properties that
        // were not reported as read back to their defaults, which costs the nodes their labels.
        SmartPtr<ReadInfo> info(new ReadInfo);
        for (ModelObject* object : objects) {
            info->startedReadingObject(object, object->getDefinition());
            info->finishedReadingObject(object, ReadOptions::NON_TRANSIENT_PROPERTIES);
        }
        return info;
    }
};

} // namespace

TEST_F(RelationshipTest, DefinitionsReportTheirOwnershipRoleAndCountLimits) {
    // maxCount has a meaning only where hasMaxCount is true. children has no upper limit and
    // reports 0.
    struct Case {
        RelationshipDefinition* definition;
        bool oneToOne;
        Ownership* ownership;
        char const* role;
        uint64_t minCount;
        bool hasMaxCount;
        uint64_t maxCount;
        bool required;
    };
    NodeClass* node = NodeClass::getInstance();
    BundleClass* bundle = BundleClass::getInstance();
    // In these rows a one-to-one relationship has a maximum of 1, and a relationship is required
    // exactly when its minimum is 1.
    Case const cases[] = {
        {node->getChildrenRelationshipDefinition(), false, Ownership::STRONG, "children", 0, false, 0, false},
        {node->getLinkRelationshipDefinition(), true, Ownership::WEAK, "link", 0, true, 1, false},
        {node->getFavouriteRelationshipDefinition(), true, Ownership::SHARED, "favourite", 0, true, 1, false},
        {bundle->getMainRelationshipDefinition(), true, Ownership::STRONG, "main", 1, true, 1, true},
        {bundle->getPartsRelationshipDefinition(), false, Ownership::STRONG, "parts", 1, true, 2, true},
        // A movable relationship is always strong.
        {SlotClass::getInstance()->getClipRelationshipDefinition(), true, Ownership::STRONG, "clip", 0, true, 1, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.definition->getName().getStdString());
        EXPECT_EQ(c.definition->isOneToOneRelationshipDefinition(), c.oneToOne);
        EXPECT_EQ(c.definition->getOwnership(), c.ownership);
        EXPECT_EQ(c.definition->getRole().getStdString(), c.role);
        EXPECT_EQ(c.definition->getMinCount(), c.minCount);
        EXPECT_EQ(c.definition->hasMaxCount(), c.hasMaxCount);
        EXPECT_EQ(c.definition->getMaxCount(), c.maxCount);
        EXPECT_EQ(c.definition->isRequired(), c.required);
        // A required relationship has no default to fall back on when it is missing from the
        // input, so the two answers are opposites.
        EXPECT_EQ(c.definition->hasADefaultValue(), !c.required);
        SmartPtr<pindra::core::Type> type(c.definition->getType());
        EXPECT_NE(dynamic_cast<pindra::core::ValueType*>(type.get()), nullptr);
    }
    EXPECT_EQ(Ownership::STRONG->getName().getStdString(), "strong");
    EXPECT_EQ(Ownership::SHARED->getName().getStdString(), "shared");
    EXPECT_EQ(Ownership::WEAK->asString().getStdString(), "weak");
}

TEST_F(RelationshipTest, ARequiredOneToOneCountsOneEvenWhileEmpty) {
    SmartPtr<BundleBase> bundle = makeBundle();
    OneToOneRelationshipDefinition* main = BundleClass::getInstance()->getMainRelationshipDefinition();
    // The count of a required one-to-one does not say that a value is there. A loop over getCount
    // has to expect null from getValueAt.
    EXPECT_EQ(main->getCount(bundle.get()), 1u);
    EXPECT_EQ(main->getValueAt(bundle.get(), 0), nullptr);
    EXPECT_TRUE(main->isAtDefaultValue(bundle.get()));

    SmartPtr<Node> root = makeNode("root");
    SmartPtr<Node> target = makeNode("target");
    OneToOneRelationshipDefinition* link = NodeClass::getInstance()->getLinkRelationshipDefinition();
    // An optional one-to-one counts what it holds: 0 while empty and 1 once the link is set.
    EXPECT_EQ(link->getCount(root.get()), 0u);
    root->setLink(target.get());
    EXPECT_EQ(link->getCount(root.get()), 1u);
    // The index makes no difference to a one-to-one: even 7 gives the single value.
    EXPECT_EQ(link->getValueAt(root.get(), 7), target.get());
    EXPECT_FALSE(link->isAtDefaultValue(root.get()));
    // A weak relationship holds no reference.
    EXPECT_EQ(target->getRefCount(), 1);
}

TEST_F(RelationshipTest, RelationshipValuesForwardToTheirDefinitions) {
    SmartPtr<Node> root = makeNode("root");
    SmartPtr<Node> a = makeNode("a");
    SmartPtr<Node> b = makeNode("b");
    root->addChild(a.get(), 0);
    root->addChild(b.get(), 1);
    OneToManyRelationship* children = root->getChildrenRelationship();
    EXPECT_EQ(children->getCount(), 2u);
    EXPECT_EQ(children->getItemAt(1), b.get());
    // indexOf is signed, with -1 for an object that is not in the list, while the count is
    // unsigned. Test for -1 before using the result as an index.
    EXPECT_EQ(children->indexOf(b.get()), 1);
    EXPECT_EQ(children->indexOf(root.get()), -1);
    EXPECT_TRUE(children->isListObservable());
    // The child knows the relationship that holds it, not just the object, and it is the very one
    // that root hands out.
    EXPECT_EQ(a->getParentRelationship(), children);
    EXPECT_EQ(a->getParent(), root.get());
    // The value of a list is the items boxed as one Vector object, which the smart pointer has to
    // hold.
    SmartPtr<base::core::Object> items(children->getValue());
    auto* vector = dynamic_cast<base::core::Vector<SmartPtr<ModelObject>>*>(items.get());
    ASSERT_NE(vector, nullptr);
    ASSERT_EQ(vector->getValue().size(), 2u);
    EXPECT_EQ(vector->getValue()[0].get(), a.get());

    OneToOneRelationship* attachment = a->getAttachmentRelationship();
    EXPECT_EQ(attachment->getValue(), nullptr);
    EXPECT_EQ(attachment->getCount(), 0u);
    a->setAttachment(b.get());
    EXPECT_EQ(attachment->getValue(), b.get());
    EXPECT_EQ(attachment->getCount(), 1u);
    EXPECT_EQ(attachment->indexOf(b.get()), 0);
    EXPECT_TRUE(attachment->isSettable());
    EXPECT_TRUE(attachment->isObservable());

    SmartPtr<SlotBase> slot = makeSlot();
    OneToOneRelationship* clip = slot->getClipRelationship();
    EXPECT_FALSE(clip->isObservable());
    // The slot can be filled through either setter of the relationship value, doSetValue here and
    // setValue for clearing it.
    clip->doSetValue(a.get());
    EXPECT_EQ(slot->getClip(), a.get());
    clip->setValue(nullptr);
    EXPECT_EQ(slot->getClip(), nullptr);
}

TEST_F(RelationshipTest, AReleaseForMoveAnnouncesTheOldValueAsKeptAndAPlainClearAsDeleted) {
    SmartPtr<SlotBase> slot = makeSlot();
    MovableOneToOneRelationshipDefinition* clip = SlotClass::getInstance()->getClipRelationshipDefinition();
    OneToManyRelationshipDefinition* shelf = SlotClass::getInstance()->getShelfRelationshipDefinition();
    SmartPtr<Node> first = makeNode("first");
    SmartPtr<Node> second = makeNode("second");
    SmartPtr<HookRecorder> recorder(new HookRecorder);
    slot->addModelChangeListener(recorder.get());
    // Nothing held: nothing announced.
    clip->doReleaseObjectForMove(slot.get());
    clip->doSetValue(slot.get(), first.get());
    // Empties the clip and clears the parent of first without declaring it deleted. That leaves
    // first free to be added to the shelf.
    clip->doReleaseObjectForMove(slot.get());
    EXPECT_EQ(slot->getClip(), nullptr);
    EXPECT_EQ(first->getParent(), nullptr);
    shelf->doAddItem(slot.get(), first.get(), 0);
    clip->doSetValue(slot.get(), second.get());
    // Ends in the same state as a release, an empty clip, but is announced as "deleted". A
    // listener can tell a move from a removal by this flag alone.
    clip->doSetValue(slot.get(), nullptr);
    // For a list the caller chooses: the last argument false is announced as "kept".
    shelf->doRemoveItem(slot.get(), first.get(), 0, false);
    shelf->doAddItem(slot.get(), first.get(), 0);
    shelf->doAddItem(slot.get(), second.get(), 1);
    // Two items go, but there is one announcement and not one for each item.
    shelf->doRemoveAllItems(slot.get());
    slot->removeModelChangeListener(recorder.get());
    EXPECT_EQ(recorder->hooks, (std::vector<std::string>{
                                   "change clip first deleted",
                                   "change clip null kept",
                                   "insert shelf first 0",
                                   "change clip second deleted",
                                   "change clip null deleted",
                                   "remove shelf first 0 kept",
                                   "insert shelf first 0",
                                   "insert shelf second 1",
                                   "remove all shelf",
                               }));
    EXPECT_EQ(slot->getShelfCount(), 0u);
}

TEST_F(RelationshipTest, AListTakesASingleValueInItsPlaceAndEveryEntryCountsAgainstTheLimits) {
    OneToManyRelationshipDefinition* parts = BundleClass::getInstance()->getPartsRelationshipDefinition();
    SmartPtr<Node> one = makeNode("one");
    SmartPtr<Node> two = makeNode("two");
    // Runs one script into an empty bundle and returns either the items, joined by spaces, or the
    // message of the exception. The type is what a caller would already have taken from the input,
    // so the script holds only what follows it.
    auto read = [&](std::function<void(ScriptedObjectInput&)> script, TypeIdentifier* type) -> std::string {
        SmartPtr<BundleBase> bundle = makeBundle();
        // one gets number 1 and two gets number 2, which is what the references in the scripts
        // count on.
        SmartPtr<ReadInfo> info = readSoFar({one.get(), two.get()});
        ScriptedObjectInput input;
        script(input);
        try {
            parts->readIntoObject(&input, ReadOptions::NON_TRANSIENT_PROPERTIES, info.get(), type, bundle.get());
        } catch (pindra::io::SerializationException const& e) {
            // Leaves before the parents are reset below. The cases that end here put no real node
            // into the bundle, so there is none to reset.
            return e.getMessage().getStdString();
        }
        // Reading defaults the properties the script left out, labels included: told apart by address.
        std::string items;
        for (uint64_t i = 0; i < bundle->getPartCount(); ++i) {
            ModelObject* part = parts->getValueAt(bundle.get(), i);
            items += std::string(i ? " " : "") + (part == one.get()   ? "one"
                                                  : part == two.get() ? "two"
                                                                      : Node::labelOf(part));
        }
        // The nodes outlive the bundle and go into another one in the next case, so they must not
        // keep a parent relationship that is about to disappear. Null entries have no parent to
        // clear.
        for (uint64_t i = 0; i < bundle->getPartCount(); ++i)
            if (ModelObject* item = parts->getValueAt(bundle.get(), i))
                item->setParentRelationship(nullptr); // the nodes are read again by the next case
        return items;
    };
    // The index is the object's number in the ReadInfo and starts at 1.
    auto reference = [](int index) { return Token::number(Token::OBJECT_REFERENCE, index); };
    auto item = [](TypeIdentifier* type) { return Token::typed(Token::LIST_ITEM_TYPE, type); };
    std::string const tooMany =
        "Invalid number of objects (3) found in one to many relationship parts in class test_objects.bundle.";
    std::string const none =
        "Invalid number of objects (0) found in one to many relationship parts in class test_objects.bundle.";

    // A reference with no list around it is taken as a list of one, which is within the limits of
    // 1 and 2.
    EXPECT_EQ(read([&](ScriptedObjectInput& in) { in.add(reference(2)); }, TypeIdentifier::OBJECT_REFERENCE), "two");
    // A null in place of the whole list adds nothing, not even a null entry. The count is 0, below
    // the minimum of 1.
    EXPECT_EQ(read([](ScriptedObjectInput&) {}, TypeIdentifier::NULL_OBJECT), none);
    EXPECT_EQ(
        read(
            [&](ScriptedObjectInput& in) {
                // A null inside the list is an entry of its own: one node and one null make 2,
                // which just fits.
                in.add(Token::of(Token::LIST_BEGIN)).add(item(TypeIdentifier::OBJECT_REFERENCE)).add(reference(1));
                in.add(item(TypeIdentifier::NULL_OBJECT)).add(Token::of(Token::LIST_END));
            },
            TypeIdentifier::OBJECT_LIST),
        "one null");
    EXPECT_EQ(read(
                  [&](ScriptedObjectInput& in) {
                      in.add(Token::of(Token::LIST_BEGIN));
                      // Three nulls hold no object at all and still exceed the maximum of 2, since
                      // entries are counted and not objects.
                      for (int i = 0; i < 3; ++i)
                          in.add(item(TypeIdentifier::NULL_OBJECT));
                      in.add(Token::of(Token::LIST_END));
                  },
                  TypeIdentifier::OBJECT_LIST),
              tooMany);
    EXPECT_EQ(
        read([](ScriptedObjectInput& in) { in.add(Token::of(Token::LIST_BEGIN)).add(Token::of(Token::LIST_END)); },
             TypeIdentifier::OBJECT_LIST),
        none);
}

TEST_F(RelationshipTest, ANullValueLeavesAnOptionalOneToOneAloneAndIsRefusedByARequiredOne) {
    SmartPtr<Node> holder = makeNode("holder");
    SmartPtr<Node> kept = makeNode("kept");
    holder->setAttachment(kept.get());
    SmartPtr<ReadInfo> info = readSoFar({});
    // The script stays empty and serves both reads. The type already says null, so there is
    // nothing more to take from the input.
    ScriptedObjectInput input;
    NodeClass::getInstance()->getAttachmentRelationshipDefinition()->readIntoObject(
        &input, ReadOptions::NON_TRANSIENT_PROPERTIES, info.get(), TypeIdentifier::NULL_OBJECT, holder.get());
    // Reading a null does not clear the relationship. Whoever reads into an object that is already
    // filled keeps the old value.
    EXPECT_EQ(holder->getAttachment(), kept.get());

    SmartPtr<BundleBase> bundle = makeBundle();
    try {
        // A required relationship cannot skip the null, because it would be left without a value.
        // The exception names the relationship and its class.
        BundleClass::getInstance()->getMainRelationshipDefinition()->readIntoObject(
            &input, ReadOptions::NON_TRANSIENT_PROPERTIES, info.get(), TypeIdentifier::NULL_OBJECT, bundle.get());
        FAIL() << "a null was accepted";
    } catch (pindra::core::NullValueNotAllowedException const& e) {
        EXPECT_EQ(e.getMessage().getStdString(),
                  "Null value is not allowed for relationship main in class test_objects.bundle.");
    }
}

TEST_F(RelationshipTest, TheBaseDefinitionsRefuseWhatOnlyGeneratedOnesCanDo) {
    SmartPtr<Node> root = makeNode("root");
    SmartPtr<Node> child = makeNode("child");
    OneToOneRelationshipDefinition* attachment = NodeClass::getInstance()->getAttachmentRelationshipDefinition();
    OneToManyRelationshipDefinition* children = NodeClass::getInstance()->getChildrenRelationshipDefinition();
    OneToManyRelationship* list = root->getChildrenRelationship();
    struct Case {
        char const* what;
        std::function<void()> call;
        char const* message;
    };
    // The calls are kept as functions so that EXPECT_DEATH can run each in a child process. What a
    // call does there does not touch this process, so the cases can share root and child. The
    // listeners are null because the calls are expected to end before any listener is needed.
    std::vector<Case> const cases = {
        {"one-to-one setValue", [&] { attachment->setValue(root.get(), child.get()); }, "attachment is not settable"},
        {"one-to-one doSetValue", [&] { attachment->doSetValue(root.get(), child.get()); },
         "attachment is not settable"},
        {"one-to-one addListener", [&] { attachment->addListener(root.get(), nullptr); },
         "attachment is not observable"},
        {"one-to-one removeListener", [&] { attachment->removeListener(root.get(), nullptr); },
         "attachment is not observable"},
        {"doAddItem", [&] { children->doAddItem(root.get(), child.get(), 0); }, "Cannot edit items"},
        {"removeItem", [&] { children->removeItem(root.get(), child.get()); }, "Cannot edit items"},
        {"doRemoveItem", [&] { children->doRemoveItem(root.get(), child.get(), 0, true); }, "Cannot edit items"},
        {"doRemoveAllItems", [&] { children->doRemoveAllItems(root.get()); }, "Cannot edit items"},
        {"one-to-many addListener", [&] { children->addListener(root.get(), nullptr); }, "children is not observable"},
        {"list setValue", [&] { list->setValue(child.get()); }, "Cannot set value of a 1-many relationship"},
        {"list addListener", [&] { list->addListener(nullptr); }, "Cannot add value listener to 1-many relationship"},
        {"list removeListener", [&] { list->removeListener(nullptr); },
         "Cannot add or remove value lister from 1-many relationship"},
    };
    // The message is matched as a regular expression against the error output of the child. Each
    // text starts with the same prefix, and c.what tells which case failed.
    for (Case const& c : cases)
        EXPECT_DEATH(c.call(), std::string("Illegal state: ") + c.message) << c.what;

    // Only the generated storage can mark a release for a move: the base refuses a held value and
    // leaves an empty relationship alone.
    SmartPtr<SlotBase> slot = makeSlot();
    MovableOneToOneRelationshipDefinition* clip = SlotClass::getInstance()->getClipRelationshipDefinition();
    // Naming the class in the call bypasses virtual dispatch, so the base version runs and not the
    // slot's own. The clip is still empty here, so the call has to return.
    clip->MovableOneToOneRelationshipDefinition::doReleaseObjectForMove(slot.get());
    // Gives the base version a held value. The same call must now end the process.
    slot->setClip(child.get());
    EXPECT_DEATH(clip->MovableOneToOneRelationshipDefinition::doReleaseObjectForMove(slot.get()),
                 "Illegal state: clip is not settable");
}
