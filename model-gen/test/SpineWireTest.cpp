// The spine's generated classes as the wire sees them: member order with the transient flag, what the
// engine writes of an inport connection, the id 3595 kept by both the analysis atom's helper
// relationship and the helper's id, and the framework's refusals on these classes.
#include "model-gen/mavro_core/AnalysisAtomClass.h"
#include "model-gen/mavro_core/AtomClass.h"
#include "model-gen/mavro_core/ComponentClass.h"
#include "model-gen/mavro_core/ComponentSettingsClass.h"
#include "model-gen/mavro_core/ComponentWithChannelCountClass.h"
#include "model-gen/mavro_core/EngineAnalysisHelperClass.h"
#include "model-gen/mavro_core/EngineObjectClass.h"
#include "model-gen/mavro_core/EngineSharedMemoryHelperClass.h"
#include "model-gen/mavro_core/InportConnectionBase.h"
#include "model-gen/mavro_core/InportConnectionClass.h"
#include "model-gen/mavro_core/SharedMemoryAnalysisAtomClass.h"
#include "model-gen/mavro_core/SharedResourceAtomClass.h"
#include "model-gen/mavro_core/VuMeterAtomClass.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/MissingPropertyException.h"
#include "pindra/core/OneToOneRelationshipDefinition.h"
#include "pindra/core/PropertyDefinition.h"
#include "pindra/core/ReadOptions.h"
#include "pindra/test/ScriptedObjectInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pindra::core::ClassDefinition;

// "<id> <name>", with " transient" for a transient property; operations as "<id> <name> operation".
std::vector<std::string> wire(ClassDefinition* definition) {
    std::vector<std::string> members;
    for (auto const& member : definition->getMemberDefinitions()) {
        std::string entry = std::to_string(member->getId()) + " " + modeltest::text(member->getName());
        if (auto const* property = dynamic_cast<pindra::core::PropertyDefinition const*>(member.get()))
            entry += property->isTransient() ? " transient" : "";
        else
            entry += " operation";
        members.push_back(entry);
    }
    return members;
}

TEST(SpineWireTest, MembersComeInWireOrderWithTheirTransientFlags) {
    modeltest::registeredModel();
    std::vector<std::string> const component = {"14 managed_object_ID transient", "228 in_ports transient",
                                                "229 out_ports transient", "6194 settings"};
    auto with = [](std::vector<std::string> members, std::vector<std::string> const& more) {
        members.insert(members.end(), more.begin(), more.end());
        return members;
    };
    std::vector<std::string> const analysis =
            with(component, {"607 channel_count", "3595 engine_analysis_helper transient",
                             "3371 absolute_delay_relative_to_input transient"});
    struct Case {
        ClassDefinition* definition;
        std::vector<std::string> members;
    };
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
        SCOPED_TRACE(modeltest::text(c.definition->getName()));
        EXPECT_EQ(wire(c.definition), c.members);
    }
}

TEST(SpineWireTest, TheSharedMemoryAnalysisAtomNarrowsItsHelperToTheSharedMemoryHelper) {
    modeltest::registeredModel();
    auto* plain = mvr::core::AnalysisAtomClass::getInstance()->getEngineAnalysisHelperRelationshipDefinition();
    auto* narrowed =
            mvr::core::SharedMemoryAnalysisAtomClass::getInstance()->getEngineAnalysisHelperRelationshipDefinition();
    EXPECT_EQ(plain->getToClass(), mvr::core::EngineAnalysisHelperClass::getInstance());
    EXPECT_EQ(narrowed->getToClass(), mvr::core::EngineSharedMemoryHelperClass::getInstance());
    EXPECT_EQ(narrowed->getId(), 3595);
    EXPECT_EQ(mvr::core::EngineSharedMemoryHelperClass::getInstance()->getSharedMemoryIdAttributeDefinition()->getId(),
              3595);
}

TEST(SpineWireTest, TheEngineWritesAnInportConnectionsHighQualityThenItsUnconnectedValue) {
    auto connection =
            modeltest::withDefaults<mvr::core::InportConnectionBase>(mvr::core::InportConnectionClass::getInstance());
    ASSERT_NE(connection.get(), nullptr);
    EXPECT_TRUE(connection->getHighQuality()) << "declared default";
    mvr::core::InportConnectionClass::getInstance()->getUnconnectedValueAttributeDefinition()->initValue(
            connection.get(), -2.0);
    // Class id 105, then 1943 (true) and 6443 (-2.0) big-endian; the transient members stay behind.
    EXPECT_EQ(modeltest::bytesOf(connection.get()),
              (std::vector<unsigned char>{0x00, 0x00, 0x00, 0x69, 0x01, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                          0x00}));
}

TEST(SpineWireTest, AnAnalysisAtomReadWithAllPropertiesNeedsItsHelper) {
    pindra::core::Model* model = modeltest::registeredModel();
    // A VU meter (class 40) that carries nothing: every other member has a default or may be empty.
    pindra::test::ScriptedObjectInput in;
    in.add(pindra::test::Token::objectBegin(pindra::io::ClassIdentifier(40)));
    in.add(pindra::test::Token::of(pindra::test::Token::OBJECT_END));
    try {
        model->readObject(&in, pindra::core::ReadOptions::ALL_PROPERTIES);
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
    auto other =
        modeltest::withDefaults<pindra::core::ModelObject>(mvr::core::EngineSharedMemoryHelperClass::getInstance());
    auto* definition = mvr::core::VuMeterAtomClass::getInstance()->getEngineAnalysisHelperRelationshipDefinition();
    definition->initValue(meter.get(), helper.get());
    testing::internal::CaptureStderr();
    definition->doSetValue(meter.get(), other.get());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Refused a change from the application: engine_analysis_helper is not settable\n");
    EXPECT_EQ(definition->getValue(meter.get()), helper.get());
}

TEST(SpineWireDeathTest, AllocatingASpineClassOrObservingHighQualityStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    modeltest::registeredModel();
    ClassDefinition* const abstract[] = {
            mvr::core::EngineObjectClass::getInstance(),          mvr::core::ComponentClass::getInstance(),
            mvr::core::ComponentWithChannelCountClass::getInstance(), mvr::core::AtomClass::getInstance(),
            mvr::core::SharedResourceAtomClass::getInstance(),    mvr::core::AnalysisAtomClass::getInstance(),
            mvr::core::SharedMemoryAnalysisAtomClass::getInstance(),
    };
    for (ClassDefinition* definition : abstract) {
        SCOPED_TRACE(modeltest::text(definition->getName()));
        EXPECT_DEATH(definition->allocate(), "Illegal state: Cannot allocate an instance of a class that is abstract");
    }
    auto connection =
            modeltest::withDefaults<mvr::core::InportConnectionBase>(mvr::core::InportConnectionClass::getInstance());
    EXPECT_DEATH(mvr::core::InportConnectionClass::getInstance()->getHighQualityAttributeDefinition()->addListener(
                         connection.get(), nullptr),
                 "Illegal state: attribute high_quality is not observable");
}

} // namespace
