// The node of one user's engine settings, below the document's root node: it holds the user's file
// preview player nodes (child type 0, in model order), hands each the document node and collects their
// processing work every chunk.
//
// Threads: built on the "Object Manager" thread; child changes, setDocumentNode and
// collectProcessableComponents on the audio thread.
#pragma once

#include "src/main/model-cpp/component/ComponentNodeWithChildren.h"
#include "src/main/model-cpp/component/NodeChildContainer.h"

namespace mvr::core {

class FilePreviewPlayerNode;
class MavroDocumentNode;
class PerUserEngineSettings;

class alignas(64) PerUserEngineSettingsNode : public ComponentNodeWithChildren {
public:
    static constexpr unsigned int FILE_PREVIEW_PLAYERS = 0;

    explicit PerUserEngineSettingsNode(PerUserEngineSettings* settings);
    ~PerUserEngineSettingsNode() override;

    void init() override;
    void afterInit() override;
    void collectProcessableComponents(engine::Context const* context, std::vector<ProcessableComponent>& list) override;
    void doAddChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void doRemoveChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void doClearChildNodes(unsigned int childType) override;
    NodeChildContainerBase* getChildContainerForChanges(unsigned int childType) const override;
    void setDocumentNode(MavroDocumentNode* documentNode);

    size_t getPlayerCount() const { return mPlayers.getChildCount(); }
    FilePreviewPlayerNode* getPlayerAt(size_t index) const;
    MavroDocumentNode* getDocumentNode() const { return mDocumentNode; }

private:
    PerUserEngineSettings* const mSettings;
    NodeChildContainer<FilePreviewPlayerNode> mPlayers;
    MavroDocumentNode* mDocumentNode = nullptr;
};

} // namespace mvr::core
