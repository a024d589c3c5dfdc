// The transport of a file preview player: its own transport, or the document's when
// "use_document_transport" is on. Each change is stored (when it differs) and sent to the node (message
// 0), also when unchanged. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/PreviewTransportBase.h"

namespace mvr::core {

class PreviewTransport : public PreviewTransportBase {
public:
    PreviewTransport() = default;
    ~PreviewTransport() override = default;

    EngineObjectNode* doCreateNode() override;
    void doSetUseDocumentTransport(bool useDocumentTransport) override;
    // A transport that a preview transport refers to is a preview player's: from now on its "is_playing"
    // reaches its node.
    void afterRead(pindra::core::ReadOptions* options) override;
};

} // namespace mvr::core
