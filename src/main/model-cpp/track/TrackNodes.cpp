#include "src/main/model-cpp/track/TrackNodes.h"

#include "base/core/Assert.h"
#include "src/main/cpp/core/Arguments.h"

namespace mvr::core {

void TrackNode::onActiveChanged(bool parentActive) {
    bool const couldProcess = canProcess();
    TrackOrTrackGroupNode::onActiveChanged(parentActive);
    if (couldProcess && !canProcess())
        clearBuffers();
}

engine::Outport* TrackNode::getOutport(unsigned int) {
    return nullptr;
}

TrackGroupNode::~TrackGroupNode() = default;

engine::Outport* TrackGroupNode::getOutport(unsigned int) {
    return hasMasterTrack() ? mMasterTrack.getTypedChildAt(0)->getOutport(0) : nullptr;
}

void TrackGroupNode::init() {
    ComponentNodeWithChildren::init();
}

void TrackGroupNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message != SET_ACTIVE) {
        ComponentNodeWithChildren::onMessage(message, arguments);
        return;
    }
    bool const active = arguments->getBool(0);
    if (active == isActive())
        return;
    setActive(active);
    onActiveChanged(isParentActive());
}

void TrackGroupNode::afterInit() {
    ComponentNode::afterInit();
    for (EngineObjectNode* node : mMasterTrack.getChildren())
        node->afterInit();
    for (EngineObjectNode* node : mMainTracks.getChildren())
        node->afterInit();
    for (EngineObjectNode* node : mEffectTracks.getChildren())
        node->afterInit();
    mInitialised = true;
}

void TrackGroupNode::clearBuffers() {
    for (EngineObjectNode* node : mMainTracks.getChildren())
        static_cast<TrackOrTrackGroupNode*>(node)->clearBuffers();
    for (EngineObjectNode* node : mEffectTracks.getChildren())
        static_cast<TrackNode*>(node)->clearBuffers();
    for (EngineObjectNode* node : mMasterTrack.getChildren())
        static_cast<TrackNode*>(node)->clearBuffers();
}

NodeChildContainerBase* TrackGroupNode::getChildContainer(unsigned int childType) const {
    switch (childType) {
    case MAIN_TRACKS:
        return const_cast<NodeChildContainer<TrackOrTrackGroupNode>*>(&mMainTracks);
    case EFFECT_TRACKS:
        return const_cast<NodeChildContainer<TrackNode>*>(&mEffectTracks);
    case MASTER_TRACK:
        return const_cast<NodeChildContainer<TrackNode>*>(&mMasterTrack);
    default:
        return nullptr;
    }
}

void TrackGroupNode::doAddChildNode(unsigned int childType, EngineObjectNode* child, size_t index) {
    if (childType > MASTER_TRACK)
        QUENDA_ILLEGAL_STATE("Unknown track type");
    auto* track = static_cast<TrackOrTrackGroupNode*>(child);
    if (mDocumentNode != nullptr)
        track->setDocumentNode(mDocumentNode);
    track->configureProcessFunc();
    getChildContainer(childType)->addChild(child, index);
    if (mInitialised)
        track->onActiveChanged(canProcess());
}

void TrackGroupNode::doRemoveChildNode(unsigned int childType, EngineObjectNode* /*child*/, size_t index) {
    if (childType > EFFECT_TRACKS)
        QUENDA_ILLEGAL_STATE("verboten");
    getChildContainer(childType)->removeChild(index);
}

void TrackGroupNode::doClearChildNodes(unsigned int childType) {
    if (childType > EFFECT_TRACKS)
        QUENDA_ILLEGAL_STATE("verboten");
    getChildContainer(childType)->clearChildren();
}

void TrackGroupNode::setDocumentNode(MavroDocumentNode* root) {
    if (mDocumentNode != nullptr)
        return;
    mDocumentNode = root;
    for (EngineObjectNode* node : mMainTracks.getChildren())
        static_cast<TrackOrTrackGroupNode*>(node)->setDocumentNode(root);
    for (EngineObjectNode* node : mEffectTracks.getChildren())
        static_cast<TrackNode*>(node)->setDocumentNode(root);
    for (EngineObjectNode* node : mMasterTrack.getChildren())
        static_cast<TrackNode*>(node)->setDocumentNode(root);
}

void TrackGroupNode::initializeChildTracks(bool runAfterInit) {
    if (hasMasterTrack())
        return;
    // Nested groups first get their own tracks, depth first in list order.
    for (EngineObjectNode* node : mMainTracks.getChildren()) {
        auto* group = dynamic_cast<TrackGroupNode*>(node);
        if (group != nullptr && !group->hasMasterTrack())
            group->initializeChildTracks(false);
    }
    if (runAfterInit)
        afterInit();
}

void TrackGroupNode::processRecorders(engine::Context const* context) {
    for (EngineObjectNode* node : mMainTracks.getChildren())
        static_cast<TrackOrTrackGroupNode*>(node)->processRecorders(context);
    for (EngineObjectNode* node : mEffectTracks.getChildren())
        static_cast<TrackNode*>(node)->processRecorders(context);
    for (EngineObjectNode* node : mMasterTrack.getChildren())
        static_cast<TrackNode*>(node)->processRecorders(context);
}

void TrackGroupNode::onActiveChanged(bool parentActive) {
    TrackOrTrackGroupNode::onActiveChanged(parentActive);
    bool const effective = canProcess();
    for (EngineObjectNode* node : mMasterTrack.getChildren())
        static_cast<TrackNode*>(node)->onActiveChanged(effective);
    for (EngineObjectNode* node : mMainTracks.getChildren())
        static_cast<TrackOrTrackGroupNode*>(node)->onActiveChanged(effective);
    for (EngineObjectNode* node : mEffectTracks.getChildren())
        static_cast<TrackNode*>(node)->onActiveChanged(effective);
}

TrackNode* TrackGroupNode::getMasterTrack() const {
    QUENDA_RELEASE_CHECK(hasMasterTrack(), "no master track");
    return mMasterTrack.getTypedChildAt(0);
}

} // namespace mvr::core
