// The common node of analysis atoms: it builds its helper's node in place as its child, starts from the
// helper's flag and the atom's delay, follows the helper's message 0 (forwarded by the helper's node) and
// the atom's message 1, keeps its root awake while the readout is wanted, and lets the helper forget the
// helper's node when it goes.
#include "src/main/model-cpp/analysis/AnalysisAtomNode.h"
#include "model-gen/mavro_core/AnalysisAtomClass.h"
#include "model-gen/mavro_core/EngineAnalysisHelperClass.h"
#include "model-gen/mavro_core/EngineSharedMemoryHelperClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/analysis/EngineAnalysisHelper.h"
#include "src/main/model-cpp/analysis/EngineAnalysisHelperNode.h"
#include "src/main/model-cpp/analysis/SharedMemoryAnalysisAtomNode.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelper.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelperNode.h"
#include "src/main/model-cpp/analysis/VuMeterAtom.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using base::core::SmartPtr;
using mvr::core::AnalysisAtomNode;
using mvr::core::EngineAnalysisHelper;

// A meter whose node is the plain analysis node (or the shared-memory one).
class PlainNodeMeter : public mvr::core::VuMeterAtom {
public:
    // The flag picks which of the two analysis nodes doCreateNode makes. It is fixed for the
    // atom's life, so a node built again is of the same kind.
    explicit PlainNodeMeter(bool sharedMemoryNode) : mSharedMemoryNode(sharedMemoryNode) {}
    mvr::core::EngineObjectNode* doCreateNode() override {
        if (mSharedMemoryNode)
            return new mvr::core::SharedMemoryAnalysisAtomNode(this);
        return new AnalysisAtomNode(this);
    }

private:
    bool const mSharedMemoryNode;
};

// Holds the helper and the node of the meter under test. The node is declared last and so is
// destroyed first, while the helper it has to sign off from still exists. Each call of meter()
// replaces the helper, so a test that loops must drop the old node before it makes the next meter.
class AnalysisAtomNodes : public componenttest::NodeChangeFixture {
protected:
    // The meter with its helper (a shared-memory one or the plain one) watched or not, and its delay.
    SmartPtr<PlainNodeMeter> meter(bool sharedMemoryHelper, bool watched, int32_t delay,
                                   bool sharedMemoryNode = false) {
        SmartPtr<PlainNodeMeter> atom = componenttest::makeJournaling<PlainNodeMeter>(sharedMemoryNode);
        // The class object passed in decides what is really made; the template argument is only
        // the type of the pointer. Both branches therefore fit one pointer, and the helper's node
        // later shows which kind it was.
        helper = sharedMemoryHelper
                     ? SmartPtr<EngineAnalysisHelper>(componenttest::make<EngineAnalysisHelper>(
                           mvr::core::EngineSharedMemoryHelperClass::getInstance()))
                     : componenttest::make<EngineAnalysisHelper>(mvr::core::EngineAnalysisHelperClass::getInstance());
        // The flag, the helper and the delay are put in place before there is a node, so no
        // message carries them: the node has to read them when it is built.
        mvr::core::EngineAnalysisHelperClass::getInstance()->getShouldBeUpdatedByEngineAttributeDefinition()->initValue(
            helper.get(), watched);
        mvr::core::AnalysisAtomClass::getInstance()->getEngineAnalysisHelperRelationshipDefinition()->initValue(
            atom.get(), helper.get());
        mvr::core::AnalysisAtomClass::getInstance()->getAbsoluteDelayRelativeToInputAttributeDefinition()->initValue(
            atom.get(), delay);
        return atom;
    }
    AnalysisAtomNode* build(PlainNodeMeter* atom) {
        // The new node is built before reset() destroys one still held, and two nodes would then
        // claim the same helper. Callers clear the pointer first. A node of another type leaves
        // null here, which the first test checks.
        node.reset(dynamic_cast<AnalysisAtomNode*>(atom->createEngineObjectNode()));
        return node.get();
    }

    SmartPtr<EngineAnalysisHelper> helper;
    std::unique_ptr<AnalysisAtomNode> node;
};

