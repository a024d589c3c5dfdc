// The engine's half of a document state: an engine object of the document root ("document_state" and
// "preview_document_state") whose node keeps the node of the shared onset timelines alive while the
// root node runs. Object-manager thread.
#pragma once

#include "model-gen/mavro_core/DocumentStateBase.h"

namespace mvr::core {

class DocumentState : public DocumentStateBase {
public:
    DocumentState() = default;
    ~DocumentState() override = default;

    // A DocumentStateNode for this state.
    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
