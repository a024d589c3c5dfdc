// The root node keeps the document's two state nodes, and with them the nodes of the shared onset
// timelines that the clips' playback looks up by id.
#include "src/main/model-cpp/state/DocumentStateNode.h"
#include "model-gen/mavro_core/DocumentStateClass.h"
#include "model-gen/mavro_core/OnsetEventTimelineClass.h"
#include "model-gen/mavro_core/SharedOnsetTimelinesClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/DocumentRootNodeTestSupport.h"
#include "src/main/model-cpp/document/MavroDocumentNode.h"
#include "src/main/model-cpp/state/DocumentState.h"
#include "src/main/model-cpp/timeline/OnsetEventTimeline.h"
#include "src/main/model-cpp/timeline/OnsetEventTimelineNode.h"
#include "src/main/model-cpp/timeline/SharedOnsetTimelines.h"

#include <memory>

namespace {

using modeltest::setOne;

// Fixture that builds a document whose states each carry one shared onset timeline, leaving the
// node tree to the test. Both states have to be attached through state() before the root node is
// made and initialised, since the test expects init() to find them already in place.
class DocumentStateNodeTest : public componenttest::NodeChangeFixture {
protected:
    // A state whose shared onset timelines hold one timeline with the lookup id.
    mvr::core::SharedOnsetTimelines* state(char const* name, int32_t id) {
        auto state = modeltest::withDefaults<mvr::core::DocumentState>(mvr::core::DocumentStateClass::getInstance());
        auto shared = modeltest::withDefaults<mvr::core::SharedOnsetTimelines>(
            mvr::core::SharedOnsetTimelinesClass::getInstance());
        auto onsets =
            modeltest::withDefaults<mvr::core::OnsetEventTimeline>(mvr::core::OnsetEventTimelineClass::getInstance());
        onsets->doSetEngineLookupId(id);
        shared->doAddTimeline(onsets.get(), 0);
        setOne(state.get(), "shared_onset_timelines", shared.get());
        setOne(document.get(), name, state.get());
        // The local smart pointers let go on return, so the raw pointer stays usable only because
        // the document holds the state and the state holds the timelines.
        return shared.get();
    }
    // The node tree is built on the document, so it goes first, while the document and the base
    // fixture are still up.
    void TearDown() override {
        root.reset();
        NodeChangeFixture::TearDown();
    }

    rootnodetest::TestEngine engine{nullptr, 64};
    base::core::SmartPtr<mvr::core::MavroDocument> document = rootnodetest::newDocument(false);
    // Null until a test creates it, after the document has been filled.
    std::unique_ptr<mvr::core::MavroDocumentNode> root;
};

TEST_F(DocumentStateNodeTest, TheRootNodeOwnsBothStateNodesAndTheirOnsetTimelinesAreFoundById) {
    mvr::core::SharedOnsetTimelines* shared = state("document_state", 11);
    mvr::core::SharedOnsetTimelines* preview = state("preview_document_state", 12);
    root.reset(new mvr::core::MavroDocumentNode(document.get()));
    root->init();
    ASSERT_NE(root->getDocumentStateNode(), nullptr);
    ASSERT_NE(root->getPreviewDocumentStateNode(), nullptr);
    EXPECT_EQ(root->getDocumentStateNode(), document->getDocumentState()->getNode());
    EXPECT_EQ(root->getPreviewDocumentStateNode(), document->getPreviewDocumentState()->getNode());
    EXPECT_EQ(root->getDocumentStateNode()->getTimelinesNode(), shared->getNode());
    EXPECT_EQ(root->getPreviewDocumentStateNode()->getTimelinesNode(), preview->getNode());
    // Each id must lead to the node of its own state's timeline: 11 to the one under
    // document_state, 12 to the one under preview_document_state.
    for (auto [id, timelines] : {std::pair{11, shared}, std::pair{12, preview}}) {
        mvr::core::OnsetEventTimelineNode* found = document->getOnsetTimelineWithID(id);
        ASSERT_NE(found, nullptr) << id;
        EXPECT_EQ(found, timelines->getTimelineAt(0)->getNode()) << id;
    }
    // An id that no timeline carries gives null.
    EXPECT_EQ(document->getOnsetTimelineWithID(13), nullptr);

    // Removing the timeline must also end its lookup. After the change and the idle pass id 11
    // gives null, while id 12, held by the other state, is still found.
    change([&] { shared->doRemoveTimeline(shared->getTimelineAt(0), 0, true); });
    idle();
    EXPECT_EQ(document->getOnsetTimelineWithID(11), nullptr);
    EXPECT_NE(document->getOnsetTimelineWithID(12), nullptr);
}

} // namespace
