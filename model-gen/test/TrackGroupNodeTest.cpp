// The track group's node: the effective active state passed down through nested groups, children added
// after initialisation, the master track's outport, child types outside the group's three, the root
// node building the document's group, and the flags a track or group node starts with from the model.
#include "model-gen/mavro_core/TrackClass.h"
#include "model-gen/mavro_core/TrackGroupClass.h"
#include "model-gen/test/DocumentRootNodeTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "src/main/model-cpp/track/Track.h"
#include "src/main/model-cpp/track/TrackGroup.h"
#include "src/main/model-cpp/track/TrackNodes.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using mvr::core::Track;
using mvr::core::TrackGroup;
using mvr::core::TrackGroupNode;
using mvr::core::TrackNode;

// createWithBool hands over a raw pointer, which is owned from here on. In setActive the temporary
// lives until onMessage has returned, so the arguments stay valid for exactly the length of the
// call.
std::unique_ptr<engine::Arguments> activeArgument(bool active) {
    return std::unique_ptr<engine::Arguments>(engine::Arguments::createWithBool(active));
}

// outer: master, main [inner group (master, main track), track], effect track.
struct Tree {
    // The node members are initialised before this body runs, so it only has to link them. The
    // inner group is filled before it joins the outer one, and afterInit is called once, on the
    // outermost group, when the whole tree stands.
    Tree() {
        outer->addChildNode(TrackGroupNode::MASTER_TRACK, outerMaster, 0);
        inner->addChildNode(TrackGroupNode::MASTER_TRACK, innerMaster, 0);
        inner->addChildNode(TrackGroupNode::MAIN_TRACKS, innerTrack, 0);
        outer->addChildNode(TrackGroupNode::MAIN_TRACKS, inner, 0);
        outer->addChildNode(TrackGroupNode::MAIN_TRACKS, outerTrack, 1);
        outer->addChildNode(TrackGroupNode::EFFECT_TRACKS, effect, 0);
        outer->afterInit();
    }
    // Goes through the group's message handler instead of a setter, so the tests cover the message
    // with its bool argument too. It works for either group of the tree.
    void setActive(TrackGroupNode* group, bool active) {
        group->onMessage(TrackGroupNode::SET_ACTIVE, activeArgument(active).get());
    }
    // The tree itself deletes nothing but this node; the raw pointers below are handed to their
    // groups in the constructor. All nodes are made without a model object and with both flags
    // true, so the tree starts out active.
    std::unique_ptr<TrackGroupNode> outer{new TrackGroupNode(nullptr, true, true)};
    TrackGroupNode* inner = new TrackGroupNode(nullptr, true, true);
    TrackNode* outerMaster = new TrackNode(nullptr, true, true);
    TrackNode* innerMaster = new TrackNode(nullptr, true, true);
    TrackNode* innerTrack = new TrackNode(nullptr, true, true);
    TrackNode* outerTrack = new TrackNode(nullptr, true, true);
    TrackNode* effect = new TrackNode(nullptr, true, true);
};

TEST(TrackGroupNodeTest, DeactivatingAGroupStopsAndClearsEveryTrackBelowIt) {
    Tree tree;
    tree.setActive(tree.outer.get(), false);
    // The list includes the two tracks of the inner group, which got no message itself: the outer
    // group has to pass its state down through it. A count of exactly one also rules out that a
    // track is cleared a second time on the way.
    for (TrackNode* track : {tree.outerMaster, tree.innerMaster, tree.innerTrack, tree.outerTrack, tree.effect}) {
        EXPECT_FALSE(track->canProcess());
        EXPECT_EQ(track->getBufferClearCount(), 1);
    }
    EXPECT_FALSE(tree.outer->shouldProcessChildren());
}

TEST(TrackGroupNodeTest, ReactivatingRestoresOnlyTracksWhoseGroupsAreAllActive) {
    Tree tree;
    // The inner group is switched off first, so its own flag is false before the outer group goes
    // off and on again. Coming back, the outer group restores its direct tracks but must not
    // override that flag.
    tree.setActive(tree.inner, false);
    tree.setActive(tree.outer.get(), false);
    tree.setActive(tree.outer.get(), true);
    EXPECT_TRUE(tree.outerMaster->canProcess());
    EXPECT_TRUE(tree.outerTrack->canProcess());
    EXPECT_TRUE(tree.effect->canProcess());
    EXPECT_FALSE(tree.innerMaster->canProcess());
    EXPECT_FALSE(tree.innerTrack->canProcess());
    // The inner tracks were cleared once, when they stopped.
    EXPECT_EQ(tree.innerTrack->getBufferClearCount(), 1);
}

TEST(TrackGroupNodeTest, SettingTheCurrentValueChangesNothing) {
    Tree tree;
    // The tree is active from the start, so this message brings no change. A count of 0 shows that
    // clearing hangs on the transition and not on the arrival of the message.
    tree.setActive(tree.outer.get(), true);
    EXPECT_EQ(tree.outerTrack->getBufferClearCount(), 0);
    EXPECT_TRUE(tree.outerTrack->canProcess());
}

