// The node of a document state. It has no process function and takes no messages: it only holds the
// node of the state's shared onset timelines (none while that object has no node), created with it on
// the object-manager thread. The timelines belong to the state, so this node owns their node and
// destroys it with itself.
#pragma once

#include "src/main/model-cpp/component/EngineObjectNode.h"

namespace mvr::core {

class DocumentState;

class alignas(64) DocumentStateNode : public EngineObjectNode {
public:
    explicit DocumentStateNode(DocumentState* state);
    ~DocumentStateNode() override;

    DocumentState* getDocumentState() const { return mDocumentState; }
    EngineObjectNode* getTimelinesNode() const { return mTimelinesNode; }

private:
    DocumentState* mDocumentState;
    EngineObjectNode* mTimelinesNode = nullptr;
};

} // namespace mvr::core
