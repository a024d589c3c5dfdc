// Members that a class adds to, or declares again over, what it inherits: the channel track mixer's
// crossfade assignment, the "nested_device_chains" list that the container classes declare anew, and the
// chain selector atom's own "value_type".
#include "model-gen/mavro_core/ChainSelectorClass.h"
#include "model-gen/mavro_core/ChainSelectorIndexedValueAtomClass.h"
#include "model-gen/mavro_core/ChannelTrackMixerModuleClass.h"
#include "model-gen/mavro_core/CrossfadeModeValueAtomBase.h"
#include "model-gen/mavro_core/EffectSelectorClass.h"
#include "model-gen/mavro_core/IndexedValueAtomClass.h"
#include "model-gen/mavro_core/IndexedValueTypeClass.h"
#include "model-gen/mavro_core/MultiListNestedDeviceChainContainerClass.h"
#include "model-gen/mavro_core/MultiNestedDeviceChainContainerClass.h"
#include "model-gen/mavro_core/NestedDeviceChainClass.h"
#include "model-gen/mavro_core/NoteEffectLayerClass.h"
#include "model-gen/mavro_core/ParallelNestedDeviceChainContainerClass.h"
#include "model-gen/mavro_core/TrackMixerModuleClass.h"
#include "model-gen/mavro_core/ValueAtomClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/DocumentTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/MissingPropertyException.h"
#include "pindra/core/OneToManyRelationshipDefinition.h"
#include "pindra/core/OneToOneRelationshipDefinition.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/model-cpp/atoms/values/IndexedValueAtom.h"
#include "src/main/model-cpp/device/ChainSelector.h"
#include "src/main/model-cpp/device/ChainSelectorIndexedValueAtom.h"
#include "src/main/model-cpp/track/ChannelTrackMixerModule.h"
#include "src/main/model-cpp/track/TrackMixerModuleNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

namespace core = mvr::core;
using base::core::SmartPtr;
using modeltest::bytesOf;
using modeltest::jsonOf;
using modeltest::memberList;
using modeltest::text;
using pindra::core::ClassDefinition;
using pindra::core::ModelObject;
using Lines = std::vector<std::string>;

// Every required one-to-one relationship that is written gets an object of its target class, all the
// way down, with ids from `id` on.
void fillRequired(ModelObject* object, int32_t& id) {
    // Targets are created depth first: the object takes the current id, then everything below it
    // takes the next ones. With id 2 on entry, the first target gets 2, its own required targets
    // get 3 onwards, and the next sibling follows after those. The caller's counter ends at the
    // first unused id.
    for (pindra::core::PropertyDefinition* property : object->getDefinition()->getPropertyDefinitions()) {
        auto* relationship = dynamic_cast<pindra::core::OneToOneRelationshipDefinition*>(property);
        // The last condition keeps a target that is already set, so neither its object nor its id
        // is replaced. Optional and transient relationships stay empty.
        if (relationship == nullptr || !relationship->isRequired() || relationship->isTransient() ||
            relationship->getValue(object) != nullptr)
            continue;
        SmartPtr<ModelObject> target = modeltest::withDefaults<ModelObject>(relationship->getToClass(), id++);
        // A fatal assertion only leaves the current call. An outer fillRequired carries on with
        // its own loop, but the test is already marked as failed.
        ASSERT_TRUE(target) << text(relationship->getName());
        fillRequired(target.get(), id);
        relationship->initValue(object, target.get());
    }
}

// Gives the first member of that name as a borrowed pointer, or null when there is none. Callers
// cast the result with dynamic_cast, which passes null through, so one null check covers both a
// missing member and one of another kind.
pindra::core::MemberDefinition* memberNamed(ClassDefinition* definition, char const* name) {
    for (auto const& member : definition->getMemberDefinitions())
        if (text(member->getName()) == name)
            return member.get();
    return nullptr;
}

