/*
 * Checks what the mavro_core module registers: how many classes and enumerations there are, that
 * their ids and names are unique, the order they stand in and how parents and subclasses are
 * linked. Definitions are reached by position, name, id and getInstance(), and pointers are
 * compared to show that these routes lead to the same object. The last test feeds class ids to the
 * model as bytes and expects abstract classes to be refused and concrete ones to be built. Each
 * test calls registeredModel() before it uses a definition.
 */
#include "model-gen/mavro_core/MavroCoreModule.h"
#include "model-gen/mavro_core/MidiClockSlaveComponentClass.h"
#include "model-gen/mavro_core/MidiTimecodeComponentClass.h"
#include "model-gen/mavro_core/TrackClass.h"
#include "model-gen/mavro_core/TrackGroupClass.h"
#include "model-gen/mavro_core/WarpModeDefinition.h"
#include "model-gen/mavro_core/WindowFunctionDefinition.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/CannotReadAbstractObjectException.h"
#include "pindra/core/ClassDefinition.h"
#include "pindra/core/CoreModuleDefinition.h"
#include "pindra/core/EnumDefinition.h"
#include "pindra/core/EnumValue.h"
#include "pindra/core/EnumValueDefinition.h"
#include "pindra/core/Model.h"
#include "pindra/core/ModelObject.h"
#include "pindra/core/ReadOptions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;
using base::core::String;
using pindra::core::ClassDefinition;
using pindra::core::EnumDefinition;
using pindra::core::EnumValue;
using pindra::core::Model;
using namespace mvr::core;

using modeltest::registeredModel;
using modeltest::text;

// The root lives in the core module and not in mavro_core, so it is fetched through the model. The
// tests recognise it by pointer.
ClassDefinition* objectClass() {
    return registeredModel()->getCoreModuleDefinition()->getObjectClassDefinition();
}

// The data of an object begins with its class id, most significant byte first: 478 becomes 00 00
// 01 DE.
std::vector<unsigned char> classIdBytes(int32_t id) {
    auto v = static_cast<uint32_t>(id);
    return {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
            static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
}

} // namespace

TEST(MavroCoreRegistry, CountsIdsAndNamesHoldTheModulesInvariants) {
    registeredModel();
    MavroCoreModule* module = MavroCoreModule::getInstance();
    auto const& classes = module->getClassDefinitions();
    auto const& enums = module->getEnumDefinitions();
    // Exact counts, so adding or removing a definition means changing them, along with the
    // positions listed in the next test.
    ASSERT_EQ(classes.size(), 471u);
    ASSERT_EQ(enums.size(), 61u);

    // Classes and enumerations share one number space; names are unique per kind and across kinds.
    std::set<int32_t> ids;
    // Filled by the class loop and then carried on into the enumeration loop, which is how a clash
    // between the two kinds is found.
    std::set<std::string> names;
    int roots = 0;
    for (auto const& definition : classes) {
        std::string const name = text(definition->getName());
        SCOPED_TRACE(name);
        // The ids have gaps: 532 definitions share the range from 16 to 3614.
        EXPECT_GE(definition->getId(), 16);
        EXPECT_LE(definition->getId(), 3614);
        // insert() reports false when the id is already in the set, so one call both records and
        // checks it.
        EXPECT_TRUE(ids.insert(definition->getId()).second) << "repeated id " << definition->getId();
        EXPECT_TRUE(names.insert(name).second) << "repeated name";
        EXPECT_EQ(text(definition->getFullName()), "mavro_core." + name);
        // The module depends on one without classes: every parent is here or the built-in root.
        ClassDefinition* parent = definition->getParentClass();
        ASSERT_NE(parent, nullptr);
        if (parent == objectClass())
            ++roots;
        else
            EXPECT_EQ(parent->getModuleDefinition(), module);
    }
    // The other 411 classes have a parent within this module, as checked in the loop.
    EXPECT_EQ(roots, 60);
    for (auto const& definition : enums) {
        std::string const name = text(definition->getName());
        SCOPED_TRACE(name);
        EXPECT_GE(definition->getId(), 16);
        EXPECT_LE(definition->getId(), 3614);
        EXPECT_TRUE(ids.insert(definition->getId()).second) << "repeated id " << definition->getId();
        EXPECT_TRUE(names.insert(name).second) << "repeated name";
        EXPECT_EQ(text(definition->getFullName()), "mavro_core." + name);
        ASSERT_GT(definition->getValueDefinitionCount(), 0u);
        // Declared inside the loop because value names and ordinals need to be unique only within
        // one enumeration; window_function and fft_order both use ordinal 0.
        std::set<std::string> valueNames;
        std::set<int32_t> ordinals;
        for (auto const& value : definition->getValueDefinitions()) {
            EXPECT_TRUE(valueNames.insert(text(value->getName())).second) << text(value->getName());
            EXPECT_TRUE(ordinals.insert(value->getId()).second) << value->getId();
            EXPECT_EQ(value->getEnumDefinition(), definition.get());
            // Every value object names its own enumeration, not a neighbour's.
            EnumValue* constant = value->getEnumValue();
            EXPECT_EQ(text(constant->getEnumName()), "mavro_core." + name);
            EXPECT_EQ(constant->getEnumId(), definition->getId());
            // A value definition and its constant each report an ordinal and a name, and the two
            // must agree.
            EXPECT_EQ(constant->getId(), value->getId());
            EXPECT_EQ(text(constant->getName()), text(value->getName()));
        }
    }
}

