// The script and the tree it shapes, in process: designators, values by the member's type, and the
// errors that name the script line.
#include "pindra/core/ByteArrayAttributeDefinition.h"
#include "pindra/core/ModelObject.h"
#include "src/main/model-cpp/engine_configuration/EngineConfiguration.h"
#include "test/standin/ModelTree.h"
#include "test/standin/ServedTrees.h"
#include "test/standin/RequestText.h"
#include "test/standin/Script.h"
#include "test/standin/ScriptError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using mvr::engine_configuration::EngineConfiguration;

// Gives the short name, such as engine_configuration, where getFullName would put the model's name
// in front. The object must not be null. The callers can rely on that because find throws for an
// unknown designator instead of returning null.
std::string className(pindra::core::ModelObject* object) {
    return object->getDefinition()->getName().getStdString();
}

// Turns a failure into text that a table can hold. Parsing and building share one try block, so a
// case need not say which of the two stages refused its script. Document 5 is served beside the
// configuration, so scripts may shape document:5, while document:6 counts as not served.
std::string buildError(std::string const& script) {
    standin::ServedTrees trees({5});
    try {
        standin::Script::parse(script).buildTrees(trees);
    } catch (standin::ScriptError const& e) {
        return e.getMessage().getStdString();
    }
    return "no error";
}

