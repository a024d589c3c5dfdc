/*
 * Runs a user's file preview inside the engine: a transport supplies the playback context and a
 * track group renders on it. The constructor takes over or builds both nodes and makes itself
 * their parent; the rest copes with either being absent. Processing takes one of two paths,
 * running the tracks directly or handing their processable components to a caller's list, and both
 * go through runTransport first.
 */
#include "src/main/model-cpp/preview/FilePreviewPlayerNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/preview/FilePreviewPlayer.h"
#include "src/main/model-cpp/preview/PreviewTrackGroup.h"
#include "src/main/model-cpp/preview/PreviewTransport.h"
#include "src/main/model-cpp/preview/PreviewTransportNode.h"
#include "src/main/model-cpp/track/TrackNodes.h"

namespace mvr::core {

FilePreviewPlayerNode::FilePreviewPlayerNode(FilePreviewPlayer* player) : ComponentNodeWithChildren(player) {
    if (player == nullptr)
        return;
    mShown = player->getIsShown();
    // Built in place, so that a group or transport that outlives this node never refers to it once it is
    // gone; a node the object already had stays the object's.
    EngineObjectNode* group =
        EngineObject::partNodeFor(dynamic_cast<EngineObject*>(player->getPreviewTrackGroup()), mOwnsTrackGroup);
    // The cast gives null for a node of another type, so each later use of the group tests it
    // first.
    mTrackGroup = dynamic_cast<TrackGroupNode*>(group);
    EngineObjectNode* transport =
        EngineObject::partNodeFor(dynamic_cast<EngineObject*>(player->getPreviewTransport()), mOwnsTransport);
    mTransport = dynamic_cast<PreviewTransportNode*>(transport);
    // A null pointer stays null through static_cast, so one loop serves both parts and still skips
    // a missing one.
    for (engine::Processable* part : {static_cast<engine::Processable*>(mTrackGroup),
                                      static_cast<engine::Processable*>(mTransport)})
        if (part != nullptr)
            part->setParentProcessable(this);
}

FilePreviewPlayerNode::~FilePreviewPlayerNode() {
    if (mOwnsTrackGroup)
        delete mTrackGroup;
    if (mOwnsTransport)
        delete mTransport;
}

void FilePreviewPlayerNode::afterInit() {
    ComponentNodeWithChildren::afterInit();
    // A group that already has its master track is left as it is, so a node taken over from the
    // object isn't initialized again here.
    if (mTrackGroup != nullptr && !mTrackGroup->hasMasterTrack())
        mTrackGroup->initializeChildTracks(true);
}

void FilePreviewPlayerNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    // A visibility message without an argument changes nothing here and goes to the base like any
    // other message.
    if (message == SET_IS_SHOWN && arguments != nullptr && arguments->getCount() > 0)
        mShown = arguments->getBool(0);
    else
        ComponentNodeWithChildren::onMessage(message, arguments);
}

engine::ProcessableAndProcessFunc FilePreviewPlayerNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &FilePreviewPlayerNode::processf);
}

void FilePreviewPlayerNode::setDocumentNode(MavroDocumentNode* documentNode) {
    if (mTrackGroup != nullptr && mTrackGroup->getDocumentNode() == nullptr)
        mTrackGroup->setDocumentNode(documentNode);
}

engine::Context const* FilePreviewPlayerNode::runTransport(engine::Context const* context) {
    // With no transport of its own, the preview follows the caller's context unchanged.
    if (mTransport == nullptr)
        return context;
    // Process first, then ask for the context: the tracks must run on the transport's state for
    // this chunk.
    mTransport->processf(context);
    return mTransport->getContext(context);
}

// Audio thread.
void FilePreviewPlayerNode::processf(engine::Context const* context) {
    if (mTrackGroup == nullptr)
        return;
    engine::Context const* preview = runTransport(context);
    mTrackGroup->processChildren(preview);
}

void FilePreviewPlayerNode::collectProcessableComponents(engine::Context const* context,
                                                         std::vector<ProcessableComponent>& list) {
    // Tested before runTransport, so a hidden or empty preview does not advance its transport on
    // this path.
    if (!mShown || mTrackGroup == nullptr || !mTrackGroup->hasTracks())
        return;
    mTrackGroup->collectProcessableComponents(runTransport(context), list);
}

} // namespace mvr::core
