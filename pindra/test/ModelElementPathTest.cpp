/*
 * Checks the paths that model objects and their members report, and that a path leads back to what
 * it came from. One small tree serves both halves: the paths are first compared as text, then
 * looked up through a manager created over the same root.
 */
#include "pindra/core/DefaultObjectManager.h"
#include "pindra/core/Member.h"
#include "pindra/core/ModelPath.h"
#include "pindra/core/OneToOneRelationship.h"
#include "pindra/test/TestObjectsFixture.h"

#include <gtest/gtest.h>

using base::core::Object;
using base::core::SmartPtr;
using namespace pindra::core;
using testmodel::Node;
using testmodel::NodeClass;

// root: children a, b; b holds c as its attachment.
TEST_F(ObjectModelTest, PathsRelativeToAnAncestorRunToTheTopAndLookUpThroughAManager) {
    NodeClass* c = NodeClass::getInstance();
    SmartPtr<Node> root = makeNode("root");
    SmartPtr<Node> a = makeNode("a");
    SmartPtr<Node> b = makeNode("b");
    SmartPtr<Node> attached = makeNode("c");
    root->addChild(a.get(), 0);
    root->addChild(b.get(), 1);
    b->setAttachment(attached.get());

    // The expected text is the same for all three: even with b as the ancestor the path starts at
    // the root. Indexes count from zero, so b is children#1.
    ModelObject const* ancestors[] = {nullptr, root.get(), b.get()};
    for (ModelObject const* ancestor : ancestors) {
        EXPECT_EQ(root->getPath(ancestor).get(), RootPath::getInstance());
        EXPECT_EQ(attached->getPath(ancestor)->asString().getStdString(), "children#1/attachment");
        SmartPtr<Member> label = c->getLabelAttributeDefinition()->getMember(attached.get());
        EXPECT_EQ(label->getPath(ancestor)->asString().getStdString(), "children#1/attachment/label");
        SmartPtr<Member> relationship = c->getAttachmentRelationshipDefinition()->getMember(b.get());
        SmartPtr<ModelPath> relationshipPath = relationship->getPath(ancestor);
        // A relationship's path has its own class and writes $ before the name, where an
        // attribute's has a slash.
        EXPECT_NE(dynamic_cast<OneToOneRelationshipPath*>(relationshipPath.get()), nullptr);
        EXPECT_EQ(relationshipPath->asString().getStdString(), "children#1$attachment");
    }

    SmartPtr<DefaultObjectManager> manager = DefaultObjectManager::create(root.get());
    EXPECT_EQ(attached->getPath()->lookup(manager.get()).get(), attached.get());
    EXPECT_EQ(RootPath::getInstance()->lookup(manager.get()).get(), root.get());
    SmartPtr<Member> label = c->getLabelAttributeDefinition()->getMember(a.get());
    // Compared as strings, so lookup may return another Member object for the same label.
    EXPECT_EQ(label->getPath()->lookup(manager.get())->asString(), label->asString());
}