// Covers the ways to point at an object within one tree: the word root, # with an id, @ with a
// name given in an add step, a dotted path of members, and a path with an index into a list.
TEST(ScriptTest, DesignatorsFindTheObjectsOfTheTree) {
    standin::ServedTrees trees({});
    // The two adds fix the order of the list: the object named dummy gets index 0 and the nameless
    // one index 1. The index cases below depend on that order.
    standin::Script::parse("add preferences.audio_preferences configured_audio_host_apis dummy_audio_host_api dummy\n"
                           "add preferences.audio_preferences configured_audio_host_apis alsa_audio_host_api\n")
        .buildTrees(trees);
    standin::ModelTree& tree = trees.getConfiguration();
    struct Case {
        std::string designator;
        std::string className;
    };
    // root and #1 are one object, and so are @dummy and the path ending in [0]. They are listed
    // separately because each goes through a different form of designator.
    std::vector<Case> const cases = {
        {"root", "engine_configuration"},
        {"#1", "engine_configuration"},
        {"preferences", "preferences"},
        {"preferences.audio_preferences", "audio_preferences"},
        {"preferences.midi_preferences", "midi_preferences"},
        {"drevano_settings", "drevano_settings"},
        {"@dummy", "dummy_audio_host_api"},
        {"preferences.audio_preferences.configured_audio_host_apis[0]", "dummy_audio_host_api"},
        {"preferences.audio_preferences.configured_audio_host_apis[1]", "alsa_audio_host_api"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(className(tree.find(c.designator)), c.className) << c.designator;
    // One miss for each form: an unknown name, an unused id, an unknown member, index 2 in a list
    // of two, and an id that is not a number. Each must throw, so a caller never goes on with a
    // null object.
    for (char const* missing : {"@nobody", "#999", "preferences.nothing",
                                       "preferences.audio_preferences.configured_audio_host_apis[2]", "#x"})
        EXPECT_THROW(tree.find(missing), standin::ScriptError) << missing;
}

// Here the search spans the configuration and two documents. The result carries the label of the
// tree, the tree itself and the object, because an object alone does not tell which connection it
// belongs to.
TEST(ScriptTest, DesignatorsReachIntoTheServedDocuments) {
    // The root of document n has the id n times 100000 plus 1, so 500001 for 5 and 700001 for 7.
    // An id therefore tells its document, and #600001 further down finds nothing because document
    // 6 is not served.
    standin::ServedTrees trees({5, 7});
    standin::Script::parse("add document:7.track_group settings component_settings settings7\n"
                           "add preferences.audio_preferences configured_audio_host_apis dummy_audio_host_api dummy\n")
        .buildTrees(trees);
    // The id is read back from the tree, so the # case below holds whatever number the new object
    // was given.
    std::string settings = std::to_string(trees.findDocument(7)->find("@settings7")->getManagedObjectId());
    struct Case {
        std::string designator;
        std::string label;
        std::string className;
    };
    // A path without a document prefix starts at the configuration, and so does root. Names and
    // ids need no prefix even for an object in a document: @settings7 and its id both lead to
    // document:7. The name @root stays with the configuration although three trees have a root.
    std::vector<Case> const cases = {
        {"document:5", "document:5", "mavro_document"},
        {"document:7", "document:7", "mavro_document"},
        {"document:5.metronome", "document:5", "metronome"},
        {"document:7.track_group.settings", "document:7", "component_settings"},
        {"#500001", "document:5", "mavro_document"},
        {"#700001", "document:7", "mavro_document"},
        {"#" + settings, "document:7", "component_settings"},
        {"@settings7", "document:7", "component_settings"},
        {"@dummy", "config", "dummy_audio_host_api"},
        {"#1", "config", "engine_configuration"},
        {"root", "config", "engine_configuration"},
        {"@root", "config", "engine_configuration"},
        {"preferences", "config", "preferences"},
    };
    for (Case const& c : cases) {
        standin::ServedTrees::Found found = trees.find(c.designator);
        EXPECT_EQ(found.label, c.label) << c.designator;
        EXPECT_EQ(className(found.object), c.className) << c.designator;
        // The returned tree has to be the owner of the object. Looking the id up there must give
        // the same pointer, which an equal object of another tree would not.
        EXPECT_EQ(found.tree->findById(found.object->getManagedObjectId()), found.object) << c.designator;
    }
    // The first three differ in where they fail: a well-formed number that is not served, no
    // number, and a word in its place. document:5.nothing gets as far as the document and fails on
    // the member.
    for (char const* missing : {"document:6", "document:", "document:x", "document:5.nothing", "#600001", "@nobody"})
        EXPECT_THROW(trees.find(missing), standin::ScriptError) << missing;
}

// The kind of request follows from the definition of the member, not from the look of the value:
// -1 becomes an int32 request for one member, and 4294967296 an int64 request for another. Each
// call also stores the value in the tree, so the cases work on one changing tree.
TEST(ScriptTest, ChangeRequestsTakeTheMembersType) {
    // A tree made without arguments is an engine configuration with root id 1, which the cases and
    // the cast further down rely on.
    standin::ModelTree tree;
    // The pointer cases need a target of a fitting class, so the host is added before any request
    // is made.
    tree.add(tree.find("preferences.audio_preferences"), "configured_audio_host_apis", "dummy_audio_host_api", "dummy");
    std::string dummy = std::to_string(tree.find("@dummy")->getManagedObjectId());
    std::string audio = std::to_string(tree.find("preferences.audio_preferences")->getManagedObjectId());
    std::string drevano = std::to_string(tree.find("drevano_settings")->getManagedObjectId());
    // describeMessage gets at the objects behind the ids through this function. It holds the tree
    // by reference and must not outlive it.
    auto lookup = [&tree](int32_t id) { return tree.findById(id); };
    struct Case {
        std::string object;
        std::string member;
        std::string value;
        std::string request;
    };
    // 4294967296 is 2 to the power of 32, the first value that needs more than 32 bits unsigned,
    // so a narrower path would lose it. 7.5 has an exact binary form and prints back unchanged.
    // Two quotes write an empty string in a script. null leads to a request class of its own,
    // which has no to_object_id.
    std::vector<Case> const cases = {
        {"root", "active_document_service_id", "-1",
         "int32_value_change_request object=1 member=active_document_service_id value=-1"},
        {"root", "should_debug_plugin_host", "true",
         "bool_value_change_request object=1 member=should_debug_plugin_host value=true"},
        {"root", "native_parent_window_handle", "4294967296",
         "int64_value_change_request object=1 member=native_parent_window_handle value=4294967296"},
        {"root", "plugin_host_executable_64", "\"\"",
         "string_value_change_request object=1 member=plugin_host_executable_64 value=\"\""},
        {"drevano_settings", "fade_ms", "7.5",
         "double_value_change_request object=" + drevano + " member=fade_ms value=7.5"},
        {"preferences.audio_preferences", "selected_audio_host_api", "@dummy",
         "set_pointer_value_to_object_change_request object=" + audio + " member=selected_audio_host_api to_object_id=" +
             dummy},
        {"preferences.audio_preferences", "selected_audio_host_api", "null",
         "set_pointer_value_to_null_change_request object=" + audio + " member=selected_audio_host_api"},
    };
    for (Case const& c : cases) {
        base::core::SmartPtr<pindra::core::ModelObject> request =
            tree.makeChangeRequest(tree.find(c.object), c.member, c.value);
        EXPECT_EQ(standin::describeMessage(request.get(), lookup), c.request) << c.member;
    }
    // The sent value is stored too, for a later login.
    tree.makeChangeRequest(tree.find("root"), "active_document_service_id", "5");
    // The first case of the loop stored -1 in this member, so reading 5 shows that the later call
    // replaced it.
    EXPECT_EQ(static_cast<EngineConfiguration*>(tree.getRoot())->getActiveDocumentServiceId(), 5);
    // The temporary smart pointer lives until the end of the full expression, so the raw pointer
    // from get stays valid while the message is described.
    EXPECT_EQ(standin::describeMessage(tree.makeInvocation(tree.find("root"), "crash_engine").get(), lookup),
              "invoke_operation_request object=1 member=crash_engine arguments=[]");
    // Arguments are typed by the operation's parameters; a wrong number or an unreadable value is refused.
    EXPECT_EQ(standin::describeMessage(
                  tree.makeInvocation(tree.find("root"), "engine_opened_audio_device", {"48000", "512"}).get(), lookup),
              "invoke_operation_request object=1 member=engine_opened_audio_device "
              "arguments=[int32:48000,int32:512]");
    // Two parameters are expected. The lists have none, one, three, and the right number with a
    // word that is no integer.
    std::vector<std::vector<std::string>> const refused = {{}, {"48000"}, {"48000", "512", "1"}, {"48000", "many"}};
    // The sizes 0, 1, 3 and 2 all differ, so the size printed on a failure is enough to tell which
    // list was accepted.
    for (auto const& arguments : refused)
        EXPECT_THROW(tree.makeInvocation(tree.find("root"), "engine_opened_audio_device", arguments),
                     standin::ScriptError)
            << arguments.size();
}

TEST(ScriptTest, ReferencesJoinListsAndByteArraysTakeHexDigits) {
    standin::ServedTrees trees({5});
    // The add has to come first, since it defines the name that both init lines use. The digits
    // 0001 are read in pairs and give the two bytes 0 and 1. An init on a list of references
    // appends to it instead of replacing a value.
    standin::Script::parse("add document:5 engine_hardware_audio_destinations engine_hardware_audio_destination bus\n"
                           "init @bus channel_routing 0001\n"
                           "init @bus sources document:5.track_group.master_track.post_fader_source\n")
        .buildTrees(trees);
    standin::ModelTree& tree = *trees.findDocument(5);
    pindra::core::ModelObject* bus = tree.find("@bus");
    pindra::core::ModelObject* master = tree.find("track_group.master_track.post_fader_source");
    // This tree accepts its own document prefix as well as the bare path used for the line above,
    // so a designator can be taken over from a script as it is.
    pindra::core::ModelObject* click = tree.find("document:5.metronome.output");
    auto* sources = bus->getDefinition()->getRelationshipDefinition(base::core::String("sources"));
    // The cast gives null when the member is missing or is no byte array, and the assertion below
    // then ends the test before the pointer is used.
    auto* routing = dynamic_cast<pindra::core::ByteArrayAttributeDefinition*>(
        bus->getDefinition()->getMemberDefinition(base::core::String("channel_routing")));
    ASSERT_NE(sources, nullptr);
    ASSERT_NE(routing, nullptr);
    EXPECT_EQ(*routing->getFieldPointer(bus), (std::vector<unsigned char>{0, 1}));
    // This must stop the test on a mismatch, because the next line reads index 0.
    ASSERT_EQ(sources->getCount(bus), 1u);
    // Comparing pointers shows that the list refers to the object already in the tree and holds no
    // copy.
    EXPECT_EQ(sources->getValueAt(bus, 0), master);

    // During the run an insert by id at the list's end, stored as well; a byte array as its change request.
    auto lookup = [&tree](int32_t id) { return tree.findById(id); };
    std::string const busId = std::to_string(bus->getManagedObjectId());
    // The list had one entry, so the end is index 1. The request carries the id of the target, not
    // its data, because the other side already has that object.
    EXPECT_EQ(standin::describeMessage(tree.makeInsertRequest(bus, "sources", "document:5.metronome.output").get(),
                                       lookup),
              "insert_item_with_id_change_request object=" + busId + " member=sources insert_index=1 object_id_to_insert=" +
                  std::to_string(click->getManagedObjectId()));
    ASSERT_EQ(sources->getCount(bus), 2u);
    EXPECT_EQ(sources->getValueAt(bus, 1), click);
    // A removal from the list of references, reported and not applied.
    EXPECT_EQ(standin::describeMessage(tree.makeDeleteRequest(bus, "sources", "1", false).get(), lookup),
              "remove_item_change_request object=" + busId + " member=sources index_to_remove=1");
    // The last argument of makeDeleteRequest was false, so the list keeps its two entries although
    // the request names index 1.
    ASSERT_EQ(sources->getCount(bus), 2u);
    EXPECT_EQ(standin::describeMessage(tree.makeChangeRequest(bus, "channel_routing", "0203").get(), lookup),
              "byte_array_value_change_request object=" + busId + " member=channel_routing value=bytes:0203");
    EXPECT_EQ(*routing->getFieldPointer(bus), (std::vector<unsigned char>{2, 3}));

    struct Case {
        std::string object, list, target, error;
    };
    // In order: a target of the wrong class, a member that is no list, an unknown member, an
    // unknown target, and a list that owns its entries. In the last case root is the document,
    // because the search runs in that document's own tree. An owning list takes new objects
    // through add, and a reference to an existing one is refused.
    std::vector<Case> const refused = {
        {"@bus", "sources", "@bus", "@bus does not fit sources"},
        {"@bus", "channel_routing", "@bus", "channel_routing is no list"},
        {"@bus", "no_such_list", "@bus", "class engine_hardware_audio_destination has no member no_such_list"},
        {"@bus", "sources", "@nobody", "no object @nobody"},
        {"root", "engine_hardware_audio_destinations", "@bus",
         "engine_hardware_audio_destinations holds its own objects; add one instead"},
    };
    for (Case const& c : refused) {
        // The tree throws these messages without a script line in front, as no script is involved.
        // Both find and makeInsertRequest are inside the try, because the object may be refused as
        // well as the target.
        try {
            tree.makeInsertRequest(tree.find(c.object), c.list, c.target);
            ADD_FAILURE() << c.list << " " << c.target;
        } catch (standin::ScriptError const& e) {
            EXPECT_EQ(e.getMessage().getStdString(), c.error);
        }
    }
    // A list cannot be set like a single value. The count afterwards covers this call and the
    // refusals above: none of them left an entry behind.
    EXPECT_THROW(tree.makeChangeRequest(bus, "sources", "document:5.metronome.output"), standin::ScriptError);
    EXPECT_EQ(sources->getCount(bus), 2u);
}

TEST(ScriptTest, ErrorsNameTheLine) {
    struct Case {
        std::string script;
        std::string error;
    };
    std::vector<Case> const cases = {
        {"# a comment\n\nfly away\n", "script line 3: unknown command fly"},
        {"set root\n", "script line 1: set needs more words"},
        {"init root active_document_service_id many\n", "script line 1: not an integer in range: many"},
        {"init root should_debug_plugin_host yes\n", "script line 1: not true or false: yes"},
        {"init root preferences null\n", "script line 1: preferences holds its own object; add one instead"},
        {"add root preferences dummy_audio_host_api\n", "script line 1: dummy_audio_host_api does not fit preferences"},
        {"add preferences.audio_preferences configured_audio_host_apis audio_host_api\n",
         "script line 1: class audio_host_api is abstract"},
        {"add preferences.audio_preferences configured_audio_host_apis no_such_class\n",
         "script line 1: no model class no_such_class"},
        {"add preferences.audio_preferences configured_audio_host_apis dummy_audio_host_api x\n"
         "add preferences.audio_preferences configured_audio_host_apis dummy_audio_host_api x\n",
         "script line 2: the name x is taken"},
        {"wait LOGIN config\nset root active_document_service_id 5\n", "no error"},
        {"init document:5 project_dir_path /tmp/project\n", "no error"},
        {"add document:5 engine_hardware_audio_destinations engine_hardware_audio_destination bus\n"
         "init @bus channel_routing 012\n",
         "script line 2: not bytes in hex digits: 012"},
        {"add document:5 engine_hardware_audio_destinations engine_hardware_audio_destination bus\n"
         "init @bus channel_routing 0x\n",
         "script line 2: not bytes in hex digits: 0x"},
        {"add document:5 engine_hardware_audio_destinations engine_hardware_audio_destination bus\n"
         "init @bus channel_routing \"\"\n",
         "no error"},
        {"add document:5 engine_hardware_audio_destinations engine_hardware_audio_destination bus\n"
         "insert @bus sources\n",
         "script line 2: insert needs more words"},
        {"init document:6 project_dir_path /tmp/project\n", "script line 1: no document 6 is served"},
        {"add preferences.audio_preferences configured_audio_host_apis dummy_audio_host_api x\n"
         "add document:5.track_group settings component_settings x\n",
         "script line 2: the name x is taken"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(buildError(c.script), c.error) << c.script;
}

} // namespace
