// The trees the stand-in hands out at login, in process: read back by the engine's own reading rules
// (all properties, required members present), with the ids of their ranges.
#include "test/standin/ModelTree.h"
#include "pindra/core/PropertyDefinitionFilters.h"
#include "pindra/core/ReadOptions.h"
#include "pindra/core/RelationshipDefinition.h"
#include "src/main/model-cpp/requests/InsertItemFromDataChangeRequest.h"
#include "src/main/model-cpp/requests/Int32ArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/SetPointerValueFromDataChangeRequest.h"
#include "test/standin/ScriptError.h"
#include "test/standin/ServedTrees.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;
using pindra::core::ModelObject;

SmartPtr<ModelObject> readBack(standin::ModelTree const& tree) {
    try {
        return standin::ModelTree::engineModel()->readObject(tree.encode(), pindra::core::ReadOptions::ALL_PROPERTIES);
    } catch (base::core::Exception const& e) {
        ADD_FAILURE() << e.getMessage().getStdString();
        return nullptr;
    }
}

// Every object id of the listing, from "<id> <class> <path>".
std::vector<int32_t> listedIds(standin::ModelTree const& tree) {
    std::vector<int32_t> ids;
    for (std::string const& line : tree.describe())
        ids.push_back(std::stoi(line.substr(0, line.find(' '))));
    return ids;
}

TEST(ModelTreeTest, DocumentsReadBackWithTheFirstIdOfTheirRange) {
    struct Case {
        int32_t documentId;
        int32_t rootId;
    };
    std::vector<Case> const cases = {
        {1, 100001},
        {5, 500001},
        {standin::ModelTree::MAX_DOCUMENT_ID, 2147300001},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.documentId);
        std::unique_ptr<standin::ModelTree> tree = standin::ModelTree::makeDocument(c.documentId);
        SmartPtr<ModelObject> root = readBack(*tree);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->getDefinition()->getFullName().getStdString(), "mavro_core.mavro_document");
        EXPECT_EQ(root->getManagedObjectId(), c.rootId);
        std::vector<int32_t> ids = listedIds(*tree);
        ASSERT_FALSE(ids.empty());
        EXPECT_EQ(ids.front(), c.rootId);
        for (int32_t id : ids) {
            EXPECT_GE(id, c.rootId);
            EXPECT_LT(id, c.rootId + standin::ModelTree::ID_RANGE_SIZE - 1);
        }
    }
}

TEST(ModelTreeTest, DocumentIdsWithoutAWholeRangeAreRefused) {
    for (int32_t id : {0, -1, standin::ModelTree::MAX_DOCUMENT_ID + 1, INT32_MAX})
        EXPECT_THROW(standin::ModelTree::makeDocument(id), standin::ScriptError) << id;
}

TEST(ModelTreeTest, RequiredSharedReferenceGetsAnObjectListedOnce) {
    std::unique_ptr<standin::ModelTree> tree = standin::ModelTree::makeDocument(5);
    std::vector<std::string> lines = tree->describe();
    // The transport is only referenced (shared) by the document: it is made for the reference, sent
    // where it is referenced, and listed there.
    EXPECT_EQ(lines.front(), "500001 mavro_document root");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "500002 transport transport"), 1);
    std::set<std::string> unique(lines.begin(), lines.end());
    EXPECT_EQ(unique.size(), lines.size());
    SmartPtr<ModelObject> root = readBack(*tree);
    ASSERT_NE(root, nullptr);
    pindra::core::RelationshipDefinition* transport =
        root->getDefinition()->getRelationshipDefinition(base::core::String("transport"));
    ASSERT_NE(transport, nullptr);
    ASSERT_NE(transport->getValueAt(root.get(), 0), nullptr);
    EXPECT_EQ(transport->getValueAt(root.get(), 0)->getManagedObjectId(), 500002);
}

