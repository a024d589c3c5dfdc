// The node of a preview transport: while the preview does not follow the document's transport it runs
// its own transport node (marked as a preview's, so its first block runs at 120 beats per minute) and
// writes the preview's timing into its own context and four oversampled copies.
//
// Threads: built on the "Object Manager" thread; messages and processing on the audio thread.
#pragma once

#include "src/main/cpp/core/Context.h"
#include "src/main/model-cpp/component/ComponentNode.h"

namespace mvr::core {

class PreviewTransport;
class TransportNode;

class alignas(64) PreviewTransportNode : public ComponentNode {
public:
    static constexpr unsigned int SET_USE_DOCUMENT_TRANSPORT = 0;

    explicit PreviewTransportNode(PreviewTransport* transport);
    ~PreviewTransportNode() override;

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    // Nothing while the document's transport is used.
    void processf(engine::Context const* context);
    // The context the preview's tracks run on.
    engine::Context const* getContext(engine::Context const* documentContext) const {
        return mUseDocumentTransport ? documentContext : &mContext;
    }
    bool usesDocumentTransport() const { return mUseDocumentTransport; }
    TransportNode* getTransport() const { return mTransport; }

private:
    TransportNode* mTransport = nullptr;
    // Built in place by this node, which destroys it.
    bool mOwnsTransport = false;
    engine::Context mContext;
    engine::Context mOversampledContexts[4];
    bool mUseDocumentTransport = false;
};

} // namespace mvr::core
