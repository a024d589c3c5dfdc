// A modulation source atom owns its mappings: their nodes follow the list as children of container 0 of
// the atom's node (an insertion stores, builds the mapping's node once and queues; a removal stores, then
// queues; clearing queues, also for an empty list, then clears), a mapping deleted through its source
// first leaves the value atoms that modulate with it, and a polyphonic source offers the average of its
// voices.
#include "src/main/model-cpp/atoms/modulation/ModulationSourceAtom.h"
#include "model-gen/mavro_core/AudioPortClass.h"
#include "model-gen/mavro_core/DecimalValueAtomClass.h"
#include "model-gen/mavro_core/DecimalValueTypeClass.h"
#include "model-gen/mavro_core/DeviceModulationMappingClass.h"
#include "model-gen/mavro_core/ModulationSourceAtomClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/model-cpp/atoms/values/DecimalValueAtom.h"
#include "src/main/model-cpp/atoms/values/DecimalValueType.h"
#include "src/main/model-cpp/atoms/modulation/ModulationSourceAtomNode.h"
#include "src/main/model-cpp/atoms/modulation/ModulationSourceAtomProcessor.h"
#include "src/main/model-cpp/atoms/values/ValueAtomNode.h"
#include "src/main/model-cpp/device/DeviceModulationMapping.h"
#include "src/main/model-cpp/port/SignalPort.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;
using componenttest::Journal;
using mvr::core::DeviceModulationMapping;
using mvr::core::ModulationSourceAtom;
using mvr::core::ModulationSourceAtomNode;

// The atom's node, writing each child change the node manager queues for it and each one applied.
class RecordingSourceNode final : public ModulationSourceAtomNode {
public:
    RecordingSourceNode(ModulationSourceAtom const* atom, Journal* journal)
        : ModulationSourceAtomNode(atom), mJournal(journal) {}
    // The manager asks for the container while it queues a change, so "queued" is written before
    // the matching "add", "remove" or "clear", which follow when the change is applied.
    mvr::core::NodeChildContainerBase* getChildContainerForChanges(unsigned int type) const override {
        mJournal->push_back("queued " + std::to_string(type));
        return ModulationSourceAtomNode::getChildContainerForChanges(type);
    }
    // Each override writes its entry and then passes the call on, so tests can check the order in
    // the journal and the real children of the node together.
    void addChildNode(unsigned int type, mvr::core::EngineObjectNode* child, size_t index) override {
        mJournal->push_back("add " + std::to_string(type) + " at " + std::to_string(index));
        ModulationSourceAtomNode::addChildNode(type, child, index);
    }
    void removeChildNode(unsigned int type, mvr::core::EngineObjectNode* child, size_t index) override {
        mJournal->push_back("remove " + std::to_string(type) + " at " + std::to_string(index));
        ModulationSourceAtomNode::removeChildNode(type, child, index);
    }
    void clearChildNodes(unsigned int type) override {
        mJournal->push_back("clear " + std::to_string(type));
        ModulationSourceAtomNode::clearChildNodes(type);
    }

private:
    Journal* const mJournal;
};

// The real atom with its node swapped for the recording one. The journal belongs to the fixture
// and has to outlive both.
class RecordingSource final : public ModulationSourceAtom {
public:
    explicit RecordingSource(Journal* journal) : mJournal(journal) {}
    mvr::core::EngineObjectNode* doCreateNode() override { return new RecordingSourceNode(this, mJournal); }

private:
    Journal* const mJournal;
};

// A mapping whose node creations are counted.
class CountedMapping final : public DeviceModulationMapping {
public:
    // Counting here shows whether a mapping that is moved or added early gets its node made again;
    // the node itself is the ordinary one.
    mvr::core::EngineObjectNode* doCreateNode() override {
        ++created;
        return DeviceModulationMapping::doCreateNode();
    }
    int created = 0;
};

// Returned as the base type through a second pointer to the same object, which holds it on its own
// once the local one is gone.
SmartPtr<mvr::core::Port> monoAudioPort() {
    auto port = componenttest::make<mvr::core::SignalPort>(mvr::core::AudioPortClass::getInstance());
    port->doSetChannelCount(mvr::core::ChannelCount::MONO);
    return SmartPtr<mvr::core::Port>(port.get());
}

