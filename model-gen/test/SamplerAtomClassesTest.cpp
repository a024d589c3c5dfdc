// The sampler's atom classes: the sample player atom's oversampling message (stored, so that saves and
// clones keep it), the resource component's "playback_resource" message and its members, and the
// component node that hands the resource's data to the players on its pointer outport.
#include "model-gen/mavro_common_atoms/SamplePlayerAtomClass.h"
#include "model-gen/mavro_common_atoms/SamplerResourceComponentClass.h"
#include "model-gen/mavro_common_atoms/SamplerResourcePreviewSessionClass.h"
#include "model-gen/mavro_core/SingleSampleResourceClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/test/ProcessorTestSupport.h"
#include "src/main/model-cpp/atoms/sampler/SamplePlayerAtom.h"
#include "src/main/model-cpp/atoms/sampler/SamplerResourceComponent.h"
#include "src/main/model-cpp/atoms/sampler/SamplerResourceComponentNode.h"
#include "src/main/model-cpp/sampler/SingleSampleResource.h"
#include "src/main/model-cpp/sampler/SingleSampleResourceNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;
using componenttest::Journal;

// Journals what arrives and then lets the real node handle it, so a test can check both the
// message and its effect on the pointer outport.
class RecordingComponentNode : public mvr::common_atoms::SamplerResourceComponentNode {
public:
    RecordingComponentNode(mvr::common_atoms::SamplerResourceComponent const* component, Journal* journal)
        : SamplerResourceComponentNode(component), mJournal(journal) {}
    // Writes the message number and, when there is an argument, the type code of slot 0 and
    // whether its node pointer is set: message 0 with a node reads "0 code 8 node". Slot 0 is read
    // only after the count shows that it exists.
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        std::string text = std::to_string(message);
        if (arguments != nullptr && arguments->getCount() > 0) {
            text += " code " + std::to_string(arguments->getSlotType(0));
            text += arguments->doGetNodePointer(0) ? " node" : " null";
        }
        mJournal->push_back(text);
        // Without this call the node would not take over the new resource, and the outport checks
        // further down would see no pointer.
        SamplerResourceComponentNode::onMessage(message, arguments);
    }

private:
    Journal* mJournal;
};

class RecordingComponent : public mvr::common_atoms::SamplerResourceComponent {
public:
    explicit RecordingComponent(Journal* journal) : mJournal(journal) {}
    mvr::core::EngineObjectNode* doCreateNode() override { return new RecordingComponentNode(this, mJournal); }

private:
    Journal* mJournal;
};

// Derives straight from EngineObjectNode, so none of the player's own node code runs. It records
// the flag and forwards nothing. A message without arguments is written as " false".
class RecordingAtomNode : public mvr::core::EngineObjectNode {
public:
    RecordingAtomNode(mvr::core::EngineObject const* atom, Journal* journal)
        : EngineObjectNode(atom), mJournal(journal) {}
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        mJournal->push_back(std::to_string(message) + (arguments && arguments->getBool(0) ? " true" : " false"));
    }

private:
    Journal* mJournal;
};

class RecordingPlayer : public mvr::common_atoms::SamplePlayerAtom {
public:
    explicit RecordingPlayer(Journal* journal) : mJournal(journal) {}
    mvr::core::EngineObjectNode* doCreateNode() override { return new RecordingAtomNode(this, mJournal); }

private:
    Journal* mJournal;
};

// Builds the object with its journal, then lets the class definition's properties write their
// initial values into it. The tests rely on this for their first checks, such as oversampling
// being off before anything is set.
template <typename T>
SmartPtr<T> withDefaults(pindra::core::ClassDefinition* definition, Journal* journal) {
    auto object = componenttest::makeJournaling<T>(journal);
    for (pindra::core::PropertyDefinition* property : definition->getPropertyDefinitions())
        property->initWithDefaultInitialValue(object.get());
    return object;
}

class SamplerAtomClassesTest : public componenttest::NodeChangeFixture {
protected:
    // Swapping with an empty journal hands over the entries and clears the shared one in a single
    // step, so an expectation sees just what arrived since the last take().
    Journal take() {
        Journal taken;
        taken.swap(journal);
        return taken;
    }
    Journal journal;
};

TEST_F(SamplerAtomClassesTest, ModuleOversamplingIsStoredAndSentOnEveryCall) {
    auto atom = withDefaults<RecordingPlayer>(mvr::common_atoms::SamplePlayerAtomClass::getInstance(), &journal);
    EXPECT_FALSE(atom->getModuleOversampling());
    ASSERT_NE(atom->createEngineObjectNodeHierarchy(), nullptr);
    // The first true changes the default false, the second repeats a value already stored, and
    // false changes it back. The repeat must still give "0 true", so a setter that skips equal
    // values would fail here.
    for (bool value : {true, true, false}) {
        change([&] { atom->doSetModuleOversampling(value); });
        EXPECT_EQ(take(), Journal{std::string("0") + (value ? " true" : " false")});
        EXPECT_EQ(atom->getModuleOversampling(), value);
    }
    change([&] { atom = nullptr; });
    idle();
}

