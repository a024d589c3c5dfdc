// The spine's generated classes as the wire sees them: member order with the transient flag, what the
// engine writes of an inport connection and what an all-properties read takes of one, the id 3595 kept by
// both the analysis atom's helper relationship and the helper's id, declared defaults given by the read
// rather than by allocation, and the framework's refusals on these classes.
#include "model-gen/mavro_core/AnalysisAtomClass.h"
#include "model-gen/mavro_core/AtomBase.h"
#include "model-gen/mavro_core/AtomClass.h"
#include "model-gen/mavro_core/ComponentClass.h"
#include "model-gen/mavro_core/ComponentSettingsBase.h"
#include "model-gen/mavro_core/ComponentSettingsClass.h"
#include "model-gen/mavro_core/ComponentWithChannelCountClass.h"
#include "model-gen/mavro_core/EngineAnalysisHelperClass.h"
#include "model-gen/mavro_core/EngineObjectClass.h"
#include "model-gen/mavro_core/EngineSharedMemoryHelperBase.h"
#include "model-gen/mavro_core/EngineSharedMemoryHelperClass.h"
#include "model-gen/mavro_core/GroupModuleClass.h"
#include "model-gen/mavro_core/InportConnectionBase.h"
#include "model-gen/mavro_core/InportConnectionClass.h"
#include "model-gen/mavro_core/RootGenericModuleBase.h"
#include "model-gen/mavro_core/SharedMemoryAnalysisAtomClass.h"
#include "model-gen/mavro_core/SharedResourceAtomClass.h"
#include "model-gen/mavro_core/SumAtomClass.h"
#include "model-gen/mavro_core/VuMeterAtomClass.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/MissingPropertyException.h"
#include "pindra/core/OneToOneRelationshipDefinition.h"
#include "pindra/core/PropertyDefinition.h"
#include "pindra/core/ReadOptions.h"
#include "pindra/core/WriteOptions.h"
#include "pindra/test/ScriptedObjectInput.h"
#include "src/main/model-cpp/component/ComponentSettings.h"
#include "src/main/model-cpp/component/GroupModule.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using pindra::core::ClassDefinition;

// "<id> <name>", with " transient" for a transient property; operations as "<id> <name> operation".
std::vector<std::string> wire(ClassDefinition* definition) {
    // Entries keep the order of getMemberDefinitions and are not sorted, so a reordered member
    // changes the result as surely as a renamed one.
    std::vector<std::string> members;
    for (auto const& member : definition->getMemberDefinitions()) {
        std::string entry = std::to_string(member->getId()) + " " + modeltest::text(member->getName());
        // The cast is null for a member that is not a property. Attributes and relationships both
        // pass it: "607 channel_count" and "3595 engine_analysis_helper transient" take this
        // branch, while 6382 on the component settings takes the other.
        if (auto const* property = dynamic_cast<pindra::core::PropertyDefinition const*>(member.get()))
            entry += property->isTransient() ? " transient" : "";
        else
            entry += " operation";
        members.push_back(entry);
    }
    return members;
}

