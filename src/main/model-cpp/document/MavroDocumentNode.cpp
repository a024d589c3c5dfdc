#include "src/main/model-cpp/document/MavroDocumentNode.h"

#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/model-cpp/document/MavroDocument.h"

namespace mvr::core {

MavroDocumentNode::MavroDocumentNode(MavroDocument* document) : EngineObjectNode(document) {}

MavroDocumentNode::~MavroDocumentNode() = default;

engine::ProcessableAndProcessFunc MavroDocumentNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &MavroDocumentNode::processf);
}

void MavroDocumentNode::processQueue() {
    if (NodeManager* manager = nodeManager())
        manager->processQueue();
}

void MavroDocumentNode::processf(engine::Context const* deviceContext) {
    // The dropout stays shown for a number of periodic updates.
    if (deviceContext->shouldPoll()) {
        int32_t const countdown = mDropoutCountdown.load(std::memory_order_relaxed);
        if (countdown > 0)
            mDropoutCountdown.store(countdown - 1, std::memory_order_relaxed);
    }
}

} // namespace mvr::core