TEST(MavroCoreRegistry, DefinitionsRegisterInTheModulesFixedOrderNotByTheirIds) {
    registeredModel();
    MavroCoreModule* module = MavroCoreModule::getInstance();
    struct Place {
        uint64_t position; // 1-based, as the registry counts
        char const* name;
        int32_t id;
    };
    // The ids follow no order: the first three are 129, 477 and 28, and 3614, the upper limit
    // checked above, stands at position 236.
    Place const classes[] = {
        {1, "numeric_value_atom", 129},
        {2, "track_group", 477},
        {3, "engine_object", 28},
        {100, "automation_event_timeline", 75},
        {236, "direct_midi_button_pressed_or_released_with_pressure_mapping", 3614},
        {464, "track", 144},
        {471, "tempo_automation_event_timeline", 905},
    };
    for (Place const& place : classes) {
        // Positions count from 1 and the list from 0, so position 471 is element 470, the last
        // one.
        ClassDefinition* definition = module->getClassDefinitions().at(place.position - 1).get();
        EXPECT_EQ(text(definition->getName()), place.name) << place.position;
        EXPECT_EQ(definition->getId(), place.id) << place.position;
    }
    Place const enums[] = {
        {1, "auto_suspend_mode", 1474}, {2, "timeline_grid", 948},          {54, "warp_mode", 966},
        {59, "window_function", 1850},  {61, "voice_retrigger_mode", 3475},
    };
    for (Place const& place : enums) {
        EnumDefinition* definition = module->getEnumDefinitions().at(place.position - 1).get();
        EXPECT_EQ(text(definition->getName()), place.name) << place.position;
        EXPECT_EQ(definition->getId(), place.id) << place.position;
    }
    // Element 58 is position 59 of the table above; here it is matched by pointer and not just by
    // name and id.
    EXPECT_EQ(module->getEnumDefinitions().at(58).get(), WindowFunctionDefinition::getInstance());
    // A parent lists its direct subclasses in registration order.
    std::vector<ClassDefinition*> const expected = {TrackGroupClass::getInstance(), TrackClass::getInstance()};
    // track_group registers at position 2 and track at 464, so the group comes first although its
    // id, 477, is higher than 144. Comparing whole lists also shows that there is no third direct
    // subclass.
    EXPECT_EQ(registeredModel()->getClassDefinition(String("mavro_core.track_or_track_group"))->getSubClasses(),
              expected);
}

