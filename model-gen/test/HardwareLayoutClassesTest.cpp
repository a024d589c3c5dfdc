// The controller-layout classes that the engine only mirrors: a grid's items and an XY item's points as
// lists, a named key that keeps what it was read with, and an assigned controller's id and position.
#include "base/core/BoxedValues.h"
#include "base/core/UUID.h"
#include "model-gen/mavro_core/AssignedControllerBase.h"
#include "model-gen/mavro_core/AssignedControllerClass.h"
#include "model-gen/mavro_core/KnobUiItemClass.h"
#include "model-gen/mavro_core/NamedKeyClass.h"
#include "model-gen/mavro_core/UiGridBase.h"
#include "model-gen/mavro_core/UiGridClass.h"
#include "model-gen/mavro_core/UiItemBase.h"
#include "model-gen/mavro_core/XyUiItemBase.h"
#include "model-gen/mavro_core/XyUiItemClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/DocumentTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/AttributeDefinition.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace core = mvr::core;
using base::core::SmartPtr;
using base::core::String;

// Setting the flag leaves the list alone: it reads true while the count is still 0, and it reads
// true again at the end, after three adds and one removal.
TEST(HardwareLayoutClassesTest, AGridKeepsItsFlagAndItemsApartAndFindsOnlyItsOwnItems) {
    auto grid = modeltest::withDefaults<core::UiGridBase>(core::UiGridClass::getInstance(), 1);
    auto other = modeltest::withDefaults<core::UiGridBase>(core::UiGridClass::getInstance(), 2);
    ASSERT_TRUE(grid && other);
    grid->doSetHasItems(true);
    EXPECT_TRUE(grid->getHasItems());
    EXPECT_EQ(grid->getItemCount(), 0u) << "true with no items is kept";
    std::vector<SmartPtr<core::UiItemBase>> items;
    for (int32_t i = 0; i < 3; ++i) {
        items.push_back(modeltest::withDefaults<core::UiItemBase>(core::KnobUiItemClass::getInstance(), 10 + i));
        // The second argument is the insert position. Here i equals the current count, so each
        // item goes to the end and the three end up at 0, 1 and 2.
        grid->doAddItem(items.back().get(), uint64_t(i));
    }
    // This item is at position 0 of its own grid, so the answer 3 shows that the search covers
    // only the asked grid's list. 3 is one past the last valid position, so callers must compare
    // an index with the count before using it.
    auto stranger = modeltest::withDefaults<core::UiItemBase>(core::KnobUiItemClass::getInstance(), 20);
    other->doAddItem(stranger.get(), 0);
    EXPECT_EQ(grid->getItemIndex(stranger.get()), 3u) << "another grid's item: the count";
    // Removing position 0 closes the gap: the items at 1 and 2 move down to 0 and 1.
    grid->doRemoveItem(items[0].get(), 0, true);
    EXPECT_EQ(grid->getItemIndex(items[1].get()), 0u);
    EXPECT_EQ(grid->getItemIndex(items[2].get()), 1u);
    EXPECT_TRUE(grid->getHasItems());
}

TEST(HardwareLayoutClassesTest, ClearingAnEmptyListOfPointsAnnouncesNothing) {
    auto xy = modeltest::withDefaults<core::XyUiItemBase>(core::XyUiItemClass::getInstance(), 3);
    ASSERT_TRUE(xy);
    std::vector<std::string> journal;
    // The log is given a pointer to the journal, so the journal is declared first and outlives it.
    // The listener is removed again before either goes out of scope.
    componenttest::AnnouncementLog announcements{&journal};
    xy->addModelChangeListener(&announcements);
    xy->doClearPoints();
    xy->removeModelChangeListener(&announcements);
    EXPECT_TRUE(journal.empty());
}

TEST(HardwareLayoutClassesTest, AnAssignedControllerTakesAnyPositionAndIgnoresTheIdItHas) {
    auto controller =
        modeltest::withDefaults<core::AssignedControllerBase>(core::AssignedControllerClass::getInstance(), 9);
    ASSERT_TRUE(controller);
    unsigned char bytes[16];
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<unsigned char>(0xA0 + i);
    // The sixteen bytes run from 0xA0 to 0xAF. The same buffer builds a second UUID below, so the
    // repeated set passes an equal value in a different object.
    base::core::UUID const id(bytes);
    controller->doSetAssignmentId(id);
    // The first set has already been made outside the recording, so the list covers the repeated
    // id alone.
    std::vector<std::string> const sent = documenttest::sentBy(
        controller.get(), [&](pindra::client::Client*) { controller->doSetAssignmentId(base::core::UUID(bytes)); });
    EXPECT_TRUE(sent.empty()) << "the application's change is only stored";
    EXPECT_EQ(controller->getAssignmentId(), id);
    for (int32_t position : {-1, 0, 2147483647}) {
        controller->doSetIndexInGroup(position);
        EXPECT_EQ(controller->getIndexInGroup(), position);
    }
}

TEST(HardwareLayoutClassesDeathTest, TheEnginesSetOfANamedKeysKeyStops) {
    // In this style the death check starts the test program again, and the child runs this test
    // from its beginning up to the check, so the setup below has to be repeatable.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    modeltest::registeredModel();
    auto key = modeltest::withDefaults<pindra::core::ModelObject>(core::NamedKeyClass::getInstance(), 4);
    ASSERT_TRUE(key);
    // The lookup by name gives a general property definition. The cast reaches the setter that
    // takes a boxed value, and a null result would mean the member is absent or is no attribute.
    auto* member = dynamic_cast<pindra::core::AttributeDefinition*>(
        core::NamedKeyClass::getInstance()->getPropertyDefinition(String("key")));
    ASSERT_NE(member, nullptr);
    SmartPtr<base::core::Object> sixty(new base::core::Int32(60));
    EXPECT_DEATH(member->setValue(key.get(), sixty.get()),
                 "Illegal state: The value of the key attribute cannot be changed");
}

} // namespace
