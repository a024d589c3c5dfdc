// Integer, indexed and boolean parameters and the trigger atom: which members the compact-binary encoding
// writes, the engine's reducible operations with their parameters, and what the atoms send their nodes.
#include "model-gen/mavro_core/BooleanValueAtomClass.h"
#include "model-gen/mavro_core/ChainSelectorIndexedValueAtomClass.h"
#include "model-gen/mavro_core/CrossfadeModeValueAtomClass.h"
#include "model-gen/mavro_core/DeviceEnabledValueAtomClass.h"
#include "model-gen/mavro_core/IndexedValueAtomClass.h"
#include "model-gen/mavro_core/IntegerValueAtomClass.h"
#include "model-gen/mavro_core/MuteValueAtomClass.h"
#include "model-gen/mavro_core/TriggerAtomClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "pindra/core/AttributeDefinition.h"
#include "pindra/core/OperationDefinition.h"
#include "pindra/core/ParameterDefinition.h"
#include "pindra/core/PropertyDefinition.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using modeltest::text;
using namespace mvr::core;

bool writesValueType(pindra::core::ClassDefinition const* definition) {
    for (pindra::core::PropertyDefinition* property : definition->getPropertyDefinitions())
        if (property->getId() == 702)
            return !property->isTransient();
    ADD_FAILURE() << "no value type";
    return false;
}

// The class's own operations after the value atom's: "id name(parameters) reducible".
std::vector<std::string> valueOperations(pindra::core::ClassDefinition const* definition) {
    std::vector<std::string> out;
    for (pindra::core::OperationDefinition* operation : definition->getOperationDefinitions()) {
        int32_t const id = operation->getId();
        if (id == 2997 || id == 2998 || id == 950 || id == 10744 || id == 10745)
            continue;
        std::string line = std::to_string(id) + " " + text(operation->getName()) + "(";
        for (uint64_t i = 0; i < operation->getParameterDefinitionCount(); ++i)
            line += (i ? ", " : "") + text(operation->getParameterDefinitionAt(i)->getName());
        out.push_back(line + (operation->canBeReduced() ? ") reducible" : ")"));
    }
    return out;
}

} // namespace

TEST(DiscreteValueAtomSchema, OnlyTheSpecialAtomsKeepTheirValueTypesOffTheWire) {
    struct Case {
        pindra::core::ClassDefinition const* definition;
        bool written;
    } const cases[] = {
        {IndexedValueAtomClass::getInstance(), true},        {ChainSelectorIndexedValueAtomClass::getInstance(), true},
        {CrossfadeModeValueAtomClass::getInstance(), false}, {BooleanValueAtomClass::getInstance(), true},
        {MuteValueAtomClass::getInstance(), false},          {DeviceEnabledValueAtomClass::getInstance(), false},
        {IntegerValueAtomClass::getInstance(), true},
    };
    modeltest::registeredModel();
    for (Case const& c : cases)
        EXPECT_EQ(writesValueType(c.definition), c.written) << text(c.definition->getName());
}

TEST(DiscreteValueAtomSchema, EngineOperationsAreReducibleWithTheirParameterNames) {
    modeltest::registeredModel();
    EXPECT_EQ(valueOperations(IntegerValueAtomClass::getInstance()),
              (std::vector<std::string>{"1160 set_value_from_automation_playback(item_id) reducible",
                                        "9803 set_document_value_from_engine(value, hardware_control) reducible"}));
    EXPECT_EQ(valueOperations(IndexedValueAtomClass::getInstance()),
              (std::vector<std::string>{"1159 set_value_from_automation_playback(item_id) reducible",
                                        "9802 set_document_value_from_engine(item_id, hardware_control) reducible"}));
    EXPECT_EQ(valueOperations(BooleanValueAtomClass::getInstance()),
              (std::vector<std::string>{"1158 set_value_from_automation_playback(value) reducible",
                                        "9801 set_document_value_from_engine(value, hardware_control) reducible"}));
}

TEST(DiscreteValueAtomSchema, EveryTriggerToggleIsItsOwnChange) {
    modeltest::registeredModel();
    pindra::core::AttributeDefinition const* toggle =
        TriggerAtomClass::getInstance()->getTriggerToggleAttributeDefinition();
    EXPECT_EQ(toggle->getId(), 617);
    EXPECT_TRUE(toggle->isTransient());
    EXPECT_TRUE(toggle->isSettable());
    EXPECT_FALSE(toggle->isObservable());
    EXPECT_FALSE(toggle->canChangesBeReduced());
}
