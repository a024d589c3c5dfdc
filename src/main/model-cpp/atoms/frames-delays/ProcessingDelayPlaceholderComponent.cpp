/*
 * Creates the audio placeholder node and turns the latency messages it sends back into calls of
 * setLatencyFromEngine.
 */
#include "src/main/model-cpp/atoms/frames-delays/ProcessingDelayPlaceholderComponent.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/frames-delays/ProcessingDelayPlaceholderComponentNode.h"

namespace mvr::common_atoms {

ProcessingDelayPlaceholderComponent::~ProcessingDelayPlaceholderComponent() = default;

mvr::core::EngineObjectNode* ProcessingDelayPlaceholderComponent::doCreateNode() {
    return new AudioProcessingDelayPlaceholderComponentNode(this);
}

void ProcessingDelayPlaceholderComponent::onMessage(unsigned int message, engine::Arguments const* arguments) {
    // A message without a value is dropped before getInt(0) is reached. The range needs no test
    // here, since the node sends only 0 to 65535.
    if (message == ProcessingDelayPlaceholderComponentNode::LATENCY_MESSAGE && arguments != nullptr &&
        arguments->getCount() >= 1)
        setLatencyFromEngine(arguments->getInt(0));
}

} // namespace mvr::common_atoms
