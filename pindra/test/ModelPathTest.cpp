/*
 * Checks model paths, which name an element by the steps that lead to it from the root, on a small
 * tree of test nodes. A path wraps a parent path and adds one step, starting from the shared
 * RootPath instance. Paths are tested for the text they print, for the element that lookup finds
 * when given a root, and for equality. They are first built by hand, then taken from the elements
 * through getPath and followed back.
 */
#include "pindra/core/Member.h"
#include "pindra/core/ModelPath.h"
#include "pindra/core/OneToOneRelationship.h"
#include "pindra/path_scanner/ModelPathException.h"
#include "pindra/test/TestObjectsFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using base::core::Object;
using base::core::SmartPtr;
using base::core::String;
using namespace pindra::core;
using testmodel::Node;
using testmodel::NodeClass;

namespace {

std::string text(ModelPath const* path, bool useIds) {
    return path->asString(useIds).getStdString();
}

} // namespace

// root: children a, b; b holds c as its attachment.
TEST_F(ObjectModelTest, PathsPrintByNamesOrIdsAndLookTheirElementUp) {
    NodeClass* c = NodeClass::getInstance();
    SmartPtr<Node> root = makeNode("root");
    SmartPtr<Node> a = makeNode("a");
    SmartPtr<Node> b = makeNode("b");
    SmartPtr<Node> attached = makeNode("c");
    root->addChild(a.get(), 0);
    root->addChild(b.get(), 1);
    b->setAttachment(attached.get());

    RootPath* rootPath = RootPath::getInstance();
    EXPECT_EQ(text(rootPath, false), "");
    EXPECT_EQ(text(rootPath, true), "");
    EXPECT_TRUE(*rootPath == *RootPath::INSTANCE);
    EXPECT_EQ(rootPath->lookup(root.get()).get(), root.get());

    // Index 1 is the second child, b. The label and attachment paths below take this one as their
    // parent, so their lookups pass through b.
    SmartPtr<ModelPath> second(new IndexedMemberPath(rootPath, c->getChildrenRelationshipDefinition(), 1));
    SmartPtr<ModelPath> label(new MemberPath(second.get(), c->getLabelAttributeDefinition()));
    SmartPtr<ModelPath> attachment(new MemberPath(second.get(), c->getAttachmentRelationshipDefinition()));
    // Same parent and definition as the path before, but another kind of step: it prints with $
    // instead of / and its lookup ends at the relationship itself.
    SmartPtr<ModelPath> attachmentMember(new OneToOneRelationshipPath(second.get(), c->getAttachmentRelationshipDefinition()));
    SmartPtr<ModelPath> underRoot(new OneToOneRelationshipPath(rootPath, c->getAttachmentRelationshipDefinition()));
    struct Case {
        ModelPath* path;
        char const* byName;
        char const* byId;
    } const cases[] = {
        {second.get(), "children#1", "4873#1"},
        {label.get(), "children#1/label", "4873#1/4870"},
        {attachment.get(), "children#1/attachment", "4873#1/4875"},
        {attachmentMember.get(), "children#1$attachment", "4873#1$attachment"},
        {underRoot.get(), "$attachment", "$attachment"},
    };
    // For second, the names give children#1 and the ids 4873#1: the index stays and the
    // definition's name gives way to its id. The $ step prints its name in both forms.
    for (Case const& p : cases) {
        EXPECT_EQ(text(p.path, false), p.byName);
        EXPECT_EQ(text(p.path, true), p.byId);
        EXPECT_EQ(p.path->asString().getStdString(), p.byName);
    }

    EXPECT_EQ(second->lookup(root.get()).get(), b.get());
    // The label is an attribute, so the lookup ends at a Member whose parent is b, not at a bare
    // value.
    SmartPtr<Object> labelMember = label->lookup(root.get());
    ASSERT_NE(dynamic_cast<Member*>(labelMember.get()), nullptr);
    EXPECT_EQ(static_cast<Member*>(labelMember.get())->getParent(), b.get());
    // A member path follows a one-to-one relationship; the relationship path stops at the member.
    EXPECT_EQ(attachment->lookup(root.get()).get(), attached.get());
    SmartPtr<Object> relationship = attachmentMember->lookup(root.get());
    ASSERT_NE(dynamic_cast<OneToOneRelationship*>(relationship.get()), nullptr);
    EXPECT_EQ(static_cast<OneToOneRelationship*>(relationship.get())->getValue(), attached.get());
    // Child 0 is a, which has no attachment. The inner smart pointer is gone at the end of this
    // statement, so the lookups below need the outer path to hold its own reference to its parent.
    SmartPtr<ModelPath> emptyAttachment(new MemberPath(
        SmartPtr<ModelPath>(new IndexedMemberPath(rootPath, c->getChildrenRelationshipDefinition(), 0)).get(),
        c->getAttachmentRelationshipDefinition()));
    EXPECT_EQ(emptyAttachment->lookup(root.get()), nullptr);

    // Index = count is out of range, carrying the index.
    SmartPtr<ModelPath> beyond(new IndexedMemberPath(rootPath, c->getChildrenRelationshipDefinition(), 2));
    // The root has children 0 and 1, so index 2 must throw; ADD_FAILURE reports a lookup that
    // returns normally.
    try {
        beyond->lookup(root.get());
        ADD_FAILURE();
    } catch (pindra::path_scanner::PathIndexOutOfRangeException const& e) {
        EXPECT_EQ(e.getIndex(), 2u);
        EXPECT_EQ(e.getMessage(), String("Path index out of range"));
    }
    // A step that finds nothing yields null further down.
    SmartPtr<ModelPath> belowNothing(new MemberPath(emptyAttachment.get(), c->getLabelAttributeDefinition()));
    EXPECT_EQ(belowNothing->lookup(root.get()), nullptr);

    // Separately built paths to one element are equal; different ones are not.
    SmartPtr<ModelPath> again(new MemberPath(
        SmartPtr<ModelPath>(new IndexedMemberPath(rootPath, c->getChildrenRelationshipDefinition(), 1)).get(),
        c->getLabelAttributeDefinition()));
    // The two paths share no step object below the root, so equality has to compare the steps and
    // not their addresses.
    EXPECT_TRUE(*again == *label);
    EXPECT_FALSE(*again != *label);
    EXPECT_TRUE(*again != *attachment);
}

