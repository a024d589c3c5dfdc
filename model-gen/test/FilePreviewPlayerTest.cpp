// File preview players: the per-user settings node holds them and hands them the document node, a
// player that is not shown contributes nothing, and the preview transport runs its own timing (from
// 120 beats per minute) unless the preview follows the document's transport. The player's node builds
// its group's and transport's nodes in place, so that objects outliving it keep no link to them; a read
// preview transport makes its transport's "is_playing" reach the node.
#include "src/main/model-cpp/preview/FilePreviewPlayer.h"
#include "model-gen/mavro_core/FilePreviewPlayerClass.h"
#include "model-gen/mavro_core/PerUserEngineSettingsClass.h"
#include "model-gen/mavro_core/PreviewTrackGroupClass.h"
#include "model-gen/mavro_core/PreviewTransportClass.h"
#include "model-gen/mavro_core/TrackClass.h"
#include "model-gen/mavro_core/TransportClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/OneToOneRelationshipDefinition.h"
#include "pindra/core/ReadOptions.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/model-cpp/preview/FilePreviewPlayerNode.h"
#include "src/main/model-cpp/preview/PerUserEngineSettings.h"
#include "src/main/model-cpp/preview/PerUserEngineSettingsNode.h"
#include "src/main/model-cpp/preview/PreviewTrackGroup.h"
#include "src/main/model-cpp/preview/PreviewTransport.h"
#include "src/main/model-cpp/preview/PreviewTransportNode.h"
#include "src/main/model-cpp/track/Track.h"
#include "src/main/model-cpp/track/TrackNodes.h"
#include "src/main/model-cpp/transport/Transport.h"
#include "src/main/model-cpp/transport/TransportNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using modeltest::setOne;

using mvr::core::FilePreviewPlayerNode;
using mvr::core::PreviewTransportNode;

// A player whose track group has a master track and whose preview transport has its own transport.
struct Player {
    // Links the whole graph, with the shown and document-transport flags set, before the node
    // hierarchy is built, so that one call on the player finds its group and transport and builds
    // their nodes as well. With buildNode false the node stays null, and a test can choose when
    // the nodes come and who deletes them.
    explicit Player(bool shown, bool useDocumentTransport = false, bool buildNode = true) {
        modeltest::registeredModel();
        player = modeltest::withDefaults<mvr::core::FilePreviewPlayer>(mvr::core::FilePreviewPlayerClass::getInstance());
        player->doSetIsShown(shown);
        group = modeltest::withDefaults<mvr::core::PreviewTrackGroup>(mvr::core::PreviewTrackGroupClass::getInstance());
        master = modeltest::withDefaults<mvr::core::Track>(mvr::core::TrackClass::getInstance());
        setOne(group.get(), "master_track", master.get());
        transport = modeltest::withDefaults<mvr::core::PreviewTransport>(mvr::core::PreviewTransportClass::getInstance());
        transport->doSetUseDocumentTransport(useDocumentTransport);
        ownTransport = modeltest::withDefaults<mvr::core::Transport>(mvr::core::TransportClass::getInstance());
        setOne(transport.get(), "transport", ownTransport.get());
        setOne(player.get(), "preview_track_group", group.get());
        setOne(player.get(), "preview_transport", transport.get());
        if (buildNode)
            node = dynamic_cast<FilePreviewPlayerNode*>(player->createEngineObjectNodeHierarchy());
    }
    // The body runs before the members are destroyed, so the player and all it links to are still
    // alive while the node goes. A null node means that this struct owns none.
    ~Player() {
        if (node != nullptr)
            dropNode();
    }
    // Without a node manager the node is the test's to delete.
    void dropNode() {
        // The pointer is fetched first because the player forgets its node in
        // deleteEngineObjectNode, which leaves the memory for the delete that follows.
        if (mvr::core::EngineObjectNode* current = player->getNode()) {
            player->deleteEngineObjectNode();
            delete current;
        }
        // Keeps the destructor from dropping the node a second time when a test has already called
        // dropNode.
        node = nullptr;
    }
    // Hands the engine's context to the node as the document's context, so a returned component
    // with any other context runs on the preview's timing. The node must exist.
    std::vector<mvr::core::ComponentNodeWithChildren::ProcessableComponent> collect() {
        std::vector<mvr::core::ComponentNodeWithChildren::ProcessableComponent> list;
        node->collectProcessableComponents(engine.context(), list);
        return list;
    }

    // Declared first and therefore destroyed last, after the model objects below it.
    engine::test::TestEngine engine{128};
    base::core::SmartPtr<mvr::core::FilePreviewPlayer> player;
    base::core::SmartPtr<mvr::core::PreviewTrackGroup> group;
    base::core::SmartPtr<mvr::core::Track> master;
    base::core::SmartPtr<mvr::core::PreviewTransport> transport;
    base::core::SmartPtr<mvr::core::Transport> ownTransport;
    // Owned by this struct while it is not null, although the player object refers to the same
    // node.
    FilePreviewPlayerNode* node = nullptr;
};