TEST(RedeclaredMembersTest, TheChannelTrackMixerAddsItsCrossfadeAfterTheTrackMixersMembers) {
    modeltest::registeredModel();
    ClassDefinition* channel = core::ChannelTrackMixerModuleClass::getInstance();
    // The expectation is built from the parent's current list, so a new track mixer member does
    // not break this test. What is fixed is that the inherited members come first, in the same
    // order, and that crossfade is the single addition at the end.
    Lines expected = memberList(core::TrackMixerModuleClass::getInstance());
    expected.push_back("507 crossfade");
    EXPECT_EQ(memberList(channel), expected);

    auto* crossfade = dynamic_cast<pindra::core::OneToOneRelationshipDefinition*>(memberNamed(channel, "crossfade"));
    ASSERT_NE(nullptr, crossfade);
    // The generated getter and the member list must lead to the same definition object, not to two
    // equal ones.
    EXPECT_EQ(crossfade, core::ChannelTrackMixerModuleClass::getInstance()->getCrossfadeRelationshipDefinition());
    EXPECT_EQ(pindra::core::Ownership::STRONG, crossfade->getOwnership());
    EXPECT_TRUE(crossfade->isRequired());
    EXPECT_FALSE(crossfade->isTransient());
    EXPECT_TRUE(crossfade->isSettable());
    EXPECT_EQ(core::IndexedValueAtomClass::getInstance(), crossfade->getToClass());
    EXPECT_EQ("crossfade", text(crossfade->getRole()));
}