// Follows one resource from the model setter through the node's message to the outport. Setting it
// creates a missing node, setting it again sends again, and null travels as a message of its own.
TEST_F(SamplerAtomClassesTest, APlaybackResourceSendsItsNodeEveryTimeAndNullSendsANullNode) {
    auto component =
        withDefaults<RecordingComponent>(mvr::common_atoms::SamplerResourceComponentClass::getInstance(), &journal);
    EXPECT_TRUE(component->getKeepInMemory());
    EXPECT_TRUE(component->getResourceCategoryFilter().isEmpty());
    EXPECT_TRUE(component->getResourceCreatorFilter().isEmpty());
    auto* node = dynamic_cast<RecordingComponentNode*>(component->createEngineObjectNodeHierarchy());
    ASSERT_NE(node, nullptr);
    auto resource =
        modeltest::withDefaults<mvr::core::SingleSampleResource>(mvr::core::SingleSampleResourceClass::getInstance());
    // The precondition for the next step: if the resource already had a node, the check after the
    // change would prove nothing.
    EXPECT_FALSE(resource->hasNode());
    change([&] { component->doSetPlaybackResource(resource.get()); });
    EXPECT_TRUE(resource->hasNode()) << "a resource without a node gets one first";
    EXPECT_EQ(take(), Journal{"0 code 8 node"});
    change([&] { component->doSetPlaybackResource(resource.get()); });
    EXPECT_EQ(take(), Journal{"0 code 8 node"});
    EXPECT_EQ(component->getPlaybackResource(), resource.get());
    EXPECT_EQ(resource->getParentRelationship(), nullptr) << "the playback resource is not adopted";

    // The node publishes the resource's data once, then keeps it as the port's last value.
    engine::Context context = engine::test::makeContext(64);
    node->configureProcessFunc();
    node->process(&context);
    auto events = engine::test::eventsOf<engine::PointerEvent<void>>(node->getOutport(0));
    ASSERT_FALSE(events.empty());
    // The event carries what getResourceData() of the resource's node returns, not the resource or
    // its node, so receivers must treat the untyped pointer as that data.
    EXPECT_EQ(events.back().pointer,
              static_cast<mvr::core::SingleSampleResourceNode*>(resource->getNode())->getResourceData());
    node->process(&context);
    EXPECT_EQ(engine::test::eventsOf<engine::PointerEvent<void>>(node->getOutport(0)).size(), 1u);

    // Null still comes with one argument of type code 8, whose pointer is null, hence "0 code 8
    // null" and not a bare "0". The next process() then publishes a null pointer, which tells
    // receivers to let go of the earlier data.
    change([&] { component->doSetPlaybackResource(nullptr); });
    EXPECT_EQ(take(), Journal{"0 code 8 null"});
    node->process(&context);
    events = engine::test::eventsOf<engine::PointerEvent<void>>(node->getOutport(0));
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().pointer, nullptr);
    change([&] {
        component = nullptr;
        resource = nullptr;
    });
    idle();
}

// Unlike the playback resource, the one set here is adopted: its parent relationship becomes the
// component's own. A replacement therefore has to clear that parent again.
TEST_F(SamplerAtomClassesTest, TheTransientResourceIsLeftOutOfFiles) {
    auto component = modeltest::withDefaults<mvr::common_atoms::SamplerResourceComponent>(
        mvr::common_atoms::SamplerResourceComponentClass::getInstance());
    auto resource =
        modeltest::withDefaults<mvr::core::SingleSampleResource>(mvr::core::SingleSampleResourceClass::getInstance());
    component->doSetResource(resource.get());
    EXPECT_EQ(resource->getParentRelationship(), component->getResourceRelationship());
    // Setting the resource it already holds must leave it in place; detaching the old value after
    // attaching the new one would lose it here.
    component->doSetResource(resource.get());
    EXPECT_EQ(component->getResource(), resource.get());
    // The same component is written twice without a change in between, so a difference in size can
    // come only from the options. ALL_PROPERTIES also writes the transient members that DEFAULT
    // leaves out.
    std::vector<unsigned char> const full =
        modeltest::bytesOf(component.get(), pindra::core::WriteOptions::ALL_PROPERTIES);
    std::vector<unsigned char> const stored = modeltest::bytesOf(component.get(), pindra::core::WriteOptions::DEFAULT);
    EXPECT_GT(full.size(), stored.size());
    auto other =
        modeltest::withDefaults<mvr::core::SingleSampleResource>(mvr::core::SingleSampleResourceClass::getInstance());
    component->doSetResource(other.get());
    EXPECT_EQ(resource->getParentRelationship(), nullptr) << "the old resource is detached";
}

} // namespace