// Runs both kinds of helper, watched and not, with zero, positive and negative delays, so that a
// value taken from a default instead of from the model fails in at least one case.
TEST_F(AnalysisAtomNodes, TheNodeBuildsItsHelpersNodeAndStartsFromTheHelpersFlagAndTheAtomsDelay) {
    struct Case {
        char const* name;
        bool sharedMemoryHelper;
        bool watched;
        int32_t delay;
    } const cases[] = {
        {"plain helper, watched", false, true, 64},
        {"plain helper, not watched", false, false, 0},
        {"shared-memory helper, watched", true, true, -3},
        {"shared-memory helper, not watched", true, false, 128},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto atom = meter(c.sharedMemoryHelper, c.watched, c.delay);
        ASSERT_NE(build(atom.get()), nullptr);
        EXPECT_EQ(node->isUpdatedByEngine(), c.watched);
        EXPECT_EQ(node->preventsSleeping(), c.watched);
        EXPECT_EQ(node->getDelayRelativeToInput(), c.delay);
        auto* helperNode = node->getAnalysisHelperNode();
        ASSERT_NE(helperNode, nullptr);
        EXPECT_EQ(helper->getNode(), helperNode) << "registered as the helper's node";
        // The helper's node is a child of the analysis node, which is how a message sent to the
        // helper can change what its parent does.
        EXPECT_EQ(helperNode->getParentProcessable(), node.get());
        EXPECT_EQ(helperNode->isObserved(), c.watched);
        EXPECT_EQ(dynamic_cast<mvr::core::EngineSharedMemoryHelperNode*>(helperNode) != nullptr, c.sharedMemoryHelper);
        // The atom lets go of its node first, then the fixture's pointer destroys it.
        atom->deleteEngineObjectNode();
        node.reset();
    }
    // Checked once after the last case: a block kept by any of the four builds would show here.
    expectPoolsBack();
}

TEST_F(AnalysisAtomNodes, TheHelpersFlagTheAtomsDelayAndTheVoiceCountReachTheNode) {
    auto atom = meter(true, false, 0);
    build(atom.get());
    // The steps build on each other, and each row lists the complete expected state. The row for
    // four voices, for instance, still expects watched and the delay of 256 from the rows before,
    // so an edit that disturbs another field is caught.
    struct Step {
        char const* name;
        std::function<void()> edit;
        bool watched;
        int32_t delay;
        int voices;
    } const steps[] = {
        {"watched", [&] { helper->doSetShouldBeUpdatedByEngine(true); }, true, 0, 1},
        {"watched again", [&] { helper->doSetShouldBeUpdatedByEngine(true); }, true, 0, 1},
        {"a delay", [&] { atom->doSetAbsoluteDelayRelativeToInput(256); }, true, 256, 1},
        {"four voices",
         [&] { manager.sendMessageToNode(node.get(), 0x10000000u, engine::Arguments::createWithInt(4)); }, true, 256,
         4},
        {"not watched", [&] { helper->doSetShouldBeUpdatedByEngine(false); }, false, 256, 4},
        {"a negative delay", [&] { atom->doSetAbsoluteDelayRelativeToInput(-8); }, false, -8, 4},
    };
    for (Step const& s : steps) {
        SCOPED_TRACE(s.name);
        // The edit goes through change() so that the messages it sends have reached the node
        // before the checks below.
        change(s.edit);
        EXPECT_EQ(node->isUpdatedByEngine(), s.watched);
        EXPECT_EQ(node->preventsSleeping(), s.watched);
        EXPECT_EQ(node->getAnalysisHelperNode()->isObserved(), s.watched);
        EXPECT_EQ(node->getDelayRelativeToInput(), s.delay);
        EXPECT_EQ(node->getNumVoices(), s.voices);
    }
    atom->deleteEngineObjectNode();
    node.reset();
    expectPoolsBack();
}

// The helper's node is a member of the analysis node: when that goes, the helper has no node and sends
// nothing, and a node built later takes the helper again.
TEST_F(AnalysisAtomNodes, WhenTheNodeGoesTheHelperForgetsItsNodeAndTheNextNodeTakesIt) {
    // The helper is a shared-memory one in both rounds; only the kind of the atom's node differs.
    for (bool sharedMemoryNode : {false, true}) {
        SCOPED_TRACE(sharedMemoryNode ? "shared-memory node" : "plain node");
        auto atom = meter(true, false, 0, sharedMemoryNode);
        build(atom.get());
        atom->deleteEngineObjectNode();
        node.reset();
        EXPECT_FALSE(helper->hasNode());
        // With no node to receive them, these two edits must change the model alone. A message
        // block made for them and not given back would show in the pool check at the end.
        change([&] { helper->doSetShouldBeUpdatedByEngine(true); });
        // The cast holds because meter() was asked for a shared-memory helper.
        change([&] { static_cast<mvr::core::EngineSharedMemoryHelper*>(helper.get())->doSetSharedMemoryId(-1); });

        // The same atom and helper are used again, so the flag set while there was no node must be
        // read from the model by the new one.
        build(atom.get());
        EXPECT_TRUE(node->isUpdatedByEngine()) << "the flag set meanwhile";
        EXPECT_EQ(helper->getNode(), node->getAnalysisHelperNode());
        // A change that arrives by message shows that the new node is really connected to the
        // helper, not merely started with the right value.
        change([&] { helper->doSetShouldBeUpdatedByEngine(false); });
        EXPECT_FALSE(node->isUpdatedByEngine());
        atom->deleteEngineObjectNode();
        node.reset();
        EXPECT_FALSE(helper->hasNode());
    }
    expectPoolsBack();
}

} // namespace