TEST(MavroCoreRegistry, TrackIsFoundByNameAndIdAndDescendsFromObjectThroughChannelAndComponent) {
    Model* model = registeredModel();
    ClassDefinition* track = TrackClass::getInstance();
    ASSERT_NE(track, nullptr);
    // Name, id and the module's own getter must all return the same object as getInstance().
    EXPECT_EQ(model->getClassDefinition(String("mavro_core.track")), track);
    EXPECT_EQ(model->getClassDefinition(144), track);
    EXPECT_EQ(MavroCoreModule::getInstance()->getTrackClass(), track);
    std::vector<std::string> chain;
    // Walks upwards until a class has no parent, so the root is the last name collected.
    for (ClassDefinition* c = track; c; c = c->getParentClass())
        chain.push_back(text(c->getFullName()));
    std::vector<std::string> const expected = {"mavro_core.track",         "mavro_core.track_or_track_group",
                                               "mavro_core.channel",       "mavro_core.component",
                                               "mavro_core.engine_object", "core.object"};
    EXPECT_EQ(chain, expected);
    EXPECT_EQ(model->getClassDefinition(String("mavro_core.engine_object"))->getParentClass(), objectClass());

    // 966 belongs to the enumeration warp_mode. Ids are shared between the kinds but lookups are
    // not: asking for a class with an enumeration's id or name gives null, and so does the reverse
    // with track's 144 below.
    EXPECT_EQ(model->getClassDefinition(966), nullptr);
    EXPECT_EQ(model->getClassDefinition(String("mavro_core.warp_mode")), nullptr);
    EnumDefinition* warpMode = model->getEnumDefinition(966);
    ASSERT_NE(warpMode, nullptr);
    EXPECT_EQ(warpMode, WarpModeDefinition::getInstance());
    EXPECT_EQ(warpMode, model->getEnumDefinition(String("mavro_core.warp_mode")));
    EXPECT_EQ(text(warpMode->getName()), "warp_mode");
    EXPECT_EQ(model->getEnumDefinition(144), nullptr);
}

TEST(MavroCoreRegistry, ObjectsOfAbstractClassesAreRefusedOnReadAndConcreteOnesAreRead) {
    Model* model = registeredModel();
    struct Refused {
        int32_t id;
        char const* message;
    };
    Refused const refused[] = {
        {478, "Cannot read an object of abstract type mavro_core.track_or_track_group."},
        {28, "Cannot read an object of abstract type mavro_core.engine_object."},
        {661, "Cannot read an object of abstract type mavro_core.channel."},
        // Abstract below a concrete parent ("decimal_value_atom").
        {1216, "Cannot read an object of abstract type mavro_core.special_decimal_value_atom."},
    };
    for (Refused const& c : refused) {
        try {
            // Only the four id bytes are supplied, so the refusal has to be decided from the class
            // id, without any member data.
            model->readObject(classIdBytes(c.id), pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
            // Reached only if the read returned normally; it records the failure and lets the
            // remaining rows run.
            ADD_FAILURE() << c.id << " was read";
        } catch (pindra::core::CannotReadAbstractObjectException const& e) {
            EXPECT_EQ(text(e.getMessage()), c.message);
            EXPECT_EQ(e.getClassDefinition(), model->getClassDefinition(c.id));
        }
    }
    // Of their members only the component's "settings" travels without transients: here none (a null object).
    for (ClassDefinition* concrete : {static_cast<ClassDefinition*>(MidiClockSlaveComponentClass::getInstance()),
                                      static_cast<ClassDefinition*>(MidiTimecodeComponentClass::getInstance())}) {
        std::vector<unsigned char> bytes = classIdBytes(concrete->getId());
        // These four bytes stand for the null "settings". Without them the data would end right
        // after the class id, with that member still to be read.
        bytes.insert(bytes.end(), {0x00, 0x00, 0x00, 0x00});
        SmartPtr<pindra::core::ModelObject> object =
            model->readObject(bytes, pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
        ASSERT_NE(object.get(), nullptr);
        // The object must be of exactly the class whose id was sent, hence the pointer comparison.
        EXPECT_EQ(object->getDefinition(), concrete);
    }
}
