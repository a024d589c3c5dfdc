/*
 * Runs a preview's own timing, or stands aside while the document's transport is in use. The
 * constructor takes the setting and the transport node from the model, onMessage() switches the
 * setting, and processf() refreshes the contexts that getContext() hands out.
 */
#include "src/main/model-cpp/preview/PreviewTransportNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/preview/PreviewTransport.h"
#include "src/main/model-cpp/transport/Transport.h"
#include "src/main/model-cpp/transport/TransportNode.h"

namespace mvr::core {

PreviewTransportNode::PreviewTransportNode(PreviewTransport* transport) : ComponentNode(transport) {
    if (transport == nullptr)
        return;
    mUseDocumentTransport = transport->getUseDocumentTransport();
    // Built in place: a transport that outlives this node never refers to it once it is gone.
    mTransport = dynamic_cast<TransportNode*>(
        EngineObject::partNodeFor(dynamic_cast<EngineObject*>(transport->getTransport()), mOwnsTransport));
    if (mTransport != nullptr)
        mTransport->setIsPreviewTransport(true);
}

PreviewTransportNode::~PreviewTransportNode() {
    // partNodeFor() reports through mOwnsTransport whether this node must destroy the transport
    // node; otherwise it is only borrowed.
    if (mOwnsTransport)
        delete mTransport;
}

void PreviewTransportNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message == SET_USE_DOCUMENT_TRANSPORT && arguments != nullptr && arguments->getCount() > 0)
        mUseDocumentTransport = arguments->getBool(0);
    else
        ComponentNode::onMessage(message, arguments);
}

// Audio thread.
void PreviewTransportNode::processf(engine::Context const* context) {
    // mContext keeps its old contents here, which is harmless because getContext() returns the
    // document's context in this mode.
    if (mUseDocumentTransport)
        return;
    int const delay = context->getTotalProcessingDelay();
    if (mTransport != nullptr) {
        mTransport->processf(context, delay);
        mTransport->applyContext(context, &mContext, delay);
    } else {
        engine::Context::cloneToPreallocated(context, &mContext);
    }
    // The copies are taken from mContext, so it must be filled first. Factor index k goes to slot
    // k - 1: 1 to slot 0, 4 to slot 3.
    for (int k = 1; k <= 4; ++k)
        mContext.createOversampledCopy(&mOversampledContexts[k - 1], k);
    if (mTransport != nullptr)
        mTransport->afterProcess(&mContext);
}

} // namespace mvr::core