class ModulationSourceAtomTest : public componenttest::NodeChangeFixture {
protected:
    // The port is in place before any node is built, so the node made later already offers an
    // outport. The node is left to each test, since some change the list before there is one.
    void SetUp() override {
        NodeChangeFixture::SetUp();
        source = componenttest::makeJournaling<RecordingSource>(&journal);
        port = monoAudioPort();
        source->doAddOutPort(port.get(), 0);
    }
    // The listener goes just when build() has added it. The node is released before the atom it
    // was made for, and idle() finishes the manager's work before the base fixture goes.
    void TearDown() override {
        if (listening)
            source->removeModelChangeListener(&announcements);
        node.reset();
        source = nullptr;
        idle();
        NodeChangeFixture::TearDown();
    }
    // The journal is cleared and the listener added after the hierarchy is made, so that a test
    // starts with an empty journal whatever the building wrote.
    void build() {
        node.reset(static_cast<ModulationSourceAtomNode*>(source->createEngineObjectNodeHierarchy()));
        source->addModelChangeListener(&announcements);
        listening = true;
        journal.clear();
    }
    SmartPtr<CountedMapping> mapping() { return componenttest::makeJournaling<CountedMapping>(); }
    // Empties the journal as it returns it, so each expectation sees the entries since the
    // previous take().
    Journal take() {
        Journal taken;
        taken.swap(journal);
        return taken;
    }

    engine::test::TestEngine engine{64};
    Journal journal;
    componenttest::AnnouncementLog announcements{&journal};
    bool listening = false;
    SmartPtr<mvr::core::Port> port;
    SmartPtr<RecordingSource> source;
    std::unique_ptr<ModulationSourceAtomNode> node;
};

TEST_F(ModulationSourceAtomTest, MappingsBecomeTheNodesChildrenOfTypeZeroInListOrder) {
    SmartPtr<CountedMapping> older[] = {mapping(), mapping()};
    source->doAddMapping(older[0].get(), 0);
    source->doAddMapping(older[1].get(), 1);
    build(); // the node takes the two from the list
    ASSERT_EQ(2u, node->getMappingChildren().getChildCount());

    SmartPtr<CountedMapping> added = mapping();
    // Inserting at 0 in front of two existing mappings shows that the index is kept on the way to
    // the node: the older children move to 1 and 2.
    change([&] { source->doAddMapping(added.get(), 0); });
    EXPECT_EQ((Journal{"announced insert 0", "queued 0", "add 0 at 0"}), take());
    EXPECT_EQ(source.get(), added->getParent());
    EXPECT_EQ(1, added->created);
    auto const& children = node->getMappingChildren();
    ASSERT_EQ(3u, children.getChildCount());
    EXPECT_EQ(added->getNode(), children.getChildAt(0));
    EXPECT_EQ(older[0]->getNode(), children.getChildAt(1));
    EXPECT_EQ(older[1]->getNode(), children.getChildAt(2));
    EXPECT_EQ(node.get(), added->getNode()->getParentProcessable());

    // Moved within one change: the node made once is queued again.
    change([&] {
        // Afterwards the list is older[0], older[1], added. A creation count still at 1 shows that
        // the removal without deletion kept the node for the second insertion.
        source->doRemoveMapping(added.get(), 0, false);
        source->doAddMapping(added.get(), 2);
    });
    EXPECT_EQ(1, added->created);
    EXPECT_EQ(added->getNode(), children.getChildAt(2));
    // The entries of the move are dropped so that the next expectation starts clean.
    take();

    // Removal: the list changes, then the removal is queued; the node goes when the mapping does.
    mvr::core::EngineObjectNode* const removedNode = older[1]->getNode();
    // The test gives up its own hold first, so that the removal with true can really delete the
    // mapping. The node's address is kept for comparison and is not dereferenced.
    older[1] = nullptr;
    // Index 1 is older[1] after the move above, and the journal's "remove 0 at 1" names that same
    // position.
    change([&] { source->doRemoveMapping(source->getMappingAt(1), 1, true); });
    EXPECT_EQ((Journal{"announced remove 1", "queued 0", "remove 0 at 1"}), take());
    ASSERT_EQ(2u, children.getChildCount());
    EXPECT_NE(removedNode, children.getChildAt(0));
    EXPECT_NE(removedNode, children.getChildAt(1));
    idle();

    // Clearing queues first; an empty list still queues and announces nothing.
    change([&] { source->doClearMappings(); });
    EXPECT_EQ((Journal{"queued 0", "announced clear", "clear 0"}), take());
    change([&] { source->doClearMappings(); });
    EXPECT_EQ((Journal{"queued 0", "clear 0"}), take());
    EXPECT_EQ(0u, children.getChildCount());
    // Let go inside a change, as the object manager would: their nodes go back through the node manager.
    change([&] {
        older[0] = nullptr;
        added = nullptr;
    });
    idle();
    expectPoolsBack();
}