// The hidden player has a group node with a master track, so its empty list comes from the shown
// flag and not from missing tracks.
TEST(FilePreviewPlayerTest, OnlyAShownPlayerContributesItsTracks) {
    Player hidden(false);
    ASSERT_NE(hidden.node, nullptr);
    ASSERT_NE(hidden.node->getTrackGroup(), nullptr);
    EXPECT_TRUE(hidden.node->getTrackGroup()->hasMasterTrack());
    EXPECT_TRUE(hidden.collect().empty());
    Player shown(true);
    auto list = shown.collect();
    ASSERT_EQ(list.size(), 1u);
    // The tracks run on the preview's own context.
    EXPECT_EQ(list[0].context, shown.node->getPreviewTransport()->getContext(shown.engine.context()));
    EXPECT_NE(list[0].context, shown.engine.context());
}

// The message goes straight to the node and the model's own flag stays false, so the node is seen
// to act on what it was last sent.
TEST(FilePreviewPlayerTest, ShownFollowsTheModel) {
    Player player(false);
    std::unique_ptr<engine::Arguments> on(engine::Arguments::createWithBool(true));
    player.node->onMessage(FilePreviewPlayerNode::SET_IS_SHOWN, on.get());
    EXPECT_TRUE(player.node->isShown());
    EXPECT_EQ(player.collect().size(), 1u);
}

TEST(FilePreviewPlayerTest, APreviewOnTheDocumentTransportUsesTheDocumentsContext) {
    Player player(true, true);
    PreviewTransportNode* transport = player.node->getPreviewTransport();
    ASSERT_NE(transport, nullptr);
    EXPECT_EQ(transport->getContext(player.engine.context()), player.engine.context());
    auto list = player.collect();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].context, player.engine.context());
}

TEST(FilePreviewPlayerTest, AFreshPreviewTransportStartsAtOneHundredTwentyBeatsPerMinute) {
    Player player(true);
    PreviewTransportNode* transport = player.node->getPreviewTransport();
    ASSERT_NE(transport->getTransport(), nullptr);
    // The tempo is read only after one chunk was processed, the step in which the preview's
    // transport fills its tempo array.
    transport->processf(player.engine.context());
    EXPECT_EQ(transport->getTransport()->getTempos()[0], 120.0);
}

// Takes ownership of the raw pointer. Used inside a call, the temporary lives until the end of the
// full statement, so the arguments outlast onMessage and are freed right after it.
std::unique_ptr<engine::Arguments> argument(engine::Arguments* arguments) {
    return std::unique_ptr<engine::Arguments>(arguments);
}

TEST(FilePreviewPlayerTest, TheVoiceCountMessageSetsTheNodesVoices) {
    Player player(true);
    // The values go down as well as up, so a node that only ever raised its voice count would fail
    // at 1.
    for (int voices : {4, 1, 16}) {
        player.node->onMessage(0x10000000, argument(engine::Arguments::createWithInt(voices)).get());
        EXPECT_EQ(player.node->getNumVoices(), voices);
        EXPECT_TRUE(player.node->isShown()) << "the shown flag is message 0's alone";
    }
}

TEST(FilePreviewPlayerTest, ChildChangesOfAnyTypeLeaveTheGroupAndTransport) {
    Player player(true);
    mvr::core::TrackGroupNode* group = player.node->getTrackGroup();
    PreviewTransportNode* transport = player.node->getPreviewTransport();
    // A node of no object, living on the stack: the player's node must neither keep nor delete it.
    mvr::core::EngineObjectNode stranger(nullptr);
    // Each type goes through an add, a remove and a clear, and the pointers are compared after all
    // three, so a slot replaced by one call or emptied by another shows up under the type traced.
    for (unsigned int type : {0u, 1u, 7u}) {
        SCOPED_TRACE(type);
        player.node->addChildNode(type, &stranger, 0);
        player.node->removeChildNode(type, &stranger, 0);
        player.node->clearChildNodes(type);
        EXPECT_EQ(player.node->getTrackGroup(), group);
        EXPECT_EQ(player.node->getPreviewTransport(), transport);
    }
    EXPECT_EQ(player.collect().size(), 1u);
}

TEST(FilePreviewPlayerTest, TheGroupAndTransportNodesGoWithThePlayersNode) {
    Player player(true);
    ASSERT_NE(player.node, nullptr);
    // The player's node built these nodes itself, yet each object has to know its own, and the
    // transport inside the preview transport is reached through two levels.
    EXPECT_EQ(player.group->getNode(), player.node->getTrackGroup());
    EXPECT_EQ(player.transport->getNode(), player.node->getPreviewTransport());
    EXPECT_EQ(player.ownTransport->getNode(), player.node->getPreviewTransport()->getTransport());
    player.dropNode();
    // The objects outlive the node and refer to none of the freed ones; each may be given a new node.
    EXPECT_FALSE(player.group->hasNode());
    EXPECT_FALSE(player.transport->hasNode());
    EXPECT_FALSE(player.ownTransport->hasNode());
    std::unique_ptr<mvr::core::EngineObjectNode> again(player.ownTransport->createEngineObjectNode());
    EXPECT_NE(again, nullptr);
    // Unlinks the object from the node that the unique_ptr still owns. That pointer was declared
    // after the player and so frees the node before the player's objects go.
    player.ownTransport->deleteEngineObjectNode();
}