// The transport requires a tonal space, an abstract class: the tree holds its concrete subclass. A
// rendering sub-task requires a weak source object, which the tree cannot make: it stays empty until the
// script names one, and the document then reads back with it.
TEST(ModelTreeTest, RequiredAbstractMembersGetAConcreteObjectAndWeakOnesWaitForTheScript) {
    std::unique_ptr<standin::ModelTree> tree = standin::ModelTree::makeDocument(5);
    std::vector<std::string> lines = tree->describe();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](std::string const& line) {
                                return line.find(" twelve_tone_space transport.tonal_space") != std::string::npos;
                            }),
              1);

    ModelObject* bus =
        tree->add(tree->getRoot(), "engine_hardware_audio_destinations", "engine_hardware_audio_destination", "bus");
    ModelObject* task = tree->add(tree->getRoot(), "queued_rendering_tasks", "rendering_task", "bounce");
    ModelObject* subTask = tree->add(task, "sub_tasks", "audio_rendering_sub_task", "file");
    pindra::core::RelationshipDefinition* source =
        subTask->getDefinition()->getRelationshipDefinition(base::core::String("source_object"));
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->getValueAt(subTask, 0), nullptr);
    tree->initMember(subTask, "source_object", "@bus");
    EXPECT_EQ(source->getValueAt(subTask, 0), bus);
    EXPECT_NE(readBack(*tree), nullptr);
}

TEST(ModelTreeTest, AnObjectAddedToAFilledOneToOneReferenceReplacesTheOneMadeBefore) {
    std::unique_ptr<standin::ModelTree> tree = standin::ModelTree::makeDocument(5);
    ModelObject* made = tree->find("metronome");
    ASSERT_NE(made, nullptr);
    int32_t const madeId = made->getManagedObjectId();
    ModelObject* added = tree->add(tree->getRoot(), "metronome", "metronome", "click");
    EXPECT_EQ(tree->find("metronome"), added);
    EXPECT_EQ(tree->find("@click"), added);
    EXPECT_EQ(tree->findById(madeId), nullptr);
    std::vector<int32_t> const ids = listedIds(*tree);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), madeId), 0);
    EXPECT_NE(readBack(*tree), nullptr);
}

// The engine's reading of a request's data: references beyond the object go by id.
class ByIdReadOptions final : public pindra::core::ReadOptions {
public:
    explicit ByIdReadOptions(standin::ModelTree const& tree)
        : ReadOptions(pindra::core::PropertyDefinitionFilters::ALL_PROPERTIES), mTree(tree) {
        allocatedOnStack();
    }
    ModelObject* resolveExternalObjectReference(pindra::core::RelationshipDefinition*,
                                                base::core::String key) const override {
        return mTree.findById(std::stoi(key.getStdString()));
    }

private:
    standin::ModelTree const& mTree;
};

// A launch put into a track's own queued action during the run, and a lane created in its list: the new
// objects and their settings go in the data, the launcher clip and the volume they name (already the
// engine's) by their ids. Settings without '=' or a member name and
// members the class lacks are refused, and so are a weak reference and a list.
TEST(ModelTreeTest, PutAndCreatedObjectsCarryTheirSettingsAndNameWhatTheyDoNotHoldById) {
    std::unique_ptr<standin::ModelTree> tree = standin::ModelTree::makeDocument(5);
    ModelObject* track = tree->add(tree->find("track_group"), "owned_main_tracks", "track", "t");
    ModelObject* slot =
        tree->add(tree->find("track_group.owned_main_tracks[0].matrix_slots"), "slots", "matrix_slot", "slot");
    ModelObject* clip = tree->add(slot, "clip", "audio_note_clip_event", "clip");
    SmartPtr<ModelObject> request = tree->makePutRequest(
        track, "queued_matrix_action", "launch_clip_quantized_queued_matrix_action", "launch", {"clip=@clip"});
    auto const* put = dynamic_cast<pindra::protocol::SetPointerValueFromDataChangeRequest const*>(request.get());
    ASSERT_NE(put, nullptr);
    EXPECT_EQ(put->getObjectId(), track->getManagedObjectId());
    ByIdReadOptions options(*tree);
    SmartPtr<ModelObject> action = standin::ModelTree::engineModel()->readObject(put->getObjectData(), &options);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->getManagedObjectId(), tree->find("@launch")->getManagedObjectId());
    EXPECT_EQ(
        action->getDefinition()->getRelationshipDefinition(base::core::String("clip"))->getValueAt(action.get(), 0),
        clip);

    for (std::vector<std::string> const& settings :
         std::vector<std::vector<std::string>>{{"clip"}, {"=@clip"}, {"nothing=1"}})
        EXPECT_THROW(
            tree->makePutRequest(track, "queued_matrix_action", "stop_track_queued_matrix_action", "", settings),
            standin::ScriptError)
            << settings[0];
    // A created lane with its setting: the volume it names goes by id.
    SmartPtr<ModelObject> create =
        tree->makeCreateRequest(track, "automation_lanes", "permanent_automation_lane", "lane",
                                {"value_atom=track_group.owned_main_tracks[0].mixer.volume"});
    auto const* insert = dynamic_cast<pindra::protocol::InsertItemFromDataChangeRequest const*>(create.get());
    ASSERT_NE(insert, nullptr);
    SmartPtr<ModelObject> lane = standin::ModelTree::engineModel()->readObject(insert->getObjectData(), &options);
    ASSERT_NE(lane, nullptr);
    EXPECT_EQ(
        lane->getDefinition()->getRelationshipDefinition(base::core::String("value_atom"))->getValueAt(lane.get(), 0),
        tree->find("track_group.owned_main_tracks[0].mixer.volume"));

    EXPECT_THROW(tree->makePutRequest(tree->find("@lane"), "value_atom", "decimal_value_atom", "", {}),
                 standin::ScriptError);
    EXPECT_THROW(tree->makePutRequest(track, "automation_lanes", "permanent_automation_lane", "", {}),
                 standin::ScriptError);
}