TEST_F(ModulationSourceAtomTest, OtherChildTypesAreIgnoredAndAnEarlyChangeOnlyChangesTheList) {
    SmartPtr<CountedMapping> early = mapping();
    // An insertion before the node exists is reported on stderr. The text is captured so that the
    // test can check it.
    testing::internal::CaptureStderr();
    change([&] { source->doAddMapping(early.get(), 0); });
    std::string const said = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, said.find("only the list changed")) << said;
    // No node is made for the early mapping. It waits in the list, and build() creates its node
    // together with that of the atom.
    EXPECT_EQ(0, early->created);
    EXPECT_EQ(1u, source->getMappingCount());
    build();
    ASSERT_EQ(1u, node->getMappingChildren().getChildCount());
    EXPECT_EQ(early->getNode(), node->getMappingChildren().getChildAt(0));
    SmartPtr<CountedMapping> other = mapping();
    std::unique_ptr<mvr::core::EngineObjectNode> otherNode(other->createEngineObjectNode());
    // Only container 0 is known, so the child of type 1 is not adopted: its parent stays null and
    // the test's unique_ptr remains its owner. Clearing type 1 must not touch the mapping in
    // container 0 either.
    node->addChildNode(1, otherNode.get(), 0);
    node->clearChildNodes(1);
    EXPECT_EQ(1u, node->getMappingChildren().getChildCount());
    EXPECT_EQ(nullptr, otherNode->getParentProcessable());
}

TEST_F(ModulationSourceAtomTest, AMappingDeletedThroughItsSourceFirstLeavesTheValueAtomsThatUseIt) {
    // The source and the modulated parameter in one patch, with their nodes.
    auto patch = componenttest::makeJournaling<componenttest::JournalingGroup>("patch", &journal);
    auto parameter = componenttest::make<mvr::core::DecimalValueAtom>(mvr::core::DecimalValueAtomClass::getInstance());
    auto type = componenttest::make<mvr::core::DecimalValueType>(mvr::core::DecimalValueTypeClass::getInstance());
    mvr::core::DecimalValueAtomClass::getInstance()->getValueTypeRelationshipDefinition()->initValue(parameter.get(),
                                                                                                     type.get());
    patch->doAddChildComponent(source.get(), 0);
    patch->doAddChildComponent(parameter.get(), 1);
    // The patch's node owns the whole tree, the atom's node included. build() is not called here,
    // so the fixture's node stays null and no listener is added.
    std::unique_ptr<mvr::core::EngineObjectNode> patchNode(patch->createEngineObjectNodeHierarchy());
    auto* parameterNode = dynamic_cast<mvr::core::ValueAtomNode*>(parameter->getNode());
    ASSERT_NE(nullptr, parameterNode);

    SmartPtr<CountedMapping> kept = mapping();
    SmartPtr<CountedMapping> deleted = mapping();
    // The two lists hold the mappings in opposite order: the deleted one is at 1 in the source and
    // at 0 in the parameter. A removal that reused the source's index would take the wrong one.
    change([&] {
        source->doAddMapping(kept.get(), 0);
        source->doAddMapping(deleted.get(), 1);
        parameter->doAddModulationMapping(deleted.get(), 0);
        parameter->doAddModulationMapping(kept.get(), 1);
    });
    ASSERT_EQ(2u, parameterNode->getModulationChildren().getChildCount());

    // Without this the test's own pointer would keep the mapping alive beyond its deletion.
    deleted = nullptr;
    change([&] { source->doRemoveMapping(source->getMappingAt(1), 1, true); });
    ASSERT_EQ(1u, parameter->getModulationMappingCount());
    EXPECT_EQ(kept.get(), parameter->getModulationMappingAt(0));
    ASSERT_EQ(1u, parameterNode->getModulationChildren().getChildCount());
    EXPECT_EQ(kept->getNode(), parameterNode->getModulationChildren().getChildAt(0));
    idle(); // the deleted mapping and its node are gone; nothing points at them
    EXPECT_EQ(1u, source->getMappingCount());

    // Removed without deletion (a move), the parameter's list is the application's to change.
    change([&] { source->doRemoveMapping(kept.get(), 0, false); });
    EXPECT_EQ(1u, parameter->getModulationMappingCount());
    // The parameter lets go of the mapping before the test does, so its list never points at a
    // freed object. The node tree follows after idle().
    change([&] {
        parameter->doClearModulationMappings();
        kept = nullptr;
    });
    idle();
    patchNode.reset();
    idle();
}

