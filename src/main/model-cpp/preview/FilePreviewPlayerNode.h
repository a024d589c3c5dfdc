// The node of a file preview player: it runs the preview transport (unless the preview follows the
// document's) and then the preview track group's tracks on the preview's context. A player that is not
// shown, or whose group has no tracks, contributes nothing.
//
// Threads: built on the "Object Manager" thread; messages and processing on the audio thread. Owns the
// nodes of its track group and transport when it built them in place.
#pragma once

#include "src/main/model-cpp/component/ComponentNodeWithChildren.h"

namespace mvr::core {

class FilePreviewPlayer;
class MavroDocumentNode;
class PreviewTransportNode;
class TrackGroupNode;

class alignas(64) FilePreviewPlayerNode : public ComponentNodeWithChildren {
public:
    static constexpr unsigned int SET_IS_SHOWN = 0;

    explicit FilePreviewPlayerNode(FilePreviewPlayer* player);
    ~FilePreviewPlayerNode() override;

    void afterInit() override;
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void collectProcessableComponents(engine::Context const* context, std::vector<ProcessableComponent>& list) override;
    // The group and the transport are members, never child changes: a change of any type is ignored.
    void doAddChildNode(unsigned int, EngineObjectNode*, size_t) override {}
    void doRemoveChildNode(unsigned int, EngineObjectNode*, size_t) override {}
    void doClearChildNodes(unsigned int) override {}
    // Passed on to the track group unless it has one.
    void setDocumentNode(MavroDocumentNode* documentNode);

    // Audio thread.
    void processf(engine::Context const* context);

    TrackGroupNode* getTrackGroup() const { return mTrackGroup; }
    PreviewTransportNode* getPreviewTransport() const { return mTransport; }
    bool isShown() const { return mShown; }

private:
    // Advances the preview transport and answers the context the tracks run on.
    engine::Context const* runTransport(engine::Context const* context);

    TrackGroupNode* mTrackGroup = nullptr;
    PreviewTransportNode* mTransport = nullptr;
    // Built in place by this node, which destroys them.
    bool mOwnsTrackGroup = false;
    bool mOwnsTransport = false;
    bool mShown = false;
};

} // namespace mvr::core