TEST(TrackGroupNodeTest, ATrackAddedToAnInactiveGroupAfterInitialisationStartsInactive) {
    Tree tree;
    tree.setActive(tree.outer.get(), false);
    // Made with both flags true, so the inactive state seen below can come only from being added
    // to the group; no SET_ACTIVE is sent after that.
    auto* late = new TrackNode(nullptr, true, true);
    // Index 2 appends: the main tracks already hold the inner group at 0 and outerTrack at 1.
    tree.outer->addChildNode(TrackGroupNode::MAIN_TRACKS, late, 2);
    EXPECT_FALSE(late->canProcess());
    EXPECT_EQ(late->getParentProcessable(), tree.outer.get());
}

TEST(TrackGroupNodeTest, AGroupWithoutAMasterTrackHasNoOutport) {
    TrackGroupNode group(nullptr, true, true);
    // Without a master the answer is null for any index tried, 0 as well as 3, so a caller has to
    // be ready for null from a group.
    EXPECT_EQ(group.getOutport(0), nullptr);
    EXPECT_EQ(group.getOutport(3), nullptr);
    EXPECT_FALSE(group.hasMainTracks());
}

TEST(TrackGroupNodeTest, ChildTypesOutsideTheGroupsListsStopTheProcess) {
    TrackGroupNode group(nullptr, true, true);
    TrackNode track(nullptr, true, true);
    // EXPECT_DEATH runs its statement in a child process. Here in the parent nothing is added, so
    // a track on the stack and one group for the three checks will do.
    EXPECT_DEATH(group.addChildNode(3, &track, 0), "Illegal state: Unknown track type");
    // The accepted types depend on the operation: removing and clearing already refuse type 2,
    // with a message of their own, while adding is tried with 3.
    EXPECT_DEATH(group.removeChildNode(2, &track, 0), "Illegal state: verboten");
    EXPECT_DEATH(group.clearChildNodes(2), "Illegal state: verboten");
}

TEST(TrackGroupNodeTest, TheRootNodeBuildsTheDocumentsGroupAndClearsItsBuffers) {
    base::core::SmartPtr<mvr::core::MavroDocument> document = rootnodetest::newDocument(false);
    base::core::SmartPtr<pindra::core::ModelObject> group(mvr::core::TrackGroupClass::getInstance()->allocate());
    group->afterAllocation();
    for (pindra::core::PropertyDefinition* property : mvr::core::TrackGroupClass::getInstance()->getPropertyDefinitions())
        property->initWithDefaultInitialValue(group.get());
    group->initId(300);
    // Puts the group into the document through the relationship's definition. This has to come
    // before root->init(), which builds the group's node from what the document holds.
    static_cast<pindra::core::OneToOneRelationshipDefinition*>(
            mvr::core::MavroDocumentClass::getInstance()->getPropertyDefinition(base::core::String("track_group")))
            ->initValue(document.get(), group.get());
    base::core::SmartPtr<rootnodetest::RecordingDevice> device(new rootnodetest::RecordingDevice(2));
    // The engine is given a plain pointer to the device and the root node is built while the
    // engine exists. Declared in this order they are destroyed in reverse: root, engine, device.
    rootnodetest::TestEngine engine(device.get());
    std::unique_ptr<mvr::core::MavroDocumentNode> root(new mvr::core::MavroDocumentNode(document.get()));
    root->init();
    TrackGroupNode* node = root->getTrackGroupNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getDocumentNode(), root.get());
    EXPECT_EQ(node->getParentProcessable(), root.get());
    auto* track = new TrackNode(nullptr, true, true);
    // Added after init, so this track is not in the model. The root's message must find it through
    // the group node's children.
    node->addChildNode(TrackGroupNode::MAIN_TRACKS, track, 0);
    std::unique_ptr<engine::Arguments> none;
    // CLEAR_ALL_BUFFERS carries no arguments, so a null pointer is passed.
    root->onMessage(mvr::core::MavroDocumentNode::CLEAR_ALL_BUFFERS, none.get());
    EXPECT_EQ(track->getBufferClearCount(), 1);
    // Nothing is checked afterwards; the point is that a root with a group and a late track gets
    // through a chunk.
    root->processf(engine.context());
}

