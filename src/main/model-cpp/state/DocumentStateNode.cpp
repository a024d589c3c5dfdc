#include "src/main/model-cpp/state/DocumentStateNode.h"

#include "src/main/model-cpp/state/DocumentState.h"
#include "src/main/model-cpp/timeline/SharedOnsetTimelines.h"

namespace mvr::core {

DocumentStateNode::DocumentStateNode(DocumentState* state) : EngineObjectNode(state), mDocumentState(state) {
    if (SharedOnsetTimelines* timelines = state->getSharedOnsetTimelines())
        mTimelinesNode = timelines->createEngineObjectNode();
}

// The timelines belong to the state, so their node goes with this one.
DocumentStateNode::~DocumentStateNode() {
    delete mTimelinesNode;
}

} // namespace mvr::core