TEST(FilePreviewPlayerTest, AGroupThatHadANodeKeepsIt) {
    Player player(true, false, false);
    // The group gets its node before the hierarchy is built, so the player's node has to take this
    // one over instead of building its own. The test keeps the ownership.
    std::unique_ptr<mvr::core::EngineObjectNode> groupNode(player.group->createEngineObjectNode());
    player.node = dynamic_cast<FilePreviewPlayerNode*>(player.player->createEngineObjectNodeHierarchy());
    ASSERT_NE(player.node, nullptr);
    EXPECT_EQ(player.node->getTrackGroup(), groupNode.get());
    player.dropNode();
    EXPECT_EQ(player.group->getNode(), groupNode.get()) << "not the player's to destroy";
    EXPECT_FALSE(player.transport->hasNode());
    // The group lets go of its node before the unique_ptr frees it at the end of the scope. The
    // player's node was dropped above, so the destructor has nothing left to do.
    player.group->deleteEngineObjectNode();
}

class PreviewTransportRead : public componenttest::NodeChangeFixture {};

// Both cases build the same pair of objects and differ only in the afterRead call, so any
// difference in what reaches the transport's node is due to it.
TEST_F(PreviewTransportRead, OnlyAReadPreviewTransportsTransportSendsIsPlaying) {
    struct Case {
        char const* what;
        bool read;
    };
    for (Case const& c : {Case{"its preview transport was read", true}, Case{"no preview transport was read", false}}) {
        SCOPED_TRACE(c.what);
        auto preview =
            modeltest::withDefaults<mvr::core::PreviewTransport>(mvr::core::PreviewTransportClass::getInstance());
        auto transport = modeltest::withDefaults<mvr::core::Transport>(mvr::core::TransportClass::getInstance());
        setOne(preview.get(), "transport", transport.get());
        // What the framework runs once the preview transport's members were read.
        if (c.read)
            preview->afterRead(pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
        // Asked before any node exists: the mark is kept on the transport object, in time for the
        // later change of the playing flag.
        EXPECT_EQ(transport->isPreviewPlayerTransport(), c.read);
        std::unique_ptr<mvr::core::TransportNode> node;
        change([&] { node.reset(dynamic_cast<mvr::core::TransportNode*>(transport->createEngineObjectNode())); });
        ASSERT_NE(node, nullptr);
        change([&] { transport->doSetIsPlaying(true); });
        EXPECT_TRUE(transport->getIsPlaying()) << "stored either way";
        EXPECT_EQ(node->isPlaying(), c.read) << "message 9 only for a preview's transport";
        // The object drops its link first, then the test frees the node it owns.
        transport->deleteEngineObjectNode();
        node.reset();
    }
}

class PerUserSettings : public componenttest::NodeChangeFixture {};

TEST_F(PerUserSettings, ClearingThePlayersRemovesEachFromTheNodeFirst) {
    modeltest::registeredModel();
    auto settings = modeltest::withDefaults<mvr::core::PerUserEngineSettings>(
            mvr::core::PerUserEngineSettingsClass::getInstance());
    // Their nodes come with the settings' node manager; the settings' node deletes them.
    Player first(true, false, false);
    // The last argument leaves the struct's node null, so its destructor does not delete a node
    // that the settings' node is to delete.
    Player second(false, false, false);
    mvr::core::PerUserEngineSettingsNode* node = nullptr;
    change([&] {
        node = dynamic_cast<mvr::core::PerUserEngineSettingsNode*>(settings->createEngineObjectNodeHierarchy());
    });
    ASSERT_NE(node, nullptr);
    // The players are added when the settings already have a node, so the change itself must give
    // each player a node and put it into the list at its index.
    change([&] {
        settings->doAddFilePreviewPlayer(first.player.get(), 0);
        settings->doAddFilePreviewPlayer(second.player.get(), 1);
    });
    ASSERT_EQ(node->getPlayerCount(), 2u);
    EXPECT_EQ(node->getPlayerAt(0), first.player->getNode());
    change([&] { settings->doClearFilePreviewPlayers(); });
    EXPECT_EQ(node->getPlayerCount(), 0u);
    EXPECT_EQ(settings->getFilePreviewPlayerCount(), 0u);
    // The removed players' nodes go back when their players retire them.
    change([&] {
        // The players give up their nodes before the settings do, while the settings' node is
        // still there to take them back.
        first.player->deleteEngineObjectNode();
        second.player->deleteEngineObjectNode();
        settings->deleteEngineObjectNode();
    });
    // Runs the idle work that is left after the last change, before the fixture and the players
    // are torn down.
    idle();
}

} // namespace
