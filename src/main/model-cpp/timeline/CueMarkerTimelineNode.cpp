/*
 * Keeps the loop switch and the loop region of a cue marker timeline at hand for the transport.
 * The switch is copied at construction and then follows its message, while the region's node is a
 * plain member that this node deletes. The link to the transport is cut before deletion and again
 * in the destructor, so that the transport is not left pointing at a freed node.
 */
#include "src/main/model-cpp/timeline/CueMarkerTimelineNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/timeline/CueMarkerTimeline.h"
#include "src/main/model-cpp/timeline/EventNode.h"
#include "src/main/model-cpp/timeline/LoopRegion.h"
#include "src/main/model-cpp/transport/TransportNode.h"

namespace mvr::core {

CueMarkerTimelineNode::CueMarkerTimelineNode(CueMarkerTimeline const* timeline) : EventTimelineNode(timeline) {
    if (timeline == nullptr)
        return;
    mLoopEnabled = timeline->getIsLoopEnabled();
    if (LoopRegion* region = timeline->getLoopRegion())
        mLoopRegion = dynamic_cast<EventNode*>(region->createEngineObjectNode());
}

CueMarkerTimelineNode::~CueMarkerTimelineNode() {
    detachTransport();
    delete mLoopRegion;
}

// Audio thread.
void CueMarkerTimelineNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message == SET_LOOP_ENABLED) {
        if (arguments != nullptr && arguments->getCount() >= 1)
            mLoopEnabled = arguments->getBool(0);
        // A loop message ends here even without an argument, in which case the switch keeps its
        // value.
        return;
    }
    EventTimelineNode::onMessage(message, arguments);
}

// The applying thread (the audio thread while a device runs): the transport reads this node every chunk.
void CueMarkerTimelineNode::beforeDeletion() {
    detachTransport();
    EventTimelineNode::beforeDeletion();
}

void CueMarkerTimelineNode::detachTransport() {
    if (mTransport != nullptr)
        mTransport->setLoopNode(nullptr);
    // With the pointer cleared, a second call does nothing, so beforeDeletion and the destructor
    // can both detach.
    mTransport = nullptr;
}

engine::BeatTime CueMarkerTimelineNode::getLoopStart() const {
    // Without a region the start and the end both read 0, which is an empty range.
    return mLoopRegion ? mLoopRegion->getTime() : 0;
}

engine::BeatTime CueMarkerTimelineNode::getLoopEnd() const {
    return mLoopRegion ? mLoopRegion->getEndTime() : 0;
}

} // namespace mvr::core
