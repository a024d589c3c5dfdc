/*
 * Holds a note clip's playback events for the audio thread, along with the helper node its
 * playback position is written through. The constructor builds the first list from the model;
 * later lists arrive ready-made in message 2 and are swapped in by pointer. Other messages go to
 * the base class.
 */
#include "src/main/model-cpp/timeline/NoteClipContentTimelineNode.h"

#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelper.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelperNode.h"
#include "src/main/model-cpp/timeline/EventTimelineNode.h"
#include "src/main/model-cpp/timeline/NoteClipContentTimeline.h"
#include "src/main/model-cpp/timeline/PlaybackEventList.h"

namespace mvr::core {

NoteClipContentTimelineNode::NoteClipContentTimelineNode(NoteClipContentTimeline const* timeline)
    : ClipContentTimelineNode(timeline), mPlaybackEvents(nullptr) {
    std::vector<unsigned char> const none;
    std::vector<unsigned char> const& bytes = timeline ? timeline->getEnginePlaybackEvents() : none;
    // Without a timeline this still builds a list, from zero bytes, so getPlaybackEvents() returns
    // an empty list instead of null.
    mPlaybackEvents = PlaybackEventList::createFromArray(timeline, bytes.data(), bytes.size());
    if (timeline != nullptr && timeline->getEngineSharedMemoryHelper() != nullptr)
        mSharedMemoryHelperNode = dynamic_cast<EngineSharedMemoryHelperNode*>(
            timeline->getEngineSharedMemoryHelper()->createEngineObjectNode());
}

NoteClipContentTimelineNode::~NoteClipContentTimelineNode() {
    // The node owns its current list; lists replaced earlier already belong to the node manager.
    delete mPlaybackEvents;
    delete mSharedMemoryHelperNode;
}

// Audio thread. The replaced list goes back to the object-manager thread to be freed there.
void NoteClipContentTimelineNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message == SET_PLAYBACK_EVENTS) {
        auto const* carried = dynamic_cast<PlaybackEventsArguments const*>(arguments);
        if (carried == nullptr)
            return;
        // take() empties the block, so the block's destructor no longer deletes the list.
        PlaybackEventList* replacement = carried->take();
        if (replacement != nullptr && replacement != mPlaybackEvents) {
            // The node manager's ring takes no null block.
            if (mPlaybackEvents != nullptr)
                NodeManager::retire(mPlaybackEvents);
            mPlaybackEvents = replacement;
        }
        // The unsigned count wraps to 0 after 4294967295, so compare it for difference, not for
        // order.
        ++mContentIteration;
        return;
    }
    ClipContentTimelineNode::onMessage(message, arguments);
}

void NoteClipContentTimelineNode::setSequencerPlaybackPosition(engine::BeatTime position) {
    EventTimelineNode::writePlaybackPosition(mSharedMemoryHelperNode, position);
}

} // namespace mvr::core