// Whole vectors are compared, so a member added, dropped, moved or given another transient flag
// fails the row of its class.
TEST(SpineWireTest, MembersComeInWireOrderWithTheirTransientFlags) {
    modeltest::registeredModel();
    // The part that the component classes below have in common, ahead of their own members.
    std::vector<std::string> const component = {"14 managed_object_ID transient", "228 in_ports transient",
                                                "229 out_ports transient", "6194 settings"};
    // The first list is taken by value: the insertion changes a copy, and `component` stays as it
    // is for the next row.
    auto with = [](std::vector<std::string> members, std::vector<std::string> const& more) {
        members.insert(members.end(), more.begin(), more.end());
        return members;
    };
    // The order is not that of the ids: 3595 comes before 3371. Both analysis classes share this
    // list, so narrowing the helper must replace the inherited 3595 in its place and not append a
    // second one.
    std::vector<std::string> const analysis =
            with(component, {"607 channel_count", "3595 engine_analysis_helper transient",
                             "3371 absolute_delay_relative_to_input transient"});
    struct Case {
        ClassDefinition* definition;
        std::vector<std::string> members;
    };
    // Inherited members come first: the shared-memory helper has 14, then 1975 from the analysis
    // helper, then its own 3595.
    Case const cases[] = {
            {mvr::core::InportConnectionClass::getInstance(),
             {"14 managed_object_ID transient", "6204 processable_source_component transient",
              "6397 engine_outport_index transient", "1943 high_quality", "6443 unconnected_value"}},
            {mvr::core::ComponentSettingsClass::getInstance(),
             {"14 managed_object_ID transient", "614 inport_connections", "615 is_polyphonic",
              "6673 is_effectively_polyphonic", "6382 inport_connection_changed operation"}},
            {mvr::core::EngineObjectClass::getInstance(), {"14 managed_object_ID transient"}},
            {mvr::core::ComponentClass::getInstance(), component},
            {mvr::core::ComponentWithChannelCountClass::getInstance(), with(component, {"607 channel_count"})},
            {mvr::core::AtomClass::getInstance(), with(component, {"607 channel_count", "608 oversampling"})},
            {mvr::core::SharedResourceAtomClass::getInstance(),
             with(component, {"607 channel_count", "608 oversampling"})},
            {mvr::core::AnalysisAtomClass::getInstance(), analysis},
            {mvr::core::SharedMemoryAnalysisAtomClass::getInstance(), analysis},
            {mvr::core::EngineAnalysisHelperClass::getInstance(),
             {"14 managed_object_ID transient", "1975 should_be_updated_by_engine"}},
            {mvr::core::EngineSharedMemoryHelperClass::getInstance(),
             {"14 managed_object_ID transient", "1975 should_be_updated_by_engine", "3595 shared_memory_id"}},
    };
    for (Case const& c : cases) {
        // The loop's failures come from one source line; the trace tells which class they belong
        // to.
        SCOPED_TRACE(modeltest::text(c.definition->getName()));
        EXPECT_EQ(wire(c.definition), c.members);
    }
}

// Two definitions stand behind getters of the same name, one per class. They differ in the class
// they point to, and the derived one must keep the id, or the wire would see another member.
TEST(SpineWireTest, TheSharedMemoryAnalysisAtomNarrowsItsHelperToTheSharedMemoryHelper) {
    modeltest::registeredModel();
    auto* plain = mvr::core::AnalysisAtomClass::getInstance()->getEngineAnalysisHelperRelationshipDefinition();
    auto* narrowed =
            mvr::core::SharedMemoryAnalysisAtomClass::getInstance()->getEngineAnalysisHelperRelationshipDefinition();
    EXPECT_EQ(plain->getToClass(), mvr::core::EngineAnalysisHelperClass::getInstance());
    EXPECT_EQ(narrowed->getToClass(), mvr::core::EngineSharedMemoryHelperClass::getInstance());
    // 3595 is a relationship on the atom and an attribute on the helper, so an id identifies a
    // member only together with its class.
    EXPECT_EQ(narrowed->getId(), 3595);
    EXPECT_EQ(mvr::core::EngineSharedMemoryHelperClass::getInstance()->getSharedMemoryIdAttributeDefinition()->getId(),
              3595);
}

// The expected stream is 4 bytes of class id, 1 byte for the boolean and 8 for the double, 13 in
// all. No member ids stand between the values, so a reader depends on their order.
TEST(SpineWireTest, TheEngineWritesAnInportConnectionsHighQualityThenItsUnconnectedValue) {
    auto connection =
            modeltest::withDefaults<mvr::core::InportConnectionBase>(mvr::core::InportConnectionClass::getInstance());
    ASSERT_NE(connection.get(), nullptr);
    // Nothing has set the flag yet; withDefaults gave it. An object that is merely allocated would
    // answer false here, as DeclaredDefaultsComeFromTheReadNotFromAllocation shows.
    EXPECT_TRUE(connection->getHighQuality()) << "declared default";
    // -2.0 differs from the default 0.0, and its one non-zero byte, 0xC0, leads the eight, so a
    // reversed byte order would show.
    mvr::core::InportConnectionClass::getInstance()->getUnconnectedValueAttributeDefinition()->initValue(
            connection.get(), -2.0);
    // Class id 105, then 1943 (true) and 6443 (-2.0) big-endian; the transient members stay behind.
    EXPECT_EQ(modeltest::bytesOf(connection.get()),
              (std::vector<unsigned char>{0x00, 0x00, 0x00, 0x69, 0x01, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                          0x00}));
}