TEST_F(ModulationSourceAtomTest, APolyphonicSourceOffersTheAverageOfItsVoices) {
    build();
    // The outport of the single voice is remembered to show below that a polyphonic node offers
    // another one, so a consumer has to ask again after the voice count changes.
    engine::Outport* mono = node->getOutport(0);
    ASSERT_NE(nullptr, mono);
    EXPECT_EQ(node->getProcessors()[0]->getOutport(0), mono) << "one voice: the processor's outport";

    std::unique_ptr<engine::ProcessorSpecification> specification(source->createProcessorSpecification(nullptr));
    auto* array = new mvr::core::AtomProcessorArray;
    // One processor per voice, each told its index and the total of 3. They are made outside the
    // change, which then just hands them over.
    for (unsigned int v = 0; v < 3; ++v)
        array->processors.push_back(source->createProcessor(*specification, v, 3));
    change([&] {
        // Both objects travel in the arguments: release() ends the test's ownership of the
        // specification, and the array goes along as the second pointer. The processors are queued
        // ahead of the voice count, within one change.
        manager.sendMessageToNode(node.get(), mvr::core::AbstractAtomNode::REPLACE_PROCESSORS_MESSAGE,
                                  engine::Arguments::createWithPointer(specification.release())->addPointer(array));
        auto* block = new mvr::core::AtomProcessorArray;
        // The array is sent empty but with room for three, so three entries can be put in without
        // the vector growing.
        block->processors.reserve(3);
        manager.sendMessageToNode(node.get(), mvr::core::ComponentNode::SET_VOICE_COUNT_MESSAGE,
                                  engine::Arguments::createWithInt(3)->addPointer(block));
    });
    ASSERT_EQ(3u, node->getProcessors().size());
    // The sum is 1.5, which over three voices gives 0.5. Minimum and maximum are both compared, so
    // the average has to hold in every one of the 64 frames.
    float const values[] = {0.2f, 0.4f, 0.9f};
    for (unsigned int v = 0; v < 3; ++v)
        static_cast<engine::AudioOutport*>(node->getProcessors()[v]->getOutport(0))
            ->getBuffer()
            ->setUncompressedValue(values[v], 64);
    auto const* average = static_cast<engine::AudioOutport const*>(node->getOutport(0));
    ASSERT_NE(mono, average);
    ASSERT_TRUE(node->getProcessFunc().hasFunction());
    node->getProcessFunc().call(engine.context());
    EXPECT_NEAR(0.5f, average->getBuffer()->min(64), 1e-6f);
    EXPECT_NEAR(0.5f, average->getBuffer()->max(64), 1e-6f);
    // Once per iteration: a second call in the same iteration keeps the result.
    static_cast<engine::AudioOutport*>(node->getProcessors()[2]->getOutport(0))->getBuffer()->clear();
    node->getProcessFunc().call(engine.context());
    EXPECT_NEAR(0.5f, average->getBuffer()->max(64), 1e-6f);
    idle();
}

TEST_F(ModulationSourceAtomTest, TheProcessorForwardsWhatIsConnectedToItsInput) {
    engine::ProcessorSpecification specification(engine::processorCreator<mvr::core::ModulationSourceAtomProcessor>(),
                                                 engine::portList(0), engine::portList(0), 0);
    std::unique_ptr<engine::Processor> processor(specification.createInstance(engine::ProcessorEnvironment()));
    auto const* out = static_cast<engine::AudioOutport const*>(processor->getOutport(0));
    // The processor's own buffer is remembered to recognise it again after the disconnect.
    engine::AudioBuffer const* own = out->getBuffer();
    ASSERT_NE(nullptr, own);
    engine::AudioOutport lfo(64, 1);
    // Nothing is copied: the outport stays the same object and points at the buffer of the
    // connected source, so consumers hear the source without being connected anew.
    processor->connect(&lfo, 0);
    EXPECT_EQ(lfo.getBuffer(), out->getBuffer());
    EXPECT_EQ(out, processor->getOutport(0)) << "consumers keep the outport they were given";
    // Falls back to the processor's own buffer. This also ends the link to lfo, which is declared
    // after the processor and so destroyed before it.
    processor->disconnect(0);
    EXPECT_EQ(own, out->getBuffer());
    EXPECT_NE(nullptr, source->getProcessorCreator().getSingleton());
    // The names are compared to show that the atom asks for this very processor class.
    EXPECT_STREQ(engine::processorCreator<mvr::core::ModulationSourceAtomProcessor>().debugName(),
                 source->getProcessorCreator().debugName());
}

} // namespace