TEST(RedeclaredMembersTest, AChannelTrackMixerTravelsWithItsCrossfadeAndNotWithout) {
    pindra::core::Model* model = modeltest::registeredModel();
    auto mixer =
        modeltest::withDefaults<core::ChannelTrackMixerModule>(core::ChannelTrackMixerModuleClass::getInstance(), 1);
    // The mixer itself has id 1, so its targets start at 2.
    int32_t id = 2;
    fillRequired(mixer.get(), id);
    ASSERT_NE(nullptr, mixer->getCrossfade());
    EXPECT_EQ(mixer.get(), mixer->getCrossfade()->getParent());

    // These bytes are the reference for the rest of the test. Each copy, whether read from bytes,
    // read from JSON or cloned, is written again and compared with them, which covers the whole
    // tree without comparing objects member by member.
    std::vector<unsigned char> const bytes = bytesOf(mixer.get());
    SmartPtr<ModelObject> fromBytes = model->readObject(bytes, pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
    ASSERT_TRUE(fromBytes);
    EXPECT_EQ(bytesOf(fromBytes.get()), bytes);
    std::string const json = jsonOf(mixer.get());
    SmartPtr<ModelObject> fromJson =
        modeltest::readJson(mixer->getDefinition(), json, pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
    EXPECT_EQ(bytesOf(fromJson.get()), bytes);
    EXPECT_EQ(bytesOf(mixer->clone().get()), bytes);

    // The same text without the crossfade (the last member): a missing property.
    size_t const at = json.find("\"crossfade(507)\"");
    // The id in the key matters: a search for the bare name could stop at a longer name that
    // starts with crossfade.
    ASSERT_NE(std::string::npos, at) << json;
    // The comma before the key has to go too, or the shortened text would end in a comma and fail
    // as malformed JSON rather than for the missing property. This relies on another member
    // standing before the crossfade.
    size_t const comma = json.rfind(',', at);
    size_t end = json.find('{', at);
    // Finds the brace that closes the crossfade's object. For {"b":{}} the depth goes 1, 2, 1, 0
    // and the loop stops at the last brace. Braces are counted wherever they occur, so no string
    // inside the crossfade may contain one.
    for (int depth = 0; end < json.size(); ++end) {
        depth += json[end] == '{' ? 1 : json[end] == '}' ? -1 : 0;
        if (depth == 0)
            break;
    }
    // Covers both failures of the search: without an opening brace end is npos and the loop never
    // runs, and with an unclosed object end stops at json.size().
    ASSERT_LT(end, json.size());
    // For example, {"a":1,"crossfade(507)":{"b":{}}} has its comma at 6 and becomes {"a":1}, with
    // the outer closing brace kept.
    std::string const stripped = json.substr(0, comma) + json.substr(end + 1);
    try {
        modeltest::readJson(mixer->getDefinition(), stripped, pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
        // Reached only when the read throws nothing. An exception of another type is not caught
        // here and fails the test by itself.
        ADD_FAILURE() << "read although the crossfade is missing: " << stripped;
    } catch (pindra::core::MissingPropertyException const& e) {
        EXPECT_EQ(text(e.getMessage()),
                  "Required property crossfade in class mavro_core.channel_track_mixer_module not found.");
    }
}

// As a member of the fixture, the engine outlives every local of the test body, including the node
// hierarchy built there.
class ChannelTrackMixerNode : public componenttest::NodeChangeFixture {
protected:
    // The mixer's processors are built for an engine.
    engine::test::TestEngine engine{64, 44100};
};

TEST_F(ChannelTrackMixerNode, TheEngineAsksForANewCrossfadeAndTheNodeTakesOnlyTheCrossfadeMode) {
    auto mixer =
        modeltest::withDefaults<core::ChannelTrackMixerModule>(core::ChannelTrackMixerModuleClass::getInstance(), 1);
    int32_t id = 2;
    fillRequired(mixer.get(), id);
    // Id 90 has to differ from the ids that fillRequired hands out from 2 on, so that the request
    // below can only mean this object.
    auto other = modeltest::withDefaults<core::IndexedValueAtom>(core::IndexedValueAtomClass::getInstance(), 90);
    core::IndexedValueAtom* crossfade = mixer->getCrossfade();
    Lines const sent =
        documenttest::sentBy(mixer.get(), [&](pindra::client::Client*) { mixer->setCrossfade(other.get()); });
    // One request and no more: object 1 is the mixer, property 507 its crossfade, and 90 the atom
    // offered as the new value.
    EXPECT_EQ(sent, (Lines{"set_pointer_value_to_object_change_request object_id=1 property_id=507 to_object_id=90"}));
    EXPECT_EQ(crossfade, mixer->getCrossfade()) << "nothing changes until the application answers";

    std::unique_ptr<core::EngineObjectNode> node;
    change([&] { node.reset(mixer->createEngineObjectNodeHierarchy()); });
    // The channel mixer's node is checked through the plain track mixer's node type, which has to
    // fit although the model object has one more member.
    auto* mixerNode = dynamic_cast<core::TrackMixerModuleNode*>(node.get());
    ASSERT_NE(nullptr, mixerNode);
    EXPECT_NE(nullptr, mixer->getCrossfadeMode()->getNode());
    EXPECT_FALSE(crossfade->hasNode()) << "the crossfade stays in the model";
    // The nodes are released, and idle() called, while the engine still exists.
    node.reset();
    idle();
}

TEST(RedeclaredMembersTest, EveryMultiContainerHoldsItsOwnNestedChainList) {
    modeltest::registeredModel();
    using Multi = core::MultiNestedDeviceChainContainerClass;
    auto* parallel = core::ParallelNestedDeviceChainContainerClass::getInstance();
    Lines const order = memberList(parallel);
    // Must come before back(), which is undefined on an empty list.
    ASSERT_FALSE(order.empty());
    EXPECT_EQ("2268 nested_device_chains", order.back());
    struct Case {
        char const* name;
        ClassDefinition* definition;
        // Worked out while the table is built, because each row casts to a different nested type
        // and the loop below could not name it.
        bool ownNestedClass;
        Lines expected; // the member list
    } const cases[] = {
        {"multi list", core::MultiListNestedDeviceChainContainerClass::getInstance(),
         dynamic_cast<core::MultiListNestedDeviceChainContainerClass::NestedDeviceChainsRelationshipDefinition*>(
             memberNamed(core::MultiListNestedDeviceChainContainerClass::getInstance(), "nested_device_chains")) !=
             nullptr,
         order},
        {"parallel", parallel,
         dynamic_cast<core::ParallelNestedDeviceChainContainerClass::NestedDeviceChainsRelationshipDefinition*>(
             memberNamed(parallel, "nested_device_chains")) != nullptr,
         order},
        {"chain selector", core::ChainSelectorClass::getInstance(),
         dynamic_cast<core::ChainSelectorClass::NestedDeviceChainsRelationshipDefinition*>(
             memberNamed(core::ChainSelectorClass::getInstance(), "nested_device_chains")) != nullptr,
         [&] {
             // Appends to a copy, so the other rows keep the shared order unchanged.
             Lines l = order;
             l.push_back("7347 indexed_value_atom");
             return l;
         }()},
    };
    // Starts with the common parent's definition and grows by one per row, so the chain selector's
    // list is compared with three others: the parent's, the multi list's and the parallel
    // container's.
    std::vector<pindra::core::MemberDefinition*> seen = {memberNamed(Multi::getInstance(), "nested_device_chains")};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.ownNestedClass);
        EXPECT_EQ(memberList(c.definition), c.expected);
        auto* list = dynamic_cast<pindra::core::OneToManyRelationshipDefinition*>(
            memberNamed(c.definition, "nested_device_chains"));
        ASSERT_NE(nullptr, list);
        for (pindra::core::MemberDefinition* other : seen)
            EXPECT_NE(other, list) << "a definition of its own";
        seen.push_back(list);
        // The definitions are separate objects, yet id, ownership, role and target class agree in
        // all of them.
        EXPECT_EQ(2268, list->getId());
        EXPECT_EQ(pindra::core::Ownership::STRONG, list->getOwnership());
        EXPECT_TRUE(list->isTransient());
        EXPECT_EQ("nested_device_chain", text(list->getRole()));
        EXPECT_EQ(core::NestedDeviceChainClass::getInstance(), list->getToClass());
    }
    // The subclasses that declare nothing use their parent's list as it is.
    EXPECT_EQ(memberList(core::NoteEffectLayerClass::getInstance()), order);
    EXPECT_EQ(memberList(core::EffectSelectorClass::getInstance()),
              memberList(core::ChainSelectorClass::getInstance()));

    // A selector's list is bound to the selector's definition.
    auto selector = modeltest::withDefaults<core::ChainSelector>(core::ChainSelectorClass::getInstance());
    EXPECT_EQ(memberNamed(core::ChainSelectorClass::getInstance(), "nested_device_chains"),
              selector->getNestedDeviceChainsRelationship()->getDefinition());
}

TEST(RedeclaredMembersTest, TheSelectorAtomsValueTypeIsItsOwnAndFixed) {
    modeltest::registeredModel();
    auto* definition = core::ChainSelectorIndexedValueAtomClass::getInstance();
    auto* valueType = dynamic_cast<core::ChainSelectorIndexedValueAtomClass::ValueTypeRelationshipDefinition*>(
        memberNamed(definition, "value_type"));
    ASSERT_NE(nullptr, valueType);
    // The cast brings both sides to the same pointer type, so that the comparison is one of
    // identity.
    EXPECT_NE(static_cast<pindra::core::MemberDefinition*>(valueType),
              memberNamed(core::IndexedValueAtomClass::getInstance(), "value_type"));
    EXPECT_EQ(702, valueType->getId());
    EXPECT_EQ(core::IndexedValueTypeClass::getInstance(), valueType->getToClass());
    // The declaring class remains the value atom class, even though this definition belongs to the
    // selector atom.
    EXPECT_EQ(core::ValueAtomClass::getInstance(), valueType->getDeclaringClass());
    EXPECT_FALSE(valueType->isSettable());
    EXPECT_EQ(memberList(definition), memberList(core::IndexedValueAtomClass::getInstance()));

    auto atom = modeltest::withDefaults<core::ChainSelectorIndexedValueAtom>(definition);
    ASSERT_TRUE(atom);
    // The value is of the relationship's own target class, so a wrong type cannot be the reason
    // for the refusal.
    auto type = modeltest::withDefaults<ModelObject>(core::IndexedValueTypeClass::getInstance());
    // Capturing starts right before the call because the whole output is compared, and any other
    // line on stderr would fail the match.
    testing::internal::CaptureStderr();
    valueType->doSetValue(atom.get(), type.get());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Refused a change from the application: value_type is not settable\n");
    EXPECT_EQ(nullptr, atom->getValueType());
}

TEST(RedeclaredMembersDeathTest, TheEnginesChangeOfTheSelectorAtomsValueTypeStops) {
    // In this style the child process starts the test program afresh and runs this test from its
    // beginning, so the model is registered there again instead of being inherited through a fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    modeltest::registeredModel();
    auto* definition = core::ChainSelectorIndexedValueAtomClass::getInstance();
    auto atom = modeltest::withDefaults<core::ChainSelectorIndexedValueAtom>(definition);
    auto* valueType = static_cast<pindra::core::OneToOneRelationshipDefinition*>(memberNamed(definition, "value_type"));
    // Unlike doSetValue, which reports the refusal and returns, setValue ends the process, even
    // when the new value is null. The message is matched as a pattern within the child's stderr,
    // so other output around it does no harm.
    EXPECT_DEATH(valueType->setValue(atom.get(), nullptr), "Illegal state: value_type is not settable");
}

} // namespace
