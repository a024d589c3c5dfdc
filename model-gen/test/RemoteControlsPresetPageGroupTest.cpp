// The remote-controls preset page group: a page group whose class is all that sets it apart from the
// plug-in page group; it has no members of its own, no engine node, and written it is its class id alone.
#include "model-gen/mavro_core/PluginRemoteControlsPageGroupClass.h"
#include "model-gen/mavro_core/RemoteControlsPageGroupBase.h"
#include "model-gen/mavro_core/RemoteControlsPageGroupClass.h"
#include "model-gen/mavro_core/RemoteControlsPresetPageGroupBase.h"
#include "model-gen/mavro_core/RemoteControlsPresetPageGroupClass.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/ReadOptions.h"
#include "src/main/model-cpp/component/EngineObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;
using modeltest::text;
using pindra::core::ModelObject;

TEST(RemoteControlsPresetPageGroupTest, AClassOfItsOwnUnderThePageGroupWithoutMembersOrNode) {
    pindra::core::Model* model = modeltest::registeredModel();
    auto* definition = mvr::core::RemoteControlsPresetPageGroupClass::getInstance();
    auto* parent = mvr::core::RemoteControlsPageGroupClass::getInstance();
    ASSERT_NE(definition, nullptr);
    EXPECT_EQ(text(definition->getName()), "remote_controls_preset_page_group");
    EXPECT_EQ(definition->getId(), 1964);
    // The lookup by number has to return the very object getInstance() gives, because definitions
    // are compared by address here and in the round trip below.
    EXPECT_EQ(model->getClassDefinition(1964), definition);
    ASSERT_EQ(definition->getParentClass(), parent);
    EXPECT_EQ(text(parent->getName()), "remote_controls_page_group");
    EXPECT_EQ(parent->getId(), 1958);
    EXPECT_FALSE(definition->isAbstract());
    // The parent's list is the yardstick instead of a written-out one, so a member added to this
    // class alone makes the two differ.
    EXPECT_EQ(modeltest::memberList(definition), modeltest::memberList(parent)) << "no members of its own";

    SmartPtr<ModelObject> group(definition->allocate());
    group->afterAllocation();
    EXPECT_EQ(group->getDefinition(), definition);
    // The casts check the C++ inheritance of the allocated object, which is separate from the
    // parent link that the definitions hold and that was checked above.
    EXPECT_NE(dynamic_cast<mvr::core::RemoteControlsPresetPageGroupBase*>(group.get()), nullptr);
    EXPECT_NE(dynamic_cast<mvr::core::RemoteControlsPageGroupBase*>(group.get()), nullptr);
    EXPECT_EQ(dynamic_cast<mvr::core::EngineObject*>(group.get()), nullptr) << "nothing of it reaches the engine";
    auto const* plugin = mvr::core::PluginRemoteControlsPageGroupClass::getInstance();
    // Both pointers are brought to the common base type so that their addresses can be compared.
    EXPECT_NE(static_cast<pindra::core::ClassDefinition const*>(definition),
              static_cast<pindra::core::ClassDefinition const*>(plugin));
    EXPECT_EQ(plugin->getParentClass(), parent) << "the two kinds of page group are siblings";
}

TEST(RemoteControlsPresetPageGroupTest, WrittenItIsItsClassIdAloneAndReadsBackAsItsClass) {
    pindra::core::Model* model = modeltest::registeredModel();
    auto group = modeltest::withDefaults<ModelObject>(mvr::core::RemoteControlsPresetPageGroupClass::getInstance());
    ASSERT_TRUE(group);
    std::vector<unsigned char> const bytes = modeltest::bytesOf(group.get());
    // Four bytes, most significant first: 0x07AC is 7 * 256 + 172 = 1964, the id checked in the
    // test above. The parent's 1958 would end in 0xA6, so writing the wrong class of the pair
    // shows here.
    EXPECT_EQ(bytes, (std::vector<unsigned char>{0x00, 0x00, 0x07, 0xAC}));
    SmartPtr<ModelObject> read = model->readObject(bytes, pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
    ASSERT_TRUE(read);
    // The bytes hold nothing but the id, so the class of the object read can come from that number
    // alone.
    EXPECT_EQ(read->getDefinition(), mvr::core::RemoteControlsPresetPageGroupClass::getInstance());
    // Writing the object again shows that reading added no state that would be written after the
    // id.
    EXPECT_EQ(modeltest::bytesOf(read.get()), bytes);
}

} // namespace
