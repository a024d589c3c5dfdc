#include "src/main/model-cpp/state/DocumentStateNode.h"

#include "model-gen/mavro_core/SharedOnsetTimelinesBase.h"
#include "src/main/model-cpp/state/DocumentState.h"

namespace mvr::core {

DocumentStateNode::DocumentStateNode(DocumentState* state) : EngineObjectNode(state), mDocumentState(state) {
    if (SharedOnsetTimelinesBase* timelines = state->getSharedOnsetTimelines())
        mTimelinesNode = timelines->createEngineObjectNode();
}

DocumentStateNode::~DocumentStateNode() = default;

} // namespace mvr::core
