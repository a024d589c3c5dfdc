#include "pindra/core/EnumDefinition.h"
#include "pindra/core/EnumValue.h"
#include "pindra/core/EnumValueDefinition.h"
#include "pindra/test/TestModelFixture.h"

#include <gtest/gtest.h>

using base::core::SmartPtr;
using base::core::String;
using pindra::core::EnumDefinition;
using pindra::core::EnumValue;
using pindra::core::EnumValueDefinition;
using testmodel::Shade;
using testmodel::ShadeDefinition;

namespace {

class Probe : public EnumValue {
public:
    Probe(char const* name, int32_t id) : EnumValue(String(name), id) {}
    String getEnumName() const override { return String("probe.probe"); }
    int32_t getEnumId() const override { return 1; }
};

Probe FIRST_VALUE("first", 4);
Probe TWIN_VALUE("twin", 4);

} // namespace

TEST_F(TestModelTest, AnEnumerationListsItsStaticValuesInOrder) {
    ShadeDefinition* shade = ShadeDefinition::getInstance();
    EXPECT_EQ(text(shade->getName()), "shade");
    EXPECT_EQ(shade->getId(), 700);
    EXPECT_EQ(text(shade->getFullName()), "test_model.shade");
    EXPECT_EQ(shade->getModuleDefinition(), testmodel::TestModelModule::getInstance());
    EXPECT_EQ(shade->getModel(), model.get());
    EXPECT_EQ(shade->getType(), nullptr);
    EXPECT_EQ(shade->getValueType(), nullptr);
    ASSERT_EQ(shade->getValueDefinitionCount(), 3u);

    Shade* const values[] = {Shade::LIGHT, Shade::DARK, Shade::CYCLIC};
    for (uint64_t i = 0; i < 3; ++i) {
        EnumValueDefinition* value = shade->getValueDefinitionAt(i);
        EXPECT_EQ(value, shade->getValueDefinitions()[i].get());
        EXPECT_EQ(value->getEnumValue(), values[i]);
        EXPECT_EQ(value->getEnumDefinition(), shade);
        EXPECT_EQ(value->getModuleDefinition(), shade->getModuleDefinition());
        EXPECT_EQ(value->getId(), values[i]->getId());
        EXPECT_EQ(text(value->getName()), text(values[i]->getName()));
        EXPECT_EQ(text(value->asString()), text(values[i]->getName()));
    }
    EXPECT_EQ(shade->getValueDefinitionWithId(6)->getEnumValue(), Shade::CYCLIC);
    EXPECT_EQ(shade->getValueDefinitionWithName(String("cyclic"))->getEnumValue(), Shade::CYCLIC);
    EXPECT_EQ(shade->getValueDefinitionWithName(String("Cyclic")), nullptr);
    EXPECT_EQ(shade->getValueDefinitionWithId(0), nullptr);
    EXPECT_EQ(shade->getValueDefinitionWithId(3), nullptr);

    EXPECT_EQ(text(Shade::CYCLIC->asString()), "cyclic");
    EXPECT_EQ(text(Shade::CYCLIC->getEnumName()), "test_model.shade");
    EXPECT_EQ(Shade::CYCLIC->getEnumId(), 700);
    EXPECT_EQ(Shade::CYCLIC->get(), 6);
}

TEST(EnumDefinition, TheEarlierOfTwoEqualIdsWinsAndAnEmptyEnumerationFindsNothing) {
    SmartPtr<EnumDefinition> probe(new EnumDefinition(String("probe"), 1));
    probe->addValueDefinition(&FIRST_VALUE);
    probe->addValueDefinition(&TWIN_VALUE);
    EXPECT_EQ(probe->getValueDefinitionCount(), 2u);
    EXPECT_EQ(probe->getValueDefinitionWithId(4)->getEnumValue(), &FIRST_VALUE);
    EXPECT_EQ(probe->getValueDefinitionWithName(String("twin"))->getEnumValue(), &TWIN_VALUE);
    // Not registered: no module to qualify the name.
    EXPECT_EQ(text(probe->getFullName()), "probe");
    EXPECT_EQ(probe->getModuleDefinition(), nullptr);
    EXPECT_EQ(probe->getModel(), nullptr);

    SmartPtr<EnumDefinition> empty(new EnumDefinition(String("empty"), 0));
    EXPECT_EQ(empty->getValueDefinitionCount(), 0u);
    EXPECT_EQ(empty->getValueDefinitionWithId(0), nullptr);
    EXPECT_EQ(empty->getValueDefinitionWithName(String()), nullptr);
}

TEST(EnumValue, ReferencesNeverFreeAStaticValue) {
    int32_t before = FIRST_VALUE.getRefCount();
    {
        SmartPtr<EnumValue> held(&FIRST_VALUE);
        SmartPtr<EnumValue> again(held);
    }
    EXPECT_EQ(FIRST_VALUE.getRefCount(), before);
    EXPECT_GE(before, 1);
    // Releasing the enumeration's value definitions leaves the value alone.
    {
        SmartPtr<EnumDefinition> probe(new EnumDefinition(String("probe"), 1));
        probe->addValueDefinition(&FIRST_VALUE);
    }
    EXPECT_EQ(text(FIRST_VALUE.getName()), "first");
}

namespace {

void newValue() {
    [[maybe_unused]] Probe* value = new Probe("heap", 1);
}

void newValues() {
    [[maybe_unused]] Probe* values = new Probe[2]{Probe("a", 1), Probe("b", 2)};
}

} // namespace

TEST(EnumValueDeathTest, TheHeapIsForbidden) {
    EXPECT_DEATH(newValue(), "Illegal state: Never call new on pindra::core::EnumValue\\.");
    EXPECT_DEATH(newValues(), "Illegal state: Never call new\\[\\] on pindra::core::EnumValue\\.");
    EXPECT_DEATH(Probe::operator delete(nullptr), "Illegal state: Never call delete on pindra::core::EnumValue\\.");
    EXPECT_DEATH(Probe::operator delete[](nullptr),
                 "Illegal state: Never call delete\\[\\] on pindra::core::EnumValue\\.");
}