// An atom fed by the one before it, in a group module: what the application sends (all properties) and an
// all-properties read bring back all four members of the connection; the engine's form, read without the
// transient members, keeps only the last two and leaves the others at their defaults.
TEST(SpineWireTest, AnAllPropertiesReadTakesAllFourMembersOfAnInportConnection) {
    pindra::core::Model* model = modeltest::registeredModel();
    auto module = modeltest::withDefaults<mvr::core::GroupModule>(mvr::core::GroupModuleClass::getInstance(), 1);
    auto source = modeltest::withDefaults<mvr::core::Component>(mvr::core::SumAtomClass::getInstance(), 2);
    auto fed = modeltest::withDefaults<mvr::core::Component>(mvr::core::SumAtomClass::getInstance(), 3);
    auto settings =
        modeltest::withDefaults<mvr::core::ComponentSettings>(mvr::core::ComponentSettingsClass::getInstance(), 4);
    auto connection =
        modeltest::withDefaults<mvr::core::InportConnectionBase>(mvr::core::InportConnectionClass::getInstance(), 5);
    // The setters below dereference these pointers, so a failed creation has to end the test here.
    ASSERT_TRUE(module && source && fed && settings && connection);
    // The four values differ from what a connection has by default (no source, index 0, high
    // quality true, unconnected value 0.0). A member lost in writing or reading therefore shows up
    // as its default instead of passing by chance.
    connection->doSetProcessableSourceComponent(source.get());
    connection->doSetEngineOutportIndex(3);
    connection->doSetHighQuality(false);
    connection->doSetUnconnectedValue(0.5);
    // The graph is built from the inside out: connection into settings, settings into the fed
    // atom, both atoms into the module.
    settings->doAddInportConnection(connection.get(), 0);
    fed->doSetSettings(settings.get());
    // The source is a child of the same module, so the connection's reference points at an object
    // within the graph being written. The positions 0 and 1 are the ones the checks below use.
    module->doAddChildComponent(source.get(), 0);
    module->doAddChildComponent(fed.get(), 1);
    struct Case {
        char const* name;
        pindra::core::WriteOptions* written;
        pindra::core::ReadOptions* read;
        // A flag and not a pointer, because the expected source is a new object in each graph read
        // and does not exist yet when this table is built.
        bool sourceKept;
        int32_t outportIndex;
    } const cases[] = {
        {"all properties", pindra::core::WriteOptions::ALL_PROPERTIES, pindra::core::ReadOptions::ALL_PROPERTIES, true,
         3},
        {"the engine's form", pindra::core::WriteOptions::DEFAULT, pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES,
         false, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // The graph is written anew for each row and read into separate objects; the originals
        // stay untouched between rows.
        auto read = model->readObject(modeltest::bytesOf(module.get(), c.written), c.read);
        // The result of readObject is seen as a general object; the cast gives null if something
        // other than a group module came back, and the assertion then stops the test.
        auto const* group = dynamic_cast<mvr::core::GroupModule const*>(read.get());
        ASSERT_NE(group, nullptr);
        // Settings (6194) are not transient, so they must arrive in both forms; without them there
        // would be no connection to look at.
        ASSERT_NE(group->getChildComponentAt(1)->getSettings(), nullptr);
        auto const* copy = group->getChildComponentAt(1)->getSettings()->getInportConnectionAt(0);
        ASSERT_NE(copy, nullptr);
        // The comparison is with child 0 of the copy, not with `source`: the reference has to be
        // tied to the atom that was read beside it. In the engine's form it is null, since 6204 is
        // transient.
        EXPECT_EQ(copy->getProcessableSourceComponent(), c.sourceKept ? group->getChildComponentAt(0) : nullptr);
        EXPECT_EQ(copy->getEngineOutportIndex(), c.outportIndex);
        // False is proof that the value travelled, since a connection whose stream lacks
        // high_quality would read as true.
        EXPECT_FALSE(copy->getHighQuality());
        EXPECT_EQ(copy->getUnconnectedValue(), 0.5);
    }
}

TEST(SpineWireTest, AnAnalysisAtomReadWithAllPropertiesNeedsItsHelper) {
    pindra::core::Model* model = modeltest::registeredModel();
    // A VU meter (class 40) that carries nothing: every other member has a default or may be empty.
    pindra::test::ScriptedObjectInput in;
    // Begin and end follow each other directly, so the object is well formed and lacks nothing but
    // its members.
    in.add(pindra::test::Token::objectBegin(pindra::io::ClassIdentifier(40)));
    in.add(pindra::test::Token::of(pindra::test::Token::OBJECT_END));
    // A try block instead of EXPECT_THROW, because the exception's content matters too: it must
    // name the helper, not another member. An exception of another type leaves the test body and
    // fails it.
    try {
        model->readObject(&in, pindra::core::ReadOptions::ALL_PROPERTIES);
        // Reached when the read returns normally, which would mean an atom had been accepted
        // without its helper.
        ADD_FAILURE() << "read without its helper";
    } catch (pindra::core::MissingPropertyException const& missing) {
        EXPECT_EQ(missing.getMissingProperties()->getId(), 3595);
    }
}

TEST(SpineWireTest, AnApplicationChangeOfAnAnalysisAtomsHelperIsRefusedAndTheEngineGoesOn) {
    modeltest::registeredModel();
    auto meter = modeltest::withDefaults<pindra::core::ModelObject>(mvr::core::VuMeterAtomClass::getInstance());
    auto helper =
        modeltest::withDefaults<pindra::core::ModelObject>(mvr::core::EngineSharedMemoryHelperClass::getInstance());
    // Of the same class as the first helper, so a refusal cannot be put down to a wrong type.
    auto other =
        modeltest::withDefaults<pindra::core::ModelObject>(mvr::core::EngineSharedMemoryHelperClass::getInstance());
    auto* definition = mvr::core::VuMeterAtomClass::getInstance()->getEngineAnalysisHelperRelationshipDefinition();
    // initValue gives the meter its first helper without being refused; the same relationship then
    // turns down doSetValue. Code that builds a meter must use the first.
    definition->initValue(meter.get(), helper.get());
    // Capture starts after the set-up and ends with GetCapturedStderr, so the text compared is
    // what doSetValue wrote. An exact match means one message and no other output.
    testing::internal::CaptureStderr();
    definition->doSetValue(meter.get(), other.get());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Refused a change from the application: engine_analysis_helper is not settable\n");
    // The refusal returns to the caller, with no exception and no stop, and leaves the earlier
    // helper in place.
    EXPECT_EQ(definition->getValue(meter.get()), helper.get());
}

// Declared defaults reach an object where the framework reads it: every property the stream does not
// carry takes its definition's default. Allocation leaves them to that step, so an object only allocated
// holds its storage's zeros ("high_quality" false, a root module's 0 dB and 0 s, an atom without its
// oversampling) until it is read or defaulted.
TEST(SpineWireTest, DeclaredDefaultsComeFromTheReadNotFromAllocation) {
    pindra::core::Model* model = modeltest::registeredModel();
    // An enum attribute holds a pointer to its value, which is null in an atom that was merely
    // allocated, so null needs a text of its own.
    auto name = [](pindra::core::EnumValue const* value) {
        return value != nullptr ? modeltest::text(value->getName()) : std::string("none");
    };
    struct Case {
        int32_t classId;
        // What the stream carries: nothing, or a member without a declared default (required).
        std::string carried;
        // Turns the object into text, so that one loop can compare classes with different members.
        // The cast inside relies on the classId of the same row.
        std::function<std::string(pindra::core::ModelObject const*)> values;
        std::string read;
        std::string allocated;
    };
    Case const cases[] = {
        {105, "",
         [](pindra::core::ModelObject const* object) {
             // high_quality alone tells the two states apart here; the other two members read as
             // zero either way. std::to_string prints a bool as 0 or 1 and a double with six
             // decimals.
             auto const* c = dynamic_cast<mvr::core::InportConnectionBase const*>(object);
             return "high_quality " + std::to_string(c->getHighQuality()) + " engine_outport_index " +
                    std::to_string(c->getEngineOutportIndex()) + " unconnected_value " +
                    std::to_string(c->getUnconnectedValue());
         },
         "high_quality 1 engine_outport_index 0 unconnected_value 0.000000",
         "high_quality 0 engine_outport_index 0 unconnected_value 0.000000"},
        {236, "",
         [](pindra::core::ModelObject const* object) {
             auto const* s = dynamic_cast<mvr::core::ComponentSettingsBase const*>(object);
             return "is_polyphonic " + std::to_string(s->getIsPolyphonic()) + " is_effectively_polyphonic " +
                    std::to_string(s->getIsEffectivelyPolyphonic());
         },
         "is_polyphonic 1 is_effectively_polyphonic 0", "is_polyphonic 0 is_effectively_polyphonic 0"},
        {1818, "processing_strategy : 1",
         [](pindra::core::ModelObject const* object) {
             // processing_strategy has to be carried because it has no default to fall back on.
             // The threshold goes from 0 to -96 and the timeout from 0 to 0.05 through the read.
             auto const* r = dynamic_cast<mvr::core::RootGenericModuleBase const*>(object);
             return "threshold " + std::to_string(r->getSleepLevelThreshold()) + " timeout " +
                    std::to_string(r->getSleepLevelTimeout());
         },
         "threshold -96.000000 timeout 0.050000", "threshold 0.000000 timeout 0.000000"},
        {305, "",
         [&](pindra::core::ModelObject const* object) {
             // This row captures by reference to reach `name`, which lives as long as the table
             // does.
             auto const* a = dynamic_cast<mvr::core::AtomBase const*>(object);
             return "channel_count " + name(a->getChannelCount()) + " oversampling " + name(a->getOversampling());
         },
         "channel_count parent oversampling OS1X", "channel_count none oversampling none"},
        {757, "",
         [](pindra::core::ModelObject const* object) {
             // The difference matters: in the record stress test -1 stands for no block, while 0
             // is the id of the first block. A helper used without its defaults would thus point
             // at a real block.
             auto const* h = dynamic_cast<mvr::core::EngineSharedMemoryHelperBase const*>(object);
             return "should_be_updated_by_engine " + std::to_string(h->getShouldBeUpdatedByEngine()) +
                    " shared_memory_id " + std::to_string(h->getSharedMemoryId());
         },
         "should_be_updated_by_engine 0 shared_memory_id -1", "should_be_updated_by_engine 0 shared_memory_id 0"},
    };
    for (Case const& c : cases) {
        auto* definition = model->getClassDefinition(c.classId);
        ASSERT_NE(definition, nullptr) << c.classId;
        SCOPED_TRACE(modeltest::text(definition->getName()));
        // For class 105 the data part is empty; for 1818 it is "data : { processing_strategy : 1
        // }". The id in parentheses follows the full class name.
        std::string const json = "{ class : \"" + modeltest::text(definition->getFullName()) + "(" +
                                 std::to_string(c.classId) + ")\", data : { " + c.carried + " } }";
        // Both kinds of read must give the same text: leaving out transient members does not
        // change which defaults are filled in.
        for (auto* options :
             {pindra::core::ReadOptions::ALL_PROPERTIES, pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES}) {
            auto read = modeltest::readJson(definition, json, options);
            ASSERT_NE(read.get(), nullptr);
            EXPECT_EQ(c.values(read.get()), c.read);
        }
        // The bare path, without a read: allocate, then afterAllocation by hand. The values are
        // still the storage's zeros after that second step, so it is not where defaults come from.
        base::core::SmartPtr<pindra::core::ModelObject> allocated(definition->allocate());
        allocated->afterAllocation();
        EXPECT_EQ(c.values(allocated.get()), c.allocated);
    }
}

TEST(SpineWireDeathTest, AllocatingASpineClassOrObservingHighQualityStops) {
    // In this style googletest starts the test program again for each death check and runs this
    // test from its beginning up to that statement, instead of merely forking a process that may
    // have several threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Inside the test body, so the restarted process makes the same call before it reaches its
    // death statement.
    modeltest::registeredModel();
    ClassDefinition* const abstract[] = {
            mvr::core::EngineObjectClass::getInstance(),          mvr::core::ComponentClass::getInstance(),
            mvr::core::ComponentWithChannelCountClass::getInstance(), mvr::core::AtomClass::getInstance(),
            mvr::core::SharedResourceAtomClass::getInstance(),    mvr::core::AnalysisAtomClass::getInstance(),
            mvr::core::SharedMemoryAnalysisAtomClass::getInstance(),
    };
    for (ClassDefinition* definition : abstract) {
        SCOPED_TRACE(modeltest::text(definition->getName()));
        // The statement has to end the process, and its stderr has to contain this text. The
        // message does not name the class, which is why the trace above does.
        EXPECT_DEATH(definition->allocate(), "Illegal state: Cannot allocate an instance of a class that is abstract");
    }
    // A connection's class is not abstract, so an instance can be made; here it is the attribute
    // that refuses.
    auto connection =
            modeltest::withDefaults<mvr::core::InportConnectionBase>(mvr::core::InportConnectionClass::getInstance());
    // The expected text names the attribute, so a crash on the null listener would not count as
    // the refusal.
    EXPECT_DEATH(mvr::core::InportConnectionClass::getInstance()->getHighQualityAttributeDefinition()->addListener(
                         connection.get(), nullptr),
                 "Illegal state: attribute high_quality is not observable");
}

} // namespace