// Every element's own path, looked up from the root, gives the element back.
TEST_F(ObjectModelTest, ObjectsAndMembersHandOutPathsThatLeadBackToThem) {
    NodeClass* c = NodeClass::getInstance();
    SmartPtr<Node> root = makeNode("root");
    SmartPtr<Node> a = makeNode("a");
    SmartPtr<Node> b = makeNode("b");
    SmartPtr<Node> attached = makeNode("c");
    root->addChild(a.get(), 0);
    root->addChild(b.get(), 1);
    b->setAttachment(attached.get());

    // The root has no path object of its own: it hands out the shared RootPath, compared here by
    // address.
    EXPECT_EQ(root->getPath().get(), RootPath::getInstance());
    struct Case {
        ModelObject* object;
        char const* text;
    } const objects[] = {{a.get(), "children#0"}, {b.get(), "children#1"}, {attached.get(), "children#1/attachment"}};
    for (Case const& o : objects) {
        SmartPtr<ModelPath> path = o.object->getPath();
        ASSERT_TRUE(path);
        EXPECT_EQ(path->asString().getStdString(), o.text);
        EXPECT_EQ(path->lookup(root.get()).get(), o.object);
    }
    SmartPtr<Member> label = c->getLabelAttributeDefinition()->getMember(b.get());
    EXPECT_EQ(label->getPath()->asString(true).getStdString(), "4873#1/4870");
    // Compared as text, so the lookup may return another Member object than getMember did.
    EXPECT_EQ(label->getPath()->lookup(root.get())->asString(), label->asString());
    SmartPtr<Member> relationship = c->getAttachmentRelationshipDefinition()->getMember(b.get());
    SmartPtr<ModelPath> relationshipPath = relationship->getPath();
    // The member's own path uses the $ step; with / the lookup would go on to the attached node.
    EXPECT_EQ(relationshipPath->asString().getStdString(), "children#1$attachment");
    SmartPtr<Object> found = relationshipPath->lookup(root.get());
    ASSERT_NE(dynamic_cast<OneToOneRelationship*>(found.get()), nullptr);
    EXPECT_EQ(static_cast<OneToOneRelationship*>(found.get())->getParent(), b.get());
}