// A prime location's block ranges: integers separated by commas, in the tree and in a change request.
TEST(ModelTreeTest, IntegerArraysAreIntegersSeparatedByCommas) {
    std::unique_ptr<standin::ModelTree> tree = standin::ModelTree::makeDocument(5);
    ModelObject* prime =
        tree->add(tree->find("media_manager"), "prime_locations", "sample_reference_prime_location", "prime");
    tree->initMember(prime, "local_playback_path", "/tmp/a.wav");
    tree->initMember(prime, "interleaved_block_ranges", "0,6");
    SmartPtr<ModelObject> root = readBack(*tree);
    ASSERT_NE(root, nullptr);
    std::vector<std::string> const listing = tree->describe();
    EXPECT_TRUE(std::any_of(listing.begin(), listing.end(), [](std::string const& line) {
        return line.find("sample_reference_prime_location") != std::string::npos;
    }));
    struct Case {
        char const* text;
        std::vector<int32_t> values;
    };
    for (Case const& c :
         std::vector<Case>{{"3", {3}}, {"0,6,8,9", {0, 6, 8, 9}}, {"-1,2147483647", {-1, 2147483647}}, {"\"\"", {}}}) {
        SmartPtr<ModelObject> request = tree->makeChangeRequest(prime, "interleaved_block_ranges", c.text);
        auto const* change = dynamic_cast<pindra::protocol::Int32ArrayValueChangeRequest const*>(request.get());
        ASSERT_NE(change, nullptr) << c.text;
        EXPECT_EQ(change->getValue(), c.values) << c.text;
    }
    for (char const* bad : {"0,", ",1", "1,,2", "a", "2147483648", "0;6"})
        EXPECT_THROW(tree->initMember(prime, "interleaved_block_ranges", bad), standin::ScriptError) << bad;
}

TEST(ModelTreeTest, ServedTreesListEveryTreeWithItsLabel) {
    standin::ServedTrees trees({7, 5, 7});
    std::vector<std::string> lines = trees.describe();
    auto position = [&lines](std::string const& line) {
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    EXPECT_EQ(lines.front(), "OBJECT 1 engine_configuration root");
    ASSERT_LT(position("OBJECT document:5 500001 mavro_document root"), static_cast<long>(lines.size()));
    ASSERT_LT(position("OBJECT document:7 700001 mavro_document root"), static_cast<long>(lines.size()));
    // Documents by id, each once.
    EXPECT_LT(position("OBJECT document:5 500001 mavro_document root"),
              position("OBJECT document:7 700001 mavro_document root"));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "OBJECT document:7 700001 mavro_document root"), 1);
    EXPECT_EQ(trees.findById(700001), trees.findDocument(7)->getRoot());
    EXPECT_EQ(trees.findById(1), trees.getConfiguration().getRoot());
    EXPECT_EQ(trees.findById(600001), nullptr);
}

} // namespace