// A document whose top-level group holds a master track, a nested group (with a master track and a
// track of its own) and a track; each object's "active" as the case gives it. Nodes are built straight
// from the model objects, as the groups build them, before any group tells them its state.
struct ModelTree {
    struct Active {
        // In the order of the braces used in the cases below, and true where a case gives nothing,
        // so {} is a fully active tree. The track flag goes to topTrack alone; the masters and
        // innerTrack keep their model default.
        bool top = true, inner = true, track = true;
    };
    // Links the objects from the tracks up to the document, then sets the flags. Both must be
    // finished before a node is built, because a node here reads its state from the model when it
    // is constructed.
    explicit ModelTree(Active active) {
        modeltest::setOne(top.get(), "master_track", topMaster.get());
        modeltest::setOne(inner.get(), "master_track", innerMaster.get());
        inner->doAddOwnedMainTrack(innerTrack.get(), 0);
        top->doAddOwnedMainTrack(inner.get(), 0);
        top->doAddOwnedMainTrack(topTrack.get(), 1);
        modeltest::setOne(document.get(), "track_group", top.get());
        top->doSetActive(active.top);
        inner->doSetActive(active.inner);
        topTrack->doSetActive(active.track);
    }
    static base::core::SmartPtr<Track> track() {
        return modeltest::withDefaults<Track>(mvr::core::TrackClass::getInstance());
    }
    static base::core::SmartPtr<TrackGroup> group() {
        return modeltest::withDefaults<TrackGroup>(mvr::core::TrackGroupClass::getInstance());
    }

    // The group() and track() calls give separate objects for each member. They are held by smart
    // pointers for the life of the tree, so nodes built on them must go first.
    base::core::SmartPtr<mvr::core::MavroDocument> document = rootnodetest::newDocument(false);
    base::core::SmartPtr<TrackGroup> top = group(), inner = group();
    base::core::SmartPtr<Track> topMaster = track(), topTrack = track(), innerMaster = track(), innerTrack = track();
};

TEST(TrackOrTrackGroupNodeTest, TheFlagsComeFromTheEnclosingGroupsAtConstruction) {
    // The order matters: the groups come first, and the four tracks follow in the order of the
    // tracks array in the loop, which is indexed by the distance from TOP_MASTER. INNER_TRACK is 5
    // - 2 = 3, the last entry.
    enum Object { TOP, INNER, TOP_MASTER, TOP_TRACK, INNER_MASTER, INNER_TRACK };
    struct Case {
        char const* what;
        ModelTree::Active active;
        Object object;
        // The expected isActive, isParentActive and isMasterTrack. The first is the object's own
        // flag, the second covers the groups around it, so an inactive group has own false but
        // enclosing true.
        bool own, enclosing, master;
    };
    // Enclosing means every group above: innerTrack expects false when just the top group is off,
    // although its direct group is on. Master is true in a single row, the master of the active
    // top group; the same track under an inactive top group expects false, as does the master of a
    // nested group.
    Case const cases[] = {
        {"master of an inactive top group", {false, true, true}, TOP_MASTER, true, false, false},
        {"track directly in an inactive top group", {false, true, true}, TOP_TRACK, true, false, false},
        {"track in a nested group under an inactive top group", {false, true, true}, INNER_TRACK, true, false, false},
        {"nested group under an inactive top group", {false, true, true}, INNER, true, false, false},
        {"inactive top group itself", {false, true, true}, TOP, false, true, false},
        {"track in an inactive nested group", {true, false, true}, INNER_TRACK, true, false, false},
        {"inactive nested group itself", {true, false, true}, INNER, false, true, false},
        {"master of the active top group", {}, TOP_MASTER, true, true, true},
        {"other track of the active top group", {}, TOP_TRACK, true, true, false},
        {"inactive track of the active top group", {true, true, false}, TOP_TRACK, false, true, false},
        {"master of a nested group", {}, INNER_MASTER, true, true, false},
        {"track of a nested group", {}, INNER_TRACK, true, true, false},
        {"nested group", {}, INNER, true, true, false},
        {"top group", {}, TOP, true, true, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh tree for each case, declared before the node so that the node is destroyed while
        // its model object still exists.
        ModelTree tree(c.active);
        std::unique_ptr<mvr::core::TrackOrTrackGroupNode> node;
        if (c.object == TOP || c.object == INNER) {
            // The constructor with just the model object has to work out the flags itself; no
            // parent node exists here that could supply them.
            node.reset(new TrackGroupNode(c.object == TOP ? tree.top.get() : tree.inner.get()));
        } else {
            Track* const tracks[] = {tree.topMaster.get(), tree.topTrack.get(), tree.innerMaster.get(),
                                     tree.innerTrack.get()};
            node.reset(new TrackNode(tracks[c.object - TOP_MASTER]));
        }
        EXPECT_EQ(node->isActive(), c.own);
        EXPECT_EQ(node->isParentActive(), c.enclosing);
        EXPECT_EQ(node->isMasterTrack(), c.master);
    }
}

TEST(TrackOrTrackGroupNodeTest, AGroupOutsideTheDocumentHasNoMasterTrack) {
    base::core::SmartPtr<TrackGroup> group = ModelTree::group();
    base::core::SmartPtr<Track> master = ModelTree::track();
    // The group is linked to its master but to no document. Being a group's master is thus not
    // enough for isMasterTrack, while the enclosing state is still taken from the group, which is
    // active by default.
    modeltest::setOne(group.get(), "master_track", master.get());
    TrackNode node(master.get());
    EXPECT_FALSE(node.isMasterTrack()) << "the master of a group that is not the document's";
    EXPECT_TRUE(node.isParentActive());
}

} // namespace
