/*
 * Keeps the preview transport's model and node in step: the node reads the setting once when
 * built, and later changes reach it as messages.
 */
#include "src/main/model-cpp/preview/PreviewTransport.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/preview/PreviewTransportNode.h"
#include "src/main/model-cpp/transport/Transport.h"

namespace mvr::core {

EngineObjectNode* PreviewTransport::doCreateNode() {
    return new PreviewTransportNode(this);
}

void PreviewTransport::doSetUseDocumentTransport(bool useDocumentTransport) {
    // The base stores the value first, so a node built afterwards starts with it.
    PreviewTransportBase::doSetUseDocumentTransport(useDocumentTransport);
    sendMessage(PreviewTransportNode::SET_USE_DOCUMENT_TRANSPORT, engine::Arguments::createWithBool(useDocumentTransport));
}

void PreviewTransport::afterRead(pindra::core::ReadOptions* /*options*/) {
    if (Transport* transport = getTransport())
        transport->markAsPreviewPlayerTransport();
}

} // namespace mvr::core
